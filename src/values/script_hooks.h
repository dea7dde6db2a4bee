// Hooks: what values need of the expression language, a higher layer, at run
// time. The composition root (bridge/library_entry.cc) installs them once the
// expression language exists; until then references are never assignable and
// no object converts to a function.
#ifndef TESSARY_VALUES_SCRIPT_HOOKS_H_
#define TESSARY_VALUES_SCRIPT_HOOKS_H_

namespace tessary {

class Function;
class ObjRef;
class Parser;
class Translatable;

// Puts the object an assignable target designates into ref; true on success.
using AssignableResolver = bool (*)(Parser* parser, Translatable* assignable, ObjRef* ref);
// The script function an object of id 9224 is, or none.
using FunctionCaster = Function* (*)(Translatable* object);

void setAssignableResolver(AssignableResolver resolver);
void setFunctionCaster(FunctionCaster caster);
AssignableResolver assignableResolver();
FunctionCaster functionCaster();

}  // namespace tessary

#endif  // TESSARY_VALUES_SCRIPT_HOOKS_H_
