// Translators of directory names and their components.
#ifndef TESSARY_VALUES_NAME_XLATORS_H_
#define TESSARY_VALUES_NAME_XLATORS_H_

#include "mesg/message_base.h"

namespace tessary {

// The numbers are the object IDs the translators handle; each container translator writes or reads
// a list of the objects on the line above it.
int DirNameEntryXlator(MessageBase* m, Translatable** obj, int mode);           // 1004
int DirNameEntryAttributeXlator(MessageBase* m, Translatable** obj, int mode);  // 1005
int DirNameEntryAttributesXlator(MessageBase* m, Translatable** obj, int mode); // 1006 (container)
// 1004 and 1007 write their attribute or component container (1006, 1009) as field 3.
int DirNameXlator(MessageBase* m, Translatable** obj, int mode);                // 1007
int DirNameComponentXlator(MessageBase* m, Translatable** obj, int mode);       // 1008
int DirNameComponentsXlator(MessageBase* m, Translatable** obj, int mode);      // 1009 (container)

}  // namespace tessary

#endif  // TESSARY_VALUES_NAME_XLATORS_H_
