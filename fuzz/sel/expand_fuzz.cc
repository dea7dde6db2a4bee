// String expansion over arbitrary text, in a scope with a few variables and
// a step budget per block. An expansion either succeeds or has an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/library_entry.h"
#include "sel/parser.h"
#include "sel/string_expand.h"
#include "sel/var_set.h"
#include "values/obj_ref.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessary::composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessary::AbstractVarSet* scope = tessary::Parser::buildRootVarSet();
  scope->define("host", new tessary::Any("web1"));
  scope->define("port", new tessary::Any(8080));
  for (bool doubleMarker : {false, true}) {
    tessary::StringExpand expander("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    expander.setStepLimit(2000);
    const bool ok = expander.expand(nullptr, scope, false, doubleMarker);
    if (ok == (expander.error() != nullptr)) std::abort();
    tessary::releaseRef(expander.getResult());
  }
  tessary::releaseRef(scope);
  return 0;
}
