// RAII holders for JNI references and strings.
#ifndef TESSARY_BRIDGE_JNI_REFS_H_
#define TESSARY_BRIDGE_JNI_REFS_H_

#include <jni.h>

#include <utility>

namespace tessary {

// A local reference deleted when the holder goes out of scope.
template <class T = jobject>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T ref) : _env(env), _ref(ref) {}
  ~LocalRef() {
    if (_ref != nullptr) _env->DeleteLocalRef(_ref);
  }
  LocalRef(LocalRef&& other) noexcept : _env(other._env), _ref(std::exchange(other._ref, nullptr)) {}
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return _ref; }
  explicit operator bool() const { return _ref != nullptr; }
  T release() { return std::exchange(_ref, nullptr); }

 private:
  JNIEnv* _env;
  T _ref;
};

// The modified-UTF-8 bytes of a Java string, released with the holder.
class JavaUtf {
 public:
  JavaUtf(JNIEnv* env, jstring text)
      : _env(env), _text(text), _chars(text != nullptr ? env->GetStringUTFChars(text, nullptr) : nullptr) {}
  ~JavaUtf() {
    if (_chars != nullptr) _env->ReleaseStringUTFChars(_text, _chars);
  }
  JavaUtf(const JavaUtf&) = delete;
  JavaUtf& operator=(const JavaUtf&) = delete;

  const char* c_str() const { return _chars; }

 private:
  JNIEnv* _env;
  jstring _text;
  const char* _chars;
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JNI_REFS_H_
