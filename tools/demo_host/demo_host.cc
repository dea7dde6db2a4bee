// The demo's host program: what a native host in the same process as the
// Java side does with the library, reached from the demo through two natives.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/properties.h"
#include "dir/host_directory.h"
#include "principal/principal.h"
#include "values/acl.h"

namespace {

// Called by the library after each successful reload, with the new set.
void announceReload(const tessary::Properties* p) {
  std::printf("host: properties re-read, %zu entries\n", p->entriesOldestFirst().size());
  std::fflush(stdout);
}

// The UTF-8 text of a Java string; false with an exception pending when the
// VM cannot give it.
bool utf8(JNIEnv* env, jstring s, std::string* out) {
  out->clear();
  if (s == nullptr) return true;
  const char* text = env->GetStringUTFChars(s, nullptr);
  if (text == nullptr) return false;
  out->assign(text);
  env->ReleaseStringUTFChars(s, text);
  return true;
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

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_demo_DemoHost_checkAcl(JNIEnv* env, jclass,
                                                                        jstring identity,
                                                                        jstring domain, jstring acl,
                                                                        jstring permission) {
  std::string s, d, text, perm;
  if (!utf8(env, identity, &s) || !utf8(env, domain, &d) || !utf8(env, acl, &text) ||
      !utf8(env, permission, &perm)) {
    return JNI_FALSE;
  }
  auto principal = std::make_unique<tessary::Principal>(s.c_str(), d.c_str(), nullptr, 1);
  tessary::Acl list(text.c_str());
  return tessary::Acl::hasPermission(principal.get(), &list, perm.c_str(), nullptr) ? JNI_TRUE
                                                                                  : JNI_FALSE;
}

// A tree the host keeps in its own process, served by the library, and the
// names resolved through it.
JNIEXPORT jstring JNICALL Java_com_vesk_tessary_demo_DemoHost_directoryTour(JNIEnv* env, jclass) {
  tessary::HostDirectory dir("lab");
  dir.add("", "ou:name=hosts", {});
  dir.add("/ou:name=hosts", "host:name=web1", {{"os", "Linux"}, {"cpus", "4"}});
  dir.add("/ou:name=hosts", "host:name=db1", {{"os", "FreeBSD"}, {"cpus", "16"}});
  dir.add("/ou:name=hosts/host:name=db1", "service:name=pg,port=5432", {{"state", "running"}});
  std::string out;
  for (const char* name : {"/ou:name=hosts/host:name=web1", "ou:name=hosts/host:name=db1",
                           "/ou:name=hosts/host:name=db1/service:name=pg",
                           "/ou:name=hosts/host:name=mail1"}) {
    int err = 0;
    std::string attrs = dir.attributesOf(name, &err);
    out += std::string(name) + " -> ";
    out += err == 0 ? attrs : "error " + std::to_string(err);
    out += "\n";
  }
  for (const char* name : {"/ou:name=hosts/host:os=<Lin.*>", "/ou:name=hosts/<.*>:"}) {
    int err = 0;
    std::vector<std::string> found = dir.search(name, &err);
    out += std::string("search ") + name + " -> ";
    if (err != 0) out += "error " + std::to_string(err);
    for (size_t i = 0; i < found.size(); ++i) out += (i == 0 ? "" : "; ") + found[i];
    out += "\n";
  }
  return env->NewStringUTF(out.c_str());
}

}  // extern "C"
