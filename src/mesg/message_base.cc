/*
 * Implements the read positions and the open-item stack of MessageBase over a BufferChain. A
 * position is a buffer and an offset. Only the top-level position counts a reference on its
 * buffer, and the head buffer is released once that count is gone and the position has moved on.
 * peek, has and take step across buffers and ask fetchMore when the chain runs out. Objects and
 * containers being read stack up to kMaxNesting items, eight inline and the rest in blocks
 * allocated on demand.
 */
#include "mesg/message_base.h"

#include <cstdlib>

#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/message_base_inl.h"

namespace tessary {

std::atomic<int> MessageBase::_n_messages{0};

namespace {

// Never above what a frame header may announce.
constexpr uint32_t kMaxFrameLength = 0x4FFFFFFF;
std::atomic<uint32_t> g_maxMessageSize{MessageBase::kDefaultMaxMessageSize};

}  // namespace

MessageBase::MessageBase(int mode, int type) : _mode(mode), _type(type) {
  _n_messages.fetch_add(1, std::memory_order_relaxed);
}

MessageBase::~MessageBase() {
  // Popping first releases the references that open objects hold, before the chain itself goes
  // away.
  unwindTo(0);
  if (_blocks != nullptr) {
    // Items 0 to 7 are inline, so block 0 is never allocated; the array has kMaxNesting /
    // kInlineItems = 32 slots.
    for (int i = 1; i < kMaxNesting / kInlineItems; ++i) std::free(_blocks[i]);
    std::free(_blocks);
  }
  _n_messages.fetch_sub(1, std::memory_order_relaxed);
}

void MessageBase::init(int mode) {
  // Unwinding, then moving the top-level position to none, drops every reference before the chain
  // is cleared; the type is kept.
  unwindTo(0);
  _fields.reset();
  moveTo(&_location, nullptr, 0);
  _chain.clear();
  _mode = mode;
  _error = 0;
}

int MessageBase::liveMessages() { return _n_messages.load(std::memory_order_relaxed); }

void MessageBase::setMaxMessageSize(uint32_t bytes) {
  // 0 leaves the limit as it was; larger values are clamped, so 0x60000000 becomes 0x4FFFFFFF.
  if (bytes == 0) return;
  g_maxMessageSize.store(bytes < kMaxFrameLength ? bytes : kMaxFrameLength);
}

uint32_t MessageBase::maxMessageSize() { return g_maxMessageSize.load(std::memory_order_relaxed); }

MessageBase::_BufferLocation* MessageBase::getLocation() { return seqLoc(); }

void MessageBase::switchToRead() { startReading(0); }

void MessageBase::startReading(uint32_t skip) {
  unwindTo(0);
  _mode = kModeRead;
  MessageBuffer* head = _chain.head();
  // An offset past the head's bytes falls back to 0; a chain without buffers leaves the position
  // at none, to be settled later by resolve.
  moveTo(&_location, head, head != nullptr && skip <= head->used ? skip : 0);
}

int MessageBase::fetchMore(unsigned) { return 0; }

MessageBuffer* MessageBase::tailWithRoom(uint32_t size, uint32_t minRoom) {
  MessageBuffer* tail = _chain.tail();
  if (tail != nullptr && tail->room() >= minRoom) return tail;
  tail = _chain.addBuffer(size);
  if (tail == nullptr) setError(kMesgIncomplete);
  return tail;
}

int MessageBase::fail(int code) {
  // The first error wins; later failures keep it and only return -1.
  if (_error == 0) _error = code;
  return -1;
}

int MessageBase::failMissingTag() {
  // An empty chain means the message never had a byte, which gets a different code from running
  // out of bytes.
  return fail(_chain.empty() ? kErrMarshallError : kMesgEndOfFile);
}

int MessageBase::failTooDeep() {
  log(0, "Error: message items nested deeper than %d levels", kMaxNesting);
  return fail(kMesgBadType);
}

// ---- positions

// An object being read from the sequential position has not moved it yet
// (its end is found as its fields are read). A sequential read meanwhile
// reads what follows the object: the object is scanned to its end first.
void MessageBase::settleSequence() {
  // seqLoc calls this only when an object is open above the innermost container, so the item right
  // above that container exists; it matters only when it is an object read from the current
  // sequential position.
  OpenItem* it = item(_container + 1);
  _BufferLocation* loc = _container < 0 ? &_location : &item(_container)->pos;
  if (!it->isObject || it->origin != loc) return;
  // If the scan fails, the position stays put, but origin is cleared so the scan is not retried.
  if (finishScan(it) == 0) assignLoc(loc, it->frontier);
  it->origin = nullptr;
}

// A position that has not reached a buffer yet starts at the first one. The
// top-level position is settled first: it anchors everything read later.
bool MessageBase::resolve(_BufferLocation* loc) {
  if (_mode != kModeRead) return false;
  if (_chain.empty() && fetchMore(1) <= 0) return false;
  if (_chain.empty()) return false;
  if (_location.buf == nullptr) moveTo(&_location, _chain.head(), 0);
  if (loc->buf == nullptr) moveTo(loc, _chain.head(), 0);
  return true;
}

// Only the top-level position holds a reference; other positions lie after
// an anchor (the top-level position or the start of an open object).
void MessageBase::moveTo(_BufferLocation* loc, MessageBuffer* buf, uint32_t off) {
  MessageBuffer* old = loc->buf;
  loc->buf = buf;
  loc->off = off;
  // Staying on the same buffer changes no count. The new buffer is referenced before the old one
  // is released, and moving to none leaves _location empty, so releaseRef cannot drop the front.
  if (loc != &_location || buf == old) return;
  if (buf != nullptr) ++buf->refs;
  if (old != nullptr) releaseRef(old);
}

void MessageBase::assignLoc(_BufferLocation* dst, const _BufferLocation& src) {
  moveTo(dst, src.buf, src.off);
}

void MessageBase::releaseRef(MessageBuffer* buf) {
  // Only the head is dropped, so buffers go one at a time as the top-level position leaves them.
  if (--buf->refs == 0 && buf == _chain.head() && _location.buf != nullptr) _chain.releaseFront();
}

int MessageBase::peekSlow(_BufferLocation* loc) {
  if (loc->buf == nullptr && !resolve(loc)) return -1;
  for (;;) {
    MessageBuffer* b = loc->buf;
    uint32_t off = loc->off;
    while (off >= b->used && b->next != nullptr) {
      b = b->next;
      off = 0;
    }
    if (off < b->used) return b->data()[off];
    // After fetchMore, the loop looks again from b onto any buffer appended after it; loc itself
    // is not moved.
    if (fetchMore(1) <= 0) return -1;
  }
}

bool MessageBase::hasSlow(_BufferLocation* loc, uint64_t n) {
  if (n == 0) return true;
  if (loc->buf == nullptr && !resolve(loc)) return false;
  MessageBuffer* b = loc->buf;
  uint32_t from = loc->off;
  uint64_t counted = 0;
  for (;;) {
    // Example: offset 10 in a buffer with 16 used counts 6; a next buffer with 100 used brings the
    // count to 106, enough for n = 50.
    counted += b->used - from;
    from = b->used;
    if (counted >= n) return true;
    if (b->next != nullptr) {
      b = b->next;
      from = 0;
      continue;
    }
    // More bytes can only come from the source, never beyond what one
    // message may hold.
    if (n > maxMessageSize()) return false;
    uint64_t missing = n - counted;
    if (fetchMore(missing > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(missing)) <= 0)
      return false;
  }
}

void MessageBase::takeSlow(_BufferLocation* loc, void* dst, uint32_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    MessageBuffer* b = loc->buf;
    uint32_t avail = b->used - loc->off;
    // Requires that has() found n bytes, so a following buffer exists whenever this one is used
    // up.
    if (avail == 0) {
      moveTo(loc, b->next, 0);
      continue;
    }
    uint32_t count = avail < n ? avail : n;
    if (out != nullptr) {
      std::memcpy(out, b->data() + loc->off, count);
      out += count;
    }
    loc->off += count;
    n -= count;
  }
}

int MessageBase::readLocBytes(_BufferLocation* loc, void* dst, unsigned len) {
  if (!has(loc, len)) return -1;
  if (len > 0) take(loc, dst, len);
  return 0;
}

void MessageBase::appendUnreadTo(MessageBase* out) {
  _BufferLocation* loc = seqLoc();
  // has() may fetch, so bytes that arrive from the source are forwarded too; each pass hands over
  // the rest of one buffer.
  while (has(loc, 1)) {
    MessageBuffer* b = loc->buf;
    if (loc->off >= b->used) {
      moveTo(loc, b->next, 0);
      continue;
    }
    const uint32_t avail = b->used - loc->off;
    out->appendBytes(b->data() + loc->off, avail);
    loc->off += avail;
  }
}

int MessageBase::returnByte(unsigned char b) {
  _BufferLocation* loc = seqLoc();
  // Works only within the current buffer: at offset 0 it fails even when the byte was read from
  // the previous buffer. The byte is written back in place.
  if (loc->buf == nullptr || loc->off == 0) return -1;
  --loc->off;
  loc->buf->data()[loc->off] = b;
  return 0;
}

// ---- open objects and containers

MessageBase::OpenItem* MessageBase::push(bool isObject) {
  if (_depth >= kMaxNesting) return nullptr;
  // Example: depth 8 is block 1 slot 0, and depth 255 is block 31 slot 7; calloc leaves
  // unallocated blocks null.
  int block = _depth / kInlineItems;
  if (block > 0) {
    if (_blocks == nullptr) {
      _blocks = static_cast<OpenItem**>(std::calloc(kMaxNesting / kInlineItems, sizeof(OpenItem*)));
      if (_blocks == nullptr) return nullptr;
    }
    if (_blocks[block] == nullptr) {
      _blocks[block] = static_cast<OpenItem*>(std::malloc(sizeof(OpenItem) * kInlineItems));
      if (_blocks[block] == nullptr) return nullptr;
    }
  }
  int index = _depth++;
  OpenItem* it = item(index);
  it->isObject = isObject;
  it->outerContainer = _container;
  it->outerObject = _object;
  it->writeBack = nullptr;
  it->origin = nullptr;
  if (isObject) {
    _object = index;
  } else {
    _container = index;
  }
  return it;
}

void MessageBase::pop() {
  OpenItem* it = item(--_depth);
  _container = it->outerContainer;
  _object = it->outerObject;
  if (it->isObject) {
    // Drops the fields indexed for this object and the reference taken for its base.
    _fields.truncate(it->firstField);
    releaseRef(it->base.buf);
  }
}

void MessageBase::unwindTo(int depth) {
  while (_depth > depth) pop();
}

// ---- memory handed to callers

void MessageBase::freeString(char* s) { std::free(s); }
void MessageBase::freeBytes(char* data) { std::free(data); }
void MessageBase::freeOpaqueObjectBuffer(char* data) { std::free(data); }

void MessageBase::freeStringArray(char** list) {
  if (list == nullptr) return;
  // The list ends with a null entry; each string is freed, then the array.
  for (char** entry = list; *entry != nullptr; ++entry) std::free(*entry);
  std::free(list);
}

char* MessageBase::dupOpaqueObjectBuffer(const char* data, unsigned len) {
  if (data == nullptr) return nullptr;
  // At least one byte is asked for, so a zero-length copy is still a non-null pointer unless
  // allocation fails.
  auto* copy = static_cast<char*>(std::malloc(len > 0 ? len : 1));
  if (copy != nullptr && len > 0) std::memcpy(copy, data, len);
  return copy;
}

}  // namespace tessary
