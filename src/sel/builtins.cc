/*
 * Registers the built-in prototypes with a registry and defines the root variables that scripts
 * see. Each prototype is registered under its object id and name, and an alias gives it a second
 * lookup name. The root variable set gets console, float infinity and NaN, undefined, and function
 * objects for eval and isset.
 */
#include "sel/builtins.h"

#include <cmath>
#include <limits>

#include "sel/any_array_prototype.h"
#include "sel/any_prototype.h"
#include "sel/audit_log_entry_prototype.h"
#include "sel/console_prototype.h"
#include "sel/date_prototype.h"
#include "sel/js_math.h"
#include "sel/json_prototype.h"
#include "sel/member_args.h"
#include "sel/member_names.h"
#include "sel/native_functions.h"
#include "sel/prototype_registry.h"
#include "sel/var_set.h"
#include "sel/vesk_pattern.h"
#include "sel/vesk_pattern_prototype.h"
#include "sel/x_prototype.h"
#include "values/any.h"

namespace tessary {

void registerBuiltinPrototypes(PrototypeRegistry& registry) {
  registry.registerObject(OBJ_AUDITLOGENTRY_ID, "AuditLogEntry", new AuditLogEntryPrototype());
  registry.registerObject(OBJ_JSMATH_ID, "Math", new JSMathPrototype());
  registry.registerObject(OBJ_ANY_ID, "Any", new AnyPrototype());
  // String is an alias of Any but gets its own prototype object, whereas Array below shares the
  // AnyArray instance.
  registry.registerAlias("Any", "String", new AnyStringPrototype());
  auto* arrays = new AnyArrayPrototype();
  registry.registerObject(OBJ_ANYARRAY_ID, "AnyArray", arrays);
  registry.registerAlias("AnyArray", "Array", arrays);
  // So that a.concat can be taken as a value (a bound member function).
  registry.registerMembers("AnyArray", {kM_concat});
  registry.registerObject(OBJ_JSON_ID, "JSON", new JSONPrototype());
  // Date registration goes through its own helper, at this point in the registration order.
  registerDatePrototype(registry);
  registry.registerObject(OBJ_VESKPATTERN_ID, "VeskPattern", new VeskPatternPrototype());
  registry.registerObject(OBJ_CONSOLE_ID, "Console", new ConsolePrototype());
  registry.registerObject(OBJ_X_ID, "X", new XPrototype());
}

void addRootVariables(AbstractVarSet& root) {
  root.define("console", newObjectValue(new Console()));
  root.define("Infinity", new Any(std::numeric_limits<float>::infinity()));
  root.define("NaN", new Any(std::numeric_limits<float>::quiet_NaN()));
  root.define("undefined", Any::createUndefined());
  root.define("eval", newObjectValue(new EvalFunction()));
  // One function object backs both isset and isDefined.
  auto* isset = new IsSetFunction();
  root.define("isset", newObjectValue(isset));
  root.define("isDefined", newObjectValue(isset));
}

}  // namespace tessary
