/*
 * Implements FrameReader as a state machine over received bytes. feed() dispatches on _state to
 * takeCommand, takePayload, takeFrameHeader or takeBody; each consumes some bytes and returns the
 * count, until the input is used up or a failure is set. Completed commands and messages are moved
 * into the caller's event vector, and reset() returns to kCommand. A header's length and type are
 * validated before Message::forPayload creates the message, and the body then arrives through
 * addPayload or the bodyWindow/bodyWritten pair. reset() never clears _failure, so every later
 * feed returns kComsNotConnected.
 */
#include "coms/frame_reader.h"

#include <algorithm>
#include <utility>

#include "core/error_codes.h"
#include "core/properties.h"
#include "mesg/message_base.h"
#include "mesg/wire.h"

namespace tessary {

uint32_t FrameEvent::word(size_t offset) const { return wire::get32(payload + offset); }

// Concatenates the used bytes of each buffer in the message's chain, so a body held in several
// buffers comes back as one contiguous copy.
std::vector<uint8_t> FrameEvent::bodyBytes() const {
  std::vector<uint8_t> bytes;
  if (!message) return bytes;
  for (const MessageBuffer* b = message->firstBuffer(); b != nullptr; b = b->next)
    bytes.insert(bytes.end(), b->data(), b->data() + b->used);
  return bytes;
}

size_t FrameEvent::bodySize() const { return message ? message->payloadReceived() : 0; }

FrameReader::FrameReader(uint32_t maxFrameLength)
    : _maxFrameLength(std::min(maxFrameLength, kMaxFrameLength)) {}

const char* FrameReader::describe(Failure failure) {
  switch (failure) {
    case Failure::kNone: return "";
    case Failure::kNegativeLength: return "Less than zero size message";
    case Failure::kTooLarge: return "packet too large";
    case Failure::kBadType: return "illogical message type";
    case Failure::kNoMemory: return "no memory for the message";
  }
  return "";
}

int FrameReader::feed(const void* data, size_t len, std::vector<FrameEvent>* events) {
  const auto* p = static_cast<const uint8_t*>(data);
  // While len is positive, each handler consumes at least one byte, so the loop ends. A failure
  // stops it with the rest of the chunk unread.
  while (len > 0 && !failed()) {
    size_t used = 0;
    switch (_state) {
      case State::kCommand: used = takeCommand(p, len, events); break;
      case State::kPayload: used = takePayload(p, len, events); break;
      case State::kFrameHeader: used = takeFrameHeader(p, len, events); break;
      case State::kBody: used = takeBody(p, len, events); break;
    }
    p += used;
    len -= used;
  }
  return failed() ? kComsNotConnected : kErrNone;
}

size_t FrameReader::takeCommand(const uint8_t* p, size_t n, std::vector<FrameEvent>* events) {
  int size = controlPayloadSize(p[0]);
  if (size < 0) return 1;  // not a command: skipped
  _current.command = p[0];
  _have = 0;
  _need = static_cast<size_t>(size);
  // C_MESG gets its own state even though its header has a fixed 8-byte size, because the length
  // in that header decides how many body bytes follow.
  if (p[0] == C_MESG) {
    _state = State::kFrameHeader;
  } else if (_need > 0) {
    _state = State::kPayload;
  } else {
    // Commands with no payload, such as C_HB, complete on their command byte alone.
    events->push_back(std::move(_current));
    reset();
  }
  return 1;
}

size_t FrameReader::takePayload(const uint8_t* p, size_t n, std::vector<FrameEvent>* events) {
  // Gathers a payload split across reads; for C_SETTIMING (8 bytes), chunks of 3 and then 5
  // complete it on the second call.
  size_t count = std::min(n, _need - _have);
  std::copy_n(p, count, _current.payload + _have);
  _have += count;
  if (_have == _need) {
    events->push_back(std::move(_current));
    reset();
  }
  return count;
}

// Each half of the header is checked as soon as it is complete, so a bad
// length fails before its type arrives.
size_t FrameReader::takeFrameHeader(const uint8_t* p, size_t n,
                                    std::vector<FrameEvent>* events) {
  size_t count = std::min(n, _need - _have);
  std::copy_n(p, count, _current.payload + _have);
  size_t before = _have;
  _have += count;
  // The before/after test runs checkLength once, however the first four bytes are split; chunks of
  // 2 and then 3 bytes run it during the second chunk.
  if (before < 4 && _have >= 4) checkLength();
  if (failed() || _have < _need) return count;
  checkType();
  if (failed()) return count;
  _current.message = Message::forPayload(static_cast<int>(_current.type), _length);
  // An empty body completes at once, because no body byte would ever arrive to reach
  // finishMessage.
  if (_length == 0) {
    finishMessage(events);
  } else {
    _state = State::kBody;
  }
  return count;
}

size_t FrameReader::takeBody(const uint8_t* p, size_t n, std::vector<FrameEvent>* events) {
  // Takes no more than the body still lacks, so bytes of the next command in the same chunk are
  // left for kCommand.
  const auto count = static_cast<uint32_t>(
      std::min<size_t>(n, _length - _current.message->payloadReceived()));
  if (!_current.message->addPayload(p, count)) {
    _failure = Failure::kNoMemory;
    return count;
  }
  if (_current.message->payloadReceived() == _length) finishMessage(events);
  return count;
}

size_t FrameReader::bodyWindow(uint8_t** where) {
  if (_state != State::kBody || failed()) return 0;
  const uint32_t room = _current.message->payloadWindow(where);
  // No room while the body is still incomplete is treated as an allocation failure, which stops
  // the reader.
  if (room == 0) _failure = Failure::kNoMemory;
  return room;
}

int FrameReader::bodyWritten(size_t n, std::vector<FrameEvent>* events) {
  // n is the count written into the window from bodyWindow; the message counts these bytes as
  // received, and the last one completes it.
  _current.message->payloadWritten(static_cast<uint32_t>(n));
  if (_current.message->payloadReceived() == _length) finishMessage(events);
  return kErrNone;
}

void FrameReader::checkLength() {
  // The length is read signed, so a word with the top bit set, such as 0x80000000, fails as
  // kNegativeLength rather than kTooLarge.
  auto length = static_cast<int32_t>(wire::get32(_current.payload));
  if (length < 0) {
    _failure = Failure::kNegativeLength;
  } else if (static_cast<uint32_t>(length) > _maxFrameLength) {
    _failure = Failure::kTooLarge;
  } else {
    _length = static_cast<uint32_t>(length);
  }
}

void FrameReader::checkType() {
  uint32_t type = wire::get32(_current.payload + 4);
  if (type > kMaxFrameType) {
    _failure = Failure::kBadType;
  } else {
    _current.type = type;
  }
}

void FrameReader::finishMessage(std::vector<FrameEvent>* events) {
  _current.message->payloadComplete();
  events->push_back(std::move(_current));
  reset();
}

void FrameReader::reset() {
  // A fresh FrameEvent replaces the moved-from one, so no payload bytes or message carry over to
  // the next command.
  _current = FrameEvent();
  _state = State::kCommand;
  _have = 0;
  _need = 0;
  _length = 0;
}

uint32_t maxFrameLengthFromProperties() {
  // The same reading as the message layer's: absent or not positive means
  // its default.
  constexpr int kDefault = static_cast<int>(MessageBase::kDefaultMaxMessageSize);
  int value = s_getIntProperty(MessageBase::kMaxMessageSizeKey, kDefault);
  // A zero or negative property value falls back to the default, which is then clamped like any
  // other value.
  if (value <= 0) value = kDefault;
  return std::min(static_cast<uint32_t>(value), kMaxFrameLength);
}

}  // namespace tessary
