// Handles: the address of a native object as a Java peer holds it, in a long.
// Every conversion between the two goes through here.
#ifndef TESSARY_BRIDGE_JNI_HANDLE_H_
#define TESSARY_BRIDGE_JNI_HANDLE_H_

#include <jni.h>

#include <cstdint>

namespace tessary {

inline jlong toHandle(const void* object) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}

template <class T>
T* fromHandle(jlong handle) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

// The object whose handle the peer holds in the long field; none for a null
// peer or field, or a 0 handle.
template <class T>
T* heldObject(JNIEnv* env, jobject peer, jfieldID field) {
  if (peer == nullptr || field == nullptr) return nullptr;
  return fromHandle<T>(env->GetLongField(peer, field));
}

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JNI_HANDLE_H_
