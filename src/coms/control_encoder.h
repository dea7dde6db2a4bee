// The bytes of each control command, ready to write to the stream. A command
// is at most 17 bytes, so it is returned by value with no allocation.
#ifndef TESSARY_COMS_CONTROL_ENCODER_H_
#define TESSARY_COMS_CONTROL_ENCODER_H_

#include <cstddef>
#include <cstdint>

#include "coms/control_protocol.h"

namespace tessary {

struct ControlBytes {
  uint8_t bytes[1 + kMaxControlPayload];
  size_t size;

  const uint8_t* data() const { return bytes; }
};

class ControlEncoder {
 public:
  // A command without payload: C_HB, C_CLOSE, C_COMPLETE, C_AUTHFAIL,
  // C_ENABLE_TIMING.
  static ControlBytes bare(uint8_t command);
  static ControlBytes type(int32_t type, bool announce);
  static ControlBytes type2(int32_t type, bool announce, int32_t typeVersion);
  static ControlBytes setTiming(int32_t tLostMs, int32_t tHeartbeatMs);
  static ControlBytes complete2(int32_t serverVersion);
  static ControlBytes getLatency(uint32_t seconds, uint32_t microseconds);
  // `request` is the 8-byte payload of the C_GET_LD being answered.
  static ControlBytes latencyReply(const uint8_t request[8], uint32_t seconds,
                                   uint32_t microseconds);
  // The 9-byte header that precedes a message body of `length` bytes.
  static ControlBytes frameHeader(uint32_t length, uint32_t type);
};

}  // namespace tessary

#endif  // TESSARY_COMS_CONTROL_ENCODER_H_
