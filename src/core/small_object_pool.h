// SmallObjectPool: recycles the blocks of one small, fixed size per thread.
//
// Values and handles are made and dropped by the million while scripts run;
// a per-thread list of freed blocks turns most of those allocations into two
// pointer moves. Blocks come from the global allocator, so a block freed on
// another thread than the one that made it simply joins that thread's list.
// Each thread keeps at most kMaxCached blocks and returns them when it ends.
#ifndef TESSARY_CORE_SMALL_OBJECT_POOL_H_
#define TESSARY_CORE_SMALL_OBJECT_POOL_H_

#include <cstddef>
#include <new>

// Under AddressSanitizer every block goes back to the allocator at once, so
// that a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define TESSARY_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_POOL_PASS_THROUGH 1
#endif
#endif
#ifndef TESSARY_POOL_PASS_THROUGH
#define TESSARY_POOL_PASS_THROUGH 0
#endif

namespace tessary {

template <size_t Size>
class SmallObjectPool {
 public:
  static_assert(Size >= sizeof(void*), "a free block holds the link to the next");
  static constexpr int kMaxCached = 4096;

  static void* allocate() {
    if (TESSARY_POOL_PASS_THROUGH) return ::operator new(Size);
    Cache& cache = local();
    if (cache.head == nullptr) return ::operator new(Size);
    Block* block = cache.head;
    cache.head = block->next;
    --cache.count;
    return block;
  }

  static void release(void* p) {
    if (TESSARY_POOL_PASS_THROUGH) {
      ::operator delete(p);
      return;
    }
    Cache& cache = local();
    if (cache.closed || cache.count >= kMaxCached) {
      ::operator delete(p);
      return;
    }
    auto* block = static_cast<Block*>(p);
    block->next = cache.head;
    cache.head = block;
    ++cache.count;
  }

 private:
  struct Block {
    Block* next;
  };
  // Plain data, so that it stays usable while the thread's other
  // thread-local objects are destroyed (they may still release blocks).
  struct Cache {
    Block* head;
    int count;
    bool closed;
    bool registered;
  };
  // Returns the cached blocks when the thread ends; later releases go
  // straight to the allocator.
  struct Closer {
    ~Closer() {
      Cache& cache = cacheStorage();
      cache.closed = true;
      while (cache.head != nullptr) {
        Block* next = cache.head->next;
        ::operator delete(cache.head);
        cache.head = next;
      }
      cache.count = 0;
    }
  };
  static Cache& cacheStorage() {
    static thread_local Cache cache{nullptr, 0, false, false};
    return cache;
  }
  static Cache& local() {
    Cache& cache = cacheStorage();
    if (!cache.registered) {
      cache.registered = true;
      static thread_local Closer closer;  // made once per thread, never touched again
      (void)closer;
    }
    return cache;
  }
};

// Class-level operators that route objects of exactly the class's size
// through the pool and anything larger (a subclass) to the global allocator.
// The declaration goes in the class, the definition in its source file.
#define TESSARY_POOLED_ALLOCATION(Class)  \
  static void* operator new(size_t n);    \
  static void operator delete(void* p, size_t n);

#define TESSARY_POOLED_ALLOCATION_DEFINE(Class)                                   \
  void* Class::operator new(size_t n) {                                           \
    return n == sizeof(Class) ? ::tessary::SmallObjectPool<sizeof(Class)>::allocate() \
                              : ::operator new(n);                                \
  }                                                                               \
  void Class::operator delete(void* p, size_t n) {                                \
    if (n == sizeof(Class))                                                       \
      ::tessary::SmallObjectPool<sizeof(Class)>::release(p);                      \
    else                                                                          \
      ::operator delete(p);                                                       \
  }

}  // namespace tessary

#endif  // TESSARY_CORE_SMALL_OBJECT_POOL_H_
