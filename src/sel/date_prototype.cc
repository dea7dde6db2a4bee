#include "sel/date_prototype.h"

namespace tessary {

// Placeholder until dates land.
void registerDatePrototype(PrototypeRegistry&) {}

}  // namespace tessary
