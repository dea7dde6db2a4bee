/*
 * Implements ExecuteUpdate's object id, copy and message translator. A null text survives both
 * copying and the round trip through field 3.
 */
#include "dir/execute_update.h"

#include "mesg/object_types.h"

namespace tessary {

int ExecuteUpdate::getObjectID() const { return OBJ_EXECUTEUPDATE_ID; }

int ExecuteUpdate::clone(const Principal*, Translatable** out) const {
  *out = new ExecuteUpdate(_kind, _value, text());
  return 0;
}

int ExecuteUpdateXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* u = static_cast<const ExecuteUpdate*>(*obj);
    m->writeInt32Field(1, u->kind());
    m->writeDoubleField(2, u->value());
    m->writeStringField(3, u->text());
    return 0;
  }
  *obj = nullptr;
  int kind = 0;
  double value = 0;
  char* text = nullptr;
  // Stops at the first failed field, leaving `*obj` null; the text is copied into the update and
  // then freed.
  if (m->readInt32Field(1, kind) != 0 || m->readDoubleField(2, value) != 0 ||
      m->readStringField(3, text) != 0)
    return -1;
  *obj = new ExecuteUpdate(kind, value, text);
  MessageBase::freeString(text);
  return 0;
}

}  // namespace tessary
