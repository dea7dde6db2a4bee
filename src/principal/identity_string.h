// IdentityString: a principal's encoded identity, split once into sections
// (separated by '`') and items (separated by ',').
//
// The split is kept as offsets into the owned text, so queries read items
// without scanning the text again and without allocating. Items never span
// sections: a section without a comma is one item that ends at its backquote.
// Sections are numbered from 1, items within a section from 1. The object is
// immutable after construction; copies are cheap to read from any thread.
#ifndef TESSARY_PRINCIPAL_IDENTITY_STRING_H_
#define TESSARY_PRINCIPAL_IDENTITY_STRING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

class IdentityString {
 public:
  struct Item {
    uint32_t off;  // from the start of the text
    uint32_t len;
    uint32_t at;   // offset of the first '@' within the item, or len
  };

  // None (a null text) has no sections at all.
  explicit IdentityString(const char* text = nullptr);
  IdentityString(const IdentityString&) = default;
  IdentityString& operator=(const IdentityString&) = default;
  IdentityString(IdentityString&&) noexcept = default;
  IdentityString& operator=(IdentityString&&) noexcept = default;

  bool isNull() const { return _null; }
  // The text, or none.
  const char* c_str() const { return _null ? nullptr : _text.c_str(); }
  const std::string& text() const { return _text; }

  size_t sectionCount() const { return _sectionStart.empty() ? 0 : _sectionStart.size() - 1; }
  bool hasSection(size_t n) const { return n >= 1 && n <= sectionCount(); }
  // The items of section n (from 1); empty when there is no such section. A
  // section that exists has at least one (possibly empty) item.
  std::span<const Item> section(size_t n) const;
  // Every item, section after section.
  std::span<const Item> items() const { return _items; }

  std::string_view view(const Item& item) const { return {_text.data() + item.off, item.len}; }
  // The item's text before its first '@' (all of it when it has none).
  std::string_view beforeAt(const Item& item) const { return {_text.data() + item.off, item.at}; }
  bool hasAt(const Item& item) const { return item.at < item.len; }
  std::string_view afterAt(const Item& item) const {
    return hasAt(item) ? std::string_view(_text.data() + item.off + item.at + 1,
                                          item.len - item.at - 1)
                       : std::string_view();
  }

  // The letter 'T' somewhere in section 1 after its first comma.
  bool trialFlag() const { return _trial; }

 private:
  std::string _text;
  bool _null = true;
  bool _trial = false;
  std::vector<Item> _items;
  // Section n's items are _items[_sectionStart[n-1] .. _sectionStart[n]).
  std::vector<uint32_t> _sectionStart;
};

}  // namespace tessary

#endif  // TESSARY_PRINCIPAL_IDENTITY_STRING_H_
