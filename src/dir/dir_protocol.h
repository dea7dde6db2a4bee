// DirProtocol: the messages of the directory protocol, spoken over a
// connection of type 448, type version 2. A message's frame type is its
// message id; its body is a sequence of items read and written in order.
//
// Both halves are here, so that they cannot drift apart: the network client
// builds requests and reads replies and pushes; the project's directory
// server (and tests) read requests and build replies.
//
//   request:  [child: asset id] request id (int64), principal (7),
//             directory object (1013), then the operation's items
//   reply:    request id (int64), then the reply's items
//   push:     the items only (alert traffic, domain attributes, events,
//             statistics, configuration updates)
//
// A child provider (an asset reached through another provider's server)
// sends its requests and messages under the id plus kChildOffset with the
// target asset's id first; acknowledgements never carry either.
#ifndef TESSARY_DIR_DIR_PROTOCOL_H_
#define TESSARY_DIR_DIR_PROTOCOL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dir/directory_enumeration.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "mesg/message.h"
#include "principal/principal.h"
#include "sel/value_ptr.h"

namespace tessary {

class Acl;
class Attributes;
class ClassEnumeration;
class DirNameEntry;
class ExecuteUpdate;
class FutureResult;

enum DirMessageId : int {
  M_RESOLVE = 1,
  M_SEARCH = 2,
  M_SEARCH_REPLY = 3,
  M_RESOLVE_REPLY = 4,
  M_ERROR_REPLY = 5,
  M_EXECUTE = 6,
  M_EXECUTE_REPLY = 7,
  M_GET_ATTRIBUTES = 8,
  M_GET_ATTRIBUTES_REPLY = 9,
  M_READ_REMOTE_FILE = 10,
  M_READ_REMOTE_FILE_REPLY = 11,
  M_READ_REMOTE_FILE_DATA = 12,
  M_WRITE_REMOTE_FILE = 20,
  M_WRITE_REMOTE_FILE_REPLY = 21,
  M_WRITE_REMOTE_FILE_DATA = 22,
  M_GET_ACL = 23,  // the request and its reply
  M_OPEN_LISTENER = 24,
  M_LISTENER_UPDATE = 25,
  M_OPEN_LISTENER_REPLY = 26,
  M_LIST = 27,
  M_LIST_REPLY = 28,
  M_EXEC_ERROR_REPLY = 29,
  M_PROXY_REGISTER = 30,
  M_INITIATE_ALERT_SERVER_SYNC = 31,
  M_INITIATE_ALERT_VIEWER_SYNC = 32,
  M_MARK_START_ALERT_SYNC = 33,
  M_MARK_END_ALERT_SYNC = 34,
  M_ALERT_UPDATE = 35,
  M_ALERT_CLEAR = 36,
  M_DEVICE_LOGIN_OK = 37,
  M_DOMAIN_ATTRIBUTES = 40,
  M_UPDATE_RULESETS = 41,
  M_REMOVE_RULESET = 42,
  M_SEARCH_PARTIAL_REPLY = 43,
  M_SEARCH_PARTIAL_REPLY_OK = 44,
  M_EVENT_DISPATCH = 45,
  M_NOTIFY_UNMANAGED = 46,
  M_EXECUTE_UPDATE = 47,
  M_STATS_UPLOAD = 48,
  M_EVENT_ACK = 49,
  M_CI_UPDATE = 50,
  M_CI_ACK = 51,
  M_SET_SECDATA = 52,
  M_EXECUTE_FAST = 54,
  M_GET_SECURITYOBJECT = 60,
  M_GET_SECURITYOBJECT_REPLY = 61,
  M_VERIFY_CERT = 62,
  M_VERIFY_CERT_REPLY = 63,
  M_RESOLVE_ENDPOINT = 80,
  M_SEARCH_ENDPOINT = 81,
  M_SEARCH_NO_PARTIAL = 82,
  M_VERIFY_CERT_REPLY_2 = 83,  // logged under the same name as 63
  M_OPEN_LISTENER2 = 224,
  M_LISTENER_UPDATE2 = 225,
};

// Who a request is from and about.
struct DirRequestTarget {
  const char* childAssetId = nullptr;  // set for a child provider
  int64_t requestId = 0;
  const Principal* principal = nullptr;
  const DirectoryObject* object = nullptr;
};

// An object carried through without being decoded here: its type code and
// encoded bytes (alerts, events, statistics, rule sets and updates belong to
// the layers that interpret them).
struct OpaqueObject {
  int type = 0;
  std::vector<char> bytes;  // empty: the null object
};

// A request as the server reads it.
struct DirRequest {
  int id = 0;  // without the child offset
  std::optional<std::string> childAssetId;
  int64_t requestId = 0;
  std::unique_ptr<Principal> principal;
  std::unique_ptr<DirectoryObject> object;
  std::unique_ptr<DirNameEntry> entry;  // resolve, search, listen
  std::unique_ptr<Endpoint> endpoint;   // resolve and search by endpoint
  // search: the names of the attributes the rows carry (the provider
  // contract's `attrs`; none: all); `entry` is the filter component.
  std::optional<std::string> filter;
  std::string operation;                // execute
  std::vector<ValuePtr> args;           // execute
  int listenerId = 0;                   // listen
};

// A message as the client reads it: the fields its id fills.
struct DirIncoming {
  int id = 0;
  bool hasRequestId = false;
  int64_t requestId = 0;
  int error = 0;  // an error reply's code
  // resolve: DirectoryObject; attributes, domain attributes: Attributes;
  // ACL: Acl; list: ClassEnumeration; execute: FutureResult; update:
  // ExecuteUpdate.
  std::unique_ptr<Translatable> value;
  std::unique_ptr<DirectoryEnumeration> rows;  // searches and listener updates
  bool lastPart = false;                       // a partial search reply
  int listenerId = 0;
  int changeKind = 0;
  int64_t size = 0;         // remote file reply and data
  std::vector<char> data;   // remote file data, a certificate (PEM)
  int kind = 0;             // security object question
  std::string text1, text2; // its two strings; statistics' two strings; an alert id
  OpaqueObject object;      // alert, event, statistics file, configuration update
};

class DirProtocol {
 public:
  static constexpr int kChildOffset = 10000;

  // The name for logs; an unknown id logs "Bad message id: %d" and is
  // "BAD-MESSAGE-ID".
  static const char* name(int id);
  // Whether a message the client accepts begins with a request id.
  static bool carriesRequestId(int id);

  // ---- Requests (client).
  static std::unique_ptr<Message> resolve(const DirRequestTarget& t, const DirNameEntry* e,
                                          const Endpoint* ep);
  // 2; 82 for a child; 81 with an endpoint. `filter` is the search name's
  // last component, `attrs` the attribute names the rows carry.
  static std::unique_ptr<Message> search(const DirRequestTarget& t, const DirNameEntry* filter,
                                         const char* attrs, const Endpoint* ep);
  static std::unique_ptr<Message> getAttributes(const DirRequestTarget& t);
  static std::unique_ptr<Message> getAcl(const DirRequestTarget& t);
  static std::unique_ptr<Message> list(const DirRequestTarget& t);
  static std::unique_ptr<Message> openForWrite(const DirRequestTarget& t);
  // The request id is the future's id; args is null-terminated.
  static std::unique_ptr<Message> execute(const DirRequestTarget& t, const char* operation,
                                          Any** args);
  static std::unique_ptr<Message> listen(const DirRequestTarget& t, int listenerId,
                                         const DirNameEntry* e, bool extended);

  // ---- Other client messages. `child` is the target asset id of a child
  // provider, else null.
  static std::unique_ptr<Message> viewerSync(const char* child, const Principal* p);
  static std::unique_ptr<Message> serverSync(const char* child, const char* domainId,
                                             const char* assetId);
  static std::unique_ptr<Message> updateRulesets(const char* child, const char* domainId,
                                                 const char* assetId,
                                                 const std::vector<OpaqueObject>& ruleSets);
  static std::unique_ptr<Message> notifyUnmanaged(const char* child, const char* domainId,
                                                  const char* assetId);
  static std::unique_ptr<Message> askDomainAttributes(const char* child);
  static std::unique_ptr<Message> searchPartialOk(const char* child, int64_t requestId);
  static std::unique_ptr<Message> eventAck(const char* a, const char* b, const char* c);
  static std::unique_ptr<Message> ciAck(const char* a, const char* b, const char* c);
  static std::unique_ptr<Message> securityObjectReply(const OpaqueObject& securityObject);
  static std::unique_ptr<Message> verifyCertReply(int64_t requestId, bool found);
  // A forwarded request: the id it arrived with, a new request id (unless
  // origId is 0) and the unread rest of `in`, unchanged.
  static std::unique_ptr<Message> forward(int messageType, int64_t newRequestId, int64_t origId,
                                          Message* in);
  // A reply to a forwarded request, rebuilt for the forwarder: the same id,
  // its own request id, then the unread rest of `in`.
  static std::unique_ptr<Message> rebuildForwardedReply(Message* in, int64_t origId);

  // ---- Reading (client). The request id (when the id carries one) first,
  // then the body; 14 ("Protocol Error") when a body cannot be read. An id
  // that the client does not accept is 14 too.
  static int readRequestId(Message* m, DirIncoming* out);
  static int readBody(Message* m, DirIncoming* out);

  // ---- Requests (server): 14 when the message is not a readable request.
  static int readRequest(Message* m, DirRequest* out);

  // ---- Replies and pushes (server).
  static std::unique_ptr<Message> resolveReply(int64_t requestId, const DirectoryObject* obj);
  // M_SEARCH_REPLY with every row.
  static std::unique_ptr<Message> searchReply(int64_t requestId, const DirectoryEnumeration& rows);
  // M_SEARCH_PARTIAL_REPLY with rows [from, to).
  static std::unique_ptr<Message> searchPartialReply(int64_t requestId,
                                                     const DirectoryEnumeration& rows,
                                                     size_t from, size_t to, bool last);
  static std::unique_ptr<Message> attributesReply(int64_t requestId, const Attributes* attrs);
  static std::unique_ptr<Message> aclReply(int64_t requestId, const Acl* acl);
  static std::unique_ptr<Message> listReply(int64_t requestId, const ClassEnumeration* classes);
  static std::unique_ptr<Message> errorReply(int64_t requestId, int code);
  static std::unique_ptr<Message> executeReply(int64_t requestId, const FutureResult* fr);
  static std::unique_ptr<Message> executeErrorReply(int64_t requestId, int code);
  static std::unique_ptr<Message> executeUpdate(int64_t requestId, const ExecuteUpdate* u);
  static std::unique_ptr<Message> openListenerReply(int64_t requestId);
  static std::unique_ptr<Message> domainAttributes(const Attributes* attrs);
  static std::unique_ptr<Message> listenerUpdate(int listenerId, int kind, const DirNameEntry* e,
                                                 const Attributes* a, const Acl* acl);
  static std::unique_ptr<Message> listenerUpdate2(int listenerId, int kind,
                                                  const DirectoryEnumeration& rows);
  // Items-free pushes (33, 34) and an alert clear (36).
  static std::unique_ptr<Message> push(int id);
  static std::unique_ptr<Message> alertClear(const char* alertId);
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIR_PROTOCOL_H_
