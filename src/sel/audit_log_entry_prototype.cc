/*
 * A prototype for audit log entries that registers under its own object id and name, but answers
 * every member call with no result and a not-implemented error.
 */
#include "sel/audit_log_entry_prototype.h"

#include "core/error_codes.h"
#include "mesg/object_types.h"

namespace tessary {

AuditLogEntryPrototype::AuditLogEntryPrototype()
    : BuiltinPrototype(OBJ_AUDITLOGENTRY_ID, "AuditLogEntry") {}

int AuditLogEntryPrototype::callMemberFn(Parser*, Any** out, Translatable*, const char*, Any**) {
  *out = nullptr;
  return kErrNotImplemented;
}

}  // namespace tessary
