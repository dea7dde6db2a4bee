// The memory tracer, in a process of its own whose allocator it is.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/mem_trace_link.h"
#include "memtrace.h"
#include "support/scratch_dir.h"

namespace {

// One decoded record. Tag 1 is an allocation (size, address), 2 a release (address), 3 a
// memory-map line (address, size, text) and 4 a message (text); frames counts the stack addresses
// that tags 1, 2 and 4 carry.
struct Rec {
  int tag = 0;
  int frames = 0;
  uint64_t size = 0, address = 0;
  std::string text;
};

// Parses the stream from `from`; false at the first byte that is not a
// whole, well-formed record.
bool parse(const std::string& s, size_t from, std::vector<Rec>* out) {
  // After a one-byte tag, tag 3 holds an 8-byte address, an 8-byte size, a 4-byte length and the
  // text. Every other tag holds a 4-byte frame count from 0 to 29, that many 8-byte frames, then
  // its own fields, so a malloc record with 5 frames takes 1 + 4 + 40 + 16 = 61 bytes. Fields are
  // copied in host byte order, and records parsed before a failure stay in out.
  size_t i = from;
  auto need = [&](size_t n) { return i + n <= s.size(); };
  auto i32 = [&] { int32_t v; memcpy(&v, s.data() + i, 4); i += 4; return v; };
  auto u64 = [&] { uint64_t v; memcpy(&v, s.data() + i, 8); i += 8; return v; };
  while (i < s.size()) {
    Rec r;
    r.tag = static_cast<unsigned char>(s[i++]);
    if (r.tag == 3) {
      if (!need(20)) return false;
      r.address = u64();
      r.size = u64();
      int32_t len = i32();
      if (len < 0 || !need(static_cast<size_t>(len))) return false;
      r.text = s.substr(i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
      out->push_back(r);
      continue;
    }
    if (r.tag < 1 || r.tag > 4 || !need(4)) return false;
    r.frames = i32();
    if (r.frames < 0 || r.frames > 29 || !need(8 * static_cast<size_t>(r.frames))) return false;
    i += 8 * static_cast<size_t>(r.frames);
    if (r.tag == 1) {
      if (!need(16)) return false;
      r.size = u64();
      r.address = u64();
    } else if (r.tag == 2) {
      if (!need(8)) return false;
      r.address = u64();
    } else {
      if (!need(4)) return false;
      int32_t len = i32();
      if (len < 0 || !need(static_cast<size_t>(len))) return false;
      r.text = s.substr(i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
    }
    out->push_back(r);
  }
  return true;
}

// The tracer is started once for the whole test process and writes to one file; each test reads
// only what was written after it took the file's size.
class MemTraceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static tessary::testing::ScratchDir dir("memtrace");
    s_path = new std::string((dir / "trace").string());
    tes_init_mem_hooks(s_path->c_str(), 0);
  }
  // Returns 0 when the file cannot be stat'ed, so since() then parses from the start.
  static size_t size() {
    struct stat st;
    return stat(s_path->c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  }
  static std::vector<Rec> since(size_t from) {
    std::string all = tessary::testing::ScratchDir::read(*s_path);
    std::vector<Rec> out;
    // A malformed stream fails the test, but the records parsed so far are still returned.
    EXPECT_TRUE(parse(all, from, &out)) << "malformed stream";
    return out;
  }
  static std::string* s_path;
};
std::string* MemTraceTest::s_path = nullptr;

TEST_F(MemTraceTest, TheStreamStartsWithTheMemoryMap) {
  std::vector<Rec> all = since(0);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].tag, 3);
  bool sawSelf = false;
  for (const Rec& r : all)
    if (r.tag == 3 && r.text.find("libtessary-memtrace.so") != std::string::npos) sawSelf = true;
  EXPECT_TRUE(sawSelf);
}

TEST_F(MemTraceTest, EachCallWritesItsRecords) {
  size_t from = size();
  void* volatile a = malloc(123);
  void* volatile b = calloc(7, 9);
  void* volatile c = realloc(a, 4000);
  void* volatile d = realloc(nullptr, 55);
  free(nullptr);
  free(b);
  free(c);
  free(d);
  _tes_mem_mesg("checkpoint");
  std::vector<Rec> r = since(from);
  // Reading the trace allocates too: what follows the message is the reader's.
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].tag == 4) {
      r.resize(i + 1);
      break;
    }
  }
  // Nine records: two allocations, the release and allocation of the realloc, the allocation of
  // realloc(NULL), three releases and the message.
  ASSERT_EQ(r.size(), 9u);
  auto expect = [&](size_t i, int tag, uint64_t size, void* address) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].tag, tag);
    if (tag == 1) {
      EXPECT_EQ(r[i].size, size);
    }
    EXPECT_EQ(r[i].address, reinterpret_cast<uintptr_t>(address));
    EXPECT_GT(r[i].frames, 0);
  };
  expect(0, 1, 123, a);
  // calloc(7, 9) is recorded as one allocation of 63 bytes.
  expect(1, 1, 63, b);
  expect(2, 2, 0, a);  // realloc: the release, then the allocation
  expect(3, 1, 4000, c);
  expect(4, 1, 55, d);  // realloc(NULL): the allocation only; free(NULL): nothing
  expect(5, 2, 0, b);
  expect(6, 2, 0, c);
  expect(7, 2, 0, d);
  EXPECT_EQ(r[8].tag, 4);
  EXPECT_EQ(r[8].text, "checkpoint");
}

TEST_F(MemTraceTest, AForkedChildWritesNothing) {
  // Both with and without the explicit post-fork call, the file's size must not change while the
  // child allocates and sends a message.
  for (bool explicitCall : {false, true}) {
    size_t before = size();
    pid_t pid = fork();
    if (pid == 0) {
      if (explicitCall) tes_post_fork_hooks();
      void* volatile p = malloc(99);
      free(p);
      _tes_mem_mesg("child");
      // _exit ends the child without running exit handlers or static destructors it inherited from
      // the parent.
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(size(), before) << explicitCall;
  }
}

TEST_F(MemTraceTest, RecordsOfSeveralThreadsNeverInterleave) {
  size_t from = size();
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRounds; ++i) {
        // Each thread allocates its own size, 100000 + t, so its records can be counted apart from
        // other threads' and from the test's own; interleaved bytes would make parse fail or leave
        // a count below 2000.
        void* volatile p = malloc(static_cast<size_t>(100000 + t));
        free(p);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<Rec> r = since(from);
  int perThread[kThreads] = {};
  for (const Rec& x : r)
    if (x.tag == 1 && x.size >= 100000 && x.size < 100000 + kThreads) ++perThread[x.size - 100000];
  for (int n : perThread) EXPECT_EQ(n, kRounds);
}

// Runs the probe program; its exit status and standard output.
int runProbe(const std::vector<std::string>& args, std::string* out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The child's standard output goes into the pipe; TESSARY_MEMTRACE_PROBE names the probe
    // program, and 127 reports a failed exec.
    dup2(pipeFds[1], 1);
    std::vector<char*> argv = {const_cast<char*>("memtrace_probe")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TESSARY_MEMTRACE_PROBE, argv.data());
    _exit(127);
  }
  // The parent closes its write end, so the read loop sees end of file once the child has exited.
  close(pipeFds[1]);
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out->append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(MemTraceProcessTest, AFailedWriteEndsTheProcessWithAFailureStatus) {
  std::string out;
  // Writes to /dev/full fail for lack of space, and the probe must print this line and exit with
  // status 1.
  EXPECT_EQ(runProbe({"/dev/full"}, &out), 1);
  EXPECT_EQ(out, "\nERROR write to memory analyzer failed\n");
}

TEST(MemTraceProcessTest, TracesToALocalSocket) {
  tessary::testing::ScratchDir dir("memtrace-sock");
  std::string path = (dir / "analyzer").string();
  // The socket is bound and listening before the probe starts, so the probe's connection finds it;
  // the reader takes one connection and reads until the probe's exit closes it.
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 1), 0);
  std::string stream;
  std::thread reader([&] {
    int c = accept(server, nullptr, nullptr);
    char buf[4096];
    for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) stream.append(buf, static_cast<size_t>(n));
    close(c);
  });
  std::string out;
  EXPECT_EQ(runProbe({path, "socket"}, &out), 0);
  reader.join();
  close(server);
  std::vector<Rec> r;
  ASSERT_TRUE(parse(stream, 0, &r));
  ASSERT_FALSE(r.empty());
  // Over the socket too, the stream starts with the memory map and holds the probe's 4321-byte
  // allocation and its message.
  EXPECT_EQ(r.front().tag, 3);
  bool sawAlloc = false, sawMessage = false;
  for (const Rec& x : r) {
    sawAlloc |= x.tag == 1 && x.size == 4321;
    sawMessage |= x.tag == 4 && x.text == "probe done";
  }
  EXPECT_TRUE(sawAlloc);
  EXPECT_TRUE(sawMessage);
}

TEST_F(MemTraceTest, TheLibraryFindsTheTracersForkHook) {
  // The library's lookup must find the tracer's own hook function.
  EXPECT_EQ(tessary::findMemTracePostForkHook(), &tes_post_fork_hooks);
}

}  // namespace
