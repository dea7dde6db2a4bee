/*
 * Implements one-shot result slots and the per-kind registries that find them by id. A
 * DelayedResult guards its fields with its CondBlock: setValue or setError marks it done and wakes
 * the waiters, and waitDone loops on the done flag. Each DelayedEvent or DelayedEvent2 takes an id
 * from its registry, adds itself on construction and removes itself on destruction. A replying
 * thread calls lockById, which keeps the registry lock held when it returns an event; it fills the
 * event, then calls release. waitResult ends with passThrough, so the waiter cannot return while a
 * handler still holds the event.
 */
#include "core/delayed_event.h"

namespace tessary {

// ---- DelayedResult

void DelayedResult::complete() {
  // Callers hold the CondBlock lock here; broadcast wakes every waiter, both timed and untimed.
  _done = true;
  _cond.broadcast();
}

void DelayedResult::setValue(void* value) {
  CondLock hold(_cond);
  _value = value;
  complete();
}

void DelayedResult::setError(int code) {
  CondLock hold(_cond);
  _errorSet = true;
  _errorCode = code;
  // An error given by code alone clears any message left by an earlier setError.
  _errorMessage.reset();
  complete();
}

void DelayedResult::setError(const char* message, int code) {
  CondLock hold(_cond);
  _errorSet = true;
  _errorCode = code;
  if (message != nullptr)
    _errorMessage = std::make_unique<std::string>(message);
  else
    _errorMessage.reset();
  complete();
}

void DelayedResult::moreTime() {
  CondLock hold(_cond);
  _moreTime = true;
}

bool DelayedResult::isDone() {
  CondLock hold(_cond);
  return _done;
}

bool DelayedResult::isError() {
  CondLock hold(_cond);
  return _errorSet;
}

int DelayedResult::errorCode() {
  CondLock hold(_cond);
  return _errorCode;
}

const char* DelayedResult::errorMessage() {
  CondLock hold(_cond);
  return _errorMessage ? _errorMessage->c_str() : nullptr;
}

void* DelayedResult::value() {
  CondLock hold(_cond);
  return _value;
}

void DelayedResult::waitDone() {
  CondLock hold(_cond);
  while (!_done) _cond.wait();
}

bool DelayedResult::waitDone(int ms) {
  CondLock hold(_cond);
  while (!_done) {
    // The flag is cleared before each interval, so one moreTime call buys at most one extra
    // interval.
    _moreTime = false;
    // Example: ms 1000, and the producer calls moreTime at 0.8 s. The wait times out at 1 s with
    // _moreTime true, so the loop waits another 1000 ms. The call returns false only after an
    // interval with neither completion nor moreTime.
    if (!_cond.wait(ms) && !_done && !_moreTime) return false;
  }
  return true;
}

// ---- DelayedEventRegistry

template <class Event>
int64_t DelayedEventRegistry<Event>::reserveId() {
  CriticalSection hold(_lock);
  // Ids start at 1 and only grow, so 0 is never handed out.
  return _nextId++;
}

template <class Event>
int64_t DelayedEventRegistry<Event>::add(Event* event) {
  CriticalSection hold(_lock);
  _events.emplace(event->id(), event);
  return event->id();
}

template <class Event>
void DelayedEventRegistry<Event>::remove(int64_t id) {
  CriticalSection hold(_lock);
  _events.erase(id);
}

template <class Event>
Event* DelayedEventRegistry<Event>::lockById(int64_t id) {
  // On success the lock stays held, keeping the event alive until release() or unlock(). A thread
  // that calls lockById twice without releasing is reported by CriticalBlock.
  _lock.enter();
  auto it = _events.find(id);
  if (it == _events.end()) {
    _lock.exit();
    return nullptr;
  }
  return it->second;
}

// ---- DelayedEvent

DelayedEventRegistry<DelayedEvent>& DelayedEvent::registry() {
  static auto* registry = new DelayedEventRegistry<DelayedEvent>();  // lives to process end
  return *registry;
}

DelayedEvent::DelayedEvent(DelayedEventListener* listener)
    : DelayedResult(registry().reserveId()), _listener(listener) {
  registry().add(this);
}

DelayedEvent::~DelayedEvent() { registry().remove(id()); }

void DelayedEvent::waitResult() {
  waitDone();
  registry().passThrough();
}

bool DelayedEvent::waitResult(int ms) {
  bool done = waitDone(ms);
  registry().passThrough();
  return done;
}

DelayedEvent* DelayedEvent::lockById(int64_t id) { return registry().lockById(id); }

// Draws from the DelayedEvent counter, so these ids and event ids never collide.
int64_t DelayedEvent::reserveRequestId() { return registry().reserveId(); }

void DelayedEvent::release() {
  // The listener runs while the registry lock is still held, so the event cannot be removed under
  // it.
  if (_listener != nullptr && isDone()) _listener->onDelayedEventChange(this);
  registry().unlock();
}

// ---- DelayedEvent2

DelayedEventRegistry<DelayedEvent2>& DelayedEvent2::registry() {
  static auto* registry = new DelayedEventRegistry<DelayedEvent2>();
  return *registry;
}

DelayedEvent2::DelayedEvent2() : DelayedResult(registry().reserveId()) { registry().add(this); }

DelayedEvent2::~DelayedEvent2() { registry().remove(id()); }

void DelayedEvent2::waitResult() {
  waitDone();
  registry().passThrough();
}

bool DelayedEvent2::waitResult(int ms) {
  bool done = waitDone(ms);
  registry().passThrough();
  return done;
}

DelayedEvent2* DelayedEvent2::lockById(int64_t id) { return registry().lockById(id); }

void DelayedEvent2::release() { registry().unlock(); }

}  // namespace tessary
