// A 20-entry Java map into a native map and back, through the natives of
// SelMapCImpl, in a Java VM this program starts.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <string>

#include "bridge/native_registry.h"
#include "com_vesk_tessary_TesLibrary.h"
#include "core/log.h"

namespace tessary {
namespace {

// The lambda runs only on the first call and its result stays in a function-local static: later
// calls get the same environment, or nullptr again after a failed start, with no retry. A JNIEnv
// belongs to one thread, so callers stay on the first caller's thread.
JNIEnv* startVm() {
  static JNIEnv* env = [] () -> JNIEnv* {
    std::string cp = std::string("-Djava.class.path=") + TESSARY_BENCH_CLASSPATH;
    JavaVMOption options[] = {{const_cast<char*>(cp.c_str()), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 1;
    args.options = options;
    JavaVM* vm = nullptr;
    void* e = nullptr;
    if (JNI_CreateJavaVM(&vm, &e, &args) != JNI_OK) return nullptr;
    auto* jni = static_cast<JNIEnv*>(e);
    jclass lib = jni->FindClass("com/vesk/tessary/TesLibrary");
    // The library is started and its natives registered before the environment is returned; log
    // output then goes to /dev/null.
    Java_com_vesk_tessary_TesLibrary_start(jni, lib);
    registerNativeMethods(jni);
    setLog("/dev/null");
    return jni;
  }();
  return env;
}

void BM_JavaMapRoundTrip(benchmark::State& state) {
  JNIEnv* env = startVm();
  if (env == nullptr) {
    state.SkipWithError("no Java VM");
    return;
  }
  // Setup references live in this frame and go at PopLocalFrame; the loop deletes its own each
  // pass, so the frame does not grow with iterations.
  env->PushLocalFrame(64);
  jclass attributes = env->FindClass("com/vesk/tessary/Attributes");
  jclass attribute = env->FindClass("com/vesk/tessary/Attribute");
  jobject javaMap = env->NewObject(attributes, env->GetMethodID(attributes, "<init>", "()V"));
  jmethodID set = env->GetMethodID(attributes, "setAttribute",
                                   "(Ljava/lang/String;Lcom/vesk/tessary/Any;I)V");
  jmethodID ofInt = env->GetMethodID(attribute, "<init>", "(I)V");
  jmethodID ofString = env->GetMethodID(attribute, "<init>", "(Ljava/lang/String;)V");
  // Even entries hold integers (i = 4 gives 4000), odd ones the text "some text".
  for (int i = 0; i < 20; ++i) {
    jstring name = env->NewStringUTF(("attribute-" + std::to_string(i)).c_str());
    jobject value = i % 2 == 0 ? env->NewObject(attribute, ofInt, i * 1000)
                               : env->NewObject(attribute, ofString, env->NewStringUTF("some text"));
    env->CallVoidMethod(javaMap, set, name, value, 0);
  }
  jclass tessary = env->FindClass("com/vesk/tessary/TessaryImpl");
  jobject factory = env->NewObject(tessary, env->GetMethodID(tessary, "<init>", "()V"));
  // put, get and clear are looked up on the runtime class of the map the factory returns.
  jobject map = env->CallObjectMethod(
      factory, env->GetMethodID(tessary, "createAttributes", "()Lcom/vesk/tessary/Attributes;"));
  jclass selMap = env->GetObjectClass(map);
  jmethodID put = env->GetMethodID(selMap, "put", "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;");
  jmethodID get = env->GetMethodID(selMap, "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
  jmethodID clear = env->GetMethodID(selMap, "clear", "()V");
  jstring key = env->NewStringUTF("m");
  // A pending exception from any setup step surfaces here, before timing.
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    state.SkipWithError("setting up the Java map failed");
    return;
  }
  // Each pass converts the Java map into a native one through put, reads it back through get and
  // clears, so every put starts from an empty map.
  for (auto _ : state) {
    env->DeleteLocalRef(env->CallObjectMethod(map, put, key, javaMap));
    jobject back = env->CallObjectMethod(map, get, key);
    benchmark::DoNotOptimize(back);
    env->DeleteLocalRef(back);
    env->CallVoidMethod(map, clear);
  }
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    state.SkipWithError("a native threw");
  }
  env->PopLocalFrame(nullptr);
}
BENCHMARK(BM_JavaMapRoundTrip);

}  // namespace
}  // namespace tessary
