// How the evaluator finds what a name means.
#ifndef TESSARY_SEL_NAME_RESOLUTION_H_
#define TESSARY_SEL_NAME_RESOLUTION_H_

#include <string_view>

namespace tessary {

class AbstractVarSet;
class Any;
class Parser;
class Translatable;

// A name read in a scope: a registered prototype of that name (registered
// names shadow variables), else the variable through the scope chain, else a
// member function of the scope's prototype bound to the scope, else 46.
// isPrototypeName, when the caller knows it, skips the registry search.
int resolveName(Parser& parser, AbstractVarSet* scope, const char* name, Any** out,
                int isPrototypeName = -1);

// The prototype that answers member calls on target: target itself when it
// is a prototype, else the one registered for its object id, or none.
Translatable* prototypeOf(Translatable* target);

}  // namespace tessary

#endif  // TESSARY_SEL_NAME_RESOLUTION_H_
