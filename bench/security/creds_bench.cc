// Account look-ups through the helper process, each against the system's
// own command-line tool doing the same work in a process of its own:
//
//   cold lookup   s_getpwnam_r with an empty cache (one helper run) against
//                 `getent passwd <user>`, both on the machine's passwd file
//   cache hit     s_getgrnam_r answered from a cache of 10 or 10,000 groups
//                 (filled through the enumeration from a group file of the
//                 benchmark's own); the goal is no growth with the size
//   login         s_verify_login against `pamtester <service> <user>
//                 authenticate acct_mgmt`, both under the PAM wrapper with the
//                 same pam_matrix service and password file
//   big parent    the cold lookup from a process with 4 GiB mapped and
//                 touched, and a fork+exec of the same helper from it: what
//                 posix_spawn saves over copying the parent's page tables
//
// Environment: CREDS_BENCH_BIG_MIB (default 4096) sizes the big mapping.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "security/creds.h"
#include "security/creds_testing.h"
#include "support/scratch_dir.h"

namespace {

using tessary::testing::ScratchDir;

ScratchDir& dir() {
  static ScratchDir d("creds-bench");
  return d;
}

std::string pamMatrix() { return TESSARY_PAM_MATRIX; }

// The wrappers' settings, for the helper and the peers alike.
std::vector<std::string> wrapperEnv(bool nss) {
  std::string d = dir().path().string();
  std::vector<std::string> env = {"LD_PRELOAD=" + std::string(nss ? "libnss_wrapper.so:" : "") +
                                      "libpam_wrapper.so",
                                  "PAM_WRAPPER=1", "PAM_WRAPPER_SERVICE_DIR=" + d + "/pam"};
  if (nss) {
    env.push_back("NSS_WRAPPER_PASSWD=" + d + "/passwd");
    env.push_back("NSS_WRAPPER_GROUP=" + d + "/group");
  }
  return env;
}

void writeFiles(int groups) {
  ScratchDir& d = dir();
  d.write("passwd", "alice:x:1001:1001::/home/alice:/bin/sh\n");
  std::string g = "alice:x:1001:\n";
  for (int i = 0; i < groups; ++i) g += "g" + std::to_string(i) + ":x:" + std::to_string(3000 + i) + ":\n";
  d.write("group", g);
  d.write("passdb", "root:secret:bench\n");
  std::string m = pamMatrix() + " passdb=" + d.path().string() + "/passdb\n";
  d.write("pam/bench", "auth required " + m + "account required " + m);
}

// Runs `argv` with the allow-listed environment plus `extra`, `input` on its
// standard input, output discarded; waits for it. True on exit status 0.
bool runTool(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
             const std::string& input) {
  std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C"};
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  if (rc != 0) {
    close(in[1]);
    return false;
  }
  ssize_t w = write(in[1], input.data(), input.size());
  (void)w;
  close(in[1]);
  int status;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void useHelper(const std::vector<std::string>& env) {
  tessary::s_setCredCommandPath(TESSARY_CREDHELPER);
  tessary::creds_testing::setExtraEnvironment(env);
  tessary::flushCredsCache();
}

bool coldLookup() {
  tessary::flushCredsCache();
  struct passwd pw, *out;
  char buf[1024];
  return tessary::s_getpwnam_r("root", &pw, buf, sizeof buf, &out) == 0;
}

void BM_ColdLookup(benchmark::State& state) {
  useHelper({});
  for (auto _ : state)
    if (!coldLookup()) state.SkipWithError("lookup failed");
}
BENCHMARK(BM_ColdLookup)->UseRealTime();

void BM_GetentPasswd(benchmark::State& state) {
  for (auto _ : state)
    if (!runTool({"getent", "passwd", "root"}, {}, "")) state.SkipWithError("getent failed");
}
BENCHMARK(BM_GetentPasswd)->UseRealTime();

void BM_CacheHit(benchmark::State& state) {
  int groups = static_cast<int>(state.range(0));
  writeFiles(groups);
  useHelper(wrapperEnv(true));
  tessary::CredGroupEnum* h = nullptr;
  if (tessary::s_setgrent(&h) != 0) {
    state.SkipWithError("enumeration failed");
    return;
  }
  tessary::s_endgrent(h);
  std::string name = "g" + std::to_string(groups / 2);
  struct group gr, *out;
  char buf[256];
  for (auto _ : state) {
    if (tessary::s_getgrnam_r(name.c_str(), &gr, buf, sizeof buf, &out) != 0)
      state.SkipWithError("not cached");
  }
  state.counters["entries"] = static_cast<double>(tessary::creds_testing::cacheSize());
  tessary::flushCredsCache();
}
BENCHMARK(BM_CacheHit)->Arg(10)->Arg(10000);

void BM_VerifyLogin(benchmark::State& state) {
  writeFiles(0);
  useHelper(wrapperEnv(false));
  for (auto _ : state) {
    char** groups = tessary::s_verify_login("bench", "root", "LOCAL", "secret");
    if (groups == nullptr) state.SkipWithError("login failed");
    tessary::s_free_grouplist(groups);
  }
}
BENCHMARK(BM_VerifyLogin)->UseRealTime();

void BM_Pamtester(benchmark::State& state) {
  writeFiles(0);
  for (auto _ : state) {
    if (!runTool({"pamtester", "bench", "root", "authenticate", "acct_mgmt"}, wrapperEnv(false),
                 "secret\n"))
      state.SkipWithError("pamtester failed");
  }
}
BENCHMARK(BM_Pamtester)->UseRealTime();

// A mapping of CREDS_BENCH_BIG_MIB touched page by page, for the life of
// one benchmark.
class BigMapping {
 public:
  BigMapping() {
    const char* mib = getenv("CREDS_BENCH_BIG_MIB");
    _size = static_cast<size_t>(mib != nullptr ? atol(mib) : 4096) << 20;
    _p = mmap(nullptr, _size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
              -1, 0);
  }
  ~BigMapping() {
    if (_p != MAP_FAILED) munmap(_p, _size);
  }
  bool ok() const { return _p != MAP_FAILED; }

 private:
  size_t _size;
  void* _p;
};

void BM_ColdLookupBigParent(benchmark::State& state) {
  BigMapping big;
  if (!big.ok()) {
    state.SkipWithError("no memory for the mapping");
    return;
  }
  useHelper({});
  for (auto _ : state)
    if (!coldLookup()) state.SkipWithError("lookup failed");
}
BENCHMARK(BM_ColdLookupBigParent)->UseRealTime();

// The helper run as fork+exec would: the copy of the page tables is the
// difference. The helper gets an empty request and exits at once.
void forkExecHelper() {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(TESSARY_CREDHELPER, "tessary", "-testcred", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
}

void spawnHelper() {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("tessary"), const_cast<char*>("-testcred"), nullptr};
  char* envp[] = {nullptr};
  pid_t pid;
  if (posix_spawn(&pid, TESSARY_CREDHELPER, &fa, nullptr, argv, envp) == 0) {
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&fa);
}

void BM_SpawnHelperBigParent(benchmark::State& state) {
  BigMapping big;
  for (auto _ : state) spawnHelper();
}
BENCHMARK(BM_SpawnHelperBigParent)->UseRealTime();

void BM_ForkExecHelperBigParent(benchmark::State& state) {
  BigMapping big;
  for (auto _ : state) forkExecHelper();
}
BENCHMARK(BM_ForkExecHelperBigParent)->UseRealTime();

void BM_SpawnHelper(benchmark::State& state) {
  for (auto _ : state) spawnHelper();
}
BENCHMARK(BM_SpawnHelper)->UseRealTime();

}  // namespace
