// Directory objects from a peer: bytes read as a directory handle, an asset,
// an endpoint, a search or list result, a future or a progress report must
// fail cleanly or give an object that re-encodes stably.
//
// The first byte picks the type. Properties checked:
// - what decodes re-encodes to bytes that decode and re-encode identically;
// - walking a result and freeing it does not fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bridge/library_entry.h"
#include "core/log.h"
#include "dir/class_enumeration.h"
#include "dir/directory_enumeration.h"
#include "fuzz_messages.h"
#include "mesg/message.h"
#include "mesg/object_types.h"

namespace {

using namespace tessary;

using fuzzing::decode;
using fuzzing::encode;

void walk(int type, Translatable* obj) {
  if (type == OBJ_DIRECTORYENUMERATION_ID) {
    auto* rows = static_cast<DirectoryEnumeration*>(obj);
    while (rows->next()) {
      if (rows->getName() != nullptr) (void)rows->getName()->hashValue();
    }
  } else if (type == OBJ_CLASSENUMERATION_ID) {
    auto* classes = static_cast<ClassEnumeration*>(obj);
    while (classes->next()) (void)classes->getClass();
  } else {
    std::free(obj->toString(nullptr));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setLog("/dev/null");
  composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int kTypes[] = {OBJ_DIRECTORYOBJECT_ID, OBJ_ASSET_ID,
                               OBJ_ENDPOINT_ID,        OBJ_DIRECTORYENUMERATION_ID,
                               OBJ_CLASSENUMERATION_ID, OBJ_FUTURERESULT_ID,
                               OBJ_EXECUTEUPDATE_ID};
  const int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::unique_ptr<Translatable> read(decode(type, bytes));
  if (read == nullptr) return 0;
  std::string again = encode(type, read.get());
  std::unique_ptr<Translatable> reread(decode(type, again));
  if (reread == nullptr || encode(type, reread.get()) != again) abort();
  walk(type, read.get());
  return 0;
}
