// The one function that fills the class cache.
#ifndef TESSARY_BRIDGE_CLASS_CACHE_FILL_H_
#define TESSARY_BRIDGE_CLASS_CACHE_FILL_H_

#include <jni.h>

namespace tessary {

struct JavaCache;

// Looks every family up on env's thread: first the classes the start checks,
// in the order it has always looked them up (a missing one ends the process
// with its message), then the members of the value, name and principal
// families. Calls nothing that reads the cache.
void fillJavaCache(JNIEnv* env, JavaCache* cache);

}  // namespace tessary

#endif  // TESSARY_BRIDGE_CLASS_CACHE_FILL_H_
