// The bytes of a message: a singly linked list of buffers.
//
// Read positions point into the buffers. A buffer carries a count of the
// positions that must keep it (the top-level read position and the start of
// each object being read); unreferenced buffers at the front of the chain are
// freed as reading moves on, so a long message is not held in memory twice.
#ifndef TESSARY_MESG_BUFFER_CHAIN_H_
#define TESSARY_MESG_BUFFER_CHAIN_H_

#include <cstdint>

namespace tessary {

struct MessageBuffer {
  MessageBuffer* next;
  uint64_t start;     // offset of the first byte within the message's bytes
  uint32_t capacity;
  uint32_t used;
  int refs;

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint32_t room() const { return capacity - used; }
};

class BufferChain {
 public:
  BufferChain() = default;
  ~BufferChain() { clear(); }
  BufferChain(const BufferChain&) = delete;
  BufferChain& operator=(const BufferChain&) = delete;

  MessageBuffer* head() const { return _head; }
  MessageBuffer* tail() const { return _tail; }
  bool empty() const { return _head == nullptr; }

  // Adds an empty buffer at the end; none when the allocation fails. Once a
  // buffer follows it, the previous tail takes no more bytes.
  MessageBuffer* addBuffer(uint32_t capacity);

  // Offset just past the last byte (the total length when nothing was freed).
  uint64_t end() const { return _tail == nullptr ? 0 : _tail->start + _tail->used; }

  // Frees buffers from the front while no position refers to them. The tail
  // stays: it is where bytes are added.
  void releaseFront();

  void clear();

 private:
  MessageBuffer* _head = nullptr;
  MessageBuffer* _tail = nullptr;
};

}  // namespace tessary

#endif  // TESSARY_MESG_BUFFER_CHAIN_H_
