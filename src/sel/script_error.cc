/*
 * Gives script errors their text and their script-visible fields. typeName maps a Type to its
 * name, and text() joins that name, the message and one line per traceback location built by
 * appendPlace; getField and toString hand parts of that to scripts. fromObject recovers an Error
 * from a generic object, and clone copies the whole error.
 */
#include "sel/script_error.h"

#include <cstring>
#include <typeinfo>

#include "core/error_codes.h"
#include "values/any.h"

namespace tessary {
namespace {

// Indexed by Type value, so kSyntaxError (1) picks "SyntaxError" and index 0 is the fallback name.
constexpr const char* kErrorTypes[] = {"Error",          "SyntaxError", "EvalError",
                                       "RangeError",     "ReferenceError", "TypeError",
                                       "URIError"};

// With a function name a place reads "    at: f (a.sel:3:7)", without one "    at: a.sel:3:7".
void appendPlace(std::string& text, const Location& place) {
  text += "\n    at: ";
  if (const std::string* function = place.functionName()) {
    text += *function;
    text += " (";
  }
  text += place.source();
  text += ':';
  text += std::to_string(place.line());
  text += ':';
  text += std::to_string(place.column());
  if (place.functionName() != nullptr) text += ')';
}

}  // namespace

const char* Error::typeName(Type type) {
  return type >= kSyntaxError && type <= kURIError ? kErrorTypes[type] : kErrorTypes[0];
}

Error::Error(Type type, int code, std::vector<Location> traceback)
    : Error(type, code, DirError::getErrorDescription(code), std::move(traceback)) {}

Error::Error(Type type, int code, std::string message, std::vector<Location> traceback)
    : _type(type), _code(code), _message(std::move(message)), _traceback(std::move(traceback)) {}

Error* Error::fromObject(Translatable* object) {
  // The id check comes first because other objects may share the id; for those the dynamic_cast
  // yields null.
  if (object == nullptr || object->getObjectID() != OBJ_SCRIPT_ERROR_ID) return nullptr;
  return dynamic_cast<Error*>(object);
}

std::string Error::text() const {
  std::string text = typeName(_type);
  text += ": ";
  text += _message;
  for (const Location& place : _traceback) appendPlace(text, place);
  return text;
}

char* Error::toString(Parser*) { return strdup(text().c_str()); }

int Error::getField(Parser* parser, Any** out, const char* name) const {
  // Position fields come from the first location; with an empty traceback the numbers are 0 and
  // fileName is null.
  const Location* first = _traceback.empty() ? nullptr : &_traceback.front();
  if (std::strcmp(name, "columnNumber") == 0) {
    *out = new Any(first != nullptr ? first->column() : 0);
  } else if (std::strcmp(name, "lineNumber") == 0) {
    *out = new Any(first != nullptr ? first->line() : 0);
  } else if (std::strcmp(name, "fileName") == 0) {
    *out = first != nullptr ? new Any(first->source().c_str()) : new Any(static_cast<const char*>(nullptr));
  } else if (std::strcmp(name, "name") == 0) {
    *out = new Any(typeName(_type));
  } else if (std::strcmp(name, "message") == 0) {
    *out = new Any(DirError::getErrorDescription(_code));
  } else if (std::strcmp(name, "stack") == 0) {
    *out = new Any(text().c_str());
  } else {
    // Any other name falls back to the base class fields.
    return Translatable::getField(parser, out, name);
  }
  return 0;
}

int Error::getObjectID() const { return OBJ_SCRIPT_ERROR_ID; }

int Error::clone(const Principal*, Translatable** out) const {
  *out = new Error(*this);
  return 0;
}

}  // namespace tessary
