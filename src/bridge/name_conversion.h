// Directory names between Java and native form.
//
// Java results are new local references of the caller's frame; native
// results are new and owned by the caller. A Java exception raised on the
// way is cleared and logged, and the conversion gives no result.
#ifndef TESSARY_BRIDGE_NAME_CONVERSION_H_
#define TESSARY_BRIDGE_NAME_CONVERSION_H_

#include <jni.h>

namespace tessary {

class DirName;
class DirNameEntry;

// A new Java DirName with the flags and converted components; Java null for
// none.
jobject makeDirName(JNIEnv* env, const DirName* name);
// A new Java DirNameEntry: its class (or class expression) and each
// attribute as a Java Attribute, or as an expression's text; Java null for
// none.
jobject makeDirNameEntry(JNIEnv* env, const DirNameEntry* entry);
// A new native entry from a Java one; none for Java null.
DirNameEntry* unmakeDirNameEntry(JNIEnv* env, jobject entry);
// A Java DirName parsed from its toString(). None on failure, with *err set
// to the parse error, to 24 for Java null, or to the code of the exception
// that toString() threw; else *err = 0.
DirName* unmakeDirName(JNIEnv* env, jobject name, int* err);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_NAME_CONVERSION_H_
