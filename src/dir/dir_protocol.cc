/*
 * Builds and parses the directory's wire messages: the client's requests and acknowledgements, the
 * server's replies and pushes, and the reading of each on the other side. Most requests share one
 * header written by request(): in child form a raised type and the child asset id, then the
 * request id, the principal and the target object; readRequest() reads that header back before its
 * per-type body. Replies start with the request id, and readRequestId() must run before
 * readBody(), because it consumes that id and records the type that readBody() switches on. Each
 * builder returns a new message that the caller owns.
 */
#include "dir/dir_protocol.h"

#include "core/error_codes.h"
#include "core/log.h"
#include "dir/class_enumeration.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "dir/execute_update.h"
#include "dir/future_result.h"
#include "mesg/object_types.h"
#include "principal/principal.h"
#include "values/acl.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name_entry.h"

namespace tessary {

namespace {

// One printable name for a message id, used only in logs.
struct NamedId {
  int id;
  const char* name;
};

// Searched front to back by name(); it holds plain ids only, not the raised child-form ids.
constexpr NamedId kNames[] = {
    {M_RESOLVE, "M_RESOLVE"},
    {M_SEARCH, "M_SEARCH"},
    {M_SEARCH_REPLY, "M_SEARCH_REPLY"},
    {M_RESOLVE_REPLY, "M_RESOLVE_REPLY"},
    {M_ERROR_REPLY, "M_ERROR_REPLY"},
    {M_EXECUTE, "M_EXECUTE"},
    {M_EXECUTE_REPLY, "M_EXECUTE_REPLY"},
    {M_GET_ATTRIBUTES, "M_GET_ATTRIBUTES"},
    {M_GET_ATTRIBUTES_REPLY, "M_GET_ATTRIBUTES_REPLY"},
    {M_READ_REMOTE_FILE, "M_READ_REMOTE_FILE"},
    {M_READ_REMOTE_FILE_REPLY, "M_READ_REMOTE_FILE_REPLY"},
    {M_READ_REMOTE_FILE_DATA, "M_READ_REMOTE_FILE_DATA"},
    {M_WRITE_REMOTE_FILE, "M_WRITE_REMOTE_FILE"},
    {M_WRITE_REMOTE_FILE_REPLY, "M_WRITE_REMOTE_FILE_REPLY"},
    {M_WRITE_REMOTE_FILE_DATA, "M_WRITE_REMOTE_FILE_DATA"},
    {M_GET_ACL, "M_GET_ACL"},
    {M_OPEN_LISTENER, "M_OPEN_LISTENER"},
    {M_LISTENER_UPDATE, "M_LISTENER_UPDATE"},
    {M_OPEN_LISTENER_REPLY, "M_OPEN_LISTENER_REPLY"},
    {M_LIST, "M_LIST"},
    {M_LIST_REPLY, "M_LIST_REPLY"},
    {M_EXEC_ERROR_REPLY, "M_EXEC_ERROR_REPLY"},
    {M_PROXY_REGISTER, "M_PROXY_REGISTER"},
    {M_INITIATE_ALERT_SERVER_SYNC, "M_INITIATE_ALERT_SERVER_SYNC"},
    {M_INITIATE_ALERT_VIEWER_SYNC, "M_INITIATE_ALERT_VIEWER_SYNC"},
    {M_MARK_START_ALERT_SYNC, "M_MARK_START_ALERT_SYNC"},
    {M_MARK_END_ALERT_SYNC, "M_MARK_END_ALERT_SYNC"},
    {M_ALERT_UPDATE, "M_ALERT_UPDATE"},
    {M_ALERT_CLEAR, "M_ALERT_CLEAR"},
    {M_DEVICE_LOGIN_OK, "M_DEVICE_LOGIN_OK"},
    {M_DOMAIN_ATTRIBUTES, "M_DOMAIN_ATTRIBUTES"},
    {M_UPDATE_RULESETS, "M_UPDATE_RULESETS"},
    {M_REMOVE_RULESET, "M_REMOVE_RULESET"},
    {M_SEARCH_PARTIAL_REPLY, "M_SEARCH_PARTIAL_REPLY"},
    {M_SEARCH_PARTIAL_REPLY_OK, "M_SEARCH_PARTIAL_REPLY_OK"},
    {M_EVENT_DISPATCH, "M_EVENT_DISPATCH"},
    {M_NOTIFY_UNMANAGED, "M_NOTIFY_UNMANAGED"},
    {M_EXECUTE_UPDATE, "M_EXECUTE_UPDATE"},
    {M_STATS_UPLOAD, "M_STATS_UPLOAD"},
    {M_EVENT_ACK, "M_EVENT_ACK"},
    {M_CI_UPDATE, "M_CI_UPDATE"},
    {M_CI_ACK, "M_CI_ACK"},
    {M_SET_SECDATA, "M_SET_SECDATA"},
    {M_EXECUTE_FAST, "M_EXECUTE_FAST"},
    {M_GET_SECURITYOBJECT, "M_GET_SECURITYOBJECT"},
    {M_GET_SECURITYOBJECT_REPLY, "M_GET_SECURITYOBJECT_REPLY"},
    {M_VERIFY_CERT, "M_VERIFY_CERT"},
    {M_VERIFY_CERT_REPLY, "M_VERIFY_CERT_REPLY"},
    {M_RESOLVE_ENDPOINT, "M_RESOLVE_ENDPOINT"},
    {M_SEARCH_ENDPOINT, "M_SEARCH_ENDPOINT"},
    {M_SEARCH_NO_PARTIAL, "M_SEARCH_NO_PARTIAL"},
    {M_VERIFY_CERT_REPLY_2, "M_VERIFY_CERT_REPLY"},
    {M_OPEN_LISTENER2, "M_OPEN_LISTENER2"},
    {M_LISTENER_UPDATE2, "M_LISTENER_UPDATE2"},
};

// The single failure code of both readers; which field failed is not reported.
constexpr int kProtocolError = kErrProtocolError;

// A message of the child form when `child` is given: the offset id and the
// asset id first.
std::unique_ptr<Message> begin(int id, const char* child) {
  // A child message's type is raised by kChildOffset and readRequest() lowers it again, then takes
  // the child id as the first string, so it must be written directly after the type.
  auto m = std::make_unique<Message>(child != nullptr ? id + DirProtocol::kChildOffset : id);
  if (child != nullptr) m->writeString(child);
  return m;
}

// The common request header, in this fixed order: child id when given, request id, principal,
// target object. readRequest() reads the same fields in the same order, so a change here must be
// made there too.
std::unique_ptr<Message> request(int id, const DirRequestTarget& t) {
  auto m = begin(id, t.childAssetId);
  m->writeInt64(t.requestId);
  m->writeObject(OBJ_PRINCIPAL_ID, t.principal);
  m->writeObject(OBJ_DIRECTORYOBJECT_ID, t.object);
  return m;
}

// Replies have no child form; the request id comes first because readRequestId() reads it before
// anything else.
std::unique_ptr<Message> reply(int id, int64_t requestId) {
  auto m = std::make_unique<Message>(id);
  m->writeInt64(requestId);
  return m;
}

// An empty buffer goes out as a null object of that type, which readOpaque() reads back as success
// with no bytes.
void writeOpaque(Message* m, const OpaqueObject& o) {
  if (o.bytes.empty()) {
    m->writeObject(o.type, nullptr);
  } else {
    m->writeOpaqueObject(o.type, o.bytes.data(), static_cast<unsigned>(o.bytes.size()));
  }
}

// On a failed read the partial object is deleted and *out is left as it was; on success *out takes
// ownership. The cast assumes the object read under this type is a T.
template <typename T>
bool readTyped(Message* m, int type, std::unique_ptr<T>* out) {
  Translatable* read = nullptr;
  if (m->readObject(type, &read) != 0) {
    delete read;
    return false;
  }
  out->reset(static_cast<T*>(read));
  return true;
}

// Keeps the object as Translatable; readBody()'s caller casts it according to the message type.
bool readValue(Message* m, int type, std::unique_ptr<Translatable>* out) {
  return readTyped(m, type, out);
}

// A null string counts as success and leaves *out unchanged; the message's copy is freed after it
// is taken.
bool readText(Message* m, std::string* out) {
  char* s = nullptr;
  if (m->readString(s) != 0) return false;
  if (s != nullptr) *out = s;
  MessageBase::freeString(s);
  return true;
}

// Unlike readText(), a null string leaves the optional empty, so a caller can tell a missing
// string from an empty one.
bool readOptionalText(Message* m, std::optional<std::string>* out) {
  char* s = nullptr;
  if (m->readString(s) != 0) return false;
  if (s != nullptr) out->emplace(s);
  MessageBase::freeString(s);
  return true;
}

// The object's bytes as they came; its type is the one the message carries
// there.
bool readOpaque(Message* m, int type, OpaqueObject* out) {
  char* data = nullptr;
  unsigned len = 0;
  int ignored = 0;
  out->type = type;
  // Field number -1 and the object type reported by the message are not used; the type recorded is
  // the one the caller expects at this position.
  const int r = m->readOpaqueObjectField(-1, &ignored, &data, &len);
  // A null object is success with empty bytes, the mirror of writeOpaque() for an empty buffer.
  if (r == kMesgNullObject) return true;
  if (r != 0) return false;
  out->bytes.assign(data, data + len);
  MessageBase::freeOpaqueObjectBuffer(data);
  return true;
}

bool readBytes(Message* m, std::vector<char>* out) {
  char* data = nullptr;
  unsigned len = 0;
  if (m->readBytes(len, data) != 0) return false;
  // Null data leaves *out untouched.
  if (data != nullptr) out->assign(data, data + len);
  MessageBase::freeBytes(data);
  return true;
}

// One row: entry, attributes, ACL.
bool readRow(Message* m, DirectoryEnumeration* rows) {
  std::unique_ptr<DirNameEntry> e;
  std::unique_ptr<Attributes> a;
  std::unique_ptr<Acl> acl;
  // All three objects must be read; on a failure those already read are freed by their unique_ptrs
  // and nothing is appended.
  if (!readTyped(m, OBJ_DIRNAMEENTRY_ID, &e) || !readTyped(m, OBJ_ATTRIBUTES_ID, &a) ||
      !readTyped(m, OBJ_ACL_ID, &acl))
    return false;
  // Ownership of the three objects passes to the enumeration.
  rows->append(e.release(), a.release(), acl.release());
  return true;
}

// Rows behind a leading flag: while more, a row and the next flag.
bool readRows(Message* m, bool more, DirectoryEnumeration* rows) {
  // Flag framing as written by writeRows(): true before each row, false at the end. Two rows
  // arrive as true, row, true, row, false; the caller reads the first flag itself.
  while (more) {
    if (!readRow(m, rows) || m->readBool(more) != 0) return false;
  }
  return true;
}

void writeRow(Message* m, const DirectoryEnumeration::EnumEntry& row) {
  // The order here must match readRow(): name entry, attributes, ACL.
  m->writeObject(OBJ_DIRNAMEENTRY_ID, row.name.get());
  m->writeObject(OBJ_ATTRIBUTES_ID, row.attrs.get());
  m->writeObject(OBJ_ACL_ID, row.acl.get());
}

// Writes the half-open range [from, to); when from equals to, only the closing false is written,
// which reads back as zero rows.
void writeRows(Message* m, const DirectoryEnumeration& rows, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    m->writeBool(true);
    writeRow(m, rows.row(i));
  }
  m->writeBool(false);
}

}  // namespace

const char* DirProtocol::name(int id) {
  for (const NamedId& n : kNames)
    if (n.id == id) return n.name;
  // Each unknown id is logged once per call, at info level.
  log(_debug_domain, kInfo, 0, 0, "Bad message id: %d", id);
  return "BAD-MESSAGE-ID";
}

bool DirProtocol::carriesRequestId(int id) {
  // These messages carry no request id. Every other type, an unknown one included, is assumed to
  // carry one, and readRequestId() relies on this to decide whether to read it.
  switch (id) {
    case M_MARK_START_ALERT_SYNC:
    case M_MARK_END_ALERT_SYNC:
    case M_ALERT_UPDATE:
    case M_ALERT_CLEAR:
    case M_DOMAIN_ATTRIBUTES:
    case M_EVENT_DISPATCH:
    case M_STATS_UPLOAD:
    case M_CI_UPDATE:
      return false;
    default:
      return true;
  }
}

// ---- Requests.

std::unique_ptr<Message> DirProtocol::resolve(const DirRequestTarget& t, const DirNameEntry* e,
                                              const Endpoint* ep) {
  // An endpoint selects the endpoint form, and its object follows the name entry, the order
  // readRequest() reads for M_RESOLVE_ENDPOINT.
  auto m = request(ep != nullptr ? M_RESOLVE_ENDPOINT : M_RESOLVE, t);
  m->writeObject(OBJ_DIRNAMEENTRY_ID, e);
  if (ep != nullptr) m->writeObject(OBJ_ENDPOINT_ID, ep);
  return m;
}

std::unique_ptr<Message> DirProtocol::search(const DirRequestTarget& t, const DirNameEntry* filter,
                                             const char* attrs, const Endpoint* ep) {
  // An endpoint takes precedence over a child: with both given the type is M_SEARCH_ENDPOINT in
  // child form; a child alone gives M_SEARCH_NO_PARTIAL.
  int id = M_SEARCH;
  if (ep != nullptr) {
    id = M_SEARCH_ENDPOINT;
  } else if (t.childAssetId != nullptr) {
    id = M_SEARCH_NO_PARTIAL;
  }
  auto m = request(id, t);
  m->writeObject(OBJ_DIRNAMEENTRY_ID, filter);
  // The server reads this string into DirRequest::filter as an optional string, so a null attrs
  // arrives as an empty optional.
  m->writeString(attrs);
  if (ep != nullptr) m->writeObject(OBJ_ENDPOINT_ID, ep);
  return m;
}

std::unique_ptr<Message> DirProtocol::getAttributes(const DirRequestTarget& t) {
  return request(M_GET_ATTRIBUTES, t);
}

std::unique_ptr<Message> DirProtocol::getAcl(const DirRequestTarget& t) {
  return request(M_GET_ACL, t);
}

std::unique_ptr<Message> DirProtocol::list(const DirRequestTarget& t) {
  return request(M_LIST, t);
}

std::unique_ptr<Message> DirProtocol::openForWrite(const DirRequestTarget& t) {
  return request(M_WRITE_REMOTE_FILE, t);
}

std::unique_ptr<Message> DirProtocol::execute(const DirRequestTarget& t, const char* operation,
                                              Any** args) {
  auto m = request(M_EXECUTE, t);
  m->writeString(operation);
  // args is a null-terminated array, and null args counts as zero arguments. The count goes first
  // so the reader knows how many objects follow.
  int n = 0;
  while (args != nullptr && args[n] != nullptr) ++n;
  m->writeInt32(n);
  for (int i = 0; i < n; ++i) m->writeObject(OBJ_ANY_ID, args[i]);
  return m;
}

std::unique_ptr<Message> DirProtocol::listen(const DirRequestTarget& t, int listenerId,
                                             const DirNameEntry* e, bool extended) {
  // Both listener forms carry the same body, listener id then name entry.
  auto m = request(extended ? M_OPEN_LISTENER2 : M_OPEN_LISTENER, t);
  m->writeInt32(listenerId);
  m->writeObject(OBJ_DIRNAMEENTRY_ID, e);
  return m;
}

// ---- Other client messages.

std::unique_ptr<Message> DirProtocol::viewerSync(const char* child, const Principal* p) {
  // No request id and no target object: after the optional child id, only the principal.
  auto m = begin(M_INITIATE_ALERT_VIEWER_SYNC, child);
  m->writeObject(OBJ_PRINCIPAL_ID, p);
  return m;
}

std::unique_ptr<Message> DirProtocol::serverSync(const char* child, const char* domainId,
                                                 const char* assetId) {
  auto m = begin(M_INITIATE_ALERT_SERVER_SYNC, child);
  m->writeString(domainId);
  m->writeString(assetId);
  return m;
}

std::unique_ptr<Message> DirProtocol::updateRulesets(const char* child, const char* domainId,
                                                     const char* assetId,
                                                     const std::vector<OpaqueObject>& ruleSets) {
  auto m = begin(M_UPDATE_RULESETS, child);
  m->writeString(domainId);
  m->writeString(assetId);
  m->writeInt32(static_cast<int>(ruleSets.size()));
  for (const OpaqueObject& r : ruleSets) writeOpaque(m.get(), r);
  return m;
}

std::unique_ptr<Message> DirProtocol::notifyUnmanaged(const char* child, const char* domainId,
                                                      const char* assetId) {
  auto m = begin(M_NOTIFY_UNMANAGED, child);
  m->writeString(domainId);
  m->writeString(assetId);
  return m;
}

std::unique_ptr<Message> DirProtocol::askDomainAttributes(const char* child) {
  // A single zero int that readRequest() reads back before returning, without reading a request
  // id.
  auto m = begin(M_DOMAIN_ATTRIBUTES, child);
  m->writeInt32(0);
  return m;
}

std::unique_ptr<Message> DirProtocol::searchPartialOk(const char* child, int64_t requestId) {
  // After the optional child id, only the request id; readRequest() stops reading there for this
  // type.
  auto m = begin(M_SEARCH_PARTIAL_REPLY_OK, child);
  m->writeInt64(requestId);
  return m;
}

namespace {

// Acknowledgement form: no child id and no request id, just three strings.
std::unique_ptr<Message> threeStrings(int id, const char* a, const char* b, const char* c) {
  auto m = std::make_unique<Message>(id);
  m->writeString(a);
  m->writeString(b);
  m->writeString(c);
  return m;
}

}  // namespace

std::unique_ptr<Message> DirProtocol::eventAck(const char* a, const char* b, const char* c) {
  return threeStrings(M_EVENT_ACK, a, b, c);
}

std::unique_ptr<Message> DirProtocol::ciAck(const char* a, const char* b, const char* c) {
  return threeStrings(M_CI_ACK, a, b, c);
}

std::unique_ptr<Message> DirProtocol::securityObjectReply(const OpaqueObject& securityObject) {
  auto m = std::make_unique<Message>(M_GET_SECURITYOBJECT_REPLY);
  // An empty security object goes out as a null object, as in writeOpaque().
  writeOpaque(m.get(), securityObject);
  return m;
}

std::unique_ptr<Message> DirProtocol::verifyCertReply(int64_t requestId, bool found) {
  auto m = std::make_unique<Message>(M_VERIFY_CERT_REPLY);
  m->writeInt64(requestId);
  // The flag travels as an int, 1 for found and 0 otherwise.
  m->writeInt32(found ? 1 : 0);
  return m;
}

std::unique_ptr<Message> DirProtocol::forward(int messageType, int64_t newRequestId,
                                              int64_t origId, Message* in) {
  auto m = std::make_unique<Message>(messageType);
  // An origId of 0 marks a message without a request id, and then no id is written. With origId 7
  // and newRequestId 42 the copy carries 42 followed by what remains unread in `in`, so the caller
  // must already have read the original id out of `in`.
  if (origId != 0) m->writeInt64(newRequestId);
  in->appendUnreadTo(m.get());
  return m;
}

std::unique_ptr<Message> DirProtocol::rebuildForwardedReply(Message* in, int64_t origId) {
  // The way back: keeps the type and writes origId in place of the request id already read from
  // `in`, then the unread rest.
  auto m = std::make_unique<Message>(in->getType());
  m->writeInt64(origId);
  in->appendUnreadTo(m.get());
  return m;
}

// ---- Reading (client).

int DirProtocol::readRequestId(Message* m, DirIncoming* out) {
  // The type is recorded even when there is no id to read, because readBody() switches on it.
  out->id = m->getType();
  out->hasRequestId = carriesRequestId(out->id);
  if (!out->hasRequestId) return 0;
  long long id = 0;
  if (m->readInt64(id) != 0) return kProtocolError;
  out->requestId = id;
  return 0;
}

int DirProtocol::readBody(Message* m, DirIncoming* out) {
  bool ok = true;
  // Each case reads fields in the order its writer wrote them. An unknown type is a protocol
  // error, and on a failure part-way through, the fields read so far stay in out.
  switch (out->id) {
    case M_SEARCH_REPLY: {
      bool more = false;
      out->rows = std::make_unique<DirectoryEnumeration>();
      // A full search reply is always the last part; a partial reply reads that flag from the
      // message instead.
      out->lastPart = true;
      ok = m->readBool(more) == 0 && readRows(m, more, out->rows.get());
      break;
    }
    case M_SEARCH_PARTIAL_REPLY: {
      bool more = false;
      out->rows = std::make_unique<DirectoryEnumeration>();
      // Partial layout from searchPartialReply(): any-rows flag, last-part flag, then rows framed
      // by continuation flags.
      ok = m->readBool(more) == 0 && m->readBool(out->lastPart) == 0 &&
           readRows(m, more, out->rows.get());
      break;
    }
    case M_RESOLVE_REPLY:
      ok = readValue(m, OBJ_DIRECTORYOBJECT_ID, &out->value);
      break;
    case M_GET_ATTRIBUTES_REPLY:
    case M_DOMAIN_ATTRIBUTES:
      ok = readValue(m, OBJ_ATTRIBUTES_ID, &out->value);
      break;
    // The ACL reply is sent under the request's own type, M_GET_ACL (see aclReply()).
    case M_GET_ACL:
      ok = readValue(m, OBJ_ACL_ID, &out->value);
      break;
    case M_LIST_REPLY:
      ok = readValue(m, OBJ_CLASSENUMERATION_ID, &out->value);
      break;
    case M_ERROR_REPLY:
    case M_EXEC_ERROR_REPLY:
      ok = m->readInt32(out->error) == 0;
      break;
    case M_EXECUTE_REPLY:
      ok = readValue(m, OBJ_FUTURERESULT_ID, &out->value);
      break;
    case M_EXECUTE_UPDATE:
      ok = readValue(m, OBJ_EXECUTEUPDATE_ID, &out->value);
      break;
    case M_READ_REMOTE_FILE_REPLY: {
      long long size = 0;
      ok = m->readInt64(size) == 0;
      out->size = size;
      break;
    }
    // The size and the byte count are read separately and are not compared.
    case M_READ_REMOTE_FILE_DATA: {
      long long size = 0;
      ok = m->readInt64(size) == 0 && readBytes(m, &out->data);
      out->size = size;
      break;
    }
    case M_LISTENER_UPDATE:
      out->rows = std::make_unique<DirectoryEnumeration>();
      ok = m->readInt32(out->listenerId) == 0 && m->readInt32(out->changeKind) == 0 &&
           readRow(m, out->rows.get());
      break;
    case M_LISTENER_UPDATE2: {
      // A count prefix instead of flags; a negative count is a protocol error.
      int n = 0;
      out->rows = std::make_unique<DirectoryEnumeration>();
      ok = m->readInt32(out->listenerId) == 0 && m->readInt32(out->changeKind) == 0 &&
           m->readInt32(n) == 0 && n >= 0;
      // Each row must be there: a false count ends at the first missing one.
      for (int i = 0; ok && i < n; ++i) ok = readRow(m, out->rows.get());
      break;
    }
    // These types carry nothing after the header.
    case M_OPEN_LISTENER_REPLY:
    case M_MARK_START_ALERT_SYNC:
    case M_MARK_END_ALERT_SYNC:
      break;
    // A request from the server: a kind and two strings, answered with securityObjectReply().
    case M_GET_SECURITYOBJECT:
      ok = m->readInt32(out->kind) == 0 && readText(m, &out->text1) && readText(m, &out->text2);
      break;
    case M_VERIFY_CERT:
      ok = readBytes(m, &out->data);
      break;
    // Pushed objects are kept as raw bytes under the type the message implies.
    case M_ALERT_UPDATE:
      ok = readOpaque(m, OBJ_ALERT_ID, &out->object);
      break;
    case M_EVENT_DISPATCH:
      ok = readOpaque(m, OBJ_TESEVENT_ID, &out->object);
      break;
    case M_CI_UPDATE:
      ok = readOpaque(m, OBJ_CIUPDATE_ID, &out->object);
      break;
    case M_ALERT_CLEAR:
      ok = readText(m, &out->text1);
      break;
    // Two strings, then the raw statistics object.
    case M_STATS_UPLOAD:
      ok = readText(m, &out->text1) && readText(m, &out->text2) &&
           readOpaque(m, OBJ_STATSFILE_ID, &out->object);
      break;
    default:
      return kProtocolError;
  }
  return ok ? 0 : kProtocolError;
}

// ---- Requests (server).

int DirProtocol::readRequest(Message* m, DirRequest* out) {
  int id = m->getType();
  // A type above kChildOffset is in child form, and its child id must be present: a null one is
  // rejected. A type equal to the offset is taken as a plain type.
  if (id > kChildOffset) {
    id -= kChildOffset;
    if (!readOptionalText(m, &out->childAssetId) || !out->childAssetId) return kProtocolError;
  }
  out->id = id;
  long long requestId = 0;
  // This request has no request id, only the zero int written by askDomainAttributes(), and
  // requestId is left unset.
  if (id == M_DOMAIN_ATTRIBUTES) {
    int zero = 0;
    return m->readInt32(zero) == 0 ? 0 : kProtocolError;
  }
  if (m->readInt64(requestId) != 0) return kProtocolError;
  out->requestId = requestId;
  // Partial-reply acknowledgements end after the request id, with no principal or object.
  if (id == M_SEARCH_PARTIAL_REPLY_OK) return 0;
  // All remaining request types carry the principal and the target object before their own fields.
  if (!readTyped(m, OBJ_PRINCIPAL_ID, &out->principal) ||
      !readTyped(m, OBJ_DIRECTORYOBJECT_ID, &out->object))
    return kProtocolError;
  bool ok = true;
  switch (id) {
    case M_RESOLVE:
      ok = readTyped(m, OBJ_DIRNAMEENTRY_ID, &out->entry);
      break;
    case M_RESOLVE_ENDPOINT:
      ok = readTyped(m, OBJ_DIRNAMEENTRY_ID, &out->entry) &&
           readTyped(m, OBJ_ENDPOINT_ID, &out->endpoint);
      break;
    case M_SEARCH:
    case M_SEARCH_NO_PARTIAL:
      ok = readTyped(m, OBJ_DIRNAMEENTRY_ID, &out->entry) && readOptionalText(m, &out->filter);
      break;
    case M_SEARCH_ENDPOINT:
      ok = readTyped(m, OBJ_DIRNAMEENTRY_ID, &out->entry) && readOptionalText(m, &out->filter) &&
           readTyped(m, OBJ_ENDPOINT_ID, &out->endpoint);
      break;
    case M_GET_ATTRIBUTES:
    case M_GET_ACL:
    case M_LIST:
    case M_WRITE_REMOTE_FILE:
      break;
    case M_EXECUTE: {
      int n = 0;
      // Arguments are read one by one; a failure after some of them leaves those already read in
      // out->args.
      ok = readText(m, &out->operation) && m->readInt32(n) == 0 && n >= 0;
      for (int i = 0; ok && i < n; ++i) {
        Translatable* v = nullptr;
        ok = m->readObject(OBJ_ANY_ID, &v) == 0;
        if (ok) out->args.emplace_back(static_cast<Any*>(v));
      }
      break;
    }
    case M_OPEN_LISTENER:
    case M_OPEN_LISTENER2:
      ok = m->readInt32(out->listenerId) == 0 && readTyped(m, OBJ_DIRNAMEENTRY_ID, &out->entry);
      break;
    // Any other type, including client-side reply types, is rejected.
    default:
      return kProtocolError;
  }
  return ok ? 0 : kProtocolError;
}

// ---- Replies and pushes (server).

std::unique_ptr<Message> DirProtocol::resolveReply(int64_t requestId, const DirectoryObject* obj) {
  auto m = reply(M_RESOLVE_REPLY, requestId);
  m->writeObject(OBJ_DIRECTORYOBJECT_ID, obj);
  return m;
}

std::unique_ptr<Message> DirProtocol::searchReply(int64_t requestId,
                                                  const DirectoryEnumeration& rows) {
  auto m = reply(M_SEARCH_REPLY, requestId);
  // Writes the leading flag and the rows; readBody() reads that first flag and then calls
  // readRows().
  writeRows(m.get(), rows, 0, static_cast<size_t>(rows.count()));
  return m;
}

std::unique_ptr<Message> DirProtocol::searchPartialReply(int64_t requestId,
                                                         const DirectoryEnumeration& rows,
                                                         size_t from, size_t to, bool last) {
  auto m = reply(M_SEARCH_PARTIAL_REPLY, requestId);
  // First whether any row follows, then the last-part flag, then each row followed by whether
  // another follows. Rows 3 to 5 with last false give true, false, row 3, true, row 4, false; an
  // empty range gives false, last, and nothing more.
  m->writeBool(from < to);
  m->writeBool(last);
  for (size_t i = from; i < to; ++i) {
    writeRow(m.get(), rows.row(i));
    m->writeBool(i + 1 < to);
  }
  return m;
}

std::unique_ptr<Message> DirProtocol::attributesReply(int64_t requestId, const Attributes* attrs) {
  auto m = reply(M_GET_ATTRIBUTES_REPLY, requestId);
  m->writeObject(OBJ_ATTRIBUTES_ID, attrs);
  return m;
}

std::unique_ptr<Message> DirProtocol::aclReply(int64_t requestId, const Acl* acl) {
  // Sent under the M_GET_ACL type itself, matching the reading of M_GET_ACL in readBody().
  auto m = reply(M_GET_ACL, requestId);
  m->writeObject(OBJ_ACL_ID, acl);
  return m;
}

std::unique_ptr<Message> DirProtocol::listReply(int64_t requestId, const ClassEnumeration* classes) {
  auto m = reply(M_LIST_REPLY, requestId);
  m->writeObject(OBJ_CLASSENUMERATION_ID, classes);
  return m;
}

std::unique_ptr<Message> DirProtocol::errorReply(int64_t requestId, int code) {
  auto m = reply(M_ERROR_REPLY, requestId);
  m->writeInt32(code);
  return m;
}

std::unique_ptr<Message> DirProtocol::executeReply(int64_t requestId, const FutureResult* fr) {
  auto m = reply(M_EXECUTE_REPLY, requestId);
  m->writeObject(OBJ_FUTURERESULT_ID, fr);
  return m;
}

std::unique_ptr<Message> DirProtocol::executeErrorReply(int64_t requestId, int code) {
  // Same body as errorReply(); only the type differs.
  auto m = reply(M_EXEC_ERROR_REPLY, requestId);
  m->writeInt32(code);
  return m;
}

std::unique_ptr<Message> DirProtocol::executeUpdate(int64_t requestId, const ExecuteUpdate* u) {
  auto m = reply(M_EXECUTE_UPDATE, requestId);
  m->writeObject(OBJ_EXECUTEUPDATE_ID, u);
  return m;
}

std::unique_ptr<Message> DirProtocol::openListenerReply(int64_t requestId) {
  return reply(M_OPEN_LISTENER_REPLY, requestId);
}

std::unique_ptr<Message> DirProtocol::domainAttributes(const Attributes* attrs) {
  // A push without a request id, as carriesRequestId() expects for this type.
  auto m = std::make_unique<Message>(M_DOMAIN_ATTRIBUTES);
  m->writeObject(OBJ_ATTRIBUTES_ID, attrs);
  return m;
}

std::unique_ptr<Message> DirProtocol::listenerUpdate(int listenerId, int kind,
                                                     const DirNameEntry* e, const Attributes* a,
                                                     const Acl* acl) {
  // M_LISTENER_UPDATE does carry a request id by carriesRequestId(), so a zero is written for the
  // client to read and discard.
  auto m = reply(M_LISTENER_UPDATE, 0);
  m->writeInt32(listenerId);
  m->writeInt32(kind);
  m->writeObject(OBJ_DIRNAMEENTRY_ID, e);
  m->writeObject(OBJ_ATTRIBUTES_ID, a);
  m->writeObject(OBJ_ACL_ID, acl);
  return m;
}

std::unique_ptr<Message> DirProtocol::listenerUpdate2(int listenerId, int kind,
                                                      const DirectoryEnumeration& rows) {
  auto m = reply(M_LISTENER_UPDATE2, 0);
  m->writeInt32(listenerId);
  m->writeInt32(kind);
  // The count comes before the rows, read back by the M_LISTENER_UPDATE2 case.
  m->writeInt32(rows.count());
  for (int i = 0; i < rows.count(); ++i) writeRow(m.get(), rows.row(static_cast<size_t>(i)));
  return m;
}

// A bare type with no body, such as the alert-sync marks, which carry no request id and which
// readBody() reads as empty.
std::unique_ptr<Message> DirProtocol::push(int id) { return std::make_unique<Message>(id); }

std::unique_ptr<Message> DirProtocol::alertClear(const char* alertId) {
  // The alert id alone, with no request id.
  auto m = std::make_unique<Message>(M_ALERT_CLEAR);
  m->writeString(alertId);
  return m;
}

}  // namespace tessary
