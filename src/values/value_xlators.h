// Translators of the value classes, and the start-up step that registers them.
#ifndef TESSARY_VALUES_VALUE_XLATORS_H_
#define TESSARY_VALUES_VALUE_XLATORS_H_

#include "mesg/message_base.h"

namespace tessary {

int AnyXlator(MessageBase* m, Translatable** obj, int mode);             // 1000
int AttributesXlator(MessageBase* m, Translatable** obj, int mode);      // 1001
int AttributeXlator(MessageBase* m, Translatable** obj, int mode);       // 1002
int AttributeListXlator(MessageBase* m, Translatable** obj, int mode);   // 1003 (container)
int AnyArrayXlator(MessageBase* m, Translatable** obj, int mode);        // 1030
int JavaObjectXlator(MessageBase* m, Translatable** obj, int mode);      // 2431

// Registers the translators above and installs the value releaser that the
// message layer's defaults use. Runs once per process.
void registerValueXlators();

}  // namespace tessary

#endif  // TESSARY_VALUES_VALUE_XLATORS_H_
