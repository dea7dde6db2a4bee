// The request and reply of the credential helper, and their codecs.
//
// Every integer is 32 bits in host byte order; a string is an int32 byte
// count followed by its bytes (no terminator). The helper answers one request
// and exits, so a reply is read whole until end of file and decoded from
// memory: a decoder never trusts a length or a count before checking it
// against the bytes present and the limits below.
#ifndef TESSARY_SECURITY_CRED_PROTOCOL_H_
#define TESSARY_SECURITY_CRED_PROTOCOL_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessary {

enum CredOp : int32_t {
  kOpVerifyLogin = 1,  // name, password, service
  kOpUserById = 2,     // uid
  kOpUserByName = 3,   // name
  kOpGroupById = 4,    // gid
  kOpGroupByName = 5,  // name
  kOpAllGroups = 6,
  kOpAllUsers = 7,
  kOpHostByName = 8,  // name
};

enum CredStatus : int32_t {
  kCredFound = 0,
  kCredNoSuchEntry = 1,
  kCredAuthFailed = 2,
  kCredPamStartFailed = 99,
};

// A user's group list holds at most this many gids.
inline constexpr int kMaxCredGroups = 100;
// Longest string a request or a reply may carry (a home directory is a path).
inline constexpr size_t kMaxCredString = 4096;
// Longest reply read from a helper (the enumerations are the long ones).
inline constexpr size_t kMaxCredReply = 16u << 20;

// A request's bytes. Holds a password for op 1, so the bytes are wiped when
// the request dies; the buffer is sized once so that no copy is left behind.
class CredRequest {
 public:
  // False when a string is longer than kMaxCredString.
  static bool encode(CredOp op, const char* name, const char* password, const char* service,
                     int32_t id, CredRequest* out);
  CredRequest() = default;
  ~CredRequest();
  CredRequest(const CredRequest&) = delete;
  CredRequest& operator=(const CredRequest&) = delete;

  const char* data() const { return _bytes.data(); }
  size_t size() const { return _bytes.size(); }
  void wipe();

 private:
  std::vector<char> _bytes;
};

struct CredUserReply {
  int32_t status = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string home;
  std::vector<gid_t> groups;
};

struct CredGroupReply {
  int32_t status = 0;
  gid_t gid = 0;
  std::string name;
};

struct CredHostReply {
  int32_t status = 0;
  uint32_t address = 0;  // the four bytes as the resolver gave them
};

struct CredUserRecord {
  uid_t uid;
  gid_t gid;
  std::string name;
};

// Each decoder accepts exactly one complete reply: short, over-long (trailing
// bytes), negative or oversized lengths and counts are refused (false).
bool decodeUserReply(std::string_view reply, CredUserReply* out);
bool decodeGroupReply(std::string_view reply, CredGroupReply* out);
bool decodeHostReply(std::string_view reply, CredHostReply* out);
bool decodeGroupList(std::string_view reply, std::vector<CredGroupReply>* out);
bool decodeUserList(std::string_view reply, std::vector<CredUserRecord>* out);

// The helper's side: builds a reply in memory, written with one call.
class CredReplyWriter {
 public:
  void putInt(int32_t v);
  void putByte(uint8_t v) { _bytes.push_back(static_cast<char>(v)); }
  void putString(std::string_view s);  // cut at kMaxCredString
  void putBytes(const void* p, size_t n);
  const std::string& bytes() const { return _bytes; }

 private:
  std::string _bytes;
};

// Reads a request's fields from a byte source (the helper's side).
class CredRequestReader {
 public:
  // `read` fills exactly `n` bytes or returns false.
  using ReadFn = bool (*)(void* ctx, void* p, size_t n);
  CredRequestReader(ReadFn read, void* ctx) : _read(read), _ctx(ctx) {}
  bool getInt(int32_t* v);
  // A string of at most kMaxCredString bytes.
  bool getString(std::string* s);

 private:
  ReadFn _read;
  void* _ctx;
};

}  // namespace tessary

#endif  // TESSARY_SECURITY_CRED_PROTOCOL_H_
