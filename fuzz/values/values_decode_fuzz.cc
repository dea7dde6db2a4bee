// Values from a peer: bytes read as a value, a map or an array must fail
// cleanly or give a value that every operation handles.
//
// The first byte picks what is read (value, map, array). Properties checked:
// - what decodes re-encodes to bytes that decode and re-encode identically;
// - a deep copy is equal to the original whenever the original equals itself;
// - text forms, hashes and lazy decoding of held objects do not fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bridge/library_entry.h"
#include "core/log.h"
#include "fuzz_messages.h"
#include "mesg/message.h"
#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"

namespace {

using namespace tessary;

using fuzzing::decode;
using fuzzing::encode;

void exercise(Any& v) {
  std::free(v.toString(nullptr));
  std::free(v.toJSON(nullptr));
  (void)v.hashValue();
  (void)v.getTypeOf(nullptr);
  (void)v.getClassOf(nullptr);
  Any copy(v);
  if (v == v && !(copy == v)) abort();
  int i;
  long long l;
  double d;
  bool b;
  char* s = nullptr;
  v.convertToInt32(i);
  v.convertToInt64(l);
  v.convertToDouble(d);
  v.convertToBool(b);
  v.convertToEnum(i);
  if (v.convertToString(s)) std::free(s);
  Translatable* obj = nullptr;
  if (v.getObject(&obj)) std::free(obj->toString(nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setLog("/dev/null");
  composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kTypes[] = {OBJ_ANY_ID, OBJ_ATTRIBUTES_ID, OBJ_ANYARRAY_ID};
  int type = kTypes[data[0] % 3];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::unique_ptr<Translatable> read(decode(type, bytes));
  if (read == nullptr) return 0;
  std::string again = encode(type, read.get());
  std::unique_ptr<Translatable> reread(decode(type, again));
  if (reread == nullptr || encode(type, reread.get()) != again) abort();
  if (type == OBJ_ANY_ID) {
    exercise(*static_cast<Any*>(read.get()));
  } else {
    std::free(read->toString(nullptr));
    if (type == OBJ_ATTRIBUTES_ID) std::free(static_cast<Attributes*>(read.get())->toHTTPQuery());
    Translatable* copy = nullptr;
    if (read->clone(nullptr, &copy) == 0) delete copy;
  }
  return 0;
}
