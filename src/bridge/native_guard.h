// Keeps C++ exceptions from crossing into the VM.
#ifndef TESSARY_BRIDGE_NATIVE_GUARD_H_
#define TESSARY_BRIDGE_NATIVE_GUARD_H_

#include <jni.h>

#include <exception>
#include <new>

namespace tessary {

// Throws a Java error for a C++ exception that reached a native's edge.
void throwJavaForCppException(JNIEnv* env, const char* what, bool outOfMemory);

// Runs a native's body; a C++ exception becomes a pending Java error and the
// native returns `onFailure`.
template <class R, class Body>
R guardNative(JNIEnv* env, R onFailure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    throwJavaForCppException(env, "native allocation failed", true);
  } catch (const std::exception& e) {
    throwJavaForCppException(env, e.what(), false);
  } catch (...) {
    throwJavaForCppException(env, "unknown native failure", false);
  }
  return onFailure;
}

template <class Body>
void guardNative(JNIEnv* env, Body&& body) noexcept {
  guardNative(env, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace tessary

#endif  // TESSARY_BRIDGE_NATIVE_GUARD_H_
