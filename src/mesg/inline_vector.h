// A vector of trivially copyable items that keeps its first N items inside
// itself, so that short lists cost no allocation. Growth can fail (the caller
// turns that into an error) instead of throwing.
#ifndef TESSARY_MESG_INLINE_VECTOR_H_
#define TESSARY_MESG_INLINE_VECTOR_H_

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace tessary {

template <class T, uint32_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  InlineVector() = default;
  ~InlineVector() {
    if (_items != _inline) std::free(_items);
  }
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;

  uint32_t size() const { return _size; }
  T& operator[](uint32_t i) { return _items[i]; }
  const T& operator[](uint32_t i) const { return _items[i]; }

  bool push_back(const T& item) {
    if (_size == _capacity && !grow()) return false;
    _items[_size++] = item;
    return true;
  }
  // Keeps the first n items.
  void truncate(uint32_t n) {
    if (n < _size) _size = n;
  }
  // Drops the items and any memory beyond the inline part.
  void reset() {
    if (_items != _inline) std::free(_items);
    _items = _inline;
    _capacity = N;
    _size = 0;
  }

 private:
  bool grow() {
    if (_capacity > UINT32_MAX / 2) return false;
    uint32_t capacity = _capacity * 2;
    T* items = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(capacity)));
    if (items == nullptr) return false;
    std::memcpy(static_cast<void*>(items), _items, sizeof(T) * _size);
    if (_items != _inline) std::free(_items);
    _items = items;
    _capacity = capacity;
    return true;
  }

  T _inline[N];
  T* _items = _inline;
  uint32_t _size = 0;
  uint32_t _capacity = N;
};

}  // namespace tessary

#endif  // TESSARY_MESG_INLINE_VECTOR_H_
