/*
 * Registers the natives of every table in kAllTables through RegisterNatives, in the array's
 * order, each class looked up by its JNI name. A failure ends the process for a required table,
 * after describing the exception; for any other table it clears the exception, logs the class, and
 * goes on to the next.
 */
#include "bridge/native_registry.h"

#include <cstdlib>

#include "bridge/jni_refs.h"
#include "core/log.h"

namespace tessary {

namespace {

const NativeTable* const kAllTables[] = {
    &kTessaryImplNatives,
    &kTessaryImplUtilityNatives,
    &kTesFileNatives,
    &kCAnyNatives,
    &kCAnyMapNatives,
    &kCAnyArrayNatives,
    &kSelMapCImplNatives,
    &kTessaryImplValueNatives,
    &kTessaryPropertiesNatives,
    &kPrincipalNatives,
    &kParserNatives,
    &kStringsNatives,
    &kCVariableSetNatives,
    &kCObjRefNatives,
    &kVeskPatternNatives,
};

void registerTable(JNIEnv* env, const NativeTable& table) {
  LocalRef<jclass> cls(env, env->FindClass(table.className));
  if (cls) env->RegisterNatives(cls.get(), table.methods, table.count);
  // One check covers both a class not found and a failed registration.
  if (!env->ExceptionCheck()) return;
  if (table.required) {
    env->ExceptionDescribe();
    exit(1);
  }
  env->ExceptionClear();
  log(_debug_java, kError, 0, 0, "Java: could not register the natives of %s", table.className);
}

}  // namespace

}  // namespace tessary

extern "C" void registerNativeMethods(JNIEnv* env) {
  for (const tessary::NativeTable* table : tessary::kAllTables) tessary::registerTable(env, *table);
}
