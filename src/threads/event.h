// Events a thread's reactor (ThreadContext) dispatches to handlers:
// descriptor readiness (FdEvent), one-shot timers (TimerEvent) and counters
// advanced by other threads (CountEvent).
//
// Every event belongs to the context of the thread that constructed it and
// must be destroyed on that thread, never from inside its own handler (defer
// it with DaemonThread::deleteLater). Once that thread has ended, an event
// left over may be destroyed anywhere.
#ifndef TESSARY_THREADS_EVENT_H_
#define TESSARY_THREADS_EVENT_H_

#include <atomic>
#include <cstdint>

namespace tessary {

class Event;
class ThreadContext;

class EventHandler {
 public:
  virtual ~EventHandler() = default;
  virtual void handleEvent(Event* event) = 0;
};

class Event {
 public:
  virtual ~Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // A disabled event is skipped by the reactor.
  virtual void enabled(bool on) { _enabled.store(on, std::memory_order_release); }
  bool isEnabled() const { return _enabled.load(std::memory_order_acquire); }
  EventHandler* handler() const { return _handler; }

 protected:
  explicit Event(EventHandler* handler) : _handler(handler) {}

 private:
  friend class ThreadContext;

  bool _firing = false;      // timers: guarded by the timer lock; others: owning thread only
  EventHandler* _handler;    // may be null: firing then does nothing
  std::atomic<bool> _enabled{true};
};

// Readiness of one descriptor for one kind: 1 readable, 2 writable,
// 4 exceptional condition (out-of-band data). A hang-up or an error counts
// as every kind, so that the handler meets it on its next read or write.
class FdEvent : public Event {
 public:
  FdEvent(EventHandler* handler, int fd, int kind);
  ~FdEvent() override;

  // From any thread; from another thread it takes effect at the reactor's
  // next pass, which it wakes.
  void enabled(bool on) override;

  int fd() const { return _fd; }
  int kind() const { return _kind; }

 private:
  friend class ThreadContext;

  int _kind;
  int _fd;
  // When the event was scheduled or last fired, in the context's sequence:
  // the reactor serves ready events in increasing order, least recently
  // fired first.
  uint64_t _order = 0;
  ThreadContext* _tc;
};

// A one-shot timer on the monotonic clock. set() may come from any thread;
// a timer re-armed from its own handler is queued again when the handler
// returns. A timer that expires while disabled is dropped, not fired.
class TimerEvent : public Event {
 public:
  explicit TimerEvent(EventHandler* handler);
  ~TimerEvent() override;

  // (Re)arms the timer to expire `ms` milliseconds from now (negative: now).
  void set(int ms);
  void reset(int ms) { set(ms); }
  void enabled(bool on) override;
  bool isQueued();

 private:
  friend class ThreadContext;

  // All guarded by the owning context's timer lock.
  TimerEvent* _next = nullptr;
  TimerEvent* _prev = nullptr;
  int64_t _expiry = 0;  // monotonic nanoseconds
  int _interval = 0;    // of the last set(), in ms
  bool _rearmPending = false;
  bool _queued = false;
  ThreadContext* _owningContext;
};

// Due while enabled and its write count is ahead of its read count. Other
// threads advance the write count; the handler, on the owning thread,
// advances the read count (a handler that does not is called again at once).
// The counts are unsigned and wrap: "ahead" is the signed 32-bit difference,
// so it holds across the wrap, and a read count moved past the write count
// is not due (it would otherwise be due for 2^32 advances).
class CountEvent : public Event {
 public:
  // Both counts start at `start`.
  explicit CountEvent(EventHandler* handler, uint32_t start = 0);
  ~CountEvent() override;

  // Any thread: adds one to the write count and wakes the owning reactor.
  void advanceWriteCount();
  // Owning thread, normally from the handler.
  void advanceReadCount();
  void enabled(bool on) override;

  bool isDue() const;
  uint32_t readCount() const { return _readCount.load(std::memory_order_acquire); }
  uint32_t writeCount() const { return _writeCount.load(std::memory_order_acquire); }
  ThreadContext* owningContext() const { return _owningContext; }

 private:
  friend class ThreadContext;

  CountEvent* _next = nullptr;  // the context's counter list, newest first
  CountEvent* _prev = nullptr;
  std::atomic<uint32_t> _writeCount;
  std::atomic<uint32_t> _readCount;
  ThreadContext* _owningContext;
};

}  // namespace tessary

#endif  // TESSARY_THREADS_EVENT_H_
