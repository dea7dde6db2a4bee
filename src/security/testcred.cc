/*
 * Runs the credential helper's single exchange. It parses the command line and reads one request
 * from standard input: an op code, then that op's ints and strings. It answers from the system's
 * account, group and host databases, or from PAM for a login. The reply is built in a
 * CredReplyWriter and written to standard output only at the end, so a failure part-way sends
 * nothing. A failed look-up sends a single status int: kCredNoSuchEntry when the entry does not
 * exist, or 3 for other errors and for names longer than the protocol allows.
 */
#include "security/testcred.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "security/cred_protocol.h"
#include "security/cred_trace.h"
#include "security/pam_login.h"

namespace tessary {

namespace {

// One cap serves both the -bufsize option and the doubling on ERANGE: 1 MiB.
constexpr size_t kMaxLookupBuffer = 1u << 20;

struct Options {
  bool nssWorkaround = false;
  bool debug = false;
  bool testcred = false;
  std::string traceDir;
  long bufferSize = 0;
};

// An unknown argument fails the parse, except the bare word tessary, which is skipped. A
// -trace_dir or -bufsize with no value after it also fails. The result is false unless -testcred
// was given.
bool parseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-nss_workaround") o->nssWorkaround = true;
    else if (a == "-debug_creds") o->debug = true;
    else if (a == "-testcred") o->testcred = true;
    else if (a == "-trace_dir" && i + 1 < argc) o->traceDir = argv[++i];
    else if (a == "-bufsize" && i + 1 < argc) o->bufferSize = strtol(argv[++i], nullptr, 10);
    else if (a != "tessary") return false;
  }
  return o->testcred;
}

// Matches the reader callback CredRequestReader takes. It reads exactly n bytes from standard
// input and retries on EINTR; end of input before n bytes is a failure.
bool readFully(void*, void* p, size_t n) {
  char* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::read(0, c, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Writes every byte to standard output and retries on EINTR. A zero-byte or failed write ends with
// false.
bool writeFully(const std::string& bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    ssize_t w = ::write(1, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// An explicit -bufsize wins, capped at 1 MiB. Otherwise sysconf's suggestion is used, also capped,
// or 4096 when sysconf gives none. For example, -bufsize 5000000 gives 1048576.
size_t initialBufferSize(const Options& o, int sysconfName) {
  if (o.bufferSize > 0) return std::min(static_cast<size_t>(o.bufferSize), kMaxLookupBuffer);
  long suggested = sysconf(sysconfName);
  return suggested > 0 ? std::min(static_cast<size_t>(suggested), kMaxLookupBuffer) : 4096;
}

// Runs a reentrant look-up, doubling the buffer on ERANGE up to 1 MiB.
// `call` returns the look-up's error number.
template <class Call>
int withGrowingBuffer(size_t size, std::vector<char>& buf, Call call) {
  for (;;) {
    buf.resize(size);
    errno = 0;
    int err = call(buf.data(), buf.size());
    // Some NSS modules give -1 and leave the error number in errno.
    if (err == -1) err = errno;
    // Only ERANGE grows the buffer. For example, starting at 1024 with every call giving ERANGE,
    // the sizes run 1024, 2048, and so on up to 1048576; the ERANGE from the 1 MiB try is then
    // returned.
    if (err != ERANGE || size >= kMaxLookupBuffer) return err;
    size = std::min(size * 2, kMaxLookupBuffer);
  }
}

// kMaxCredString is the protocol's string limit. Entries with longer strings are answered with
// status 3, or skipped in the enumerations.
bool fits(const char* s) { return strlen(s) <= kMaxCredString; }

void replyUser(const Options& o, CredTrace& t, int op, const std::string& name, int32_t id,
               CredReplyWriter& w) {
  struct passwd pw, *res = nullptr;
  std::vector<char> buf;
  int err = withGrowingBuffer(initialBufferSize(o, _SC_GETPW_R_SIZE_MAX), buf,
                              [&](char* b, size_t n) {
                                return op == kOpUserById
                                           ? getpwuid_r(static_cast<uid_t>(id), &pw, b, n, &res)
                                           : getpwnam_r(name.c_str(), &pw, b, n, &res);
                              });
  // res is null both when no entry exists and on a real error. Error 0, ENOENT or ESRCH (modules
  // differ) means not found; anything else sends 3.
  if (res == nullptr) {
    t.line("getpwX failed.");
    w.putInt(err == 0 || err == ENOENT || err == ESRCH ? kCredNoSuchEntry : 3);
    return;
  }
  if (!fits(pw.pw_name) || !fits(pw.pw_dir)) {
    w.putInt(3);
    return;
  }
  t.line("getpwX OK.");
  // Room for the 100 sent; asked again with the size getgrouplist reports
  // so that the first 100 are the ones sent.
  int ng = kMaxCredGroups;
  std::vector<gid_t> groups(static_cast<size_t>(ng));
  // getgrouplist returns -1 when the array is too small and sets ng to the count it needs.
  int rc = getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &ng);
  t.line("getgrouplist returns %d, ng = %d, errno = %d.", rc, ng, errno);
  // A reported count above 65536 is not retried. rc then stays negative and no groups are sent.
  if (rc < 0 && ng > kMaxCredGroups && ng <= 65536) {
    groups.resize(static_cast<size_t>(ng));
    rc = getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &ng);
    if (rc >= 0) t.line("user %s is in %d groups; the first %d are sent", pw.pw_name, ng,
                        kMaxCredGroups);
  }
  if (rc < 0) ng = 0;
  // For example, a user in 150 groups gets the array resized to 150, and the first 100 are sent
  // with count 100.
  ng = std::min(ng, kMaxCredGroups);
  // A found user is sent as status, uid, gid, name, home directory, group count, then that many
  // gids.
  w.putInt(kCredFound);
  w.putInt(static_cast<int32_t>(pw.pw_uid));
  w.putInt(static_cast<int32_t>(pw.pw_gid));
  w.putString(pw.pw_name);
  w.putString(pw.pw_dir);
  w.putInt(ng);
  for (int i = 0; i < ng; ++i) {
    t.line("Got group %d", static_cast<int>(groups[static_cast<size_t>(i)]));
    w.putInt(static_cast<int32_t>(groups[static_cast<size_t>(i)]));
  }
}

void replyGroup(const Options& o, CredTrace& t, int op, const std::string& name, int32_t id,
                CredReplyWriter& w) {
  struct group gr, *res = nullptr;
  std::vector<char> buf;
  int err = withGrowingBuffer(initialBufferSize(o, _SC_GETGR_R_SIZE_MAX), buf,
                              [&](char* b, size_t n) {
                                return op == kOpGroupById
                                           ? getgrgid_r(static_cast<gid_t>(id), &gr, b, n, &res)
                                           : getgrnam_r(name.c_str(), &gr, b, n, &res);
                              });
  // Some name services report ERANGE for a group they did find.
  if (res == nullptr && o.nssWorkaround && op == kOpGroupById && err == ERANGE &&
      gr.gr_gid == static_cast<gid_t>(id) && gr.gr_name != nullptr) {
    // The struct was filled even though the call reported ERANGE, so it is used as the answer.
    // This applies only to by-id look-ups with -nss_workaround.
    res = &gr;
  }
  if (res == nullptr) {
    t.line("getgrX failed.");
    w.putInt(err == 0 || err == ENOENT || err == ESRCH ? kCredNoSuchEntry : 3);
    return;
  }
  if (!fits(gr.gr_name)) {
    w.putInt(3);
    return;
  }
  t.line("getgrX OK.");
  t.line("%d -> %s", static_cast<int>(gr.gr_gid), gr.gr_name);
  // A found group is sent as status, gid, name.
  w.putInt(kCredFound);
  w.putInt(static_cast<int32_t>(gr.gr_gid));
  w.putString(gr.gr_name);
}

// Each group is sent as a 1 byte followed by its gid and name, and a 0 byte ends the list. An
// error ends the walk early, and the reply still closes properly.
void replyAllGroups(const Options& o, CredTrace& t, CredReplyWriter& w) {
  std::vector<char> buf;
  setgrent();
  for (;;) {
    struct group gr, *res = nullptr;
    // Each entry restarts at the initial size, while buf keeps the capacity it grew to earlier.
    int err = withGrowingBuffer(initialBufferSize(o, _SC_GETGR_R_SIZE_MAX), buf,
                                [&](char* b, size_t n) { return getgrent_r(&gr, b, n, &res); });
    if (err != 0 || res == nullptr) break;
    if (!fits(gr.gr_name)) continue;
    t.line("%d -> %s", static_cast<int>(gr.gr_gid), gr.gr_name);
    w.putByte(1);
    w.putInt(static_cast<int32_t>(gr.gr_gid));
    w.putString(gr.gr_name);
  }
  endgrent();
  t.line("Sending close byte");
  w.putByte(0);
}

void replyAllUsers(CredTrace& t, CredReplyWriter& w) {
  std::vector<char> buf;
  setpwent();
  for (;;) {
    struct passwd pw, *res = nullptr;
    // User enumeration starts each entry at a fixed 8192 bytes, not at the configured size.
    int err = withGrowingBuffer(8192, buf,
                                [&](char* b, size_t n) { return getpwent_r(&pw, b, n, &res); });
    if (err != 0 || res == nullptr) break;
    if (!fits(pw.pw_name)) continue;
    // Per user: a 1 byte, uid, gid and name, with no home directory or groups.
    w.putByte(1);
    w.putInt(static_cast<int32_t>(pw.pw_uid));
    w.putInt(static_cast<int32_t>(pw.pw_gid));
    w.putString(pw.pw_name);
  }
  endpwent();
  t.line("Sending close byte");
  w.putByte(0);
}

void replyHost(CredTrace& t, const std::string& name, CredReplyWriter& w) {
  addrinfo hints{};
  // Only IPv4 stream addresses are asked for, and only the first result is sent.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
  t.line("gethostname error is %d (should be zero)", rc);
  if (rc != 0 || res == nullptr) {
    // EAI_NONAME means not found; any other resolver error sends 3.
    w.putInt(rc == EAI_NONAME ? kCredNoSuchEntry : 3);
    if (res != nullptr) freeaddrinfo(res);
    return;
  }
  in_addr a = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  char text[INET_ADDRSTRLEN];
  t.line("address is: %s", inet_ntop(AF_INET, &a, text, sizeof text));
  w.putInt(kCredFound);
  // The four address bytes go out in network order, as s_addr holds them.
  w.putBytes(&a.s_addr, sizeof a.s_addr);
  freeaddrinfo(res);
}

}  // namespace

int testcred(int argc, char** argv) {
  Options o;
  if (!parseArgs(argc, argv, &o)) return 2;
  CredTrace t;
  if (o.debug) t.open(o.traceDir);
  t.line("----");
  t.line("Session started");
  if (o.nssWorkaround) t.line("lib-nss workaround is on");
  t.line("creds_buffer_size is: %d", static_cast<int>(o.bufferSize));

  CredRequestReader in(&readFully, nullptr);
  int32_t op = 0, id = 0;
  std::string name, password, service;
  // Exit status 11 means the request was short or malformed. Nothing has been written at this
  // point.
  if (!in.getInt(&op)) return 11;
  t.line("Operation: %d", op);
  bool ok = true;
  switch (op) {
    case kOpVerifyLogin:
      ok = in.getString(&name) && in.getString(&password) && in.getString(&service);
      break;
    case kOpUserById:
    case kOpGroupById:
      ok = in.getInt(&id);
      break;
    case kOpUserByName:
    case kOpGroupByName:
    case kOpHostByName:
      ok = in.getString(&name);
      break;
    case kOpAllGroups:
    case kOpAllUsers:
      break;
    default:
      ok = false;
  }
  if (!ok) {
    // The password may already hold data when a later field fails, so it is wiped before
    // returning.
    explicit_bzero(password.data(), password.size());
    return 11;
  }
  t.line("Name: %s", name.c_str());
  t.line("Service: %s", service.c_str());
  t.line("Id: %d", id);

  CredReplyWriter w;
  switch (op) {
    case kOpVerifyLogin: {
      int status = pamCheckLogin(t, name, password, service);
      // The password is wiped as soon as PAM is done with it. A non-zero PAM status is the whole
      // reply.
      explicit_bzero(password.data(), password.size());
      if (status != 0) w.putInt(status);
      else replyUser(o, t, kOpUserByName, name, 0, w);
      break;
    }
    case kOpUserById:
    case kOpUserByName:
      replyUser(o, t, op, name, id, w);
      break;
    case kOpGroupById:
    case kOpGroupByName:
      replyGroup(o, t, op, name, id, w);
      break;
    case kOpAllGroups:
      replyAllGroups(o, t, w);
      break;
    case kOpAllUsers:
      replyAllUsers(t, w);
      break;
    case kOpHostByName:
      replyHost(t, name, w);
      break;
  }
  // Nothing reaches standard output before this line. A failed write gives exit status 1.
  return writeFully(w.bytes()) ? 0 : 1;
}

}  // namespace tessary
