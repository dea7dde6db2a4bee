// The byte access of MessageBase that every reader uses, inline where the
// readers are compiled. Internal to the message implementation.
#ifndef TESSARY_MESG_MESSAGE_BASE_INL_H_
#define TESSARY_MESG_MESSAGE_BASE_INL_H_

#include <cstring>

#include "mesg/message_base.h"

namespace tessary {

inline int MessageBase::peek(_BufferLocation* loc) {
  MessageBuffer* b = loc->buf;
  if (b != nullptr && loc->off < b->used) return b->data()[loc->off];
  return peekSlow(loc);
}

inline bool MessageBase::has(_BufferLocation* loc, uint64_t n) {
  MessageBuffer* b = loc->buf;
  if (b != nullptr && b->used - loc->off >= n) return true;
  return hasSlow(loc, n);
}

inline void MessageBase::take(_BufferLocation* loc, void* dst, uint32_t n) {
  MessageBuffer* b = loc->buf;
  if (b->used - loc->off >= n) {
    if (dst != nullptr) std::memcpy(dst, b->data() + loc->off, n);
    loc->off += n;
    return;
  }
  takeSlow(loc, dst, n);
}

}  // namespace tessary

#endif  // TESSARY_MESG_MESSAGE_BASE_INL_H_
