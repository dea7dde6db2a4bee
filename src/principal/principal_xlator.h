// The principal's translator: object codes 7 and 97, one encoding.
#ifndef TESSARY_PRINCIPAL_PRINCIPAL_XLATOR_H_
#define TESSARY_PRINCIPAL_PRINCIPAL_XLATOR_H_

#include "mesg/message_base.h"

namespace tessary {

// Field 1 string s, 2 string domain, 3 int32 sesn, 4 string sig. Fields 1 to
// 3 are required when reading; a missing or null sig reads as "PV".
int PrincipalXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_PRINCIPAL_PRINCIPAL_XLATOR_H_
