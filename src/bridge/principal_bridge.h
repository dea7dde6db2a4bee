// Java Principal objects and the native principals they hold.
//
// A Java Principal keeps the handle of its own native copy in "nativePtr"
// and frees it with close(long).
#ifndef TESSARY_BRIDGE_PRINCIPAL_BRIDGE_H_
#define TESSARY_BRIDGE_PRINCIPAL_BRIDGE_H_

#include <jni.h>

namespace tessary {

class Principal;

// A new Java Principal (local reference) owning a copy of principal; Java
// null for none or when the object cannot be made (the copy is then freed,
// and a Java exception may be pending).
jobject makePrincipalShadow(JNIEnv* env, const Principal* principal);

// The native principal a Java Principal holds (still the Java object's);
// none for Java null or a closed object.
Principal* getPrincipal(JNIEnv* env, jobject principal);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_PRINCIPAL_BRIDGE_H_
