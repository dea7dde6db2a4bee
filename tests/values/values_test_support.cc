/*
 * Helpers for the value tests. Heap text from toString or toJSON is turned into strings and freed,
 * and values go through a Message and back: encode writes one object, finishes the frame and
 * strips its 9-byte header, and decode reads the payload as the given type. roundTrip chains the
 * two, and hex builds payloads by hand.
 */
#include "values/values_test_support.h"

#include <cstdlib>

#include "support/json_check.h"

namespace tessary::testing {

std::string taken(char* text) {
  if (text == nullptr) return "<none>";
  std::string out(text);
  std::free(text);
  return out;
}

std::string text(Translatable& t) { return taken(t.toString(nullptr)); }
std::string json(Translatable& t) {
  std::string out = taken(t.toJSON(nullptr));
  EXPECT_TRUE(isJson(out));
  return out;
}

Bytes encode(int type, const Translatable* obj) {
  Message m(1);
  m.writeObject(type, obj);
  m.finishFrame();
  Bytes out;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  // The frame header is dropped so the bytes start at the object, which is the form decode and the
  // hand-built payloads expect.
  out.erase(out.begin(), out.begin() + 9);  // the frame header
  return out;
}

std::unique_ptr<Translatable> decode(int type, const Bytes& bytes) {
  Message m(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  Translatable* out = nullptr;
  int r = m.readObject(type, &out);
  // A failed read fails the test, shows the message's error, and returns null.
  EXPECT_EQ(r, 0) << "read error " << m.getError();
  return std::unique_ptr<Translatable>(out);
}

std::unique_ptr<Any> roundTrip(const Any& v) {
  auto out = decode(OBJ_ANY_ID, encode(OBJ_ANY_ID, &v));
  return std::unique_ptr<Any>(static_cast<Any*>(out.release()));
}

std::unique_ptr<Attributes> roundTrip(const Attributes& map) {
  auto out = decode(OBJ_ATTRIBUTES_ID, encode(OBJ_ATTRIBUTES_ID, &map));
  return std::unique_ptr<Attributes>(static_cast<Attributes*>(out.release()));
}

Bytes hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  // Spaces are ignored and pairs of hex digits become bytes; an odd final digit is dropped.
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace tessary::testing
