// ObjRef: a counted handle on a shared object.
//
// The target's reference count counts its holders: making a handle adds 1,
// dropping one subtracts 1, and the holder that takes the count from 1 to 0
// deletes the object. Counts are atomic, so handles on one object may be
// dropped from different threads (Java peers are closed from finalizer
// threads); the object itself is still used by one thread at a time.
#ifndef TESSARY_VALUES_OBJ_REF_H_
#define TESSARY_VALUES_OBJ_REF_H_

#include "core/small_object_pool.h"
#include "mesg/translatable.h"

namespace tessary {

// Adds a holder's count to an object (none: nothing).
inline void holdRef(Translatable* target) {
  if (target != nullptr) target->adjustRefCount(1);
}

// Drops a holder's count and deletes the object when none is left. An object
// that nobody counted yet (a fresh one, count 0) is deleted as well.
void releaseRef(Translatable* target);

class ObjRef {
 public:
  explicit ObjRef(Translatable* target = nullptr);
  ObjRef(const ObjRef& other);
  ObjRef& operator=(const ObjRef& other);
  virtual ~ObjRef();
  TESSARY_POOLED_ALLOCATION(ObjRef)

  // Drops the old target, then holds t.
  void set(Translatable* t);
  // Adds delta to the target's count without ever deleting it: a holder that
  // hands the object over lets go of its count this way.
  void adjustLock(int delta);

  Translatable* get() const { return _target; }
  Translatable* operator->() const { return _target; }
  explicit operator bool() const { return _target != nullptr; }

  // The target's text form (fresh heap text), or none without a target.
  virtual char* toString(Parser* parser);

  // Handles alive in the process.
  static int liveHandles();

 private:
  Translatable* _target;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_OBJ_REF_H_
