/*
 * Keeps each buffer's header and bytes in one malloc block, with the bytes right after the header.
 * addBuffer appends at the tail, releaseFront frees unreferenced buffers from the front, and clear
 * frees all of them.
 */
#include "mesg/buffer_chain.h"

#include <cstdlib>

namespace tessary {

MessageBuffer* BufferChain::addBuffer(uint32_t capacity) {
  void* memory = std::malloc(sizeof(MessageBuffer) + capacity);
  if (memory == nullptr) return nullptr;
  auto* buffer = static_cast<MessageBuffer*>(memory);
  buffer->next = nullptr;
  // Offsets continue across buffers: a tail at start 100 with 40 used gives the new buffer start
  // 140.
  buffer->start = end();
  buffer->capacity = capacity;
  buffer->used = 0;
  buffer->refs = 0;
  if (_tail == nullptr) {
    _head = buffer;
  } else {
    _tail->next = buffer;
  }
  _tail = buffer;
  return buffer;
}

void BufferChain::releaseFront() {
  // The loop stops at the first referenced buffer and never frees the tail, so _tail stays valid.
  while (_head != _tail && _head->refs == 0) {
    MessageBuffer* dead = _head;
    _head = dead->next;
    std::free(dead);
  }
}

void BufferChain::clear() {
  while (_head != nullptr) {
    MessageBuffer* dead = _head;
    _head = dead->next;
    std::free(dead);
  }
  _tail = nullptr;
}

}  // namespace tessary
