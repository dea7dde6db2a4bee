// Helpers shared by the natives of the value peers.
#ifndef TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_
#define TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_

#include <jni.h>

#include <string>

#include "values/attributes.h"

namespace tessary {

// The UTF-8 name of a Java string argument; false (logged) for null.
bool nameArgument(JNIEnv* env, jstring name, std::string* out, const char* native);

// A Java string array of the map's names in list order.
jobjectArray namesOf(JNIEnv* env, const Attributes& map);

// What the natives of a map peer class (CAnyMap, SelMapCImpl) share: the
// map behind a peer and the name argument of a call.
class MapPeer {
 public:
  using MapOf = Attributes* (*)(JNIEnv* env, jobject peer);

  // `className` names the class in log lines.
  constexpr MapPeer(MapOf mapOf, const char* className) : _mapOf(mapOf), _className(className) {}

  // The peer's map; none for a null or closed peer.
  Attributes* map(JNIEnv* env, jobject peer) const { return _mapOf(env, peer); }

  // Runs fn(map, name) when the peer has a map and the name is not null.
  template <class Fn>
  void withNamed(JNIEnv* env, jobject peer, jstring name, Fn&& fn) const {
    Attributes* m = map(env, peer);
    std::string text;
    if (m == nullptr || !nameArgument(env, name, &text, _className)) return;
    fn(*m, text.c_str());
  }

  // Stores a scalar under the name.
  template <class T>
  void set(JNIEnv* env, jobject peer, jstring name, T value, jint hint) const {
    withNamed(env, peer, name, [&](Attributes& m, const char* n) { m.setAttribute(n, value, hint); });
  }

  // The display hint stored with the name; 0 without one.
  jint displayHint(JNIEnv* env, jobject peer, jstring name) const;
  // The names in list order; null without a map.
  jobjectArray names(JNIEnv* env, jobject peer) const;

 private:
  MapOf _mapOf;
  const char* _className;
};

}  // namespace tessary

#endif  // TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_
