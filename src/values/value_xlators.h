// Translators of the value classes, and the table of every translator the
// value layer serves.
#ifndef TESSARY_VALUES_VALUE_XLATORS_H_
#define TESSARY_VALUES_VALUE_XLATORS_H_

#include <span>

#include "mesg/message_base.h"

namespace tessary {

class Any;

int AnyXlator(MessageBase* m, Translatable** obj, int mode);             // 1000
int AttributesXlator(MessageBase* m, Translatable** obj, int mode);      // 1001
int AttributeXlator(MessageBase* m, Translatable** obj, int mode);       // 1002
int AttributeListXlator(MessageBase* m, Translatable** obj, int mode);   // 1003 (container)
int AnyArrayXlator(MessageBase* m, Translatable** obj, int mode);        // 1030
int JavaObjectXlator(MessageBase* m, Translatable** obj, int mode);      // 2431

// Every translator of the value layer by type code: those above, the
// names' (values/name_xlators.h) and the ACL's.
std::span<const XlatorEntry> valueXlators();

// Releases a value held by a Translatable; the message layer's defaults call
// it through their value releaser.
void releaseValue(Any* value);

}  // namespace tessary

#endif  // TESSARY_VALUES_VALUE_XLATORS_H_
