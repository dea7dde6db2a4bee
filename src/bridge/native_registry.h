// The natives registered for hosts that do not resolve them by exported name.
#ifndef TESSARY_BRIDGE_NATIVE_REGISTRY_H_
#define TESSARY_BRIDGE_NATIVE_REGISTRY_H_

#include <jni.h>

#include <cstddef>

#include "bridge/jni_env.h"

namespace tessary {

// One entry of a table: the Java name and signature, and the native.
template <class F>
JNINativeMethod nativeMethod(const char* name, const char* signature, F* fn) {
  return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

// The natives of one Java class that one file registers.
struct NativeTable {
  template <size_t N>
  constexpr NativeTable(const char* javaClass, const JNINativeMethod (&entries)[N], bool mustRegister)
      : className(javaClass), methods(entries), count(static_cast<int>(N)),
        required(mustRegister) {}

  const char* className;  // JNI form, e.g. "com/vesk/tessary/TessaryImpl"
  const JNINativeMethod* methods;
  int count;
  // A failed registration of this class ends the process: the value classes
  // are unusable without their natives.
  bool required;
};

// The tables of every family of natives, one per Java class (a class whose
// natives live in several files has one table per file; RegisterNatives adds
// them up).
extern const NativeTable kTessaryImplNatives;
// TessaryImpl.makeGUID (natives_utilities.cc).
extern const NativeTable kTessaryImplUtilityNatives;
// TesFile.getEncodings (natives_utilities.cc).
extern const NativeTable kTesFileNatives;
// The value peers (natives_cany.cc, natives_canymap.cc, natives_canyarray.cc,
// natives_selmap.cc) and TessaryImpl.createAttributes and createAnyArray.
extern const NativeTable kCAnyNatives;
extern const NativeTable kCAnyMapNatives;
extern const NativeTable kCAnyArrayNatives;
extern const NativeTable kSelMapCImplNatives;
extern const NativeTable kTessaryImplValueNatives;
// TessaryProperties (natives_properties.cc).
extern const NativeTable kTessaryPropertiesNatives;
// Principal (natives_principal.cc).
extern const NativeTable kPrincipalNatives;
// sel/Parser and sel/Strings (natives_parser.cc, natives_strings.cc).
extern const NativeTable kParserNatives;
extern const NativeTable kStringsNatives;
// Scopes, object handles and patterns (natives_varset.cc, natives_pattern.cc).
extern const NativeTable kCVariableSetNatives;
extern const NativeTable kCObjRefNatives;
extern const NativeTable kVeskPatternNatives;

}  // namespace tessary

extern "C" {
// Registers every native but those bound by exported name only. Call after
// TesLibrary.start.
TESSARY_EXPORT void registerNativeMethods(JNIEnv* env);
}

#endif  // TESSARY_BRIDGE_NATIVE_REGISTRY_H_
