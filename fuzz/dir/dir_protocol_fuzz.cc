// Directory protocol messages from a peer: whatever arrives under an id the
// client or the server reads must be read or refused cleanly.
//
// The first byte picks the message id, the rest is the body. Both halves
// read it: the client as a reply or push, the server as a request (the
// child form included, with the high bit of the first byte). Properties
// checked: no crash, leak or overread; a readable reply's rows can be walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/library_entry.h"
#include "core/log.h"
#include "dir/dir_protocol.h"

namespace {

using namespace tessary;

constexpr int kIds[] = {
    M_SEARCH_REPLY, M_SEARCH_PARTIAL_REPLY, M_RESOLVE_REPLY, M_GET_ATTRIBUTES_REPLY, M_GET_ACL,
    M_LIST_REPLY, M_ERROR_REPLY, M_EXECUTE_REPLY, M_EXECUTE_UPDATE, M_EXEC_ERROR_REPLY,
    M_READ_REMOTE_FILE_REPLY, M_READ_REMOTE_FILE_DATA, M_LISTENER_UPDATE, M_LISTENER_UPDATE2,
    M_OPEN_LISTENER_REPLY, M_GET_SECURITYOBJECT, M_VERIFY_CERT, M_MARK_START_ALERT_SYNC,
    M_ALERT_UPDATE, M_ALERT_CLEAR, M_DOMAIN_ATTRIBUTES, M_EVENT_DISPATCH, M_STATS_UPLOAD,
    M_CI_UPDATE, M_RESOLVE, M_RESOLVE_ENDPOINT, M_SEARCH, M_SEARCH_ENDPOINT, M_SEARCH_NO_PARTIAL,
    M_GET_ATTRIBUTES, M_LIST, M_EXECUTE, M_OPEN_LISTENER, M_OPEN_LISTENER2,
    M_SEARCH_PARTIAL_REPLY_OK, M_WRITE_REMOTE_FILE};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setLog("/dev/null");
  composeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int pick = data[0] & 0x7F;
  int id = kIds[static_cast<size_t>(pick) % (sizeof kIds / sizeof kIds[0])];
  const char* body = reinterpret_cast<const char*>(data + 1);
  const auto len = static_cast<unsigned>(size - 1);

  Message asReply(id, body, len);
  DirIncoming in;
  if (DirProtocol::readRequestId(&asReply, &in) == 0 &&
      DirProtocol::readBody(&asReply, &in) == 0 && in.rows) {
    while (in.rows->next()) {
      if (in.rows->getName() != nullptr) (void)in.rows->getName()->hashValue();
    }
  }

  if ((data[0] & 0x80) != 0) id += DirProtocol::kChildOffset;
  Message asRequest(id, body, len);
  DirRequest r;
  (void)DirProtocol::readRequest(&asRequest, &r);
  return 0;
}
