// What the fuzzers of translated objects share: one object through a
// message and back.
#ifndef TESSARY_FUZZ_FUZZ_MESSAGES_H_
#define TESSARY_FUZZ_FUZZ_MESSAGES_H_

#include <string>

#include "mesg/message.h"

namespace tessary::fuzzing {

// The payload bytes of `obj` written as an object of `type`.
inline std::string encode(int type, const Translatable* obj) {
  Message m(1);
  m.writeObject(type, obj);
  m.finishFrame();
  std::string out;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.append(reinterpret_cast<const char*>(b->data()), b->used);
  return out.substr(9);  // the frame header
}

// The object of `type` the bytes hold, or none when they do not read as one.
inline Translatable* decode(int type, const std::string& bytes) {
  Message m(bytes.data(), static_cast<unsigned>(bytes.size()));
  Translatable* out = nullptr;
  if (m.readObject(type, &out) != 0) {
    delete out;
    return nullptr;
  }
  return out;
}

}  // namespace tessary::fuzzing

#endif  // TESSARY_FUZZ_FUZZ_MESSAGES_H_
