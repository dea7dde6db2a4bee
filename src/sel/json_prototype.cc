/*
 * Implements JSON.parse and JSON.stringify as member calls chosen by member index. parse runs a
 * separate Parser over the argument's text and hands over the value it builds; stringify asks the
 * argument for its own JSON text.
 */
#include "sel/json_prototype.h"

#include <cstring>

#include "sel/member_args.h"
#include "sel/member_names.h"
#include "sel/parser.h"
#include "values/any.h"

namespace tessary {

namespace {

int parse(Any** args, Any** out) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* text = textOf(arg);
  if (text == nullptr) return kErrNotConvertible;
  Parser json("JSON", text, 1, 0, false);
  ValuePtr value = json.parseJSON();
  if (value == nullptr) return json.error() != nullptr ? json.error()->code : kErrSyntax;
  *out = value.release();
  return 0;
}

int stringify(Parser* parser, Any** args, Any** out) {
  Any* arg = args != nullptr ? args[0] : nullptr;
  if (arg == nullptr) return kErrMissingArguments;
  char* text = arg->toJSON(parser);
  *out = text != nullptr ? Any::buildFromString(text) : new Any();
  return 0;
}

}  // namespace

JSONPrototype::JSONPrototype() : BuiltinPrototype(OBJ_JSON_ID, "JSON") {}

int JSONPrototype::callMemberFn(Parser* parser, Any** out, Translatable*, const char* name,
                                Any** args) {
  *out = nullptr;
  switch (name != nullptr ? memberIndex(name) : 0) {
    case kM_parse: return parse(args, out);
    case kM_stringify: return stringify(parser, args, out);
    default: return kErrNoSuchFunction;
  }
}

int JSONPrototype::construct(Parser*, Any**, Translatable** out) const {
  *out = new JSON();
  return 0;
}

char* JSON::toString(Parser*) { return strdup("null"); }

}  // namespace tessary
