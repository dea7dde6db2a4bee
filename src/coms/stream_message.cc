#include "coms/stream_message.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "coms/stream_connection.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/monotonic_clock.h"

namespace tessary {

namespace {

int64_t nowMs() { return monotonicNowNs() / 1000000; }

// A limit below one byte per slice still lets one byte through, so a writer
// always makes progress.
int allowanceFor(double bytes) {
  double floored = std::floor(bytes);
  if (floored < 1) return 1;
  return floored > INT32_MAX ? INT32_MAX : static_cast<int>(floored);
}

}  // namespace

StreamMessage::StreamMessage(StreamConnection* connection, int mode)
    : MessageBase(mode, -1), _connection(connection) {}

StreamMessage::~StreamMessage() = default;

void StreamMessage::setFlowLimit(double kbits) {
  double bytesPerMs = kbits * 0.125;
  if (bytesPerMs < 0) bytesPerMs = 1;
  _flowLimit = bytesPerMs * static_cast<double>(_resolutionMs);
  _slice = -1;
}

void StreamMessage::appendBytes(const void* src, unsigned len) {
  if (len == 0 || getError() != 0) return;
  const char* data = static_cast<const char*>(src);
  if (_flowLimit <= 0) {
    writeOut(data, len);
  } else {
    writePaced(data, len);
  }
}

void StreamMessage::writeOut(const char* data, unsigned len) {
  int n = _connection->writeBytes(data, static_cast<int>(len));
  if (n != static_cast<int>(len)) setError(kComsNotConnected);
}

void StreamMessage::writePaced(const char* data, unsigned len) {
  while (len > 0 && getError() == 0) {
    updateSlice();
    unsigned piece = std::min<unsigned>(len, static_cast<unsigned>(_allowance));
    writeOut(data, piece);
    _allowance -= static_cast<int>(piece);
    data += piece;
    len -= piece;
  }
}

// The first slice and one entered by the clock alone get a slightly smaller
// allowance than one waited for, so that rounding never lets a slice exceed
// the limit.
void StreamMessage::updateSlice() {
  int64_t now = nowMs();
  int64_t slice = now / _resolutionMs;
  if (_slice < 0) {
    _sliceStartMs = now;
    _allowance = allowanceFor(_flowLimit - 0.99999);
    _slice = slice;
    return;
  }
  if (slice == _slice) {
    if (_allowance > 0) return;
    int64_t elapsed = now - _sliceStartMs;
    int64_t next = (elapsed / _resolutionMs + 1) * _resolutionMs;
    int64_t wait = next - elapsed;
    if (wait > _resolutionMs) {
      log(_debug_coms, kWarning, 0, 0, "StreamMessage: Woah, delay greather than resolution: %lld",
          static_cast<long long>(wait));
      wait = kMaxSliceWaitMs;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    _allowance = allowanceFor(_flowLimit - 0.999);
    _sliceStartMs += next;
    _slice = nowMs() / _resolutionMs;
    return;
  }
  _allowance = allowanceFor(_flowLimit - 0.99999);
  _sliceStartMs = now;
  _slice = slice;
}

// Reads what the connection has, at least one byte, into the last buffer or
// a fresh one. MessageBase frees the buffers reading has left behind.
int StreamMessage::fetchMore(unsigned) {
  if (getMode() != kModeRead) return 0;
  MessageBuffer* tail = tailWithRoom(kReadBufferSize, kMinReadRoom);
  if (tail == nullptr) return 0;
  int n = _connection->read(reinterpret_cast<char*>(tail->data() + tail->used),
                            static_cast<int>(tail->room()));
  if (n <= 0) {
    setError(kComsNotConnected);
    return 0;
  }
  tail->used += static_cast<uint32_t>(n);
  return n;
}

}  // namespace tessary
