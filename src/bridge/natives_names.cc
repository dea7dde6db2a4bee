// Natives that parse directory names for the Java side. They are found by
// their exported names, not registered.
#include <jni.h>

#include <memory>
#include <string>

#include "bridge/java_strings.h"
#include "bridge/name_conversion.h"
#include "bridge/native_guard.h"
#include "bridge/value_peers.h"
#include "com_vesk_tessary_DirName.h"
#include "com_vesk_tessary_DirNameEntry.h"
#include "core/error_codes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

using namespace tessary;

namespace {


// The text to parse; false (with an exception pending) when there is none.
bool textOf(JNIEnv* env, jstring text, std::string* out) {
  // javaStringToUtf8 fails either with an exception already pending or, with none, for a null
  // text. Only the second case throws a new directory error here, so an earlier exception is never
  // replaced.
  if (javaStringToUtf8(env, text, out)) return true;
  if (!env->ExceptionCheck())  // a null text
    throwDirectoryError(env, kErrIllegalArgument, nullptr,
                        DirError::getErrorDescription(kErrIllegalArgument));
  return false;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_DirName_createFromString(JNIEnv* env, jclass,
                                                                           jstring text) {
  return guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    std::string utf8;
    if (!textOf(env, text, &utf8)) return nullptr;
    int err = 0;
    // The unique_ptr frees the parsed name when this native returns, so makeDirName must take what
    // it needs from the pointer before then. A parse failure throws a directory error with err's
    // description and returns null.
    std::unique_ptr<DirName> name(DirName::createFromString(std::string_view(utf8), &err));
    if (name == nullptr) {
      throwDirectoryError(env, err, nullptr, DirError::getErrorDescription(err));
      return nullptr;
    }
    return makeDirName(env, name.get());
  });
}

JNIEXPORT jobject JNICALL Java_com_vesk_tessary_DirNameEntry_createFromString(JNIEnv* env,
                                                                                jclass,
                                                                                jstring text) {
  return guardNative(env, static_cast<jobject>(nullptr), [&]() -> jobject {
    std::string utf8;
    if (!textOf(env, text, &utf8)) return nullptr;
    int err = 0;
    // Same flow as DirName, except that the thrown message is prefixed with "Unable to create
    // DirNameEntry ".
    std::unique_ptr<DirNameEntry> entry(
        DirNameEntry::createFromString(std::string_view(utf8), &err));
    if (entry == nullptr) {
      std::string message =
          std::string("Unable to create DirNameEntry ") + DirError::getErrorDescription(err);
      throwDirectoryError(env, err, nullptr, message.c_str());
      return nullptr;
    }
    return makeDirNameEntry(env, entry.get());
  });
}

}  // extern "C"
