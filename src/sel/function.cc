#include "sel/function.h"

#include "values/value_types.h"

namespace tessary {

Function* Function::fromObject(Translatable* object) {
  if (object == nullptr || object->getObjectID() != OBJ_SCRIPT_FUNCTION_ID) return nullptr;
  return dynamic_cast<Function*>(object);
}

int Function::getObjectID() const { return OBJ_SCRIPT_FUNCTION_ID; }

const char* Function::getTypeOf(Parser*) const { return "function"; }

}  // namespace tessary
