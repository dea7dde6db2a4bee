/*
 * Backs the Math built-in. A member call is mapped from its name to a member index, then either to
 * a unary double function or to a case for the two-argument, min/max and random members, and the
 * double result is boxed in a new Any. Constants come from a fixed name table that the prototype
 * and its instances both read through constantField, falling back to the base getField for other
 * names. Arguments are read with doubleOf, and the first missing or non-numeric required one ends
 * the call with kErrIllegalArgument.
 */
#include "sel/js_math.h"

#include <cmath>
#include <cstring>
#include <random>

#include "sel/member_args.h"
#include "sel/member_names.h"
#include "values/any.h"

namespace tessary {

namespace {

// A constant's value, or false when name is none of them.
bool constantValue(const char* name, double* out) {
  // Searched in order with strcmp; a null name matches no entry.
  static constexpr struct {
    const char* name;
    double value;
  } kConstants[] = {
      {"E", M_E},         {"LN2", M_LN2}, {"LN10", M_LN10},       {"LOG2E", M_LOG2E},
      {"LOG10E", M_LOG10E}, {"PI", M_PI},   {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
  };
  for (const auto& c : kConstants) {
    if (name != nullptr && std::strcmp(name, c.name) == 0) {
      *out = c.value;
      return true;
    }
  }
  return false;
}

int constantField(const Translatable& object, Parser* parser, Any** out, const char* name) {
  double v;
  // Calls the base class explicitly, so an unknown name gets Translatable's answer rather than
  // recursing into this class's override.
  if (!constantValue(name, &v)) return object.Translatable::getField(parser, out, name);
  *out = new Any(v);
  return 0;
}

using Unary = double (*)(double);

// Captureless lambdas convert to plain function pointers; nullptr sends mathFunction on to its
// switch.
Unary unaryFunction(int member) {
  switch (member) {
    case kM_abs: return [](double x) { return std::fabs(x); };
    case kM_acos: return [](double x) { return std::acos(x); };
    case kM_asin: return [](double x) { return std::asin(x); };
    case kM_atan: return [](double x) { return std::atan(x); };
    case kM_cos: return [](double x) { return std::cos(x); };
    case kM_sin: return [](double x) { return std::sin(x); };
    case kM_tan: return [](double x) { return std::tan(x); };
    case kM_exp: return [](double x) { return std::exp(x); };
    case kM_log: return [](double x) { return std::log(x); };
    case kM_sqrt: return [](double x) { return std::sqrt(x); };
    case kM_ceil: return [](double x) { return std::ceil(x); };
    case kM_floor: return [](double x) { return std::floor(x); };
    case kM_round: return [](double x) { return std::round(x); };  // halves away from zero
    default: return nullptr;
  }
}

// Each thread draws from its own generator, seeded once.
double randomFraction() {
  // thread_local gives every thread its own generator, so none is shared between threads;
  // random_device supplies each one's seed once.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// The first n arguments as doubles; 24 when one is missing or not a number.
int numbers(Any** args, int n, double* out) {
  // argAt lets a missing argument fail like a non-number. Example: pow(2) fails on index 1.
  for (int i = 0; i < n; ++i)
    if (!doubleOf(argAt(args, i), &out[i])) return kErrIllegalArgument;
  return 0;
}

// min and max stop at the first argument that is not a number.
double extreme(Any** args, double first, bool largest) {
  // Example: for 3, 7, a non-number, then 9, max gives 7, since the loop stops before 9. A NaN
  // compares false both ways, so it never replaces the current result.
  double result = first;
  double v;
  for (int i = 1; args[i] != nullptr && doubleOf(args[i], &v); ++i)
    if (largest ? v > result : v < result) result = v;
  return result;
}

int mathFunction(int member, Any** args, double* result) {
  double x[2];
  // Unary members are tried first; only when none matches does the switch run.
  if (Unary fn = unaryFunction(member)) {
    if (int rc = numbers(args, 1, x)) return rc;
    *result = fn(x[0]);
    return 0;
  }
  switch (member) {
    case kM_atan2:
    case kM_pow:
      if (int rc = numbers(args, 2, x)) return rc;
      *result = member == kM_pow ? std::pow(x[0], x[1]) : std::atan2(x[0], x[1]);
      return 0;
    case kM_min:
    case kM_max:
      if (int rc = numbers(args, 1, x)) return rc;
      *result = extreme(args, x[0], member == kM_max);
      return 0;
    case kM_random:
      // Like the other members, random takes a number; its value is not used.
      if (int rc = numbers(args, 1, x)) return rc;
      *result = randomFraction();
      return 0;
    default:
      // Members with neither a unary function nor a case here give kErrNoSuchFunction.
      return kErrNoSuchFunction;
  }
}

}  // namespace

JSMathPrototype::JSMathPrototype() : BuiltinPrototype(OBJ_JSMATH_ID, "Math") {}

int JSMathPrototype::callMemberFn(Parser*, Any** out, Translatable*, const char* name,
                                  Any** args) {
  *out = nullptr;
  double result;
  // Out is set only when rc is 0; on any error it stays null.
  int rc = mathFunction(name != nullptr ? memberIndex(name) : 0, args, &result);
  if (rc == 0) *out = new Any(result);
  return rc;
}

// Prototype and instance share constantField, so Math.PI and the PI of a constructed Math agree.
int JSMathPrototype::getField(Parser* parser, Any** out, const char* name) const {
  return constantField(*this, parser, out, name);
}

int JSMathPrototype::construct(Parser*, Any**, Translatable** out) const {
  *out = new JSMath();
  return 0;
}

int JSMath::getField(Parser* parser, Any** out, const char* name) const {
  return constantField(*this, parser, out, name);
}

char* JSMath::toString(Parser*) { return strdup("Math"); }

}  // namespace tessary
