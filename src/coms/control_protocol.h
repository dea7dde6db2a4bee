// The control protocol of a connection: after the TLS handshake both sides
// exchange one-byte commands, some followed by a fixed-size payload of
// big-endian integers. C_MESG carries a framed message: payload length and
// message type (4 bytes each), then that many bytes of encoded items.
#ifndef TESSARY_COMS_CONTROL_PROTOCOL_H_
#define TESSARY_COMS_CONTROL_PROTOCOL_H_

#include <cstddef>
#include <cstdint>

namespace tessary {

// Command bytes. Values are fixed by the peers already deployed.
inline constexpr uint8_t C_HB = 1;             // heartbeat
inline constexpr uint8_t C_TYPE = 2;           // type (4), announcement flag (1)
inline constexpr uint8_t C_MESG = 3;           // length (4), type (4), body
inline constexpr uint8_t C_CLOSE = 4;
inline constexpr uint8_t C_COMPLETE = 5;       // type accepted, server version 0
inline constexpr uint8_t C_AUTHFAIL = 6;
inline constexpr uint8_t C_ENABLE_TIMING = 7;
inline constexpr uint8_t C_SETTIMING = 8;      // t_lost (4), t_heartbeat (4), in ms
inline constexpr uint8_t C_COMPLETE2 = 9;      // server version (4)
inline constexpr uint8_t C_TYPE2 = 12;         // type (4), flag (1), type version (4)
inline constexpr uint8_t C_GET_LD = 30;        // sender's seconds (4), microseconds (4)
inline constexpr uint8_t C_LD_REPLY = 31;      // the 8 bytes received, replier's time (8)

// The longest fixed payload (C_LD_REPLY).
inline constexpr size_t kMaxControlPayload = 16;
// The fixed part of C_MESG after its command byte: length and type.
inline constexpr size_t kFrameHeaderPayload = 8;
// Frame limits a peer must keep to.
inline constexpr uint32_t kMaxFrameLength = 0x4FFFFFFF;
inline constexpr uint32_t kMaxFrameType = 0xFFFFFF;

// The bytes that follow `command` before the next command starts: for C_MESG
// only its header (the body length is in it). -1 for a byte that is no
// command; the receiver skips such bytes.
constexpr int controlPayloadSize(uint8_t command) {
  switch (command) {
    case C_HB:
    case C_CLOSE:
    case C_COMPLETE:
    case C_AUTHFAIL:
    case C_ENABLE_TIMING:
      return 0;
    case C_TYPE: return 5;
    case C_MESG: return static_cast<int>(kFrameHeaderPayload);
    case C_SETTIMING: return 8;
    case C_COMPLETE2: return 4;
    case C_TYPE2: return 9;
    case C_GET_LD: return 8;
    case C_LD_REPLY: return 16;
    default: return -1;
  }
}

}  // namespace tessary

#endif  // TESSARY_COMS_CONTROL_PROTOCOL_H_
