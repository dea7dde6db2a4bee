// Futures: completion and waiting, the first error winning, progress
// moving the deadline, hand-over between futures, deferred deletion while
// the Java side holds one, and the wire form.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "dir/dir_clock.h"
#include "dir/execute_update.h"
#include "dir/future_result.h"
#include "dir_test_support.h"
#include "mesg/object_types.h"
#include "values/any.h"

namespace tessary::testing {
namespace {

// completed is atomic because completion can happen on another thread. updates and lastKind are
// written by update on the test thread and read after it returns.
struct CountingListener : FutureResultListener {
  void onComplete(FutureResult*) override { ++completed; }
  void onUpdate(FutureResult*, ExecuteUpdate* u) override { lastKind = u->kind(); ++updates; }
  std::atomic<int> completed{0};
  int updates = 0;
  int lastKind = -1;
};

// Milliseconds for the test clock. DirClock reads them through testNow once setForTest installs
// it, and tests move the value by hand.
std::atomic<int64_t> g_nowMs{5000000};
int64_t testNow() { return g_nowMs.load(); }

class FutureResultTest : public DirTest {
 protected:
  // Puts the real clock back after each test, so the fake time does not reach later tests.
  void TearDown() override { DirClock::setForTest(nullptr); }
};

// Frees a future the test made, whatever the test did with it.
struct Destroy {
  // Uses destroy rather than delete. The lock test shows that destroy leaves a future in place
  // while a lock on it is held.
  void operator()(FutureResult* f) const { FutureResult::destroy(f); }
};
using FuturePtr = std::unique_ptr<FutureResult, Destroy>;

TEST_F(FutureResultTest, CompletionWakesAWaiterAndTellsTheListener) {
  CountingListener l;
  FuturePtr f(new FutureResult(&l));
  // A short wait on an incomplete future returns false. The wait with -1 below returns true once
  // the completer thread has run.
  EXPECT_FALSE(f->waitForCompletion(1));
  std::thread completer([&] { f->completeWith(new Any(42)); });
  EXPECT_TRUE(f->waitForCompletion(-1));
  completer.join();
  EXPECT_EQ(42, f->result()->getInt32());
  EXPECT_FALSE(f->isError());
  EXPECT_EQ(1, l.completed.load());
}

TEST_F(FutureResultTest, TheFirstErrorStays) {
  FuturePtr f(new FutureResult());
  f->completeWithError(kErrTimeout, "late");
  // The second error is ignored: the code and the text stay those of the first.
  f->completeWithError(kErrMustRestart);
  EXPECT_TRUE(f->isComplete());
  EXPECT_EQ(kErrTimeout, f->errorCode());
  EXPECT_STREQ("late", f->errorText());
}

TEST_F(FutureResultTest, ProgressMovesTheDeadline) {
  DirClock::setForTest(&testNow);
  CountingListener l;
  FuturePtr f(new FutureResult(&l));
  const int64_t start = DirClock::nowSeconds();
  // The deadline is in seconds: the start time plus the default timeout.
  EXPECT_EQ(start + FutureResult::kDefaultTimeoutSeconds, f->deadline());
  g_nowMs += 25000;
  // Given 25000 ms later, this update moves the deadline to start + 25 + the default. It also
  // passes kind 3 to the listener and leaves the future incomplete.
  f->update(new ExecuteUpdate(3, 0.5, "half"));
  EXPECT_EQ(start + 25 + FutureResult::kDefaultTimeoutSeconds, f->deadline());
  EXPECT_EQ(1, l.updates);
  EXPECT_EQ(3, l.lastKind);
  EXPECT_FALSE(f->isComplete());
  // setTimeout counts from the last progress, not from creation, so the deadline becomes start +
  // 25 + 5.
  f->setTimeout(5);
  EXPECT_EQ(start + 25 + 5, f->deadline());
}

TEST_F(FutureResultTest, AssignFromMovesTheOutcome) {
  CountingListener l;
  FuturePtr target(new FutureResult(&l));
  FuturePtr source(new FutureResult());
  source->completeWith(new Any("done"));
  // The outcome moves across: target completes and tells its listener once, and source's result
  // becomes null.
  target->assignFrom(source.get());
  EXPECT_TRUE(target->isComplete());
  EXPECT_STREQ("done", target->result()->getText());
  EXPECT_EQ(nullptr, source->result()) << "the value moved";
  EXPECT_EQ(1, l.completed.load());
}

TEST_F(FutureResultTest, AFutureIsFoundByIdUntilItIsDeleted) {
  // The number of futures not yet deleted. The test must end at this same number.
  const int before = FutureResult::liveFutures();
  auto* f = new FutureResult();
  const int64_t id = f->id();
  // Each successful lockById is paired with a release before the test goes on.
  ASSERT_EQ(f, FutureResult::lockById(id));
  FutureResult::release();
  f->addLock();  // the Java side holds it
  // While the added lock is held, destroy leaves the future in place and lockById still finds it.
  FutureResult::destroy(f);
  ASSERT_EQ(f, FutureResult::lockById(id)) << "deletion waits for the Java reference";
  FutureResult::release();
  // Removing the last lock completes the deferred deletion. After that the id no longer resolves
  // and the live count is back where it started.
  f->removeLock();
  EXPECT_EQ(nullptr, FutureResult::lockById(id));
  EXPECT_EQ(before, FutureResult::liveFutures());
}

TEST_F(FutureResultTest, IdsAreUniqueAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<std::vector<int64_t>> ids(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ids, t] {
      // Four threads make 200 futures each, so 800 ids in all. After sorting, adjacent_find finds
      // no two equal neighbours.
      for (int i = 0; i < 200; ++i) {
        auto* f = new FutureResult();
        ids[t].push_back(f->id());
        FutureResult::destroy(f);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<int64_t> all;
  for (auto& v : ids) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
}

TEST_F(FutureResultTest, TheWireFormKeepsEverything) {
  FuturePtr f(new FutureResult());
  // Three arbitrary bytes. After decoding, only their count is checked.
  f->setSerializedException("\x01\x02\x03", 3);
  std::vector<ValuePtr> objects;
  objects.emplace_back(new Any("a"));
  objects.emplace_back(new Any(7));
  f->setUserMessage("msg.key", std::move(objects));
  // The error comes last, after the other fields are set, so the encoded form carries all of them.
  f->completeWithError(kErrPermissionDenied, "no");
  int result = -1;
  std::unique_ptr<FutureResult> back = decodeAs<FutureResult>(
      OBJ_FUTURERESULT_ID, encode(OBJ_FUTURERESULT_ID, f.get()), &result);
  ASSERT_EQ(0, result);
  EXPECT_TRUE(back->isComplete());
  EXPECT_TRUE(back->isError());
  EXPECT_EQ(kErrPermissionDenied, back->errorCode());
  EXPECT_STREQ("no", back->errorText());
  EXPECT_EQ(3u, back->serializedException().size());
  EXPECT_STREQ("msg.key", back->userMessageKey());
  ASSERT_EQ(2u, back->userObjects().size());
  // Index 1 is the second user object, the one made from 7.
  EXPECT_EQ(7, back->userObjects()[1]->getInt32());

  ExecuteUpdate u(2, 1.5, "step");
  auto update = decodeAs<ExecuteUpdate>(OBJ_EXECUTEUPDATE_ID,
                                        encode(OBJ_EXECUTEUPDATE_ID, &u), &result);
  ASSERT_EQ(0, result);
  EXPECT_EQ(2, update->kind());
  // The exact comparison holds because 1.5 is exactly representable as a double.
  EXPECT_EQ(1.5, update->value());
  EXPECT_STREQ("step", update->text());
}

// Fields 1 to 6 of a future as an older peer writes them, then `more`.
Bytes olderPeersFuture(const std::function<void(MessageBase&)>& more) {
  return written([&](MessageBase& m) {
    m.writeObjectHeader(OBJ_FUTURERESULT_ID);
    m.writeObjectField(1, OBJ_ANY_ID, nullptr);
    m.writeInt32Field(2, 0);
    m.writeBoolField(3, true);
    m.writeBoolField(4, false);
    m.writeStringField(5, nullptr);
    m.writeInt32Field(6, 0);
    // Whatever more writes goes after field 6 and before the trailer. An empty lambda gives a
    // future with no user message.
    more(m);
    m.writeObjectTrailer();
  });
}

TEST_F(FutureResultTest, OlderPeersMayLeaveOutTheUserMessage) {
  int result = -1;
  auto back = decodeAs<FutureResult>(OBJ_FUTURERESULT_ID, olderPeersFuture([](MessageBase&) {}),
                                     &result);
  ASSERT_EQ(0, result);
  EXPECT_TRUE(back->isComplete());
  // Without the user-message fields the read still succeeds, and the key comes back null.
  EXPECT_EQ(nullptr, back->userMessageKey());
}

TEST_F(FutureResultTest, AFalseUserObjectCountFailsTheRead) {
  // A count of user objects that do not follow.
  const Bytes bytes = olderPeersFuture([](MessageBase& m) { m.writeInt32Field(20, 2000000000); });
  int result = 0;
  // A count of 2000000000 with nothing after it must fail the read, with a nonzero result and no
  // object.
  auto back = decode(OBJ_FUTURERESULT_ID, bytes, &result);
  EXPECT_NE(0, result);
  EXPECT_EQ(nullptr, back);
}

}  // namespace
}  // namespace tessary::testing
