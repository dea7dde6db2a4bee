// FileMessage: items kept in a file of the secure file store.
//
// Mode 1 writes every appended byte through to the file; a failed or short
// write leaves kComsNotConnected in the message. Mode 2 reads items from the
// file through 32 KiB buffers, freed as reading moves on, so a file of any
// size is never held in memory.
#ifndef TESSARY_MESG_FILE_MESSAGE_H_
#define TESSARY_MESG_FILE_MESSAGE_H_

#include <cstdint>

#include "core/sfs_file_io.h"
#include "mesg/message_base.h"

namespace tessary {

class FileMessage : public MessageBase {
 public:
  static constexpr uint32_t kReadBufferSize = 32768;
  // Below this much room the next read goes into a fresh buffer.
  static constexpr uint32_t kMinReadRoom = 65;

  // file stays the caller's and must outlive the message.
  FileMessage(SfsFileIo* file, int mode);
  ~FileMessage() override;

  void appendBytes(const void* src, unsigned len) override;

 protected:
  int fetchMore(unsigned wanted) override;

 private:
  SfsFileIo* _file;
};

}  // namespace tessary

#endif  // TESSARY_MESG_FILE_MESSAGE_H_
