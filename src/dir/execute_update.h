// ExecuteUpdate: a progress report of a running operation. The directory
// does not interpret it; it hands it to the future's listener.
#ifndef TESSARY_DIR_EXECUTE_UPDATE_H_
#define TESSARY_DIR_EXECUTE_UPDATE_H_

#include <optional>
#include <string>

#include "mesg/message_base.h"
#include "mesg/translatable.h"

namespace tessary {

class ExecuteUpdate : public Translatable {
 public:
  ExecuteUpdate() = default;
  ExecuteUpdate(int kind, double value, const char* text)
      : _kind(kind), _value(value), _text(text != nullptr ? std::optional<std::string>(text) : std::nullopt) {}

  int kind() const { return _kind; }
  double value() const { return _value; }
  const char* text() const { return _text ? _text->c_str() : nullptr; }

  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;

 private:
  int _kind = 0;
  double _value = 0;
  std::optional<std::string> _text;
};

// Field 1 int32 kind, field 2 double value, field 3 string text. Type 1017.
int ExecuteUpdateXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_DIR_EXECUTE_UPDATE_H_
