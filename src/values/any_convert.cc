// Typed conversions of values whose text was supplied with a declared subtype.
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/text_utils.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/integer_text.h"
#include "values/obj_ref.h"
#include "values/script_hooks.h"

namespace tessary {

namespace {

// The target of a reference if its object id is `id`, else none.
Translatable* targetWithId(const Any& v, int id) {
  // The id check is what lets callers cast the target; a reference to any other kind of object
  // yields none.
  Translatable* target = v.getRefTarget();
  return target != nullptr && target->getObjectID() == id ? target : nullptr;
}

}  // namespace

// The text ("" when none) of a string value of the given subtype, or none.
const char* Any::subtypeText(int subtype) const {
  // An encoded value is refused before its type is read, and a string of another subtype counts as
  // no text, so callers fall through to their kMtsNoValue test.
  if (_encoded || _type != kAnyString || _subtype != subtype) return nullptr;
  return _v.s != nullptr ? _v.s : "";
}

bool Any::convertToString(char*& out) const {
  if (_encoded || _type != kAnyString || _subtype != kMtsPlainString) return false;
  // strdup gives the caller a copy to free; a string without text still succeeds with out set to
  // none.
  out = _v.s != nullptr ? strdup(_v.s) : nullptr;
  return true;
}

bool Any::convertToInt32(int& out) const {
  if (_encoded) return false;
  if (_type == kAnyInt32) {
    out = _v.i;
    return true;
  }
  if (const char* text = subtypeText(kMtsInt32Text)) return parseInt32Text(text, &out);
  // A value whose subtype is kMtsNoValue succeeds without touching out, so the caller's prior
  // value stands.
  return _subtype == kMtsNoValue;
}

bool Any::convertToInt64(long long& out) const {
  if (_encoded) return false;
  if (_type == kAnyInt64) {
    out = _v.l;
    return true;
  }
  if (_type == kAnyInt32) {
    out = _v.i;
    return true;
  }
  if (const char* text = subtypeText(kMtsInt64Text)) {
    int64_t v;
    // A text that does not parse fails and leaves out unchanged.
    if (!parseInt64Text(text, &v)) return false;
    out = v;
    return true;
  }
  return _subtype == kMtsNoValue;
}

bool Any::convertToDouble(double& out) const {
  if (_encoded) return false;
  const char* text = subtypeText(kMtsFloatText);
  // Float text is tried first, then double text; both go through strtodC.
  if (text == nullptr) text = subtypeText(kMtsDoubleText);
  if (text != nullptr) {
    char* end = nullptr;
    double v = strtodC(text, &end);
    // Only text where no number is read fails; text after a number is accepted, so "3.5kg" gives
    // 3.5.
    if (end == text) return false;
    out = v;
    return true;
  }
  return _subtype == kMtsNoValue;
}

bool Any::convertToBool(bool& out) const {
  if (_encoded) return false;
  if (_type == kAnyBool) {
    out = _v.b;
    return true;
  }
  if (const char* text = subtypeText(kMtsBoolText)) {
    // Only "yes" or "true" in any case, or exactly "1", give true; any other text, such as "no" or
    // "2", gives false and still succeeds.
    out = equalsIgnoreCase(text, "yes") || equalsIgnoreCase(text, "true") ||
          std::strcmp(text, "1") == 0;
    return true;
  }
  return _subtype == kMtsNoValue;
}

bool Any::convertToEnum(int& out) const {
  if (_encoded) return false;
  if (const char* text = subtypeText(kMtsEnumText)) {
    // The end pointer is not asked for, so any text of this subtype reports success.
    out = static_cast<int>(strtolC(text, nullptr));
    return true;
  }
  return _subtype == kMtsNoValue;
}

bool Any::convertToArray(AnyArray** out) const {
  Translatable* t = targetWithId(*this, OBJ_ANYARRAY_ID);
  if (t == nullptr) return false;
  *out = static_cast<AnyArray*>(t);
  return true;
}

bool Any::convertToAttributes(Attributes** out) const {
  Translatable* t = targetWithId(*this, OBJ_ATTRIBUTES_ID);
  if (t == nullptr) return false;
  *out = static_cast<Attributes*>(t);
  return true;
}

bool Any::convertToFunction(Function** out) const {
  Translatable* t = targetWithId(*this, OBJ_SCRIPT_FUNCTION_ID);
  FunctionCaster cast = functionCaster();
  // Without a registered caster no target converts, even one with the function id.
  Function* f = t != nullptr && cast != nullptr ? cast(t) : nullptr;
  if (f == nullptr) return false;
  *out = f;
  return true;
}

// The value a reference to an assignable designates (kept alive by holder),
// or this value itself.
const Any* Any::designated(Parser* parser, ObjRef* holder) const {
  // When purifyAssignable fails, the value converts as it stands.
  if (!purifyAssignable(parser, holder)) return this;
  Translatable* t = holder->get();
  // Only a target whose dynamic type is exactly Any replaces this value; any other target falls
  // back to this value.
  return t != nullptr && typeid(*t) == typeid(Any) ? static_cast<const Any*>(t) : this;
}

bool Any::convertToString(Parser* parser, char*& out) const {
  // holder lives until the conversion returns, keeping the designated value alive while it is
  // read.
  ObjRef holder;
  return designated(parser, &holder)->convertToString(out);
}

bool Any::convertToInt32(Parser* parser, int& out) const {
  ObjRef holder;
  return designated(parser, &holder)->convertToInt32(out);
}

bool Any::convertToInt64(Parser* parser, long long& out) const {
  ObjRef holder;
  return designated(parser, &holder)->convertToInt64(out);
}

bool Any::convertToDouble(Parser* parser, double& out) const {
  ObjRef holder;
  return designated(parser, &holder)->convertToDouble(out);
}

bool Any::convertToBool(Parser* parser, bool& out) const {
  ObjRef holder;
  return designated(parser, &holder)->convertToBool(out);
}

bool Any::convertToEnum(Parser* parser, int& out) const {
  ObjRef holder;
  return designated(parser, &holder)->convertToEnum(out);
}

}  // namespace tessary
