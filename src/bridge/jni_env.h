// Finding the JNIEnv of the calling thread.
#ifndef TESSARY_BRIDGE_JNI_ENV_H_
#define TESSARY_BRIDGE_JNI_ENV_H_

#include <jni.h>

#define TESSARY_EXPORT __attribute__((visibility("default")))

extern "C" {
// The environment usable on the calling thread, or null. A library thread is
// attached to the VM (as a daemon thread of the VM) on first use; any other
// thread must have recorded its environment with tesSetEnv. A pending Java
// exception is cleared before the environment is returned.
TESSARY_EXPORT JNIEnv* tesJniAttach();
// Records the environment of the calling Java thread.
TESSARY_EXPORT void tesSetEnv(JNIEnv* env);
}

namespace tessary {

// The VM this library runs in, fetched on first use; null when none exists.
JavaVM* javaVm();

// The environment of the calling thread: the VM's own when the thread is
// attached (a pending exception stays pending), else tesJniAttach's.
JNIEnv* currentJniEnv();

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JNI_ENV_H_
