/*
 * Keeps a message's bytes in a chain of in-memory buffers and fills it in three ways. appendBytes
 * writes items, with a 9-byte frame header before the first one when framed. receive parses a
 * frame's length and type, then its payload. forPayload with addPayload or payloadWindow takes a
 * payload whose header was parsed elsewhere. Both receiving paths share _payloadLength and
 * _received and size buffers through nextPayloadBuffer, and the message becomes readable only
 * through startReading.
 */
#include "mesg/message.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/wire.h"

namespace tessary {

namespace {

// Growth of an outgoing message: buffers double up to this size.
constexpr uint32_t kFirstBuffer = 256;
// Doubling stops here; an append larger than the doubled size still gets a buffer of its own
// length plus header room.
constexpr uint32_t kLargestGrowth = 32768;

}  // namespace

Message::Message(int type) : MessageBase(kModeWrite, type), _framed(true) {
  setDirectAppend(true);
}

Message::Message() : MessageBase(kModeRead, -1), _framed(false) { setDirectAppend(true); }

Message::Message(const char* bytes, unsigned len) : Message(-1, bytes, len) {}

Message::Message(int type, const char* bytes, unsigned len)
    : MessageBase(kModeRead, type), _framed(false) {
  setDirectAppend(true);
  // A null or empty source leaves the chain empty; reads then fail as a missing tag on a message
  // that never had a byte.
  if (bytes != nullptr && len > 0) {
    MessageBuffer* buffer = chain().addBuffer(len);
    if (buffer == nullptr) {
      log(0, "Error: unable to allocate %u bytes for a message", len);
      setError(kMesgIncomplete);
      // Returning here skips startReading; the error already set makes every later read fail.
      return;
    }
    std::memcpy(buffer->data(), bytes, len);
    buffer->used = len;
  }
  startReading(0);
}

Message::~Message() = default;

// An append that does not fit the last buffer goes whole into a new one,
// twice the size of the last (up to 32 KiB) or the append's size.
void Message::appendBytes(const void* src, unsigned len) {
  if (len == 0) return;
  MessageBuffer* tail = chain().tail();
  // Only the first append of a framed message, when no buffer exists yet, carries the header.
  bool header = _framed && tail == nullptr;
  // Counted in 64 bits so a length near UINT32_MAX plus the header cannot wrap.
  uint64_t need = static_cast<uint64_t>(len) + (header ? wire::kFrameHeaderSize : 0);
  if (tail == nullptr || tail->room() < need) {
    // Example: a full 256-byte tail and a 100-byte append give min(512, 32768) = 512, then
    // max(512, 109) = 512; after a 32768-byte buffer, a 40000-byte append gives max(32768, 40009)
    // = 40009. Header room is added even when no header is written.
    uint64_t grown = tail == nullptr ? kFirstBuffer : std::min<uint64_t>(2ull * tail->capacity, kLargestGrowth);
    uint64_t capacity = std::max<uint64_t>(grown, static_cast<uint64_t>(len) + wire::kFrameHeaderSize);
    tail = capacity <= UINT32_MAX ? chain().addBuffer(static_cast<uint32_t>(capacity)) : nullptr;
    if (tail == nullptr) {
      log(0, "Error: unable to allocate %llu bytes for a message",
          static_cast<unsigned long long>(capacity));
      setError(kMesgIncomplete);
      return;
    }
  }
  uint8_t* out = tail->data() + tail->used;
  if (header) {
    out[0] = wire::kFrameControl;
    // The length is 0 for now; finishFrame overwrites these four bytes after the control byte.
    wire::put32(out + 1, 0);
    wire::put32(out + 5, static_cast<uint32_t>(getType()));
    out += wire::kFrameHeaderSize;
  }
  std::memcpy(out, src, len);
  tail->used += static_cast<uint32_t>(need);
}

// Framed messages start reading after their own header.
void Message::switchToRead() { startReading(_framed ? wire::kFrameHeaderSize : 0); }

uint64_t Message::finishFrame() {
  MessageBuffer* head = chain().head();
  if (!_framed || head == nullptr) return 0;
  // From the head buffer's start offset to the chain's end offset, less the header bytes.
  uint64_t payload = chain().end() - head->start - wire::kFrameHeaderSize;
  wire::put32(head->data() + 1, static_cast<uint32_t>(payload));
  return payload;
}

Message::Receive Message::refuse() {
  // Refusal is sticky: every later call returns kRefused and takes nothing.
  _refused = true;
  return Receive::kRefused;
}

Message::Receive Message::receive(const void* data, size_t len, size_t* used) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t taken = 0;
  *used = 0;
  if (_refused) return Receive::kRefused;
  // A finished frame takes no more bytes, so what is left in the caller's data belongs to the next
  // frame.
  if (_payloadLength > 0 && _received == _payloadLength) return Receive::kComplete;
  if (_headerBytes < sizeof _header) {
    size_t count = std::min<size_t>(sizeof _header - _headerBytes, len);
    std::memcpy(_header + _headerBytes, bytes, count);
    _headerBytes += static_cast<uint32_t>(count);
    taken = count;
    *used = taken;
    if (_headerBytes < sizeof _header) return Receive::kMore;
    // Read as signed, so a value with its top bit set is negative and is refused together with 0
    // by the first check.
    auto length = static_cast<int32_t>(wire::get32(_header));
    uint32_t type = wire::get32(_header + 4);
    if (length < 1) {
      log(0, "Less than or zero size message");
      return refuse();
    }
    if (static_cast<uint32_t>(length) > kMaxFrameLength) {
      log(0, "packet too large 2G");
      return refuse();
    }
    if (type > kMaxMessageType) {
      log(0, "illogical message type");
      return refuse();
    }
    if (static_cast<uint32_t>(length) > maxMessageSize()) {
      log(0, "Message of %d bytes refused: the limit is %u bytes", length, maxMessageSize());
      return refuse();
    }
    _payloadLength = static_cast<uint32_t>(length);
    setType(static_cast<int>(type));
  }
  uint32_t wanted = _payloadLength - _received;
  // Bounded by what the frame still wants, so bytes of a following frame stay with the caller, as
  // *used reports.
  auto count = static_cast<uint32_t>(std::min<size_t>(wanted, len - taken));
  if (count > 0 && !storePayload(bytes + taken, count)) return refuse();
  *used = taken + count;
  if (_received < _payloadLength) return Receive::kMore;
  // A received payload has no header in the chain, so reading starts at offset 0.
  startReading(0);
  return Receive::kComplete;
}

std::unique_ptr<Message> Message::forPayload(int type, uint32_t length) {
  auto m = std::make_unique<Message>();
  m->setType(type);
  m->_payloadLength = length;
  return m;
}

bool Message::addPayload(const void* data, uint32_t n) {
  return storePayload(static_cast<const uint8_t*>(data), n);
}

uint32_t Message::payloadWindow(uint8_t** where) {
  const uint32_t remaining = _payloadLength - _received;
  // Nothing is still to come: 0 without allocating, and no error is set.
  if (remaining == 0) return 0;
  MessageBuffer* tail = chain().tail();
  if (tail == nullptr || tail->room() == 0) {
    tail = chain().addBuffer(nextPayloadBuffer(remaining));
    if (tail == nullptr) {
      setError(kMesgIncomplete);
      return 0;
    }
  }
  *where = tail->data() + tail->used;
  return std::min(remaining, tail->room());
}

void Message::payloadWritten(uint32_t n) {
  // n must not exceed the last window, which also ensures that a tail buffer exists.
  chain().tail()->used += n;
  _received += n;
}

void Message::payloadComplete() { startReading(0); }

// Small payloads get one buffer of their size; a large one grows buffer by
// buffer, each about the size of what has arrived so far.
uint32_t Message::nextPayloadBuffer(uint32_t remaining) const {
  // Example: with nothing received, the buffer is 64 KiB; after 300 KiB, it is 300 KiB; after 5
  // MiB, it is 1 MiB; a 10-byte payload gets a 10-byte buffer through the min.
  const uint32_t grown = std::clamp(_received, kFirstPayloadChunk, kReceiveChunk);
  return std::min(remaining, grown);
}

// Appends payload bytes, adding buffers as needed.
bool Message::storePayload(const uint8_t* data, uint32_t n) {
  while (n > 0) {
    MessageBuffer* tail = chain().tail();
    if (tail == nullptr || tail->room() == 0) {
      uint32_t remaining = _payloadLength - _received;
      tail = chain().addBuffer(nextPayloadBuffer(remaining));
      if (tail == nullptr) {
        log(0, "Error: unable to allocate a buffer for a message of %u bytes", _payloadLength);
        setError(kMesgIncomplete);
        return false;
      }
    }
    uint32_t count = std::min(n, tail->room());
    std::memcpy(tail->data() + tail->used, data, count);
    tail->used += count;
    _received += count;
    data += count;
    n -= count;
  }
  return true;
}

}  // namespace tessary
