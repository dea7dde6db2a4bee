// SearchHelper: the compiled filter of one search. A filter is the last
// component of a search name: its class (exact, or a pattern when written
// <...>) chooses the children's classes, and each of its attributes (exact
// values, or patterns when written name=<...>) must hold for a child's
// naming or other attributes. The attribute list names what a result row
// carries.
//
// Providers ask it while they build a search result:
//
//   SearchHelper h;
//   h.set(filter, "os, cpu");
//   if (h.classMatches(child.className) && h.attributesMatch(child.entry, child.attrs)) ...
//   if (h.shouldAddAttribute("os")) ...
#ifndef TESSARY_DIR_SEARCH_HELPER_H_
#define TESSARY_DIR_SEARCH_HELPER_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sel/value_ptr.h"

namespace tessary {

class Any;
class Attributes;
class DirNameEntry;
class VeskPattern;

class SearchHelper {
 public:
  SearchHelper();
  ~SearchHelper();
  SearchHelper(const SearchHelper&) = delete;
  SearchHelper& operator=(const SearchHelper&) = delete;

  // Compiles `filter` (none: every class, every attribute) and keeps a copy
  // of `attrs` (names separated by commas and/or blanks; none: all). 10 when
  // a pattern does not compile or a pattern attribute has no string value;
  // the helper is usable either way, with what could be built.
  int set(const DirNameEntry* filter, const char* attrs);
  void clear();

  bool classMatches(const char* cls) const;
  // With no attribute filter, true. Otherwise: false when some filter of
  // this name exists and none accepts the value; true when none exists.
  bool attributeMatches(const char* name, const Any& value) const;
  // The same for a string value; a null value matches nothing.
  bool attributeMatches(const char* name, const char* value) const;
  // Every attribute filter holds for the value found first in `attrs`, then
  // among the entry's naming attributes; a missing value fails.
  bool attributesMatch(const DirNameEntry* entry, const Attributes* attrs) const;
  // Whether a result row carries attribute `name`.
  bool shouldAddAttribute(std::string_view name) const;

 private:
  struct AttributeFilter {
    std::string name;
    std::unique_ptr<VeskPattern> pattern;       // for name=<...>
    ValuePtr value;                             // for name=value
  };

  bool filterAccepts(const AttributeFilter& f, const Any* value, const char* text) const;
  template <typename Accepts>
  bool anyFilterNamed(const char* name, Accepts accepts) const;

  std::vector<AttributeFilter> _filters;
  std::unique_ptr<VeskPattern> _classPattern;
  std::optional<std::string> _className;
  std::vector<std::string> _wanted;  // names of the attribute list
  bool _hasAttributeList = false;
};

}  // namespace tessary

#endif  // TESSARY_DIR_SEARCH_HELPER_H_
