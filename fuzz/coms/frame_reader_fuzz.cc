// The received stream of a connection comes from the peer: any bytes, cut
// into reads anywhere, must frame cleanly and the same way however they are
// cut.
//
// The first input byte sets the frame limit (so that the limit checks are
// reached with short inputs); the next byte seeds the chunk sizes. The rest
// is the stream.
//
// Properties checked:
// - fed whole and fed in chunks (message bodies sometimes written into the
//   message in place), the stream gives the same events and the same
//   outcome;
// - a failed reader stays failed;
// - every message body has the length its header announced and a type within
//   the limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coms/frame_reader.h"
#include "core/error_codes.h"

namespace {

using tessary::FrameEvent;
using tessary::FrameReader;

bool same(const FrameEvent& a, const FrameEvent& b) {
  if (a.command != b.command || a.type != b.type || a.bodyBytes() != b.bodyBytes()) return false;
  int size = tessary::controlPayloadSize(a.command);
  for (int i = 0; i < size; ++i) {
    if (a.payload[i] != b.payload[i]) return false;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // 0 gives the full limit; otherwise a small one.
  uint32_t limit = data[0] == 0 ? tessary::kMaxFrameLength : data[0];
  unsigned seed = data[1];
  data += 2;
  size -= 2;

  FrameReader whole(limit);
  std::vector<FrameEvent> wholeEvents;
  int wholeResult = whole.feed(data, size, &wholeEvents);

  // Chunk sizes from 0 to 15 bytes, driven by a small generator from the
  // seed so that every input is cut differently.
  FrameReader pieces(limit);
  std::vector<FrameEvent> pieceEvents;
  int pieceResult = tessary::kErrNone;
  size_t at = 0;
  while (at < size) {
    seed = seed * 1103515245u + 12345u;
    size_t n = (seed >> 16) % 16;
    if (n > size - at) n = size - at;
    // Inside a body, half the time the bytes are written into the message
    // in place, as a connection reads them.
    uint8_t* into = nullptr;
    const size_t room = (seed & 0x8000) != 0 ? pieces.bodyWindow(&into) : 0;
    int r;
    if (room > 0) {
      n = std::min(std::max<size_t>(n, 1), room);
      std::memcpy(into, data + at, n);
      r = pieces.bodyWritten(n, &pieceEvents);
    } else {
      r = pieces.feed(data + at, n, &pieceEvents);
    }
    if (pieceResult != tessary::kErrNone) check(r == pieceResult);
    pieceResult = r;
    at += n;
  }
  if (size == 0) pieceResult = pieces.feed(data, 0, &pieceEvents);

  check(wholeResult == pieceResult);
  check(whole.failure() == pieces.failure());
  check(wholeEvents.size() == pieceEvents.size());
  for (size_t i = 0; i < wholeEvents.size(); ++i) {
    check(same(wholeEvents[i], pieceEvents[i]));
    if (wholeEvents[i].command == tessary::C_MESG) {
      check(wholeEvents[i].type <= tessary::kMaxFrameType);
      check(wholeEvents[i].bodySize() == wholeEvents[i].word(0));
      check(wholeEvents[i].bodySize() <= limit);
    }
  }
  if (whole.failed()) {
    const uint8_t heartbeat = tessary::C_HB;
    check(whole.feed(&heartbeat, 1, &wholeEvents) == tessary::kComsNotConnected);
  }
  return 0;
}
