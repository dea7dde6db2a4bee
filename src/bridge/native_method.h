// One entry of a RegisterNatives table.
#ifndef TESSARY_BRIDGE_NATIVE_METHOD_H_
#define TESSARY_BRIDGE_NATIVE_METHOD_H_

#include <jni.h>

namespace tessary {

template <class F>
JNINativeMethod nativeMethod(const char* name, const char* signature, F* fn) {
  return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

}  // namespace tessary

#endif  // TESSARY_BRIDGE_NATIVE_METHOD_H_
