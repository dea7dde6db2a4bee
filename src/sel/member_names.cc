/*
 * Maps member indexes to names through kNames, whose order must match the MemberName enum, and
 * maps names back to indexes through a sorted copy built on the first lookup. Index 0 is the empty
 * name and is left out of the sorted copy, so no name lookup ever finds it.
 */
#include "sel/member_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tessary {
namespace {

// Entry i must spell enum value i, so a name inserted here needs the same place in MemberName.
constexpr std::array<std::string_view, kMemberNameCount> kNames = {
    "",
    "toString",
    "isArray",
    "of",
    "concat",
    "charAt",
    "charCodeAt",
    "endsWith",
    "includes",
    "indexOf",
    "search",
    "replace",
    "toLowerCase",
    "toLocaleLowerCase",
    "toUpperCase",
    "toLocaleUpperCase",
    "fromCodePoint",
    "fromCharCode",
    "lastIndexOf",
    "length",
    "name",
    "columnNumber",
    "lineNumber",
    "fileName",
    "message",
    "stack",
    "parse",
    "stringify",
    "prototype",
    "getDate",
    "getDay",
    "getFullYear",
    "getHours",
    "getMilliseconds",
    "getMinutes",
    "getMonth",
    "getSeconds",
    "getTime",
    "getTimezoneOffset",
    "getYear",
    "now",
    "today",
    "tomorrow",
    "yesterday",
    "toJSON",
    "toDateString",
    "toGMTString",
    "toISOString",
    "toLocaleDateString",
    "toLocaleFormat",
    "toLocaleString",
    "toLocaleTimeString",
    "toTimeString",
    "toUTCString",
    "format",
    "setDate",
    "setTime",
    "abs",
    "acos",
    "asin",
    "atan",
    "atan2",
    "ceil",
    "cos",
    "exp",
    "floor",
    "log",
    "max",
    "min",
    "pow",
    "random",
    "round",
    "sin",
    "sqrt",
    "tan",
    "isset",
    "substring",
    "slice",
    "join",
    "split",
    "startsWith",
};

// Sorted (name, index) pairs for the lookup by name.
struct SortedNames {
  std::array<std::pair<std::string_view, int>, kMemberNameCount - 1> entries;
  SortedNames() {
    for (int i = 1; i < kMemberNameCount; ++i) entries[i - 1] = {kNames[i], i};
    std::sort(entries.begin(), entries.end());
  }
};

}  // namespace

std::string_view memberName(int index) {
  return index > 0 && index < kMemberNameCount ? kNames[index] : std::string_view();
}

int memberIndex(std::string_view name) {
  // This is a function-local static, so the sort runs once, on the first call.
  static const SortedNames sorted;
  // The probe index 0 sorts before any real entry of the same name, so lower_bound lands on the
  // match itself; memberIndex("abs") gives 57.
  auto it = std::lower_bound(sorted.entries.begin(), sorted.entries.end(),
                             std::pair<std::string_view, int>(name, 0));
  return it != sorted.entries.end() && it->first == name ? it->second : 0;
}

}  // namespace tessary
