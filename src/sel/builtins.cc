#include "sel/builtins.h"

#include "sel/date_prototype.h"

namespace tessary {

// Placeholder until the built-in prototypes land.
void registerBuiltinPrototypes(PrototypeRegistry& registry) { registerDatePrototype(registry); }

void addRootVariables(AbstractVarSet&) {}

}  // namespace tessary
