// The demo's host program: what a native host in the same process as the
// Java side does with the library, reached from the demo through two natives.
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/properties.h"
#include "dir/host_directory.h"
#include "dir/remote_directory.h"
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

// A client session to a directory server: the demo's remote tour.
JNIEXPORT jlong JNICALL Java_com_vesk_tessary_demo_DemoHost_remoteOpen(JNIEnv* env, jclass,
                                                                       jstring host, jstring port,
                                                                       jstring certFile,
                                                                       jstring keyFile,
                                                                       jstring caFile) {
  std::string h, p, cert, key, ca;
  if (!utf8(env, host, &h) || !utf8(env, port, &p) || !utf8(env, certFile, &cert) ||
      !utf8(env, keyFile, &key) || !utf8(env, caFile, &ca)) {
    return 0;
  }
  int err = 0;
  auto dir = std::make_unique<tessary::RemoteDirectory>(h.c_str(), p.c_str(), cert.c_str(),
                                                        key.c_str(), ca.c_str(), &err);
  if (!dir->started()) {
    std::fprintf(stderr, "demo host: no session (%d)\n", err);
    return 0;
  }
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(dir.release()));
}

JNIEXPORT jstring JNICALL Java_com_vesk_tessary_demo_DemoHost_remoteTour(JNIEnv* env, jclass,
                                                                         jlong handle) {
  auto* dir = reinterpret_cast<tessary::RemoteDirectory*>(static_cast<uintptr_t>(handle));
  std::string out;
  for (const char* name : {"/ou:name=hosts/host:name=web1", "/ou:name=people/user:name=alice",
                           "/ou:name=hosts/host:name=mail1"}) {
    int err = 0;
    const std::string attrs = dir->attributesOf(name, &err);
    out += std::string(name) + " -> " + (err == 0 ? attrs : "error " + std::to_string(err)) + "\n";
  }
  for (const char* name : {"/ou:name=hosts/host:os=<Lin.*>", "/ou:name=people/<.*>:"}) {
    int err = 0;
    std::vector<std::string> found = dir->search(name, &err);
    out += std::string("search ") + name + " -> ";
    if (err != 0) out += "error " + std::to_string(err);
    for (size_t i = 0; i < found.size(); ++i) out += (i == 0 ? "" : "; ") + found[i];
    out += "\n";
  }
  return env->NewStringUTF(out.c_str());
}

JNIEXPORT jboolean JNICALL Java_com_vesk_tessary_demo_DemoHost_remoteConnected(JNIEnv*, jclass,
                                                                               jlong handle) {
  auto* dir = reinterpret_cast<tessary::RemoteDirectory*>(static_cast<uintptr_t>(handle));
  return dir->connected() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vesk_tessary_demo_DemoHost_remoteClose(JNIEnv*, jclass,
                                                                       jlong handle) {
  delete reinterpret_cast<tessary::RemoteDirectory*>(static_cast<uintptr_t>(handle));
}

}  // extern "C"
