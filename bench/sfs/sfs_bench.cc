// The file store against the tools that do the same job, side by side:
//   md5sum of a large file      vs  openssl dgst -md5   (a whole process)
//   removePath of a large tree  vs  rm -rf              (a whole process)
//   realPath through 10 links   vs  realpath(3)
// The peers run as whole processes; their start-up is part of their time,
// and is small next to the work at these sizes.
//
// Sizes: TESSARY_BENCH_MD5_MIB (default 256; 1024 for the full figure) and
// TESSARY_BENCH_TREE_FILES (default 20000; 100000 for the full figure).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sfs/unix_sfs.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

long envSize(const char* name, long fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? atol(v) : fallback;
}

// A directory for the benchmarks' files, removed at exit.
const fs::path& benchDir() {
  static struct Dir {
    fs::path path;
    Dir() {
      char pattern[] = "/tmp/sfs-bench-XXXXXX";
      if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~Dir() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } dir;
  return dir.path;
}

// Runs a program to its end with its output discarded; its exit status.
int runQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Release {
  void operator()(Sfs* sfs) const { Sfs::dispose(sfs); }
};
using Store = std::unique_ptr<Sfs, Release>;

// The shared store: no root, paths used as given.
Store hostStore() { return Store(getNativeFileSystem()); }

// ---- md5sum of a large file.

const std::string& md5File() {
  static const std::string path = [] {
    std::string p = (benchDir() / "large").string();
    const long mib = envSize("TESSARY_BENCH_MD5_MIB", 256);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 17);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (long i = 0; i < mib; ++i) {
      chunk[0] = static_cast<char>(i);
      if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
    }
    ::close(fd);
    return p;
  }();
  return path;
}

void BM_StoreMd5sum(benchmark::State& state) {
  const std::string& path = md5File();
  Store sfs = hostStore();
  const int64_t size = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    SfsFile* file = nullptr;
    if (sfs->open(path.c_str(), &file, O_RDONLY, 0, true) != 0) {
      state.SkipWithError("open");
      break;
    }
    char digest[33];
    int rc = file->md5sum(size > INT_MAX ? INT_MAX : static_cast<int>(size), digest);
    Sfs::dispose(file);
    if (rc != 0) state.SkipWithError("md5sum");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_StoreMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpensslDgstMd5(benchmark::State& state) {
  const std::string& path = md5File();
  const int64_t size = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    if (runQuietly({"openssl", "dgst", "-md5", path}) != 0) state.SkipWithError("openssl");
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_OpensslDgstMd5)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- removePath of a large tree: directories of 1000 files each.

std::string makeTree() {
  static int serial = 0;
  const long files = envSize("TESSARY_BENCH_TREE_FILES", 20000);
  fs::path top = benchDir() / ("tree" + std::to_string(serial++));
  for (long i = 0; i < files; ++i) {
    fs::path dir = top / ("d" + std::to_string(i / 1000));
    if (i % 1000 == 0) fs::create_directories(dir);
    int fd = ::open((dir / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(fd);
  }
  sync();
  return top.string();
}

void BM_StoreRemovePath(benchmark::State& state) {
  Store sfs = hostStore();
  for (auto _ : state) {
    state.PauseTiming();
    std::string top = makeTree();
    state.ResumeTiming();
    if (sfs->removePath(top.c_str(), true) != 0) state.SkipWithError("removePath");
  }
  state.SetItemsProcessed(state.iterations() * envSize("TESSARY_BENCH_TREE_FILES", 20000));
}
BENCHMARK(BM_StoreRemovePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RmRf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string top = makeTree();
    state.ResumeTiming();
    if (runQuietly({"rm", "-rf", top}) != 0) state.SkipWithError("rm");
  }
  state.SetItemsProcessed(state.iterations() * envSize("TESSARY_BENCH_TREE_FILES", 20000));
}
BENCHMARK(BM_RmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- realPath through 10 links: links/l1 -> l2 -> ... -> l10 -> ../target/file.

const std::string& linkChain() {
  static const std::string first = [] {
    fs::path dir = benchDir() / "links";
    fs::create_directories(dir);
    fs::create_directories(benchDir() / "target");
    ::close(::open((benchDir() / "target" / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (int i = 1; i <= 10; ++i) {
      std::string next = i == 10 ? "../target/file" : "l" + std::to_string(i + 1);
      fs::create_symlink(next, dir / ("l" + std::to_string(i)));
    }
    return (dir / "l1").string();
  }();
  return first;
}

void BM_StoreRealPath(benchmark::State& state) {
  const std::string& first = linkChain();
  Store sfs = hostStore();
  char out[4096];
  for (auto _ : state) {
    if (sfs->realPath(out, sizeof out, first.c_str(), nullptr, true) != 0) state.SkipWithError("realPath");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_StoreRealPath)->UseRealTime();

// The same chain seen through a store rooted at the benchmark directory.
void BM_RootedStoreRealPath(benchmark::State& state) {
  linkChain();
  Store sfs(UnixSfs::create(benchDir().c_str()));
  char out[4096];
  for (auto _ : state) {
    if (sfs->realPath(out, sizeof out, "/links/l1", nullptr, true) != 0) state.SkipWithError("realPath");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RootedStoreRealPath)->UseRealTime();

void BM_LibcRealpath(benchmark::State& state) {
  const std::string& first = linkChain();
  char out[PATH_MAX];
  for (auto _ : state) {
    if (realpath(first.c_str(), out) == nullptr) state.SkipWithError("realpath");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LibcRealpath)->UseRealTime();

}  // namespace
}  // namespace tessary
