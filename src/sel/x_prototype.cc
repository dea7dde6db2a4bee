/*
 * Implements the X helpers that scripts call by name. callMemberFn picks filterList, findIn,
 * versionNumber or range by the member name, and each helper puts a new value in *out only on
 * success. findIn calls script functions back through the parser and keeps every intermediate
 * result in a ValuePtr, so it is released on every return path.
 */
#include "sel/x_prototype.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "sel/location.h"
#include "sel/member_args.h"
#include "sel/value_ptr.h"
#include "sel/vesk_pattern.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary {

namespace {

// Keeps the elements whose text form matches the whole pattern, as new strings in a new array; a
// null entry or one with no text form is skipped rather than failing the call.
int filterList(Parser* parser, Any** args, Any** out) {
  if (argCount(args) < 2) return kErrMissingArguments;
  AnyArray* list = arrayOf(args[0]);
  const VeskPattern* pattern = asPattern(args[1]->getObjectOf(OBJ_VESKPATTERN_ID));
  if (list == nullptr || pattern == nullptr) return kErrNotConvertible;
  auto* result = new AnyArray();
  std::string text;
  for (int i = 0; i < list->count(); ++i) {
    const Any* e = list->get(i);
    if (e != nullptr && textForm(parser, e, &text) && pattern->matches(text))
      result->append(newString(text));
  }
  *out = newObjectValue(result);
  return 0;
}

// A script function or a bound member function; both answer call.
Translatable* functionOf(const Any* v) { return v->getObjectOf(OBJ_SCRIPT_FUNCTION_ID); }

// Calls fn with one argument (a copy of arg); the result goes to result.
int callWith(Parser* parser, Translatable* fn, const Any& arg, ValuePtr* result) {
  // Built once on first use, and shared by every callback made from these helpers.
  static const Location kBuiltin(std::make_shared<const std::string>("<builtin function>"), 1, 1);
  ValuePtr copy(new Any(arg));
  Any* args[] = {copy.get(), nullptr};
  Any* value = nullptr;
  int rc = fn->call(parser, &kBuiltin, args, &value);
  result->reset(value);
  return rc;
}

int findIn(Parser* parser, Any** args, Any** out) {
  int n = argCount(args);
  if (n < 3) return kErrMissingArguments;
  if (parser == nullptr) return kErrIllegalArgument;  // script functions run on a parser
  Translatable* listFn = functionOf(args[1]);
  Translatable* predicate = functionOf(args[2]);
  // All arguments are checked before anything runs, so a default that is not an attributes object
  // fails without listFn being called.
  if (args[0]->getObjectOf(OBJ_ATTRIBUTES_ID) == nullptr || listFn == nullptr ||
      predicate == nullptr || (n > 3 && args[3]->getObjectOf(OBJ_ATTRIBUTES_ID) == nullptr))
    return kErrNotConvertible;

  ValuePtr listValue;
  if (int rc = callWith(parser, listFn, *args[0], &listValue)) return rc;
  // The value holds a count on the list while the predicate runs.
  AnyArray* list = arrayOf(listValue.get());
  if (list == nullptr) return kErrNotConvertible;
  for (int i = 0; i < list->count(); ++i) {
    const Any* e = list->get(i);
    if (e == nullptr) continue;
    // The element is copied so that the value handed out on a match belongs to this call and
    // outlives listValue.
    ValuePtr element(new Any(*e));
    ValuePtr verdict;
    if (int rc = callWith(parser, predicate, *element, &verdict)) return rc;
    // Only a boolean true stops the search; a number or string result counts as no match.
    if (verdict != nullptr && verdict->getType() == kAnyBool && verdict->getBool()) {
      *out = element.release();
      return 0;
    }
  }
  *out = n > 3 ? new Any(*args[3]) : Any::createUndefined();
  return 0;
}

int versionNumber(Any** args, Any** out) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrMissingArguments;
  const char* text = textOf(arg);
  if (text == nullptr) return kErrNotConvertible;
  *out = new Any(versionNumberOf(text));
  return 0;
}

// An int or long, or integer text.
bool wholeNumberOf(const Any* v, long long* out) {
  // Float and double values are refused before integerOf sees them, so range(1.0, 3) fails with
  // kErrNotConvertible.
  return v->getType() != kAnyFloat && v->getType() != kAnyDouble && integerOf(v, out);
}

int range(Any** args, Any** out) {
  if (argCount(args) < 2) return kErrMissingArguments;
  long long a, b;
  if (!wholeNumberOf(args[0], &a) || !wholeNumberOf(args[1], &b)) return kErrNotConvertible;
  // b - a in unsigned arithmetic never overflows; b - a + 1 may.
  using U = unsigned long long;
  // For a = 3 and b = 5, last is 2 and span is 3, giving 3, 4, 5; when b < a the span is 0 and the
  // array is empty.
  U last = b < a ? 0 : static_cast<U>(b) - static_cast<U>(a);
  // The limit is tested on last, before anything is allocated, so span never passes kMaxRange;
  // range(1, 10000000) still gives exactly 10,000,000 elements.
  if (b >= a && last >= static_cast<U>(XPrototype::kMaxRange)) return kErrIllegalArgument;
  U span = b < a ? 0 : last + 1;
  // When both ends fit in 32 bits, so does every value between them, and ints are used; otherwise
  // the elements are longs.
  bool narrow = a >= INT32_MIN && b <= INT32_MAX;
  auto* result = new AnyArray();
  for (U i = 0; i < span; ++i) {
    long long v = a + static_cast<long long>(i);
    result->append(narrow ? new Any(static_cast<int>(v)) : new Any(v));
  }
  *out = newObjectValue(result);
  return 0;
}

}  // namespace

// Each dot closes a component and shifts the result by two decimal digits, and non-digits other
// than dots are ignored. "v1.2.3" gives 1, then 102, then 10203. A component of 100 or more spills
// into the one before it: "1.123" gives 100 + 123 = 223.
int versionNumberOf(const char* text) {
  if (std::strcmp(text, "trunk") == 0) return 999999;
  while (*text != '\0' && (*text < '0' || *text > '9')) ++text;
  // Unsigned: a text of many components wraps instead of overflowing.
  unsigned result = 0;
  unsigned component = 0;
  for (; *text != '\0'; ++text) {
    if (*text >= '0' && *text <= '9') {
      component = component * 10 + static_cast<unsigned>(*text - '0');
    } else if (*text == '.') {
      result = result * 100 + component;
      component = 0;
    }
  }
  return static_cast<int>(result * 100 + component);
}

XPrototype::XPrototype() : BuiltinPrototype(OBJ_X_ID, "X") {}

int XPrototype::callMemberFn(Parser* parser, Any** out, Translatable*, const char* name,
                             Any** args) {
  *out = nullptr;
  // A null name reports no such function, as an unknown name does.
  if (name == nullptr) return kErrNoSuchFunction;
  if (std::strcmp(name, "filterList") == 0) return filterList(parser, args, out);
  if (std::strcmp(name, "findIn") == 0) return findIn(parser, args, out);
  if (std::strcmp(name, "versionNumber") == 0) return versionNumber(args, out);
  if (std::strcmp(name, "range") == 0) return range(args, out);
  return kErrNoSuchFunction;
}

// The arguments are ignored, and each construction gives a fresh X.
int XPrototype::construct(Parser*, Any**, Translatable** out) const {
  *out = new X();
  return 0;
}

char* X::toString(Parser*) { return strdup(""); }

}  // namespace tessary
