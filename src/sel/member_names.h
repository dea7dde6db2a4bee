// The member-name table: the names of member functions and fields that the
// built-in prototypes answer. Registered member lists are indexes into it;
// 0 ends a list, so the first name has index 1.
#ifndef TESSARY_SEL_MEMBER_NAMES_H_
#define TESSARY_SEL_MEMBER_NAMES_H_

#include <string_view>

namespace tessary {

enum MemberName : int {
  kM_none = 0,
  kM_toString = 1,
  kM_isArray = 2,
  kM_of = 3,
  kM_concat = 4,
  kM_charAt = 5,
  kM_charCodeAt = 6,
  kM_endsWith = 7,
  kM_includes = 8,
  kM_indexOf = 9,
  kM_search = 10,
  kM_replace = 11,
  kM_toLowerCase = 12,
  kM_toLocaleLowerCase = 13,
  kM_toUpperCase = 14,
  kM_toLocaleUpperCase = 15,
  kM_fromCodePoint = 16,
  kM_fromCharCode = 17,
  kM_lastIndexOf = 18,
  kM_length = 19,
  kM_name = 20,
  kM_columnNumber = 21,
  kM_lineNumber = 22,
  kM_fileName = 23,
  kM_message = 24,
  kM_stack = 25,
  kM_parse = 26,
  kM_stringify = 27,
  kM_prototype = 28,
  kM_getDate = 29,
  kM_getDay = 30,
  kM_getFullYear = 31,
  kM_getHours = 32,
  kM_getMilliseconds = 33,
  kM_getMinutes = 34,
  kM_getMonth = 35,
  kM_getSeconds = 36,
  kM_getTime = 37,
  kM_getTimezoneOffset = 38,
  kM_getYear = 39,
  kM_now = 40,
  kM_today = 41,
  kM_tomorrow = 42,
  kM_yesterday = 43,
  kM_toJSON = 44,
  kM_toDateString = 45,
  kM_toGMTString = 46,
  kM_toISOString = 47,
  kM_toLocaleDateString = 48,
  kM_toLocaleFormat = 49,
  kM_toLocaleString = 50,
  kM_toLocaleTimeString = 51,
  kM_toTimeString = 52,
  kM_toUTCString = 53,
  kM_format = 54,
  kM_setDate = 55,
  kM_setTime = 56,
  kM_abs = 57,
  kM_acos = 58,
  kM_asin = 59,
  kM_atan = 60,
  kM_atan2 = 61,
  kM_ceil = 62,
  kM_cos = 63,
  kM_exp = 64,
  kM_floor = 65,
  kM_log = 66,
  kM_max = 67,
  kM_min = 68,
  kM_pow = 69,
  kM_random = 70,
  kM_round = 71,
  kM_sin = 72,
  kM_sqrt = 73,
  kM_tan = 74,
  kM_isset = 75,
  kM_substring = 76,
  kM_slice = 77,
  kM_join = 78,
  kM_split = 79,
  kM_startsWith = 80,
  kMemberNameCount = 81,
};

// The name of an index ("" for 0 and out of range).
std::string_view memberName(int index);
// The index of a name, or 0 when the table does not hold it.
int memberIndex(std::string_view name);

}  // namespace tessary

#endif  // TESSARY_SEL_MEMBER_NAMES_H_
