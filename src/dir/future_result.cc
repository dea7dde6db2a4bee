/*
 * Implements FutureResult. Each future enters a process-wide table under its id when built and
 * leaves it when destroyed, so lockById can find it. Every completion path ends in finish, which
 * sets the complete flag under the future's condition lock, wakes all waiters and then calls the
 * listener outside that lock. Deletion is shared between destroy and the addLock/removeLock count.
 * FutureResultXlator copies the outcome to and from a message.
 */
#include "dir/future_result.h"

#include <atomic>
#include <unordered_map>

#include "core/critical_block.h"
#include "core/delayed_event.h"
#include "dir/dir_clock.h"
#include "dir/execute_update.h"
#include "mesg/object_types.h"
#include "threads/daemon_thread.h"
#include "values/any.h"

namespace tessary {

namespace {

// Every live future by id. Immortal: answers may arrive while the process
// ends.
struct FutureTable {
  CriticalBlock lock;
  std::unordered_map<int64_t, FutureResult*> byId;
};

FutureTable& table() {
  // Heap-allocated and never freed, so late answers and destructors still find it.
  static auto* t = new FutureTable;
  return *t;
}

}  // namespace

FutureResult::FutureResult(FutureResultListener* listener)
    : _deadline(DirClock::nowSeconds() + kDefaultTimeoutSeconds),
      _listener(listener),
      _id(DelayedEvent::reserveRequestId()) {
  FutureTable& t = table();
  CriticalSection hold(t.lock);
  // Registered in the constructor, so every future is in the table, including one read from a
  // message.
  t.byId.emplace(_id, this);
}

FutureResult::~FutureResult() {
  FutureTable& t = table();
  CriticalSection hold(t.lock);
  t.byId.erase(_id);
}

void FutureResult::finish() {
  _cond.lock();
  _isComplete = true;
  _cond.broadcast();
  _cond.unlock();
  // The listener runs after the lock is dropped, so it may read the future's flags without
  // deadlocking.
  if (_listener != nullptr) _listener->onComplete(this);
}

void FutureResult::makeComplete() { finish(); }

void FutureResult::completeWith(Any* value) {
  // Any earlier result is freed and replaced.
  _result.reset(value);
  finish();
}

void FutureResult::completeWithError(int code, const char* text) {
  _cond.lock();
  const bool hadError = _isError;
  // Only the first error is kept and announced; a second call changes nothing and calls no
  // listener. Example: codes 5 then 7 leave errorCode 5.
  if (!hadError) {
    _errorCode = code;
    _isError = true;
    if (text != nullptr) _errorText.emplace(text);
  }
  _cond.unlock();
  if (!hadError) finish();
}

void FutureResult::update(ExecuteUpdate* u) {
  // Held here and freed on return, so a listener must not keep `u` after onUpdate.
  std::unique_ptr<ExecuteUpdate> held(u);
  _cond.lock();
  // Each report pushes the deadline to now plus the current timeout, by default 30 s from this
  // report.
  _deadline = DirClock::nowSeconds() + _timeout;
  _cond.broadcast();
  _cond.unlock();
  if (_listener != nullptr) _listener->onUpdate(this, u);
}

void FutureResult::assignFrom(FutureResult* other) {
  _result = std::move(other->_result);
  _errorText = std::move(other->_errorText);
  other->_errorText.reset();
  _userMessageKey = std::move(other->_userMessageKey);
  other->_userMessageKey.reset();
  _userObjects = std::move(other->_userObjects);
  other->_userObjects.clear();
  // The exception bytes are copied, not moved, so `other` keeps them.
  _exception = other->_exception;
  _cond.lock();
  _errorCode = other->errorCode();
  _isError = other->isError();
  const bool complete = other->isComplete();
  _cond.unlock();
  // Waiters and the listener hear of it only when `other` was complete; otherwise the flags are
  // copied silently.
  if (complete) finish();
}

bool FutureResult::waitForCompletion(int ms) {
  // Example: with ms 500, a wake after 200 ms leaves 300 for the next wait; spurious wakes just
  // loop.
  const int64_t until = DirClock::nowMs() + ms;
  _cond.lock();
  while (!_isComplete) {
    // A negative ms waits with no limit and ignores `until`.
    if (ms < 0) {
      _cond.wait();
      continue;
    }
    const int64_t left = until - DirClock::nowMs();
    if (left <= 0) break;
    _cond.wait(static_cast<int>(left));
  }
  const bool complete = _isComplete;
  _cond.unlock();
  return complete;
}

bool FutureResult::isComplete() const {
  _cond.lock();
  const bool v = _isComplete;
  _cond.unlock();
  return v;
}

bool FutureResult::isError() const {
  _cond.lock();
  const bool v = _isError;
  _cond.unlock();
  return v;
}

int FutureResult::errorCode() const {
  _cond.lock();
  const int v = _errorCode;
  _cond.unlock();
  return v;
}

void FutureResult::setUserMessage(const char* key, std::vector<ValuePtr> objects) {
  if (key != nullptr) {
    _userMessageKey.emplace(key);
  } else {
    _userMessageKey.reset();
  }
  _userObjects = std::move(objects);
}

void FutureResult::setSerializedException(const char* bytes, unsigned length) {
  _exception.assign(bytes, bytes + length);
}

int FutureResult::timeoutSeconds() const {
  _cond.lock();
  const int v = _timeout;
  _cond.unlock();
  return v;
}

int64_t FutureResult::deadline() const {
  _cond.lock();
  const int64_t v = _deadline;
  _cond.unlock();
  return v;
}

void FutureResult::setTimeout(int seconds) {
  _cond.lock();
  _timeout = seconds;
  _deadline = DirClock::nowSeconds() + seconds;
  _cond.unlock();
}

void FutureResult::addLock() {
  _cond.lock();
  ++_lockCount;
  _cond.unlock();
}

void FutureResult::removeLock() {
  _cond.lock();
  if (_lockCount > 0) --_lockCount;
  // Deletes only when destroy was already called and this was the last hold; reaching zero without
  // destroy keeps the future.
  const bool gone = _lockCount == 0 && _destroyRequested;
  _cond.unlock();
  if (gone) deleteNow(this);
}

void FutureResult::destroy(FutureResult* fr) {
  if (fr == nullptr) return;
  fr->_cond.lock();
  fr->_destroyRequested = true;
  const bool held = fr->_lockCount > 0;
  fr->_cond.unlock();
  if (held) return;  // the last removeLock deletes it
  // Another thread's owner gets the delete queued; on the owner's own thread, or with no owner,
  // the future is deleted at once.
  if (fr->_owner != nullptr && !fr->_owner->isSameThread()) {
    fr->_owner->deleteLater(fr, &FutureResult::deleteNow);
  } else {
    deleteNow(fr);
  }
}

void FutureResult::deleteNow(void* fr) { delete static_cast<FutureResult*>(fr); }

FutureResult* FutureResult::lockById(int64_t id) {
  FutureTable& t = table();
  // Holding the table lock keeps the found future alive until release(), since its destructor
  // needs the same lock to erase itself.
  t.lock.enter();
  auto found = t.byId.find(id);
  if (found != t.byId.end()) return found->second;
  t.lock.exit();
  return nullptr;
}

void FutureResult::release() { table().lock.exit(); }

int FutureResult::liveFutures() {
  FutureTable& t = table();
  CriticalSection hold(t.lock);
  return static_cast<int>(t.byId.size());
}

int FutureResult::getObjectID() const { return OBJ_FUTURERESULT_ID; }

int FutureResultXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* f = static_cast<const FutureResult*>(*obj);
    m->writeObjectField(1, OBJ_ANY_ID, f->result());
    m->writeInt32Field(2, f->errorCode());
    m->writeBoolField(3, f->isComplete());
    m->writeBoolField(4, f->isError());
    m->writeStringField(5, f->errorText());
    const auto& exception = f->serializedException();
    // The length is always written, the bytes only when there are some, which matches the reader's
    // check of field 6.
    m->writeInt32Field(6, static_cast<int>(exception.size()));
    if (!exception.empty())
      m->writeBytesField(7, static_cast<unsigned>(exception.size()), exception.data());
    m->writeStringField(8, f->userMessageKey());
    m->writeInt32Field(20, static_cast<int>(f->userObjects().size()));
    // User objects take consecutive fields from 21, after their count in field 20; three objects
    // use fields 21, 22 and 23.
    int code = 21;
    for (const ValuePtr& v : f->userObjects()) m->writeObjectField(code++, OBJ_ANY_ID, v.get());
    return 0;
  }
  *obj = nullptr;
  // Any failure returns -1 with `*obj` null, and the unique_ptr frees the partial future.
  auto f = std::make_unique<FutureResult>();
  Translatable* result = nullptr;
  if (m->readObjectField(1, OBJ_ANY_ID, &result) != 0) return -1;
  f->_result.reset(static_cast<Any*>(result));
  char* text = nullptr;
  int length = 0;
  if (m->readInt32Field(2, f->_errorCode) != 0 || m->readBoolField(3, f->_isComplete) != 0 ||
      m->readBoolField(4, f->_isError) != 0 || m->readStringField(5, text) != 0)
    return -1;
  if (text != nullptr) f->_errorText.emplace(text);
  MessageBase::freeString(text);
  if (m->readInt32Field(6, length) != 0) return -1;
  if (length != 0) {
    unsigned n = 0;
    char* bytes = nullptr;
    if (m->readBytesField(7, n, bytes) != 0) return -1;
    f->setSerializedException(bytes, n);
    MessageBase::freeBytes(bytes);
  }
  // The user message came with a later release: optional.
  char* key = nullptr;
  // Fields 8 and 20 may be missing: the reader recovers and leaves no key and no user objects.
  if (m->readStringField(8, key) == 0) {
    if (key != nullptr) f->_userMessageKey.emplace(key);
    MessageBase::freeString(key);
  } else {
    m->recover();
  }
  int count = 0;
  if (m->readInt32Field(20, count) != 0) {
    m->recover();
    count = 0;
  }
  // The count comes from the peer: each object must be there, so a false
  // count ends the read instead of allocating.
  for (int i = 0; i < count; ++i) {
    Translatable* v = nullptr;
    if (m->readObjectField(21 + i, OBJ_ANY_ID, &v) != 0) return -1;
    f->_userObjects.emplace_back(static_cast<Any*>(v));
  }
  *obj = f.release();
  return 0;
}

}  // namespace tessary
