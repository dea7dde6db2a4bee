// Text between the library (UTF-8) and Java (UTF-16).
#ifndef TESSARY_BRIDGE_JAVA_STRINGS_H_
#define TESSARY_BRIDGE_JAVA_STRINGS_H_

#include <jni.h>

#include <cstddef>
#include <string>

namespace tessary {

// A new Java string from UTF-8 text; null for a null pointer. Bytes that are
// not valid UTF-8 (text from peers and files) become U+FFFD instead of reaching
// the VM as malformed modified UTF-8.
jstring newJavaString(JNIEnv* env, const char* utf8);
jstring newJavaString(JNIEnv* env, const char* utf8, size_t length);

// The UTF-16 form of UTF-8 text, with the same replacement.
std::u16string utf8ToUtf16(const char* utf8, size_t length);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JAVA_STRINGS_H_
