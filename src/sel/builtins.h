// The built-in prototypes and root variables: what every script finds
// without host setup.
#ifndef TESSARY_SEL_BUILTINS_H_
#define TESSARY_SEL_BUILTINS_H_

namespace tessary {

class AbstractVarSet;
class PrototypeRegistry;

// Registers AuditLogEntry, Math, Any, String, AnyArray (alias Array), JSON,
// Date, VeskPattern, Console and X, in that order, with their member lists.
void registerBuiltinPrototypes(PrototypeRegistry& registry);

// Defines console, Infinity, NaN, undefined, eval, isset and isDefined.
void addRootVariables(AbstractVarSet& root);

}  // namespace tessary

#endif  // TESSARY_SEL_BUILTINS_H_
