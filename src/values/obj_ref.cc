#include "values/obj_ref.h"

#include <atomic>

namespace tessary {

TESSARY_POOLED_ALLOCATION_DEFINE(ObjRef)

namespace {
std::atomic<int> g_liveHandles{0};
}  // namespace

// The last holder deletes without the atomic decrement: holding the only
// count, no other thread can be adding one.
void releaseRef(Translatable* target) {
  if (target == nullptr) return;
  if (target->refCount() <= 1 || target->adjustRefCount(-1) <= 0) delete target;
}

ObjRef::ObjRef(Translatable* target) : _target(target) {
  holdRef(_target);
  g_liveHandles.fetch_add(1, std::memory_order_relaxed);
}

ObjRef::ObjRef(const ObjRef& other) : ObjRef(other._target) {}

ObjRef& ObjRef::operator=(const ObjRef& other) {
  set(other._target);
  return *this;
}

ObjRef::~ObjRef() {
  releaseRef(_target);
  g_liveHandles.fetch_sub(1, std::memory_order_relaxed);
}

void ObjRef::set(Translatable* t) {
  if (t == _target) return;  // keeps the count of a self-assignment
  holdRef(t);
  Translatable* old = _target;
  _target = t;
  releaseRef(old);
}

void ObjRef::adjustLock(int delta) {
  if (_target != nullptr) _target->adjustRefCount(delta);
}

char* ObjRef::toString(Parser* parser) {
  return _target != nullptr ? _target->toString(parser) : nullptr;
}

int ObjRef::liveHandles() { return g_liveHandles.load(std::memory_order_relaxed); }

}  // namespace tessary
