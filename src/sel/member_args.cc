/*
 * Reads the arguments of built-in member functions from a NULL-terminated Any* list and converts
 * them to text, whole numbers, doubles or arrays. Each reader returns null or false when the value
 * does not fit, rather than failing. It also builds new string and reference result values.
 */
#include "sel/member_args.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "values/any.h"
#include "values/any_array.h"

namespace tessary {

int argCount(Any** args) {
  int n = 0;
  while (args != nullptr && args[n] != nullptr) ++n;
  return n;
}

// Walks the list only up to i, so an index past the terminator, or a negative one, yields none
// instead of reading beyond the list.
const Any* argAt(Any** args, int i) {
  for (int k = 0; args != nullptr && args[k] != nullptr; ++k)
    if (k == i) return args[k];
  return nullptr;
}

const char* textOf(const Any* v) {
  if (v == nullptr || v->isEncoded()) return nullptr;
  if (v->getType() != kAnyString && v->getType() != kAnyChar) return nullptr;
  const char* text = v->getText();
  // A string value whose text pointer is null reads as an empty string.
  return text != nullptr ? text : "";
}

bool textForm(Parser* parser, const Any* v, std::string* out) {
  if (const char* text = textOf(v)) {
    out->assign(text);
    return true;
  }
  if (v == nullptr) return false;
  // toString hands back a heap buffer, which is released with free once copied.
  char* text = const_cast<Any*>(v)->toString(parser);
  if (text == nullptr) return false;
  out->assign(text);
  std::free(text);
  return true;
}

bool integerOf(const Any* v, long long* out) {
  if (v == nullptr || v->isEncoded()) return false;
  double d;
  switch (v->getType()) {
    case kAnyInt32: *out = v->getInt32(); return true;
    case kAnyInt64: *out = v->getInt64(); return true;
    case kAnyFloat: d = v->getFloat(); break;
    case kAnyDouble: d = v->getDouble(); break;
    default: {
      // A value with no content is not a number; otherwise a 64-bit conversion is tried before a
      // 32-bit one.
      if (v->getSubtype() == kMtsNoValue) return false;
      long long n = 0;
      int i = 0;
      if (v->convertToInt64(n)) {
        *out = n;
        return true;
      }
      if (!v->convertToInt32(i)) return false;
      *out = i;
      return true;
    }
  }
  // Clamping before the cast keeps it defined: 1e20 becomes 9.2e18, and -3.7 becomes -3.
  constexpr double kLimit = 9.2e18;  // inside the range of long long
  if (std::isnan(d)) d = 0;
  *out = static_cast<long long>(d < -kLimit ? -kLimit : d > kLimit ? kLimit : d);
  return true;
}

bool doubleOf(const Any* v, double* out) {
  if (v == nullptr || v->isEncoded()) return false;
  switch (v->getType()) {
    case kAnyInt32: *out = v->getInt32(); return true;
    case kAnyInt64: *out = static_cast<double>(v->getInt64()); return true;
    case kAnyFloat: *out = v->getFloat(); return true;
    case kAnyDouble: *out = v->getDouble(); return true;
    default: break;
  }
  int sub = v->getSubtype();
  // Only strings marked as float or double text convert; other strings are rejected.
  if (v->getType() != kAnyString || (sub != kMtsFloatText && sub != kMtsDoubleText)) return false;
  return v->convertToDouble(*out);
}

AnyArray* arrayOf(const Any* v) {
  if (v == nullptr) return nullptr;
  if (AnyArray* held = v->getArray()) return held;
  return dynamic_cast<AnyArray*>(v->getObjectOf(OBJ_ANYARRAY_ID));
}

Any* newString(std::string_view text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return Any::buildFromString(copy);
}

Any* newObjectValue(Translatable* object) { return new Any(kAnyReference, object); }

}  // namespace tessary
