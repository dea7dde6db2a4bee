/*
 * Turns a search filter into a class test, per-attribute filters and a wanted-attribute list, and
 * answers providers' match questions from them. set clears and rebuilds all of that state, so it
 * must come before the match calls. attributesMatch finds each filter's value and checks it
 * through attributeMatches, where filters sharing a name are alternatives: one that accepts is
 * enough.
 */
#include "dir/search_helper.h"

#include <cstring>

#include "core/error_codes.h"
#include "sel/vesk_pattern.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"
#include "values/value_types.h"

namespace tessary {

namespace {

// The text of a plain string value; none for every other value.
const char* plainText(const Any* v) {
  // Encoded values and non-plain strings yield no text, so patterns and text comparison never
  // apply to them.
  if (v == nullptr || v->isEncoded() || v->getType() != kAnyString ||
      v->getSubtype() != kMtsPlainString)
    return nullptr;
  return v->getText();
}

// A pattern, or none when it does not compile (the error code is kept by
// the caller).
std::unique_ptr<VeskPattern> compile(const char* text) {
  // An object always comes back; a pattern that fails to compile shows only through isError(),
  // which callers check. A null text compiles as an empty pattern.
  return std::make_unique<VeskPattern>(text != nullptr ? text : "", 0);
}

}  // namespace

SearchHelper::SearchHelper() = default;
SearchHelper::~SearchHelper() = default;

void SearchHelper::clear() {
  _filters.clear();
  _classPattern.reset();
  _className.reset();
  _wanted.clear();
  _hasAttributeList = false;
}

int SearchHelper::set(const DirNameEntry* filter, const char* attrs) {
  clear();
  if (filter == nullptr) {
    // With no filter, ".*" accepts any non-null class, and with _filters empty every attribute
    // matches.
    _classPattern = compile(".*");
    return 0;
  }
  int result = 0;
  const char* cls = filter->getClassName();
  if (filter->classIsExpression()) {
    _classPattern = compile(cls);
    // This early return leaves _filters empty and _hasAttributeList false, so every attribute then
    // matches and is added to result rows.
    if (_classPattern->isError()) return kErrIllegalRegex;
  } else if (cls != nullptr) {
    _className.emplace(cls);
  }
  for (const DirNameEntry::AttrList* a = filter->head(); a != nullptr; a = a->next()) {
    AttributeFilter f;
    f.name = a->name();
    if (a->isExpression()) {
      const char* text = plainText(a->value());
      // The filter then has neither pattern nor value, so it accepts nothing. The error is kept
      // and the loop goes on.
      if (text == nullptr) {
        result = kErrIllegalRegex;
      } else {
        f.pattern = compile(text);
        if (f.pattern->isError()) result = kErrIllegalRegex;
      }
    } else if (a->value() != nullptr) {
      // With a null value the filter has neither a pattern nor a value and accepts nothing.
      f.value.reset(new Any(*a->value()));
    }
    _filters.push_back(std::move(f));
  }
  if (attrs != nullptr) {
    _hasAttributeList = true;
    std::string_view rest(attrs);
    // For "os, cpu": the first pass takes "os" (start 0, end 2); the second skips ", " and takes
    // "cpu" with end npos, which empties rest. An attrs of "" sets the flag but leaves _wanted
    // empty.
    while (!rest.empty()) {
      size_t start = rest.find_first_not_of(", ");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      size_t end = rest.find_first_of(", ");
      _wanted.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
  }
  return result;
}

bool SearchHelper::classMatches(const char* cls) const {
  if (_classPattern != nullptr)
    return cls != nullptr && !_classPattern->isError() && _classPattern->matches(cls);
  return cls != nullptr && _className.has_value() && *_className == cls;
}

// A filter that failed to compile accepts nothing.
bool SearchHelper::filterAccepts(const AttributeFilter& f, const Any* value,
                                 const char* text) const {
  if (f.pattern != nullptr) return text != nullptr && !f.pattern->isError() && f.pattern->matches(text);
  if (f.value == nullptr) return false;
  // Values are compared as Any first; the text comparison lets a plain-string filter value match a
  // value given only as text.
  if (value != nullptr && *f.value == *value) return true;
  const char* own = plainText(f.value.get());
  return own != nullptr && text != nullptr && std::strcmp(own, text) == 0;
}

template <typename Accepts>
bool SearchHelper::anyFilterNamed(const char* name, Accepts accepts) const {
  if (_filters.empty()) return true;
  bool named = false;
  for (const AttributeFilter& f : _filters) {
    if (f.name != name) continue;
    if (accepts(f)) return true;
    named = true;
  }
  // Filters exist but none carries this name, so the attribute is not constrained.
  return !named;
}

bool SearchHelper::attributeMatches(const char* name, const Any& value) const {
  const char* text = plainText(&value);
  return anyFilterNamed(name, [&](const AttributeFilter& f) { return filterAccepts(f, &value, text); });
}

bool SearchHelper::attributeMatches(const char* name, const char* value) const {
  return anyFilterNamed(name, [&](const AttributeFilter& f) {
    // A null value is rejected by every filter, yet still passes when no filter carries this name.
    return value != nullptr && filterAccepts(f, nullptr, value);
  });
}

bool SearchHelper::attributesMatch(const DirNameEntry* entry, const Attributes* attrs) const {
  for (const AttributeFilter& f : _filters) {
    // attrs is searched before the entry's naming attributes.
    const Any* value = attrs != nullptr ? attrs->getAttribute(f.name.c_str()) : nullptr;
    if (value == nullptr && entry != nullptr) value = entry->getAttributeValue(f.name.c_str());
    if (value == nullptr || !attributeMatches(f.name.c_str(), *value)) return false;
  }
  return true;
}

bool SearchHelper::shouldAddAttribute(std::string_view name) const {
  // No list, or an empty one such as from "", means every attribute is added.
  if (!_hasAttributeList || _wanted.empty()) return true;
  for (const std::string& w : _wanted)
    if (w == name) return true;
  return false;
}

}  // namespace tessary
