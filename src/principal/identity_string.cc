/*
 * Splits an identity text once into items and sections, keeping offsets into the owned copy so
 * that queries only index vectors. A null or over-long text leaves the object null, with no
 * sections. section() turns the recorded boundaries into spans.
 */
#include "principal/identity_string.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessary {

IdentityString::IdentityString(const char* text) {
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  // Offsets are 32-bit; no text that reaches a principal comes near this.
  if (length >= std::numeric_limits<uint32_t>::max()) return;
  _text.assign(text, length);
  _null = false;

  const auto n = static_cast<uint32_t>(length);
  size_t ticks = static_cast<size_t>(std::count(_text.begin(), _text.end(), '`'));
  _items.reserve(ticks + static_cast<size_t>(std::count(_text.begin(), _text.end(), ',')) + 1);
  _sectionStart.reserve(ticks + 2);
  _sectionStart.push_back(0);
  uint32_t itemStart = 0;
  uint32_t at = UINT32_MAX;
  // The extra step at i == n closes the last item and section. Example: "a,b`c" gives items at
  // offsets 0, 2 and 4 and _sectionStart [0, 2, 3], so two sections. An empty text gives one
  // section holding one empty item.
  for (uint32_t i = 0; i <= n; ++i) {
    char c = i < n ? _text[i] : '`';
    if (c == '@' && at == UINT32_MAX) at = i - itemStart;
    if (c != ',' && c != '`') continue;
    uint32_t len = i - itemStart;
    _items.push_back(Item{itemStart, len, at == UINT32_MAX ? len : at});
    itemStart = i + 1;
    at = UINT32_MAX;
    if (c == '`') _sectionStart.push_back(static_cast<uint32_t>(_items.size()));
  }

  std::span<const Item> first = section(1);
  if (first.size() > 1) {
    uint32_t from = first[1].off;
    uint32_t to = first.back().off + first.back().len;
    _trial = std::memchr(_text.data() + from, 'T', to - from) != nullptr;
  }
}

std::span<const IdentityString::Item> IdentityString::section(size_t n) const {
  if (!hasSection(n)) return {};
  return std::span<const Item>(_items).subspan(_sectionStart[n - 1],
                                               _sectionStart[n] - _sectionStart[n - 1]);
}

}  // namespace tessary
