// FutureResult: the answer of an operation started on a directory object,
// completed later with a value or an error, possibly after progress
// updates. Every live future is reachable by its id, so answers that arrive
// from providers find it.
//
// Ownership: the starter owns the future and ends it with destroy(); the
// Java side counts its references with addLock()/removeLock(), and a future
// it still refers to is deleted only when the last reference goes.
#ifndef TESSARY_DIR_FUTURE_RESULT_H_
#define TESSARY_DIR_FUTURE_RESULT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cond_block.h"
#include "mesg/message_base.h"
#include "mesg/translatable.h"
#include "sel/value_ptr.h"

namespace tessary {

class DaemonThread;
class ExecuteUpdate;
class FutureResult;

class FutureResultListener {
 public:
  virtual ~FutureResultListener() = default;
  // Called on the thread that completes the future; must not block.
  virtual void onComplete(FutureResult* fr) = 0;
  virtual void onUpdate(FutureResult* fr, ExecuteUpdate* u) = 0;
};

class FutureResult : public Translatable {
 public:
  static constexpr int kDefaultTimeoutSeconds = 30;

  explicit FutureResult(FutureResultListener* listener = nullptr);
  // Futures that were started end with destroy(); one read from a message
  // is an ordinary object.
  ~FutureResult() override;
  FutureResult(const FutureResult&) = delete;
  FutureResult& operator=(const FutureResult&) = delete;

  // Unique in the process, and never the id of a pending request: a peer
  // answers both by id.
  int64_t id() const { return _id; }

  // ---- Completion. Each wakes the waiters and tells the listener.
  // Marks the future complete with what it holds now.
  void makeComplete();
  // Completes with `value` (taken).
  void completeWith(Any* value);
  // Completes with error `code` unless an error is already held: the first
  // error stays.
  void completeWithError(int code, const char* text = nullptr);
  // A progress report (taken): the deadline moves to now + timeout.
  void update(ExecuteUpdate* u);
  // Takes the outcome of `other` (its result, texts and user objects move;
  // flags and the exception bytes are copied).
  void assignFrom(FutureResult* other);

  // Waits until complete or `ms` passed (negative: no limit). True when
  // complete.
  bool waitForCompletion(int ms);

  // ---- State. The flags are read under the future's own lock.
  bool isComplete() const;
  bool isError() const;
  int errorCode() const;
  const Any* result() const { return _result.get(); }
  // The result, handed over to the caller (none when there is none).
  Any* takeResult() { return _result.release(); }
  const char* errorText() const { return _errorText ? _errorText->c_str() : nullptr; }
  const char* userMessageKey() const { return _userMessageKey ? _userMessageKey->c_str() : nullptr; }
  void setUserMessage(const char* key, std::vector<ValuePtr> objects);
  const std::vector<ValuePtr>& userObjects() const { return _userObjects; }
  // A Java exception of a provider that is not a directory error, serialised.
  const std::vector<char>& serializedException() const { return _exception; }
  void setSerializedException(const char* bytes, unsigned length);

  // ---- Deadline, on the directory clock (seconds).
  int timeoutSeconds() const;
  int64_t deadline() const;
  // Sets the timeout and moves the deadline to now + seconds.
  void setTimeout(int seconds);

  // ---- Life.
  void addLock();
  void removeLock();
  // Ends the starter's ownership: deleted now, or once the Java side lets
  // go, on the owning thread when there is one.
  static void destroy(FutureResult* fr);
  // The thread on which the future is deleted (none: the destroying one).
  void setOwner(DaemonThread* owner) { _owner = owner; }
  // The future with this id, with the table's lock held until release();
  // none (and no lock held) when there is none.
  static FutureResult* lockById(int64_t id);
  static void release();
  static int liveFutures();

  // The Java peer's slot (a global reference), kept opaque here.
  uintptr_t javaPeer() const { return _javaPeer; }
  void setJavaPeer(uintptr_t peer) { _javaPeer = peer; }

  int getObjectID() const override;

 private:
  friend int FutureResultXlator(MessageBase* m, Translatable** obj, int mode);
  static void deleteNow(void* fr);

  // Marks completion under the lock, then tells the listener and wakes.
  void finish();

  ValuePtr _result;
  std::optional<std::string> _errorText;
  uintptr_t _javaPeer = 0;
  int _errorCode = 0;
  int _timeout = kDefaultTimeoutSeconds;
  int64_t _deadline;
  bool _isError = false;
  bool _isComplete = false;
  FutureResultListener* const _listener;
  const int64_t _id;
  mutable CondBlock _cond;
  std::vector<char> _exception;
  std::optional<std::string> _userMessageKey;
  std::vector<ValuePtr> _userObjects;
  DaemonThread* _owner = nullptr;
  int _lockCount = 0;
  bool _destroyRequested = false;
};

// Field 1 the result (object 1000), 2 int32 error code, 3 bool complete,
// 4 bool error, 5 string error text, 6 int32 exception length, 7 the
// exception bytes (only when the length is not 0); optional: 8 string user
// message key, 20 int32 user object count, 21 onwards the user objects
// (1000 each). Type 1016.
int FutureResultXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_DIR_FUTURE_RESULT_H_
