/*
 * Implements the directory test helpers. Suite setup registers the principal translator, the value
 * and directory object translators, and the value releaser on MessageBase. written runs a write
 * callback on a fresh message and flattens its buffer chain into payload bytes. encode and decode
 * wrap a single object write or read on top of that, and taken turns a heap text into a
 * std::string.
 */
#include "dir/dir_test_support.h"

#include <cstdlib>

#include "dir/dir_xlators.h"
#include "mesg/translatable.h"
#include "principal/principal_xlator.h"
#include "values/value_xlators.h"

namespace tessary::testing {

void DirTest::SetUpTestSuite() {
  MessageBase::setPrincipalXlator(&PrincipalXlator);
  for (const XlatorEntry& e : valueXlators()) MessageBase::registerObjectXlator(e.type, e.fn);
  for (const XlatorEntry& e : dirXlators()) MessageBase::registerObjectXlator(e.type, e.fn);
  setValueReleaser(&releaseValue);
}

Bytes written(const std::function<void(MessageBase&)>& write) {
  Message m(1);
  write(m);
  m.finishFrame();
  Bytes out;
  // The message may span several chained buffers; only the used bytes of each are copied.
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  // Removing the 9-byte header leaves only the payload, which tests compare with hand-written
  // bytes.
  out.erase(out.begin(), out.begin() + 9);  // the frame header
  return out;
}

Bytes encode(int type, const Translatable* obj) {
  return written([&](MessageBase& m) { m.writeObject(type, obj); });
}

std::unique_ptr<Translatable> decode(int type, const Bytes& bytes, int* result) {
  Message m(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  Translatable* out = nullptr;
  *result = m.readObject(type, &out);
  // The caller owns the result, which is null when the read produced no object.
  return std::unique_ptr<Translatable>(out);
}

std::string taken(char* text) {
  if (text == nullptr) return "<none>";
  std::string out(text);
  // The text is released with free, so callers must pass text allocated with malloc or a related
  // call.
  std::free(text);
  return out;
}

}  // namespace tessary::testing
