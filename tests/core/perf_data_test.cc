// The performance block: layout, statistics entries, thread slots and the
// child-pid table, on a block in plain memory.
#include "core/perf_data.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/library_init.h"
#include "core/stats.h"

namespace tessary {
namespace {

// Fixture pointing perfData at a block in the test's own memory, stamped with this process as
// owner so that the owner-only pid-table calls act on it.
class PerfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&block, 0x5a, sizeof block);  // garbage, as a fresh host block may hold
    block.ownerPid = static_cast<int32_t>(getpid());
    // The tests check that registration starts again from the first entry and the first slot after
    // this reset.
    perfResetForTest();
    perfData = &block;
  }
  void TearDown() override {
    // Cleared before the reset, so that nothing reached after this test refers to a block that
    // only lives as long as the fixture.
    perfData = nullptr;
    perfResetForTest();
  }
  static std::string name(const char* field) {
    // A name that fills its field has no terminator, so strnlen bounds the read to kPerfNameSize.
    return std::string(field, strnlen(field, kPerfNameSize));
  }
  PerfBlock block;
};

TEST(PerfLayoutTest, OffsetsMatchTheSharedLayout) {
  // These numbers pin the layout the test name calls shared; a change in field order, size or
  // padding fails here.
  EXPECT_EQ(sizeof(PerfBlock), 1488u);
  EXPECT_EQ(offsetof(PerfBlock, ownerPid), 0u);
  EXPECT_EQ(offsetof(PerfBlock, busySince), 8u);
  EXPECT_EQ(offsetof(PerfBlock, threadCounts), 48u);
  EXPECT_EQ(offsetof(PerfBlock, threadNames), 128u);
  EXPECT_EQ(offsetof(PerfBlock, stats), 328u);
  EXPECT_EQ(offsetof(PerfBlock, childPids), 1288u);
  // Field by field through a byte view of plain memory.
  alignas(PerfBlock) unsigned char raw[1488] = {};
  auto* b = reinterpret_cast<PerfBlock*>(raw);
  auto at = [&](const void* p) { return static_cast<const unsigned char*>(p) - raw; };
  // busySince entries are 4 bytes, so entry 9 lies 9 * 4 = 36 bytes in, and ten of them fill bytes
  // 8 to 48.
  EXPECT_EQ(at(&b->busySince[9]), 8 + 36);
  // Each threadCounts entry is 8 bytes, handled then handledHigh, so entry 1 starts at 48 + 8 =
  // 56.
  EXPECT_EQ(at(&b->threadCounts[1].handled), 56);
  EXPECT_EQ(at(&b->threadCounts[1].handledHigh), 60);
  // Thread names take 20 bytes each: name 9 starts 180 bytes in, and ten end at 328, where stats
  // begins.
  EXPECT_EQ(at(&b->threadNames[9][0]), 128 + 180);
  // Stat entries are 24 bytes: a 20-byte name followed by the counter.
  EXPECT_EQ(at(&b->stats[1].name[0]), 328 + 24);
  // The counter of entry 39 is 39 * 24 + 20 bytes in, and forty entries end at 328 + 960 = 1288.
  EXPECT_EQ(at(&b->stats[39].counter), 328 + 39 * 24 + 20);
  // Child pids are 4 bytes each: slot 49 is 196 bytes in, and fifty slots end at 1488, the size of
  // the block.
  EXPECT_EQ(at(&b->childPids[49]), 1288 + 196);
}

TEST(PerfNoBlockTest, EverythingIsANoOpWithoutABlock) {
  // With no block, registration answers null or -1, and every other call must return without
  // touching memory.
  perfData = nullptr;
  perfResetForTest();
  EXPECT_EQ(addStat("x"), nullptr);
  EXPECT_EQ(perfAddThread("coms"), -1);
  perfThreadBusy(0, 5);
  perfThreadIdle(0);
  addPerfPid(123);
  removePerfPid(123);
  killPerfPids();
  zeroPerfPids();
  lockPerfPid();
  unlockPerfPid();
  // Null counters are accepted, and a null counter reads as 0.
  bumpStat(nullptr);
  setStat(nullptr, 4);
  EXPECT_EQ(readStat(nullptr), 0);
}

TEST_F(PerfTest, AddStatFillsEntriesInOrder) {
  int32_t* first = addStat("first");
  int32_t* second = addStat("a-name-of-exactly-20");
  // This name passes 20 bytes, so only its first 20 are stored.
  int32_t* third = addStat("a name longer than twenty bytes");
  ASSERT_EQ(first, &block.stats[0].counter);
  ASSERT_EQ(second, &block.stats[1].counter);
  ASSERT_EQ(third, &block.stats[2].counter);
  // A new entry starts at 0 although the fixture filled the block with garbage.
  EXPECT_EQ(*first, 0);
  EXPECT_EQ(name(block.stats[0].name), "first");
  EXPECT_EQ(memcmp(block.stats[1].name, "a-name-of-exactly-20", 20), 0);  // not terminated
  EXPECT_EQ(name(block.stats[2].name), "a name longer than t");
  EXPECT_EQ(perfStatCount(), 3);
  bumpStat(first);
  bumpStat(first);
  EXPECT_EQ(readStat(first), 2);
}

TEST_F(PerfTest, AddStatStopsAtFortyAndReusesNames) {
  std::vector<int32_t*> counters;
  for (int i = 0; i < 40; ++i) counters.push_back(addStat(("stat-" + std::to_string(i)).c_str()));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(counters[i], &block.stats[i].counter);
  const PerfBlock before = block;
  // The table holds 40 entries; a 41st gives null and leaves every byte as it was.
  EXPECT_EQ(addStat("one-too-many"), nullptr);
  EXPECT_EQ(memcmp(&before, &block, sizeof block), 0);  // nothing written
  bumpStat(counters[7]);
  // A name already registered finds its own entry instead of taking a new one, so the count stays
  // 40.
  EXPECT_EQ(addStat("stat-7"), counters[7]);  // the same entry, zeroed again
  EXPECT_EQ(*counters[7], 0);
  EXPECT_EQ(perfStatCount(), 40);
}

TEST_F(PerfTest, CountersWrapWithoutOverflow) {
  int32_t* c = addStat("wrap");
  setStat(c, INT32_MAX);
  // Stepping past INT32_MAX wraps to INT32_MIN.
  bumpStat(c);
  EXPECT_EQ(readStat(c), INT32_MIN);
}

TEST_F(PerfTest, TheSixteenCountersRegisterInOrder) {
  // Each global counter pointer is set to its entry in the listed order, so names[i] matches
  // stats[i].
  registerStatCounters();
  const char* names[] = {"evt-timer-fired", "evt-ft-fired", "evt-count-fired", "sig-other",
                         "sig-chld",        "sig-wrong-t",  "children-reaped", "pool-threads",
                         "tp-q-remove",     "tp-q-add",     "dthr-started",    "dthr-exited",
                         "lq-removed",      "lq-added",     "np-add",          "np-remove"};
  int32_t* pointers[] = {_stat_evt_timer_fired,  _stat_evt_fd_fired,
                         _stat_evt_count_fired,  _stat_sigother,
                         _stat_sigchld,          _stat_sig_wrong_thread,
                         _stat_children_reaped,  _stat_thread_pool_threads,
                         _stat_tp_queue_remove,  _stat_tp_queue_add,
                         _stat_dthreads_started, _stat_dthreads_exited,
                         _stat_later_q_removed,  _stat_later_q_added,
                         _stat_np_add,           _stat_np_remove};
  for (int i = 0; i < kStatCounterCount; ++i) {
    EXPECT_EQ(name(block.stats[i].name), names[i]) << i;
    EXPECT_EQ(pointers[i], &block.stats[i].counter) << names[i];
  }
  // np-add is entry 14 and pool-threads entry 7.
  bumpStat(_stat_np_add);
  setStat(_stat_thread_pool_threads, 12);
  EXPECT_EQ(block.stats[14].counter, 1);
  EXPECT_EQ(block.stats[7].counter, 12);
}

TEST_F(PerfTest, CoreStartRegistersTheCountersOnce) {
  // The only test of this binary that starts the library.
  initCoreServices();
  EXPECT_EQ(perfStatCount(), kStatCounterCount);
  EXPECT_EQ(name(block.stats[0].name), "evt-timer-fired");
  EXPECT_EQ(name(block.stats[15].name), "np-remove");
  EXPECT_EQ(_stat_np_remove, &block.stats[15].counter);
  // The second start registers nothing, so the count stays at kStatCounterCount.
  initCoreServices();  // once per process
  EXPECT_EQ(perfStatCount(), kStatCounterCount);
}

TEST_F(PerfTest, ThreadSlotsAreBoundedAndReusedByName) {
  EXPECT_EQ(perfAddThread("coms"), 0);
  EXPECT_EQ(perfAddThread("exec-dir"), 1);
  EXPECT_EQ(name(block.threadNames[0]), "coms");
  EXPECT_EQ(block.threadCounts[0].handled, 0u);
  EXPECT_EQ(block.threadCounts[0].handledHigh, 0u);
  EXPECT_EQ(block.busySince[1], 0);
  perfThreadBusy(1, 1700000000);
  EXPECT_EQ(block.busySince[1], 1700000000);
  // Each idle call clears busySince and adds one to handled, even when the slot is already idle,
  // so the two calls give 2.
  perfThreadIdle(1);
  perfThreadIdle(1);
  EXPECT_EQ(block.busySince[1], 0);
  EXPECT_EQ(block.threadCounts[1].handled, 2u);
  // A restarted thread of the same name gets its slot back, counts zeroed.
  EXPECT_EQ(perfAddThread("exec-dir"), 1);
  EXPECT_EQ(block.threadCounts[1].handled, 0u);
  for (int i = 2; i < kPerfThreadSlots; ++i)
    EXPECT_EQ(perfAddThread(("t" + std::to_string(i)).c_str()), i);
  const PerfBlock before = block;
  // With all kPerfThreadSlots slots named, a further name is refused, and nothing in the block
  // changes.
  EXPECT_EQ(perfAddThread("eleventh"), -1);
  EXPECT_EQ(memcmp(&before, &block, sizeof block), 0);
  EXPECT_EQ(perfThreadCount(), kPerfThreadSlots);
  // Slots out of range are ignored.
  perfThreadBusy(-1, 5);
  perfThreadBusy(kPerfThreadSlots, 5);
  perfThreadIdle(kPerfThreadSlots);
  EXPECT_EQ(memcmp(&before, &block, sizeof block), 0);
}

TEST_F(PerfTest, HandledCountCarriesIntoTheSecondWord) {
  int slot = perfAddThread("coms");
  // With handled at its maximum, one more idle wraps it to 0 and carries 1 into handledHigh.
  block.threadCounts[slot].handled = 0xFFFFFFFFu;
  perfThreadIdle(slot);
  EXPECT_EQ(block.threadCounts[slot].handled, 0u);
  EXPECT_EQ(block.threadCounts[slot].handledHigh, 1u);
  uint64_t asWide;
  memcpy(&asWide, &block.threadCounts[slot], 8);
  // Read as one 64-bit value, the pair gives 1 << 32: low word 0, high word 1.
  EXPECT_EQ(asWide, 1ull << 32);  // the 64-bit count (little-endian)
}

TEST_F(PerfTest, ChildPidsFillFreeSlotsAndEndAtMinusOne) {
  zeroPerfPids();
  // zeroPerfPids fills every slot with -1, the end marker that stops scans.
  for (int32_t pid : block.childPids) EXPECT_EQ(pid, -1);
  addPerfPid(100);
  addPerfPid(101);
  addPerfPid(102);
  EXPECT_EQ(block.childPids[0], 100);
  EXPECT_EQ(block.childPids[2], 102);
  EXPECT_EQ(block.childPids[3], -1);
  removePerfPid(101);
  // Removal writes 0, a free slot rather than an end marker, so pids after it stay reachable.
  EXPECT_EQ(block.childPids[1], 0);
  // Adding takes the first free slot, so 103 lands in slot 1 before slot 3 is reached.
  addPerfPid(103);  // the freed slot
  EXPECT_EQ(block.childPids[1], 103);
  removePerfPid(999);  // absent: nothing changes
  EXPECT_EQ(block.childPids[0], 100);
  // A pid after the first -1 is not found.
  block.childPids[10] = 555;
  // The scan stops at the first -1, in slot 3, and never reaches slot 10.
  removePerfPid(555);
  EXPECT_EQ(block.childPids[10], 555);
}

TEST_F(PerfTest, ChildPidTableIsBounded) {
  zeroPerfPids();
  // Pids 1000 to 1049 fill all kPerfChildPids slots.
  for (int i = 0; i < kPerfChildPids; ++i) addPerfPid(1000 + i);
  const PerfBlock before = block;
  addPerfPid(5000);  // full: not stored
  EXPECT_EQ(memcmp(&before, &block, sizeof block), 0);
  // 1049 sits in slot 49; without a -1 after it, the scan ends at the table's size.
  removePerfPid(1049);  // the last slot, with no -1 after it
  EXPECT_EQ(block.childPids[49], 0);
  removePerfPid(4242);  // scans all fifty and stops
}

TEST_F(PerfTest, ChildPidsAreTouchedOnlyByTheOwner) {
  // The block now claims another owner, so every pid-table call below must leave it untouched.
  block.ownerPid = static_cast<int32_t>(getpid()) + 1;
  memset(block.childPids, 0, sizeof block.childPids);
  const PerfBlock before = block;
  addPerfPid(100);
  zeroPerfPids();
  removePerfPid(0);
  killPerfPids();
  EXPECT_EQ(memcmp(&before, &block, sizeof block), 0);
}

TEST_F(PerfTest, AddUnderTheHeldLockDoesNotDeadlock) {
  zeroPerfPids();
  lockPerfPid();
  // addPerfPid must still return while this thread holds the pid lock.
  addPerfPid(77);  // e.g. right after fork, before the reaper may see the child
  unlockPerfPid();
  EXPECT_EQ(block.childPids[0], 77);
  removePerfPid(77);
  EXPECT_EQ(block.childPids[0], 0);
}

TEST_F(PerfTest, KillPerfPidsKillsTheListedChildren) {
  zeroPerfPids();
  pid_t child = fork();
  // The child waits in pause until a signal arrives.
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  block.childPids[0] = 0;  // a free slot is skipped
  block.childPids[1] = child;
  // Only the child's slot holds a live pid, and the child ends by SIGKILL instead of exiting.
  killPerfPids();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(PerfTest, RegistrationFromManyThreadsGivesDistinctEntries) {
  std::vector<std::thread> threads;
  std::vector<int32_t*> got(8);
  std::vector<int> slots(8);
  for (int i = 0; i < 8; ++i) {
    // Eight threads register at the same time; each must get its own stat entry and thread slot,
    // and all 1000 rounds on its own entries must be counted.
    threads.emplace_back([&, i] {
      got[i] = addStat(("s" + std::to_string(i)).c_str());
      slots[i] = perfAddThread(("t" + std::to_string(i)).c_str());
      for (int k = 0; k < 1000; ++k) {
        perfThreadBusy(slots[i], k + 1);
        perfThreadIdle(slots[i]);
        bumpStat(got[i]);
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(*got[i], 1000);
    EXPECT_EQ(block.threadCounts[slots[i]].handled, 1000u);
    for (int j = 0; j < i; ++j) {
      EXPECT_NE(got[i], got[j]);
      EXPECT_NE(slots[i], slots[j]);
    }
  }
}

}  // namespace
}  // namespace tessary
