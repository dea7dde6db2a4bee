// The native scope behind a Java AbstractVariableSet, and Java CVariableSet
// peers of native scopes. A CVariableSet's handle field holds an ObjRef on
// its native set, as the value peers do.
#ifndef TESSARY_BRIDGE_SCRIPT_SCOPE_H_
#define TESSARY_BRIDGE_SCRIPT_SCOPE_H_

#include <jni.h>

#include <memory>

#include "sel/var_set.h"
#include "values/obj_ref.h"

namespace tessary {

struct ScopeRelease {
  void operator()(AbstractVarSet* scope) const { releaseRef(scope); }
};
// One count on a scope.
using ScopePtr = std::unique_ptr<AbstractVarSet, ScopeRelease>;

// The native set of a CVariableSet (none for Java null, another class, or a
// closed peer). No count is taken.
AbstractVarSet* cVariableSetScope(JNIEnv* env, jobject vs);

// The scope a script runs in for vs: a CVariableSet's own set; a new
// JavaAbstractVariableSetWrapper (bridge/java_var_set.h) for any other
// AbstractVariableSet; a new root scope for null.
ScopePtr scopeOf(JNIEnv* env, jobject vs);

// A new Java CVariableSet (local reference) holding a count on scope; Java
// null when it cannot be made.
jobject newCVariableSet(JNIEnv* env, AbstractVarSet* scope);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_SCRIPT_SCOPE_H_
