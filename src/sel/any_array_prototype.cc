/*
 * Implements the script-callable members of the AnyArray prototype. callMemberFn turns the
 * receiver into an array, maps the member name to an index and dispatches to one free function per
 * member. Each function either stores a new value in *out and returns 0, or returns an error code;
 * callMemberFn clears *out first, so it stays null on error. Result arrays hold new Any copies of
 * the source elements, and null elements stay null.
 */
#include "sel/any_array_prototype.h"

#include <string>

#include "sel/member_args.h"
#include "sel/member_names.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary {

namespace {

// The array the member is called on; none for the prototype.
AnyArray* targetArray(Translatable* self) {
  // A receiver that is an AnyArray is used as it is; otherwise arrayOf is asked about self viewed
  // as an Any.
  if (auto* array = dynamic_cast<AnyArray*>(self)) return array;
  return arrayOf(dynamic_cast<Any*>(self));
}

// Copies share objects with the original (references), as script values do.
void appendCopies(AnyArray* to, const AnyArray* from) {
  if (from == nullptr) return;
  for (int i = 0; i < from->count(); ++i) {
    const Any* e = from->get(i);
    to->append(e != nullptr ? new Any(*e) : nullptr);
  }
}

int isArray(const AnyArray*, Any** args, Any** out) {
  const Any* arg = argAt(args, 0);
  *out = new Any(arg == nullptr || arrayOf(arg) != nullptr);
  return 0;
}

int of(const AnyArray*, Any** args, Any** out) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  long long n;
  if (!integerOf(arg, &n)) return kErrNotConvertible;
  // Only the upper bound is an error, and a negative count becomes 0. For example, of(-5) gives
  // length 0, while of(10000001) fails with kErrIllegalArgument.
  if (n > AnyArrayPrototype::kMaxNewElements) return kErrIllegalArgument;
  *out = newObjectValue(new AnyArray(static_cast<int>(n < 0 ? 0 : n)));
  return 0;
}

int concat(const AnyArray* self, Any** args, Any** out) {
  // Every argument is checked before the result is built, so a non-array argument fails without
  // allocating.
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i)
    if (arrayOf(args[i]) == nullptr) return kErrNotConvertible;
  auto* result = new AnyArray();
  // self is null for the prototype, and appendCopies treats that as empty.
  appendCopies(result, self);
  for (int i = 0; args != nullptr && args[i] != nullptr; ++i)
    appendCopies(result, arrayOf(args[i]));
  *out = newObjectValue(result);
  return 0;
}

// A position of slice: negative counts from the end; clamped to 0..count.
long long position(long long v, long long count) {
  if (v < 0) v += count;
  return v < 0 ? 0 : v > count ? count : v;
}

int slice(const AnyArray* self, Any** args, Any** out) {
  // With no array the count is 0, so a and b both clamp to 0 and the loop never reads self.
  long long count = self != nullptr ? self->count() : 0;
  long long a = 0, b = count;
  const Any* first = argAt(args, 0);
  const Any* second = argAt(args, 1);
  if ((first != nullptr && !integerOf(first, &a)) || (second != nullptr && !integerOf(second, &b)))
    return kErrNotConvertible;
  // For example, with count 5, slice(-2) gives a = 3 and b = 5, so elements 3 and 4. slice(4, 2)
  // gives a > b and an empty array.
  a = position(a, count);
  b = position(b, count);
  auto* result = new AnyArray();
  for (long long i = a; i < b; ++i) {
    const Any* e = self->get(static_cast<int>(i));
    result->append(e != nullptr ? new Any(*e) : nullptr);
  }
  *out = newObjectValue(result);
  return 0;
}

int join(Parser* parser, const AnyArray* self, Any** args, Any** out) {
  constexpr size_t kMaxSeparator = 79;
  std::string sep = ",";
  if (const Any* arg = argAt(args, 0)) {
    if (!textForm(parser, arg, &sep)) return kErrNotConvertible;
    // Longer separators are cut to 79 bytes rather than refused.
    if (sep.size() > kMaxSeparator) sep.resize(kMaxSeparator);
  }
  std::string result;
  std::string text;
  for (int i = 0; self != nullptr && i < self->count(); ++i) {
    if (i > 0) result += sep;
    const Any* e = self->get(i);
    // A null element prints as undefined. An element with no text form adds nothing, but the
    // separator before it is still written.
    if (e == nullptr) {
      result += "undefined";
    } else if (textForm(parser, e, &text)) {
      result += text;
    }
  }
  *out = newString(result);
  return 0;
}

}  // namespace

AnyArrayPrototype::AnyArrayPrototype() : BuiltinPrototype(OBJ_ANYARRAY_ID, "AnyArray") {}

int AnyArrayPrototype::callMemberFn(Parser* parser, Any** out, Translatable* self,
                                    const char* name, Any** args) {
  *out = nullptr;
  AnyArray* array = targetArray(self);
  // Only the prototype itself may be called with no array; any other receiver without one gets
  // kErrNoSuchFunction.
  if (array == nullptr && self != this) return kErrNoSuchFunction;
  switch (name != nullptr ? memberIndex(name) : 0) {
    case kM_isArray: return isArray(array, args, out);
    case kM_of: return of(array, args, out);
    case kM_concat: return concat(array, args, out);
    case kM_slice: return slice(array, args, out);
    case kM_join: return join(parser, array, args, out);
    default: return kErrNoSuchFunction;
  }
}

}  // namespace tessary
