// The reading side of a file of the secure file store, as the utilities see
// it. The store's SfsFile derives from this, so that adler_sum
// (core/rolling_checksum.h) can sum a file without the core depending on the
// store.
#ifndef TESSARY_CORE_SFS_READABLE_H_
#define TESSARY_CORE_SFS_READABLE_H_

namespace tessary {

class SfsReadable {
 public:
  virtual ~SfsReadable() = default;
  // Reads up to `size` bytes into `buf`: the count read, 0 at the end, or a
  // negative result on failure.
  virtual int read(char* buf, int size) = 0;
};

}  // namespace tessary

#endif  // TESSARY_CORE_SFS_READABLE_H_
