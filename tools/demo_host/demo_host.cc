// The demo's host program: what a native host in the same process as the
// Java side does with the library, reached from the demo through two natives.
#include <jni.h>

#include <cstdio>

#include "core/properties.h"

namespace {

// Called by the library after each successful reload, with the new set.
void announceReload(const tessary::Properties* p) {
  std::printf("host: properties re-read, %zu entries\n", p->entriesOldestFirst().size());
  std::fflush(stdout);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_vesk_tessary_demo_DemoHost_setPropertiesPath(JNIEnv* env, jclass,
                                                                             jstring path) {
  if (path == nullptr) {
    tessary::s_setTessaryPropertiesPath(nullptr);
    return;
  }
  const char* text = env->GetStringUTFChars(path, nullptr);
  if (text == nullptr) return;  // OutOfMemoryError pending
  tessary::s_setTessaryPropertiesPath(text);
  env->ReleaseStringUTFChars(path, text);
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_demo_DemoHost_testProperties(JNIEnv*, jclass) {
  return tessary::s_testTessaryProperties(true, &announceReload) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
