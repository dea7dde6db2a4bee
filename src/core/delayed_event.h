// One-shot result slots: a thread waits on one for a value or an error that
// another thread delivers. Each carries a process-unique 64-bit id (never 0),
// so that a reply from a peer can find its waiting request by id.
#ifndef TESSARY_CORE_DELAYED_EVENT_H_
#define TESSARY_CORE_DELAYED_EVENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/cond_block.h"
#include "core/critical_block.h"

namespace tessary {

// The state and waits shared by DelayedEvent and DelayedEvent2.
class DelayedResult {
 public:
  DelayedResult(const DelayedResult&) = delete;
  DelayedResult& operator=(const DelayedResult&) = delete;

  int64_t id() const { return _id; }

  // Completion; any thread, once.
  void setValue(void* value);
  void setError(int code);
  void setError(const char* message, int code);
  // Asks a timed waiter to wait one more interval.
  void moreTime();

  // Read by the waiter after the wait.
  bool isDone();
  bool isError();
  int errorCode();
  const char* errorMessage();  // null when none was given
  void* value();

 protected:
  explicit DelayedResult(int64_t id) : _id(id) {}
  ~DelayedResult() = default;

  void waitDone();
  bool waitDone(int ms);

 private:
  void complete();

  CondBlock _cond;
  bool _done = false;
  bool _errorSet = false;
  bool _moreTime = false;
  int _errorCode = 0;
  std::unique_ptr<std::string> _errorMessage;
  void* _value = nullptr;
  const int64_t _id;
};

// The live events of one kind, found by id. Holding the registry's lock keeps
// every event in it alive.
template <class Event>
class DelayedEventRegistry {
 public:
  int64_t add(Event* event);
  void remove(int64_t id);
  // The event with the lock still held, or null with the lock released.
  Event* lockById(int64_t id);
  void unlock() { _lock.exit(); }
  // Waits until no handler holds an event through lockById.
  void passThrough() {
    _lock.enter();
    _lock.exit();
  }
  int64_t reserveId();

 private:
  CriticalBlock _lock;
  int64_t _nextId = 1;  // 0 means "no id" elsewhere
  std::unordered_map<int64_t, Event*> _events;
};

class DelayedEvent;

class DelayedEventListener {
 public:
  virtual ~DelayedEventListener() = default;
  virtual void onDelayedEventChange(DelayedEvent* event) = 0;
};

// What a partial reply accumulates into (the directory's enumerations).
class DelayedResultList {
 public:
  virtual ~DelayedResultList() = default;
};

class DelayedEvent : public DelayedResult {
 public:
  explicit DelayedEvent(DelayedEventListener* listener = nullptr);
  ~DelayedEvent();

  void waitResult();
  bool waitResult(int ms);

  static DelayedEvent* lockById(int64_t id);
  // An id from the same space as the events' ids, for other requests that
  // peers answer by id (futures of operations): one space per process, so a
  // reply can never reach a waiter of another kind.
  static int64_t reserveRequestId();
  // Ends a lockById; tells the listener first when the event is complete.
  void release();

  int64_t forwardedId() const { return _forwardedId; }
  void setForwardedId(int64_t id) { _forwardedId = id; }
  DelayedResultList* results() const { return _results.get(); }
  void setResults(std::unique_ptr<DelayedResultList> results) { _results = std::move(results); }

 private:
  static DelayedEventRegistry<DelayedEvent>& registry();

  DelayedEventListener* _listener;
  int64_t _forwardedId = 0;
  std::unique_ptr<DelayedResultList> _results;
};

// The result slot of synchronous deferred operations.
class DelayedEvent2 : public DelayedResult {
 public:
  DelayedEvent2();
  ~DelayedEvent2();

  void waitResult();
  bool waitResult(int ms);

  static DelayedEvent2* lockById(int64_t id);
  void release();

 private:
  static DelayedEventRegistry<DelayedEvent2>& registry();
};

}  // namespace tessary

#endif  // TESSARY_CORE_DELAYED_EVENT_H_
