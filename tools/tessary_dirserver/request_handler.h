// RequestHandler: answers one directory request from the served tree, as a
// provider answers its directory: resolve gives the child's handle, search
// the matching children's rows, and so on. It knows nothing of connections;
// DirSession sends what it returns.
//
// Requests act as the principal the connection's certificate carries, never
// as the one written in the request: a client could write any principal
// there.
#ifndef TESSARY_TOOLS_DIRSERVER_REQUEST_HANDLER_H_
#define TESSARY_TOOLS_DIRSERVER_REQUEST_HANDLER_H_

#include <memory>

#include "dir/dir_protocol.h"
#include "dir/directory_enumeration.h"
#include "dir/memory_provider.h"
#include "mesg/message.h"

namespace tessary::dirserver {

// The answer to one request.
struct Answer {
  // The reply to send (none for a search with rows to send).
  std::unique_ptr<Message> reply;
  // A search's result, sent whole or in parts by the caller.
  std::unique_ptr<DirectoryEnumeration> rows;
  // Whether the client accepts the rows in parts (not for a child's search).
  bool partsAllowed = false;
};

class RequestHandler {
 public:
  explicit RequestHandler(MemoryProvider* tree) : _tree(tree) {}

  // Resolve, search, getAttributes, getAcl, list, execute; anything else
  // (listeners, file writes, requests for an asset behind this server) is an
  // error reply.
  Answer answer(const DirRequest& request, const Principal* actingAs);

 private:
  Answer resolve(const DirRequest& r, const Principal* p);
  Answer search(const DirRequest& r, const Principal* p);
  Answer execute(const DirRequest& r, const Principal* p);

  MemoryProvider* _tree;
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_REQUEST_HANDLER_H_
