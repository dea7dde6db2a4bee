// Helpers shared by the tests of the wire codec: building a stream out of
// commands and frames, and describing events so that mismatches read well.
#ifndef TESSARY_TESTS_COMS_COMS_TEST_UTIL_H_
#define TESSARY_TESTS_COMS_COMS_TEST_UTIL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "coms/control_encoder.h"
#include "coms/frame_reader.h"

namespace tessary::testing {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes* out, const ControlBytes& c) {
  out->insert(out->end(), c.bytes, c.bytes + c.size);
}

// C_MESG with its header and body.
inline Bytes frame(uint32_t type, const std::string& body) {
  Bytes out;
  append(&out, ControlEncoder::frameHeader(static_cast<uint32_t>(body.size()), type));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One line per event: the command, then its payload or the message.
inline std::string describe(const FrameEvent& e) {
  std::string s = "cmd " + std::to_string(e.command);
  if (e.command == C_MESG) {
    const Bytes body = e.bodyBytes();
    s += " type " + std::to_string(e.type) + " body '" + std::string(body.begin(), body.end()) + "'";
    return s;
  }
  int size = controlPayloadSize(e.command);
  for (int i = 0; i < size; ++i) s += " " + std::to_string(e.payload[i]);
  return s;
}

inline std::vector<std::string> describe(const std::vector<FrameEvent>& events) {
  std::vector<std::string> out;
  for (const FrameEvent& e : events) out.push_back(describe(e));
  return out;
}

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_COMS_COMS_TEST_UTIL_H_
