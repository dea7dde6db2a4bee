// Text between the library (UTF-8) and Java (UTF-16).
//
// Inside the library text is a C string, so U+0000 from Java travels as the
// two bytes C0 80, as the VM's own modified UTF-8 carries it; those bytes
// become U+0000 again on the way back. Peers that run this library send NUL
// the same way, so their text round-trips too. Text without NUL converts
// exactly as standard UTF-8.
#ifndef TESSARY_BRIDGE_JAVA_STRINGS_H_
#define TESSARY_BRIDGE_JAVA_STRINGS_H_

#include <jni.h>

#include <cstddef>
#include <string>

namespace tessary {

// A new Java string from UTF-8 text; null for a null pointer. C0 80 is U+0000;
// other bytes that are not valid UTF-8 (text from peers and files) become
// U+FFFD instead of reaching the VM as malformed modified UTF-8.
jstring newJavaString(JNIEnv* env, const char* utf8);
jstring newJavaString(JNIEnv* env, const char* utf8, size_t length);

// A new Java String[] of a null-terminated list of UTF-8 texts (an empty
// array for an empty list); null, with the VM's exception pending, when it
// cannot be made.
jobjectArray newJavaStringArray(JNIEnv* env, const char* const* list);

// The UTF-16 form of UTF-8 text, with the same rules.
std::u16string utf8ToUtf16(const char* utf8, size_t length);

// What U+0000 becomes in UTF-8 made from Java text: the two-byte form for
// text the library keeps and may hand back, U+FFFD for text that only leaves
// it (log lines), whose readers expect valid UTF-8.
enum class NulForm { kTwoByte, kReplaced };

// Standard UTF-8 of UTF-16 text: surrogate pairs become one four-byte
// sequence, a lone surrogate becomes U+FFFD, U+0000 as `nul` says.
std::string utf16ToUtf8(const char16_t* text, size_t length, NulForm nul = NulForm::kTwoByte);

// The standard UTF-8 text of a Java string, read through its UTF-16 form (so
// characters outside the BMP arrive whole, never as modified UTF-8). A null
// string gives none; so does a failed read, which leaves its exception
// pending.
bool javaStringToUtf8(JNIEnv* env, jstring text, std::string* out,
                      NulForm nul = NulForm::kTwoByte);
// The same as a fresh heap string (free()), or none.
char* newUtf8FromJava(JNIEnv* env, jstring text);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JAVA_STRINGS_H_
