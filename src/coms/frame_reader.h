// FrameReader: turns the received byte stream of a connection into control
// commands and complete messages, in order.
//
// Bytes may be fed in chunks of any size: a read may hold several commands or
// end anywhere inside one, down to single bytes. Bytes that are no command are
// skipped. A frame header outside the limits is a framing error: the stream
// can no longer be interpreted, so the reader stays failed and the connection
// must be dropped.
//
// A message's body is collected straight into the Message handed out, in
// buffers that grow with the bytes that actually arrive: a length announced
// by the peer is checked against the limit before anything is allocated and
// never reserved up front beyond kBodyReserve.
#ifndef TESSARY_COMS_FRAME_READER_H_
#define TESSARY_COMS_FRAME_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "coms/control_protocol.h"
#include "mesg/message.h"

namespace tessary {

struct FrameEvent {
  // The command byte; C_MESG for a complete message.
  uint8_t command = 0;
  // A control command's payload (controlPayloadSize(command) bytes); for a
  // message, its header as received.
  uint8_t payload[kMaxControlPayload] = {};
  // A message's type, and the message itself, readable.
  uint32_t type = 0;
  std::unique_ptr<Message> message;

  // The big-endian word at `offset` of the payload.
  uint32_t word(size_t offset) const;
  // A copy of a message's body (empty for other commands).
  std::vector<uint8_t> bodyBytes() const;
  size_t bodySize() const;
};

class FrameReader {
 public:
  enum class Failure {
    kNone,
    kNegativeLength,
    kTooLarge,     // above the limit given to the constructor
    kBadType,      // above kMaxFrameType (includes the top bit set)
    kNoMemory,     // a buffer for the body could not be had
  };

  // The most a body may hold up front before its bytes arrive.
  static constexpr size_t kBodyReserve = Message::kFirstPayloadChunk;

  // `maxFrameLength` is clamped to kMaxFrameLength.
  explicit FrameReader(uint32_t maxFrameLength = kMaxFrameLength);
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Appends the events completed by these bytes to *events. Returns kErrNone,
  // or kComsNotConnected on a framing error and on every feed after one; the
  // events completed before the error are still appended.
  int feed(const void* data, size_t len, std::vector<FrameEvent>* events);

  // Between a message's header and the end of its body, the bytes that
  // follow may be read straight into the message: the room for them (none
  // when no body is being read), then bodyWritten with the count, which
  // completes the message like feed() would.
  size_t bodyWindow(uint8_t** where);
  int bodyWritten(size_t n, std::vector<FrameEvent>* events);

  bool failed() const { return _failure != Failure::kNone; }
  Failure failure() const { return _failure; }
  // The log text of a failure ("" for kNone).
  static const char* describe(Failure failure);

  // True between the command byte of a command and its last byte.
  bool inCommand() const { return _state != State::kCommand; }

 private:
  enum class State { kCommand, kPayload, kFrameHeader, kBody };

  size_t takeCommand(const uint8_t* p, size_t n, std::vector<FrameEvent>* events);
  size_t takePayload(const uint8_t* p, size_t n, std::vector<FrameEvent>* events);
  size_t takeFrameHeader(const uint8_t* p, size_t n, std::vector<FrameEvent>* events);
  size_t takeBody(const uint8_t* p, size_t n, std::vector<FrameEvent>* events);
  void checkLength();
  void checkType();
  void finishMessage(std::vector<FrameEvent>* events);
  void reset();

  const uint32_t _maxFrameLength;
  Failure _failure = Failure::kNone;
  State _state = State::kCommand;
  FrameEvent _current;
  size_t _have = 0;    // payload or header bytes collected so far
  size_t _need = 0;    // payload or header bytes of the current command
  uint32_t _length = 0;
};

// The frame limit set by the properties file (key "max_message_size", read
// as the message layer reads it: its default when absent or not positive),
// never above kMaxFrameLength.
uint32_t maxFrameLengthFromProperties();

}  // namespace tessary

#endif  // TESSARY_COMS_FRAME_READER_H_
