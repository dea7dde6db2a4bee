// Java AbstractVariableSets other than CVariableSet, seen by scripts as
// scopes whose every variable operation is answered by Java (scopeOf in
// bridge/script_scope.h makes them), and the values Java puts into scopes.
#ifndef TESSARY_BRIDGE_JAVA_VAR_SET_H_
#define TESSARY_BRIDGE_JAVA_VAR_SET_H_

#include <jni.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/script_scope.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"

namespace tessary {

// A scope (kind 2, no parent) over a global reference to a Java
// AbstractVariableSet. It may be used from any thread that can reach the VM:
// each call takes the calling thread's environment. Java exceptions thrown
// by the forwarded calls are logged and cleared; the call then fails.
class JavaAbstractVariableSetWrapper : public AbstractVarSet {
 public:
  JavaAbstractVariableSetWrapper(JNIEnv* env, jobject javaSet);
  ~JavaAbstractVariableSetWrapper() override;

  // The wrapper behind a scope, or none.
  static JavaAbstractVariableSetWrapper* fromScope(AbstractVarSet* scope);
  jobject javaSet() const { return _javaSet; }

  // Whether a Java set can be made immutable is Java's business: logged.
  void setReadOnly(bool readOnly) override;
  // Java's sub-set (a new count), as its native set when it is a
  // CVariableSet.
  AbstractVarSet* getSubSet(std::string_view name) override;
  // Native sub-sets cannot go into a Java set: logged, false.
  bool set(std::string_view name, AbstractVarSet* subSet) override;
  bool define(std::string_view name, AbstractVarSet* subSet) override;
  // The value Java answers, kept by the wrapper (see _latest). The evaluator
  // never updates it in place (the set is not plain): writes go to Java.
  const Any* get(std::string_view name) const override;
  bool set(std::string_view name, Any* value) override;
  bool define(std::string_view name, Any* value) override;
  void clear(std::string_view name) override;
  void clear() override;
  // Java's names are not listed: an empty list.
  char** getLocalVariables() const override;

  // A fresh value straight from Java, without keeping a copy.
  int getField(Parser* parser, Any** out, const char* name) const override;

 private:
  // A new value of Java's variable; none when Java has no such variable,
  // threw, or the value has no script form.
  Any* fetch(std::string_view name) const;
  // Java's defineVariable (or setVariable) with the value; takes value.
  bool store(bool define, std::string_view name, Any* value);

  jobject _javaSet;  // global reference
  // get() hands out values it must keep: the latest of each name, and every
  // value it replaced since, for a caller may still hold an older answer
  // while it reads the name again. Unchanged values are not replaced, so
  // only values that changed in Java pile up, for the life of the wrapper
  // (usually one run).
  mutable std::unordered_map<std::string, ValuePtr> _latest;
  mutable std::vector<ValuePtr> _replaced;
};

// The scope of a Java set stored as a sub-set (a count the caller holds):
// as scopeOf, but none for null and for a closed CVariableSet.
ScopePtr subSetScopeOf(JNIEnv* env, jobject vs);

// A Java value as a script stores it: javaToAnyForSel, with arrays and
// objects held directly (a CAny's value, an Attribute's) turned into
// references, which scripts can use. None when the value has no script form.
Any* scriptValueOf(JNIEnv* env, jobject value);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JAVA_VAR_SET_H_
