// The error fields of the file stores, kept per thread and per store.
//
// Every failing call of a store writes them and its caller reads them right
// after the call. Fields shared by all users of a store would be overwritten
// (or freed, for the text) by another thread between the two; kept per
// thread, a thread always reads its own last failure.
#ifndef TESSARY_SFS_SFS_ERRORS_H_
#define TESSARY_SFS_SFS_ERRORS_H_

#include <cstdint>

namespace tessary {

class SfsErrors {
 public:
  // A fresh store identity; identities are never reused, so a record left
  // behind by a deleted store is never read as a new store's.
  static uint64_t newStoreId();

  // Records a failure of `storeId` on the calling thread: the POSIX number,
  // the directory code (DirError::fromPosix(posix) when `code` is -1) and
  // the text (the system's for a non-zero `posix`, else the code's).
  static void record(uint64_t storeId, int posix, int code);

  // The calling thread's last failure in `storeId`: 0, 0 and null when none
  // was recorded (or it was pushed out by failures in many other stores).
  // The text stays valid until the thread's next failure in that store.
  static int lastPosix(uint64_t storeId);
  static int lastCode(uint64_t storeId);
  static const char* lastText(uint64_t storeId);
};

}  // namespace tessary

#endif  // TESSARY_SFS_SFS_ERRORS_H_
