// The prototype of audit records (object id 2430): scripts may hold them
// but call no members on them.
#ifndef TESSARY_SEL_AUDIT_LOG_ENTRY_PROTOTYPE_H_
#define TESSARY_SEL_AUDIT_LOG_ENTRY_PROTOTYPE_H_

#include "sel/builtin_prototype.h"

namespace tessary {

class AuditLogEntryPrototype : public BuiltinPrototype {
 public:
  AuditLogEntryPrototype();

  // Every name gives 21.
  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_AUDIT_LOG_ENTRY_PROTOTYPE_H_
