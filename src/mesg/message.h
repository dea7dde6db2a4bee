// Message: a message whose bytes are in memory.
//
// An outgoing message (Message(type)) starts with the 9-byte frame header:
// the control byte 3, the payload length (filled in by finishFrame just
// before sending) and the message type. An incoming message is filled frame
// by frame from a connection with receive(); a message over a copy of
// encoded items is readable at once.
#ifndef TESSARY_MESG_MESSAGE_H_
#define TESSARY_MESG_MESSAGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mesg/message_base.h"

namespace tessary {

class Message : public MessageBase {
 public:
  // Frame limits a peer must keep to.
  static constexpr uint32_t kMaxFrameLength = 0x4FFFFFFF;
  static constexpr uint32_t kMaxMessageType = 0xFFFFFF;
  // A received payload grows by at most this much at a time, as its bytes
  // arrive: a length announced by a peer is never allocated up front.
  static constexpr uint32_t kReceiveChunk = 1u << 20;

  // Outgoing, for sending; the header is written with the first item.
  explicit Message(int type);
  // Incoming: empty until receive() completes a frame.
  Message();
  // Readable at once, over a copy of len bytes of encoded items.
  Message(const char* bytes, unsigned len);
  // A received message of the given type over a copy of its payload.
  Message(int type, const char* bytes, unsigned len);
  ~Message() override;

  void appendBytes(const void* src, unsigned len) override;
  void switchToRead() override;

  // Writes the payload length (bytes after the header) into the header and
  // returns it; 0 for a message without items.
  uint64_t finishFrame();
  // The bytes to send, header first, buffer after buffer.
  const MessageBuffer* firstBuffer() const { return const_cast<Message*>(this)->chain().head(); }

  enum class Receive { kMore, kComplete, kRefused };
  // Takes bytes of a frame that follow its control byte: the payload length
  // and the type (4 bytes each), then the payload. Sets *used to the bytes
  // taken from data; they may end before len when the frame completes. A
  // frame outside the limits (or a payload that cannot be stored) is refused:
  // logged, and the connection must not go on reading frames from the
  // stream.
  Receive receive(const void* data, size_t len, size_t* used);

  // The other way to receive, for a reader that parses frame headers itself:
  // an incoming message of `type` whose payload of `length` bytes is added
  // as it arrives. Buffers grow with what has arrived (the first holds at
  // most kFirstPayloadChunk), so a length a peer announced is never
  // allocated ahead of its bytes. addPayload is false, with the message
  // failed, when a buffer cannot be had; payloadComplete makes the message
  // readable.
  static constexpr uint32_t kFirstPayloadChunk = 64 * 1024;
  static std::unique_ptr<Message> forPayload(int type, uint32_t length);
  bool addPayload(const void* data, uint32_t n);
  // Or, to have a source write the payload in place: the room where the
  // next payload bytes go (at most what is still to come; 0, with the
  // message failed, when no buffer can be had), then how many were put there.
  uint32_t payloadWindow(uint8_t** where);
  void payloadWritten(uint32_t n);
  void payloadComplete();
  uint32_t payloadReceived() const { return _received; }

 private:
  Receive refuse();
  bool storePayload(const uint8_t* data, uint32_t n);
  // The size of the next buffer for a payload, of which `remaining` bytes
  // have yet to come.
  uint32_t nextPayloadBuffer(uint32_t remaining) const;

  bool _framed;                 // written with a frame header
  uint8_t _header[8] = {};      // payload length and type, as received
  uint32_t _headerBytes = 0;
  uint32_t _payloadLength = 0;
  uint32_t _received = 0;
  bool _refused = false;
};

}  // namespace tessary

#endif  // TESSARY_MESG_MESSAGE_H_
