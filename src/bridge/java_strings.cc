/*
 * Text is converted between the library's UTF-8 and Java's UTF-16 by hand, not through the VM's
 * modified-UTF-8 calls. utf8ToUtf16 decodes one sequence at a time, turning C0 80 into U+0000 and
 * each bad lead byte into U+FFFD, and newJavaString passes the result to NewString. On the way
 * back the string's UTF-16 units are copied out with GetStringRegion, and utf16ToUtf8 encodes
 * them, joining surrogate pairs.
 */
#include "bridge/java_strings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tessary {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte starts, or 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are refused because they could only start overlong two-byte forms (C0 80 is caught
  // before this call); F5 and above would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::u16string utf8ToUtf16(const char* utf8, size_t length) {
  std::u16string out;
  out.reserve(length);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  size_t i = 0;
  while (i < length) {
    unsigned char lead = p[i];
    if (lead == 0xC0 && i + 1 < length && p[i + 1] == 0x80) {
      out.push_back(0);
      i += 2;
      continue;
    }
    int n = sequenceLength(lead);
    if (n == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // A byte that cannot lead, or a sequence cut off by the end of the text, is replaced and
    // decoding goes on at the very next byte; a trailing lone E2 gives one U+FFFD.
    if (n == 0 || i + static_cast<size_t>(n) > length) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Keeps the lead's payload bits: for n = 3 the mask is 0xFF >> 4 = 0x0F, so E2 contributes
    // 0x2.
    char32_t cp = lead & (0xFF >> (n + 1));
    bool valid = true;
    for (int k = 1; k < n; ++k) {
      if (!isContinuation(p[i + k])) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    if (valid && ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
                  (cp >= 0xD800 && cp <= 0xDFFF)))
      valid = false;
    // Only the lead is consumed on failure, so the bytes after it are decoded afresh: E2 61 gives
    // U+FFFD then 'a', and each stray continuation byte gives its own U+FFFD, since sequenceLength
    // returns 0 for it.
    if (!valid) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // Example: U+1F600 less 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and
      // the low unit 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

jstring newJavaString(JNIEnv* env, const char* utf8, size_t length) {
  if (utf8 == nullptr) return nullptr;
  std::u16string text = utf8ToUtf16(utf8, length);
  return env->NewString(reinterpret_cast<const jchar*>(text.data()),
                        static_cast<jsize>(text.size()));
}

jstring newJavaString(JNIEnv* env, const char* utf8) {
  return utf8 == nullptr ? nullptr : newJavaString(env, utf8, strlen(utf8));
}

jobjectArray newJavaStringArray(JNIEnv* env, const char* const* list) {
  jsize count = 0;
  while (list[count] != nullptr) ++count;
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) return nullptr;
  jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
  env->DeleteLocalRef(stringClass);
  for (jsize i = 0; array != nullptr && i < count; ++i) {
    jstring item = newJavaString(env, list[i]);
    // Since list[i] is never null here, null means the VM could not make the string and its
    // exception is pending; the half-filled array is dropped.
    if (item == nullptr) {
      env->DeleteLocalRef(array);
      return nullptr;
    }
    env->SetObjectArrayElement(array, i, item);
    env->DeleteLocalRef(item);
  }
  return array;
}

std::string utf16ToUtf8(const char16_t* text, size_t length, NulForm nul) {
  std::string out;
  out.reserve(length + length / 2);
  for (size_t i = 0; i < length; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    } else if (cp == 0) {
      // C0 80 is appended directly, because the encoder below would write U+0000 as a single 00
      // byte that ends a C string early.
      if (nul == NulForm::kTwoByte) {
        out.append("\xC0\x80", 2);
        continue;
      }
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool javaStringToUtf8(JNIEnv* env, jstring text, std::string* out, NulForm nul) {
  out->clear();
  if (text == nullptr) return false;
  jsize length = env->GetStringLength(text);
  if (env->ExceptionCheck()) return false;
  // Strings of up to 128 units are copied into this stack buffer and longer ones into the vector,
  // so no heap allocation is made for short text.
  char16_t inline_[128];
  std::vector<char16_t> heap;
  char16_t* units = inline_;
  if (length > static_cast<jsize>(std::size(inline_))) {
    heap.resize(static_cast<size_t>(length));
    units = heap.data();
  }
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units));
  if (env->ExceptionCheck()) return false;
  *out = utf16ToUtf8(units, static_cast<size_t>(length), nul);
  return true;
}

char* newUtf8FromJava(JNIEnv* env, jstring text) {
  std::string utf8;
  if (!javaStringToUtf8(env, text, &utf8)) return nullptr;
  // The terminating NUL is copied too; U+0000 inside the text is already C0 80, so the C string
  // holds the whole text.
  char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  return copy;
}

}  // namespace tessary
