#include "mesg/file_message.h"

#include "core/error_codes.h"

namespace tessary {

FileMessage::FileMessage(SfsFileIo* file, int mode) : MessageBase(mode, -1), _file(file) {}

FileMessage::~FileMessage() = default;

void FileMessage::appendBytes(const void* src, unsigned len) {
  if (len == 0 || getError() != 0) return;
  int written = _file->write(static_cast<const char*>(src), static_cast<int>(len));
  if (written != static_cast<int>(len)) setError(kComsNotConnected);
}

// The end of the file is the end of the items; only a failing read is an
// error of its own.
int FileMessage::fetchMore(unsigned) {
  if (getMode() != kModeRead) return 0;
  MessageBuffer* tail = tailWithRoom(kReadBufferSize, kMinReadRoom);
  if (tail == nullptr) return 0;
  int n = _file->read(reinterpret_cast<char*>(tail->data() + tail->used),
                      static_cast<int>(tail->room()));
  if (n < 0) {
    setError(kComsNotConnected);
    return 0;
  }
  tail->used += static_cast<uint32_t>(n);
  return n;
}

}  // namespace tessary
