// A file of the secure file store that can be written as well as read: what
// a FileMessage needs of it, so that messages can be kept in files without
// the message layer depending on the store.
#ifndef TESSARY_CORE_SFS_FILE_IO_H_
#define TESSARY_CORE_SFS_FILE_IO_H_

#include "core/sfs_readable.h"

namespace tessary {

class SfsFileIo : public SfsReadable {
 public:
  // Writes `size` bytes of `buf`: the count written (short only on
  // failure), or a negative result.
  virtual int write(const char* buf, int size) = 0;
};

}  // namespace tessary

#endif  // TESSARY_CORE_SFS_FILE_IO_H_
