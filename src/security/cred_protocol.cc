/*
 * Encodes credential requests and decodes helper replies in a host-byte-order format of 32-bit
 * integers, length-prefixed strings and one-byte continuation flags. CredRequest builds its bytes
 * in one reserved buffer and zeroes them with explicit_bzero on wipe and on destruction.
 * ReplyCursor checks every read against the bytes left, and every decoder also requires the whole
 * reply to be used up. CredReplyWriter and CredRequestReader are the helper's side of the same
 * format; the reader draws its bytes through a callback.
 */
#include "security/cred_protocol.h"

#include <string.h>

namespace tessary {

namespace {

void appendInt(std::vector<char>& b, int32_t v) {
  const char* p = reinterpret_cast<const char*>(&v);
  // Copies the integer's bytes in host order, the order in which getInt reads them back.
  b.insert(b.end(), p, p + sizeof v);
}

void appendString(std::vector<char>& b, const char* s, size_t n) {
  appendInt(b, static_cast<int32_t>(n));
  b.insert(b.end(), s, s + n);
}

// A cursor over a reply that checks every read against what is left.
class ReplyCursor {
 public:
  explicit ReplyCursor(std::string_view bytes) : _rest(bytes) {}

  bool getInt(int32_t* v) {
    if (_rest.size() < sizeof *v) return false;
    memcpy(v, _rest.data(), sizeof *v);
    _rest.remove_prefix(sizeof *v);
    return true;
  }
  bool getByte(uint8_t* v) {
    if (_rest.empty()) return false;
    *v = static_cast<uint8_t>(_rest[0]);
    _rest.remove_prefix(1);
    return true;
  }
  bool getString(std::string* s) {
    int32_t n;
    // A length of 10 with only 6 bytes left fails here, instead of reading past the end of the
    // reply.
    if (!getInt(&n) || n < 0 || static_cast<size_t>(n) > kMaxCredString ||
        static_cast<size_t>(n) > _rest.size())
      return false;
    s->assign(_rest.data(), static_cast<size_t>(n));
    _rest.remove_prefix(static_cast<size_t>(n));
    return true;
  }
  bool getBytes(void* p, size_t n) {
    if (_rest.size() < n) return false;
    memcpy(p, _rest.data(), n);
    _rest.remove_prefix(n);
    return true;
  }
  bool atEnd() const { return _rest.empty(); }

 private:
  std::string_view _rest;
};

bool getId(ReplyCursor& c, uint32_t* id) {
  int32_t v;
  if (!c.getInt(&v)) return false;
  *id = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool CredRequest::encode(CredOp op, const char* name, const char* password, const char* service,
                         int32_t id, CredRequest* out) {
  auto len = [](const char* s) { return s == nullptr ? 0 : strlen(s); };
  size_t nName = len(name), nPassword = len(password), nService = len(service);
  if (nName > kMaxCredString || nPassword > kMaxCredString || nService > kMaxCredString)
    return false;
  std::vector<char>& b = out->_bytes;
  // The previous request is wiped before clear, because clear would leave its bytes in the buffer.
  out->wipe();
  b.clear();
  // One allocation: growing would leave copies of the password behind.
  b.reserve(4 * sizeof(int32_t) + nName + nPassword + nService);
  // The reservation covers the op code and three length prefixes, the most any op writes; an id
  // request needs only two integers.
  appendInt(b, op);
  switch (op) {
    case kOpVerifyLogin:
      appendString(b, name, nName);
      appendString(b, password, nPassword);
      appendString(b, service, nService);
      break;
    case kOpUserById:
    case kOpGroupById:
      appendInt(b, id);
      break;
    case kOpUserByName:
    case kOpGroupByName:
    case kOpHostByName:
      appendString(b, name, nName);
      break;
    case kOpAllGroups:
    case kOpAllUsers:
      break;
  }
  return true;
}

CredRequest::~CredRequest() { wipe(); }

void CredRequest::wipe() {
  if (!_bytes.empty()) explicit_bzero(_bytes.data(), _bytes.size());
}

bool decodeUserReply(std::string_view reply, CredUserReply* out) {
  ReplyCursor c(reply);
  if (!c.getInt(&out->status)) return false;
  // A status other than found carries nothing after it, so any extra byte rejects the reply.
  if (out->status != kCredFound) return c.atEnd();
  int32_t n;
  if (!getId(c, &out->uid) || !getId(c, &out->gid) || !c.getString(&out->name) ||
      !c.getString(&out->home) || !c.getInt(&n) || n < 0 || n > kMaxCredGroups)
    return false;
  out->groups.resize(static_cast<size_t>(n));
  for (gid_t& g : out->groups)
    if (!getId(c, &g)) return false;
  return c.atEnd();
}

bool decodeGroupReply(std::string_view reply, CredGroupReply* out) {
  ReplyCursor c(reply);
  if (!c.getInt(&out->status)) return false;
  if (out->status != kCredFound) return c.atEnd();
  return getId(c, &out->gid) && c.getString(&out->name) && c.atEnd();
}

bool decodeHostReply(std::string_view reply, CredHostReply* out) {
  ReplyCursor c(reply);
  if (!c.getInt(&out->status)) return false;
  if (out->status != kCredFound) return c.atEnd();
  return c.getBytes(&out->address, sizeof out->address) && c.atEnd();
}

bool decodeGroupList(std::string_view reply, std::vector<CredGroupReply>* out) {
  ReplyCursor c(reply);
  for (;;) {
    uint8_t more;
    if (!c.getByte(&more)) return false;
    // A 1 comes before each record. A 0 ends the list and must be the last byte, and any other
    // flag rejects the reply. Records already decoded stay in out when decoding fails.
    if (more == 0) return c.atEnd();
    if (more != 1) return false;
    CredGroupReply g;
    if (!getId(c, &g.gid) || !c.getString(&g.name)) return false;
    out->push_back(std::move(g));
  }
}

bool decodeUserList(std::string_view reply, std::vector<CredUserRecord>* out) {
  ReplyCursor c(reply);
  for (;;) {
    uint8_t more;
    if (!c.getByte(&more)) return false;
    if (more == 0) return c.atEnd();
    if (more != 1) return false;
    CredUserRecord u;
    if (!getId(c, &u.uid) || !getId(c, &u.gid) || !c.getString(&u.name)) return false;
    out->push_back(std::move(u));
  }
}

void CredReplyWriter::putInt(int32_t v) { putBytes(&v, sizeof v); }

void CredReplyWriter::putString(std::string_view s) {
  // Longer strings are cut to kMaxCredString so that the reader's length check accepts them.
  if (s.size() > kMaxCredString) s = s.substr(0, kMaxCredString);
  putInt(static_cast<int32_t>(s.size()));
  putBytes(s.data(), s.size());
}

void CredReplyWriter::putBytes(const void* p, size_t n) {
  _bytes.append(static_cast<const char*>(p), n);
}

bool CredRequestReader::getInt(int32_t* v) { return _read(_ctx, v, sizeof *v); }

bool CredRequestReader::getString(std::string* s) {
  int32_t n;
  if (!getInt(&n) || n < 0 || static_cast<size_t>(n) > kMaxCredString) return false;
  s->resize(static_cast<size_t>(n));
  // A zero-length string does not call the callback.
  return n == 0 || _read(_ctx, s->data(), s->size());
}

}  // namespace tessary
