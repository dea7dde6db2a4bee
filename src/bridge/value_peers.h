// Java peers of native values: each holds in its long field the address of
// an ObjRef (its handle) whose target is the value, an Attributes or an
// AnyArray. The handle holds one count, so values shared by several peers,
// maps and arrays live until their last holder goes.
#ifndef TESSARY_BRIDGE_VALUE_PEERS_H_
#define TESSARY_BRIDGE_VALUE_PEERS_H_

#include <jni.h>

namespace tessary {

class Any;
class AnyArray;
class Attributes;
class Translatable;

// Deletes the handle behind a value given to close(J); 0 does nothing.
void closeHandle(jlong value);

// The targets of the peers' handles (none when the peer is null or closed).
Any* cAnyValue(JNIEnv* env, jobject peer);
Attributes* cAnyMapValue(JNIEnv* env, jobject peer);
AnyArray* cAnyArrayValue(JNIEnv* env, jobject peer);
Attributes* selMapValue(JNIEnv* env, jobject peer);

// New peers on new handles of the targets; Java null for none.
jobject makeCAny(JNIEnv* env, Any* value);
jobject makeCAnyMap(JNIEnv* env, Attributes* map);
jobject makeCAnyArray(JNIEnv* env, AnyArray* array);
jobject makeSelMap(JNIEnv* env, Attributes* map);
// Stores a new handle on target in the peer's field, replacing (and
// dropping) the handle it had.
void storeNewHandle(JNIEnv* env, jobject peer, jfieldID field, Translatable* target);

// Throws a new TypeException().
void throwTypeException(JNIEnv* env);
// Throws the exception of a directory error code (makeExtDirectoryException).
void throwDirectoryError(JNIEnv* env, int code, const char* name, const char* text);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_VALUE_PEERS_H_
