// The per-key lock table: one look-up per key at a time, and the watchdog's
// kill of hung helpers.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "core/monotonic_clock.h"
#include "security/cred_lock_table.h"

namespace tessary {
namespace {

TEST(CredLockTableTest, ASecondLookupOfOneKeyWaitsForTheFirst) {
  CredLockTable locks;
  // The key is made of name, id and op together; changing any one part, or passing no name, gives
  // a separate slot.
  int slot = locks.lockOrWait("alice", 0, 3);
  ASSERT_GE(slot, 0);
  // Other keys do not wait: another name, id or op, or no name at all.
  int others[] = {locks.lockOrWait("bob", 0, 3), locks.lockOrWait("alice", 0, 5),
                  locks.lockOrWait(nullptr, 0, 3), locks.lockOrWait(nullptr, 7, 2)};
  for (int s : others) EXPECT_GE(s, 0);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    int s = locks.lockOrWait("alice", 0, 3);
    got = true;
    locks.unlock(s);
  });
  while (locks.counters().blocked == 0) std::this_thread::yield();
  EXPECT_FALSE(got);
  locks.unlock(slot);
  waiter.join();
  EXPECT_TRUE(got);
  for (int s : others) locks.unlock(s);
  EXPECT_EQ(locks.slotsInUse(), 0);
}

TEST(CredLockTableTest, AFullTableLetsTheLookupRunWithoutASlot) {
  CredLockTable locks;
  // On an empty table, kSlots distinct keys take slots 0 up to kSlots-1 in order.
  for (int i = 0; i < CredLockTable::kSlots; ++i)
    EXPECT_EQ(locks.lockOrWait(nullptr, i, 2), i);
  // With every slot taken, the call returns -1 instead of waiting, and unlock(-1) changes nothing.
  EXPECT_EQ(locks.lockOrWait(nullptr, 99, 2), -1);
  locks.unlock(-1);  // nothing
  EXPECT_EQ(locks.slotsInUse(), CredLockTable::kSlots);
}

// Spawns "sleep 60" with an empty environment: a real child process the watchdog can kill.
pid_t startSleeper() {
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, envp), 0);
  return pid;
}

TEST(CredLockTableTest, TheWatchdogKillsOnlyRecordedChildrenPastTheLimit) {
  CredLockTable locks;
  int young = locks.lockOrWait("young", 0, 3), old = locks.lockOrWait("old", 0, 3),
      cleared = locks.lockOrWait("cleared", 0, 3);
  pid_t youngPid = startSleeper(), oldPid = startSleeper(), clearedPid = startSleeper();
  int64_t now = monotonicNowNs();
  locks.setChild(young, youngPid, now);
  // The 20-second-old start is past the 15-second limit given below; the young child was started 0
  // seconds before.
  locks.setChild(old, oldPid, now - 20'000'000'000);
  locks.setChild(cleared, clearedPid, now - 20'000'000'000);
  locks.clearChild(cleared);  // reaped by its look-up: the pid may be another's

  // killHung returns how many children it killed; only `old` qualifies.
  EXPECT_EQ(locks.killHung(now, 15'000'000'000), 1);
  int status;
  ASSERT_EQ(waitpid(oldPid, &status, 0), oldPid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(locks.killHung(now, 15'000'000'000), 0) << "the slot no longer holds the pid";
  // The surviving children are killed and reaped here, so that the test leaves no processes
  // behind.
  for (pid_t p : {youngPid, clearedPid}) {
    EXPECT_EQ(waitpid(p, &status, WNOHANG), 0) << "still running";
    kill(p, SIGKILL);
    waitpid(p, &status, 0);
  }
}

}  // namespace
}  // namespace tessary
