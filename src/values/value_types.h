// Type codes and subtypes of values.
#ifndef TESSARY_VALUES_VALUE_TYPES_H_
#define TESSARY_VALUES_VALUE_TYPES_H_

#include "core/error_codes.h"
#include "mesg/object_types.h"

namespace tessary {

enum AnyType : int {
  kAnyInvalid = 0,  // never a live value
  kAnyNull = 1,
  kAnyBool = 2,
  kAnyInt32 = 3,
  kAnyInt64 = 4,
  kAnyFloat = 5,
  kAnyDouble = 6,
  kAnyString = 7,
  kAnyReference = 8,
  kAnyChar = 9,
  kAnyUndefined = 10,
  kAnyArrayType = OBJ_ANYARRAY_ID,  // an AnyArray held directly
  // Codes above 10 hold an object of that object id; 65535 is refused.
  kAnyMaxType = 0xFFFE,
};

// Subtypes the library interprets; every other one is carried as it is.
enum MtsType : int {
  kMtsNone = 0,
  kMtsPlainString = 1,
  kMtsBoolText = 4,
  kMtsFloatText = 5,
  kMtsInt32Text = 6,
  kMtsInt64Text = 7,
  kMtsDoubleText = 8,
  kMtsEnumText = 9,
  kMtsDate = 13,       // on int32 or int64: milliseconds since 1970 UTC
  kMtsNoValue = 1002,  // no value supplied: conversions leave the target alone
  kMtsMax = 0xFFFE,
};

// Object ids of the expression language that values know by number.
inline constexpr int OBJ_SCRIPT_FUNCTION_ID = 9224;
inline constexpr int OBJ_SCRIPT_DATE_ID = 9300;

}  // namespace tessary

#endif  // TESSARY_VALUES_VALUE_TYPES_H_
