// Error: a run-time or syntax error of the expression language, with the
// traceback of where it happened (innermost first).
//
// Values refer to it by object id 9223, which patterns share; fromObject
// checks the dynamic type before treating an object as one.
#ifndef TESSARY_SEL_SCRIPT_ERROR_H_
#define TESSARY_SEL_SCRIPT_ERROR_H_

#include <string>
#include <vector>

#include "mesg/translatable.h"
#include "sel/location.h"

namespace tessary {

inline constexpr int OBJ_SCRIPT_ERROR_ID = 9223;

class Error : public Translatable {
 public:
  enum Type : int {
    kSyntaxError = 1,
    kEvalError = 2,
    kRangeError = 3,
    kReferenceError = 4,
    kTypeError = 5,
    kURIError = 6,
  };
  // "SyntaxError" ... "URIError"; "Error" for a type outside the table.
  static const char* typeName(Type type);

  // The message is the code's description from the error table.
  Error(Type type, int code, std::vector<Location> traceback);
  Error(Type type, int code, std::string message, std::vector<Location> traceback);

  static Error* fromObject(Translatable* object);

  Type getType() const { return _type; }
  int code() const { return _code; }
  const std::string& message() const { return _message; }
  const std::vector<Location>& traceback() const { return _traceback; }

  // "Type: message" and one "    at: ..." line per traceback location.
  std::string text() const;

  char* toString(Parser* parser) override;
  // columnNumber, lineNumber, fileName, name, message, stack.
  int getField(Parser* parser, Any** out, const char* name) const override;
  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;

 private:
  Type _type;
  int _code;
  std::string _message;
  std::vector<Location> _traceback;
};

}  // namespace tessary

#endif  // TESSARY_SEL_SCRIPT_ERROR_H_
