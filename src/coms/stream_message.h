// StreamMessage: the items of one direction of a StreamConnection, encoded
// straight to the socket or decoded straight from it.
//
// Outgoing (mode 1): every appended byte goes to the connection at once, so a
// peer blocked on the next item sees it without a flush. A flow limit paces
// the writes: time is cut into slices of `resolution` ms and each slice
// carries at most the limit's bytes.
//
// Incoming (mode 2): bytes arrive in 16 KiB buffers, read as the decoder asks
// for them; buffers that no read position needs any more are freed, so a
// stream of any length is never held in memory.
#ifndef TESSARY_COMS_STREAM_MESSAGE_H_
#define TESSARY_COMS_STREAM_MESSAGE_H_

#include <cstdint>

#include "mesg/message_base.h"

namespace tessary {

class StreamConnection;

class StreamMessage : public MessageBase {
 public:
  static constexpr uint32_t kReadBufferSize = 16384;
  // Below this much room the next read goes into a fresh buffer: a sliver of
  // a buffer would cost a TLS read for a few bytes.
  static constexpr uint32_t kMinReadRoom = 65;
  static constexpr int64_t kDefaultResolutionMs = 100;
  // The longest wait for the next slice; a longer one means the clock jumped.
  static constexpr int64_t kMaxSliceWaitMs = 500;

  StreamMessage(StreamConnection* connection, int mode);
  ~StreamMessage() override;

  void appendBytes(const void* src, unsigned len) override;

  // Limits writes to `kbits` kilobits per second (0: unlimited).
  void setFlowLimit(double kbits);
  // Bytes per slice; 0 without a limit.
  double flowLimit() const { return _flowLimit; }
  // The slice length in ms; call before setFlowLimit, which depends on it.
  void setResolution(int64_t ms) { _resolutionMs = ms > 0 ? ms : kDefaultResolutionMs; }

 protected:
  int fetchMore(unsigned wanted) override;

 private:
  void writeOut(const char* data, unsigned len);
  void writePaced(const char* data, unsigned len);
  // Starts or advances the slice as the clock says, waiting when this
  // slice's allowance is spent.
  void updateSlice();

  StreamConnection* _connection;
  double _flowLimit = 0;            // bytes per slice; 0: unlimited
  int64_t _resolutionMs = kDefaultResolutionMs;
  int64_t _slice = -1;              // number of the current slice, -1: none yet
  int64_t _sliceStartMs = 0;
  int _allowance = 0;               // bytes still allowed in the current slice
};

}  // namespace tessary

#endif  // TESSARY_COMS_STREAM_MESSAGE_H_
