// RAII holder for JNI local references.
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

}  // namespace tessary

#endif  // TESSARY_BRIDGE_JNI_REFS_H_
