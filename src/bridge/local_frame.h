// A JNI local frame: every local reference made while it is open goes when
// it closes, except the one result handed out through pop().
#ifndef TESSARY_BRIDGE_LOCAL_FRAME_H_
#define TESSARY_BRIDGE_LOCAL_FRAME_H_

#include <jni.h>

namespace tessary {

class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity) : _env(env), _open(env->PushLocalFrame(capacity) == 0) {}
  ~LocalFrame() {
    if (_open) _env->PopLocalFrame(nullptr);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

  // False when the VM could not reserve the frame (an OutOfMemoryError is pending).
  bool ok() const { return _open; }
  // Closes the frame; result lives on as a local reference of the outer frame.
  template <class T>
  T pop(T result) {
    if (!_open) return result;
    _open = false;
    return static_cast<T>(_env->PopLocalFrame(result));
  }

 private:
  JNIEnv* _env;
  bool _open;
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_LOCAL_FRAME_H_
