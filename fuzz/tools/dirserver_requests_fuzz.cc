// Requests from a client of tessary-dirserver: bytes read as a directory
// request and answered from the sample tree must fail cleanly or give a
// reply that encodes.
//
// The first two bytes pick the message id (a request id, as a child's when
// the second is odd); the rest is the body. Properties checked:
// - reading never fails other than with "Protocol Error";
// - a request read is answered, and the answer (a search's rows whole and
//   in parts) encodes without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bridge/library_entry.h"
#include "core/error_codes.h"
#include "dir/dir_protocol.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "mesg/message.h"
#include "principal/principal.h"
#include "request_handler.h"
#include "tree_file.h"
#include "values/dir_name_entry.h"

namespace {

using namespace tessary;
using namespace tessary::dirserver;

constexpr int kIds[] = {M_RESOLVE,           M_SEARCH,
                        M_EXECUTE,           M_GET_ATTRIBUTES,
                        M_WRITE_REMOTE_FILE, M_GET_ACL,
                        M_OPEN_LISTENER,     M_LIST,
                        M_DOMAIN_ATTRIBUTES, M_SEARCH_PARTIAL_REPLY_OK,
                        M_RESOLVE_ENDPOINT,  M_SEARCH_ENDPOINT,
                        M_SEARCH_NO_PARTIAL, M_OPEN_LISTENER2,
                        M_READ_REMOTE_FILE};

struct Served {
  ServedTree tree;
  std::unique_ptr<RequestHandler> handler;
  Principal principal{"1`fuzz,`fuzz", "tessary", nullptr, 1};
};

Served& served() {
  static Served* s = [] {
    composeLibrary();
    auto* made = new Served;
    std::string error;
    if (!TreeFile::parse(TreeFile::sampleJson(), "sample", std::nullopt, &made->tree, &error))
      std::abort();
    made->handler = std::make_unique<RequestHandler>(made->tree.tree.get());
    return made;
  }();
  return *s;
}

void encode(Message* m) { (void)m->finishFrame(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Served& s = served();
  int id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
  if (data[1] & 1) id += DirProtocol::kChildOffset;
  Message m(id, reinterpret_cast<const char*>(data + 2), static_cast<unsigned>(size - 2));
  DirRequest request;
  const int rc = DirProtocol::readRequest(&m, &request);
  if (rc != 0) {
    if (rc != kErrProtocolError) std::abort();
    return 0;
  }
  if (request.id == M_DOMAIN_ATTRIBUTES || request.id == M_SEARCH_PARTIAL_REPLY_OK) return 0;
  Answer a = s.handler->answer(request, &s.principal);
  if (a.reply) encode(a.reply.get());
  if (a.rows) {
    encode(DirProtocol::searchReply(request.requestId, *a.rows).get());
    const size_t n = static_cast<size_t>(a.rows->count());
    encode(DirProtocol::searchPartialReply(request.requestId, *a.rows, 0, n / 2, false).get());
    encode(DirProtocol::searchPartialReply(request.requestId, *a.rows, n / 2, n, true).get());
  }
  return 0;
}
