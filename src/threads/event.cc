/*
 * Each constructor binds its event to the calling thread's context and takes a reference on that
 * context, held until the destructor. FdEvent and CountEvent join the context's schedule at once,
 * while a TimerEvent is queued only by set(). Each destructor unschedules the event and then drops
 * the reference. Enable changes are passed to the context so that its reactor notices them.
 */
#include "threads/event.h"

#include "core/assert.h"
#include "threads/poller.h"
#include "threads/thread_context.h"

namespace tessary {

// ---- FdEvent

FdEvent::FdEvent(EventHandler* handler, int fd, int kind)
    : Event(handler), _kind(kind), _fd(fd), _tc(ThreadContext::get()) {
  TES_ASSERT(kind == kReadable || kind == kWritable || kind == kExceptional);
  _tc->acquire();
  _tc->schedule(this);
}

FdEvent::~FdEvent() {
  _tc->checkDestroy(this, "tc == _tc");
  // Unlinks while the constructor's reference still holds the context, before release() gives it
  // up.
  _tc->unschedule(this);
  _tc->release();
}

void FdEvent::enabled(bool on) {
  // Telling the context only on a real change spares the reactor a wake-up for nothing.
  if (on == isEnabled()) return;
  Event::enabled(on);
  _tc->fdEnabledChanged(this);
}

// ---- TimerEvent

TimerEvent::TimerEvent(EventHandler* handler)
    : Event(handler), _owningContext(ThreadContext::get()) {
  _owningContext->acquire();
}

TimerEvent::~TimerEvent() {
  _owningContext->checkDestroy(this, "tc == _owningContext");
  _owningContext->unschedule(this);
  _owningContext->release();
}

void TimerEvent::set(int ms) { _owningContext->schedule(this, ms); }

void TimerEvent::enabled(bool on) { _owningContext->setTimerEnabled(this, on); }

bool TimerEvent::isQueued() { return _owningContext->isTimerQueued(this); }

// ---- CountEvent

CountEvent::CountEvent(EventHandler* handler, uint32_t start)
    : Event(handler), _writeCount(start), _readCount(start), _owningContext(ThreadContext::get()) {
  _owningContext->acquire();
  _owningContext->schedule(this);
}

CountEvent::~CountEvent() {
  _owningContext->checkDestroy(this, "tc == _owningContext");
  _owningContext->unschedule(this);
  _owningContext->release();
}

void CountEvent::advanceWriteCount() {
  // Sequentially consistent with the reactor's arming of the nudge: either
  // its scan sees this count or this nudge sees it armed.
  _writeCount.fetch_add(1, std::memory_order_seq_cst);
  _owningContext->nudge();
}

void CountEvent::advanceReadCount() { _readCount.fetch_add(1, std::memory_order_release); }

void CountEvent::enabled(bool on) {
  Event::enabled(on);
  if (on) _owningContext->nudge();  // counts may have piled up while disabled
}

bool CountEvent::isDue() const {
  if (!isEnabled()) return false;
  uint32_t ahead = _writeCount.load(std::memory_order_seq_cst) -
                   _readCount.load(std::memory_order_seq_cst);
  // For example, write 1 and read 0xFFFFFFFF give ahead 2, so the event is due; write 3 and read 5
  // give 0xFFFFFFFE, which is -2, so it is not.
  return static_cast<int32_t>(ahead) > 0;
}

}  // namespace tessary
