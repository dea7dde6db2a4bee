// Scripts from arbitrary bytes, run in a fresh root scope with a step budget
// so that loops end. A run either succeeds or reports an error object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bridge/library_entry.h"
#include "sel/parser.h"
#include "sel/script_output.h"
#include "sel/var_set.h"
#include "values/obj_ref.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessary::composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  tessary::Parser parser("fuzz", source, 1, 0, false);
  if (!parser.parseScript()) return 0;
  tessary::StringOutput output;
  parser.setOutput(&output);
  parser.setStepLimit(5000);
  tessary::AbstractVarSet* root = tessary::Parser::buildRootVarSet();
  const bool ok = parser.executeScript(nullptr, root);
  if (ok == (parser.errorObject() != nullptr)) std::abort();
  tessary::ValuePtr result(parser.getReturnValue());
  if (result != nullptr) std::free(result->toString(&parser));
  tessary::releaseRef(root);
  return 0;
}
