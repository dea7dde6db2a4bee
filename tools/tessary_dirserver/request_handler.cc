/*
 * Turns one DirRequest into an Answer drawn from the MemoryProvider. answer dispatches on the id,
 * calls the tree as the given principal, and takes ownership of the objects the tree returns
 * through its out-parameters. A nonzero code becomes an error reply carrying the request id. A
 * search returns rows instead of a message, so the session can split them into parts; every other
 * request returns a finished reply.
 */
#include "request_handler.h"

#include <vector>

#include "core/error_codes.h"
#include "dir/class_enumeration.h"
#include "dir/directory_object.h"
#include "dir/future_result.h"
#include "dir/search_helper.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"

namespace tessary::dirserver {

namespace {

// The answer carries only a reply: rows stay null and partsAllowed stays false.
Answer replyWith(std::unique_ptr<Message> m) {
  Answer a;
  a.reply = std::move(m);
  return a;
}

Answer error(int64_t requestId, int code) {
  return replyWith(DirProtocol::errorReply(requestId, code));
}

// Ends a started future however the answer leaves.
struct FutureEnd {
  void operator()(FutureResult* fr) const { FutureResult::destroy(fr); }
};

}  // namespace

Answer RequestHandler::answer(const DirRequest& r, const Principal* p) {
  // This server has no assets of its own behind it to forward to.
  if (r.childAssetId) return error(r.requestId, kErrNoSuchAsset);
  DirectoryObject* obj = r.object.get();
  switch (r.id) {
    case M_RESOLVE:
    case M_RESOLVE_ENDPOINT:
      return resolve(r, p);
    case M_SEARCH:
    case M_SEARCH_ENDPOINT:
    case M_SEARCH_NO_PARTIAL:
      return search(r, p);
    case M_EXECUTE:
      return execute(r, p);
    case M_GET_ATTRIBUTES: {
      Attributes* out = nullptr;
      // The out-parameter is owned as soon as the call returns, so it is freed on the error path
      // too.
      const int code = _tree->getAttributes(p, obj, out);
      std::unique_ptr<Attributes> attrs(out);
      if (code != 0) return error(r.requestId, code);
      return replyWith(DirProtocol::attributesReply(r.requestId, attrs.get()));
    }
    case M_GET_ACL: {
      Acl* out = nullptr;
      const int code = _tree->getAcl(p, obj, out);
      std::unique_ptr<Acl> acl(out);
      if (code != 0) return error(r.requestId, code);
      return replyWith(DirProtocol::aclReply(r.requestId, acl.get()));
    }
    case M_LIST: {
      ClassEnumeration classes;
      const int code = _tree->list(p, obj, &classes);
      if (code != 0) return error(r.requestId, code);
      return replyWith(DirProtocol::listReply(r.requestId, &classes));
    }
    default:
      // Listeners and remote file writes, among others, end here.
      return error(r.requestId, kErrNotImplemented);
  }
}

Answer RequestHandler::resolve(const DirRequest& r, const Principal* p) {
  DirectoryObject* out = nullptr;
  int code = _tree->resolve(r.endpoint.get(), p, r.object.get(), r.entry.get(), out);
  std::unique_ptr<DirectoryObject> child(out);
  // Success without an object counts as not found, so a resolve reply never carries a null child.
  if (code == 0 && !child) code = kErrObjectNotFound;
  if (code != 0) return error(r.requestId, code);
  return replyWith(DirProtocol::resolveReply(r.requestId, child.get()));
}

// The request's entry is the search's filter and its text the attributes
// the rows carry.
Answer RequestHandler::search(const DirRequest& r, const Principal* p) {
  // Without filter text, attrs is null.
  const char* attrs = r.filter ? r.filter->c_str() : nullptr;
  SearchHelper helper;
  helper.set(r.entry.get(), attrs);
  auto rows = std::make_unique<DirectoryEnumeration>();
  const int code =
      _tree->search(r.endpoint.get(), p, &helper, r.object.get(), r.entry.get(), attrs, rows.get());
  if (code != 0) return error(r.requestId, code);
  Answer a;
  a.rows = std::move(rows);
  // Only M_SEARCH_NO_PARTIAL forbids parts; other searches are split according to the session's
  // behaviour.
  a.partsAllowed = r.id != M_SEARCH_NO_PARTIAL;
  return a;
}

// The request id is the client's future's id; the reply carries the future.
Answer RequestHandler::execute(const DirRequest& r, const Principal* p) {
  // A null-terminated array of borrowed pointers: the values themselves stay owned by r.
  std::vector<Any*> args;
  for (const ValuePtr& v : r.args) args.push_back(v.get());
  args.push_back(nullptr);
  // FutureEnd hands the future to FutureResult::destroy on every return path.
  std::unique_ptr<FutureResult, FutureEnd> fr(new FutureResult());
  const int code = _tree->execute(p, r.object.get(), r.operation.c_str(), args.data(), fr.get());
  // Execute failures use executeErrorReply, not the plain errorReply.
  if (code != 0) return replyWith(DirProtocol::executeErrorReply(r.requestId, code));
  // Operations of this tree complete before they return.
  if (!fr->isComplete()) return replyWith(DirProtocol::executeErrorReply(r.requestId, kErrBusy));
  return replyWith(DirProtocol::executeReply(r.requestId, fr.get()));
}

}  // namespace tessary::dirserver
