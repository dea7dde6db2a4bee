// The memory tracer, in a process of its own whose allocator it is.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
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

struct Rec {
  int tag = 0;
  int frames = 0;
  uint64_t size = 0, address = 0;
  std::string text;
};

// Parses the stream from `from`; false at the first byte that is not a
// whole, well-formed record.
bool parse(const std::string& s, size_t from, std::vector<Rec>* out) {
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

class MemTraceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static tessary::testing::ScratchDir dir("memtrace");
    s_path = new std::string((dir / "trace").string());
    tes_init_mem_hooks(s_path->c_str(), 0);
  }
  static size_t size() {
    struct stat st;
    return stat(s_path->c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
  }
  static std::vector<Rec> since(size_t from) {
    std::string all = tessary::testing::ScratchDir::read(*s_path);
    std::vector<Rec> out;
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
  for (bool explicitCall : {false, true}) {
    size_t before = size();
    pid_t pid = fork();
    if (pid == 0) {
      if (explicitCall) tes_post_fork_hooks();
      void* volatile p = malloc(99);
      free(p);
      _tes_mem_mesg("child");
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

TEST(MemTraceWriteTest, AFailedWriteEndsTheProcessWithAFailureStatus) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    execl(TESSARY_MEMTRACE_WRITE_FAIL, "memtrace_write_fail", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(text, "\nERROR write to memory analyzer failed\n");
}

TEST_F(MemTraceTest, TheLibraryFindsTheTracersForkHook) {
  EXPECT_EQ(tessary::findMemTracePostForkHook(), &tes_post_fork_hooks);
}

}  // namespace
