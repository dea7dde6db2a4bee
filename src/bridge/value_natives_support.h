// Helpers shared by the natives of the value peers.
#ifndef TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_
#define TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_

#include <jni.h>

#include <string>

namespace tessary {

// The UTF-8 name of a Java string argument; false (logged) for null.
bool nameArgument(JNIEnv* env, jstring name, std::string* out, const char* native);

// A Java string array of the map's names in list order.
class Attributes;
jobjectArray namesOf(JNIEnv* env, const Attributes& map);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_VALUE_NATIVES_SUPPORT_H_
