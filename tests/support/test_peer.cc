/*
 * A scripted network peer for tests, speaking the control protocol over loopback TCP, optionally
 * inside TLS. One thread per TestPeer runs a Link that either accepts one connection or connects
 * out, handshakes, and then loops: it runs queued actions, reads and parses incoming bytes into
 * records, and waits in poll. Tests talk to it only through the Mailbox: they push actions and set
 * flags under its mutex and wake the thread through an eventfd. The thread publishes progress into
 * Received under the same mutex and notifies a condition variable that the waitFor calls sleep on.
 * listen() and connect() set up the socket, answers and greeting before the thread starts.
 */
#include "support/test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "coms/control_protocol.h"

namespace tessary::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Appends v big-endian, so 0x01020304 becomes bytes 01 02 03 04.
void putWord(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// The inverse of putWord: reads four big-endian bytes.
uint32_t wordAt(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Payload bytes after each command byte; -1 for a byte that is no command.
// Written out here rather than taken from the library, so that a mistake in
// one shows up as a disagreement.
int payloadSize(uint8_t command) {
  // A byte mapping to -1 is not a command, and WireParser skips it one byte at a time.
  switch (command) {
    case 1: case 4: case 5: case 6: case 7: return 0;
    case 2: return 5;
    case 3: return 8;
    case 8: return 8;
    case 9: return 4;
    case 12: return 9;
    case 30: return 8;
    case 31: return 16;
    default: return -1;
  }
}

// Owns one file descriptor and closes it on reset or destruction. It is move-only, since declaring
// the move constructor deletes the copies.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : _fd(fd) {}
  Fd(Fd&& o) noexcept : _fd(std::exchange(o._fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    // The self-move guard keeps the descriptor from being closed and then kept.
    if (this != &o) reset(std::exchange(o._fd, -1));
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return _fd; }
  void reset(int fd = -1) {
    if (_fd >= 0) ::close(_fd);
    _fd = fd;
  }

 private:
  int _fd = -1;
};

std::string errnoText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

// OpenSSL's queued complaints, emptying the queue.
std::string sslErrors(const char* what) {
  std::string text = what;
  char buf[256];
  while (unsigned long e = ERR_get_error()) {
    ERR_error_string_n(e, buf, sizeof(buf));
    text += ": ";
    text += buf;
  }
  return text;
}

// 16 bytes fit either address form. Literals are excluded from the TLS server name.
bool isIpLiteral(const char* host) {
  unsigned char addr[16];
  return inet_pton(AF_INET, host, addr) == 1 || inet_pton(AF_INET6, host, addr) == 1;
}

// A buffer size of zero or less leaves the kernel's default.
void setSocketOptions(int fd, const PeerOptions& o) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));  // small records go out now
  if (o.sendBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &o.sendBuffer, sizeof(int));
  if (o.receiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &o.receiveBuffer, sizeof(int));
}

// Port 0 lets bind pick a free port.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Turns the received stream into records. After a frame header out of
// limits the stream cannot be followed any more, so parsing stops there.
class WireParser {
 public:
  // Each take function consumes at least one byte while n > 0, so the loop always advances. A
  // record split across reads stays in _current until its last byte arrives. Once _failed is set,
  // the rest of this feed and all later feeds are dropped.
  void feed(const uint8_t* p, size_t n, std::vector<PeerRecord>* out, uint64_t* skipped) {
    while (n > 0 && !_failed) {
      size_t used = _inBody ? takeBody(p, n, out) : _inPayload ? takePayload(p, n, out)
                                                               : takeCommand(*p, out, skipped);
      p += used;
      n -= used;
    }
  }
  bool failed() const { return _failed; }

 private:
  size_t takeCommand(uint8_t byte, std::vector<PeerRecord>* out, uint64_t* skipped) {
    int size = payloadSize(byte);
    // An unknown byte is counted and skipped, and parsing resumes at the next byte that is a known
    // command.
    if (size < 0) {
      ++*skipped;
      return 1;
    }
    _current = PeerRecord{};
    _current.command = byte;
    _need = static_cast<size_t>(size);
    // A command with no payload is complete at once.
    if (_need == 0) out->push_back(std::move(_current));
    _inPayload = _need > 0;
    return 1;
  }

  size_t takePayload(const uint8_t* p, size_t n, std::vector<PeerRecord>* out) {
    // Takes only what the payload still lacks. The rest of p goes to the next state.
    size_t take = std::min(n, _need - _current.payload.size());
    _current.payload.insert(_current.payload.end(), p, p + take);
    if (_current.payload.size() < _need) return take;
    _inPayload = false;
    if (_current.command != C_MESG) {
      out->push_back(std::move(_current));
      return take;
    }
    // A frame's payload is its body length word, then its type word; the body follows.
    uint32_t length = _current.word(0);
    _current.type = _current.word(4);
    // A length of 2^31 or more, or one over the limit, makes the body's end unknowable, so the
    // stream is abandoned.
    if (static_cast<int32_t>(length) < 0 || length > kMaxFrameLength ||
        _current.type > kMaxFrameType) {
      _failed = true;
      return take;
    }
    // A zero-length frame is published without entering the body state.
    _bodyLeft = length;
    _inBody = _bodyLeft > 0;
    if (!_inBody) out->push_back(std::move(_current));
    return take;
  }

  size_t takeBody(const uint8_t* p, size_t n, std::vector<PeerRecord>* out) {
    // The comparison is in 64 bits so a large _bodyLeft is not cut down to size_t first.
    size_t take = static_cast<size_t>(std::min<uint64_t>(n, _bodyLeft));
    _current.body.insert(_current.body.end(), p, p + take);
    _bodyLeft -= take;
    if (_bodyLeft == 0) {
      _inBody = false;
      out->push_back(std::move(_current));
    }
    return take;
  }

  PeerRecord _current;
  size_t _need = 0;
  // Body bytes still to come for the frame in _current.
  uint64_t _bodyLeft = 0;
  bool _inPayload = false;
  bool _inBody = false;
  bool _failed = false;
};

}  // namespace

// ---- peer_wire

namespace peer_wire {

Bytes command(uint8_t command) { return Bytes{command}; }

// Builds six bytes: the command, the type big-endian, then 1 or 0 for announce.
Bytes type(int32_t type, bool announce) {
  Bytes b{C_TYPE};
  putWord(b, static_cast<uint32_t>(type));
  b.push_back(announce ? 1 : 0);
  return b;
}

// Like type(), plus a trailing version word: ten bytes, with the version at payload offset 5.
Bytes type2(int32_t type, bool announce, int32_t typeVersion) {
  Bytes b{C_TYPE2};
  putWord(b, static_cast<uint32_t>(type));
  b.push_back(announce ? 1 : 0);
  putWord(b, static_cast<uint32_t>(typeVersion));
  return b;
}

Bytes setTiming(int32_t tLostMs, int32_t tHeartbeatMs) {
  Bytes b{C_SETTIMING};
  putWord(b, static_cast<uint32_t>(tLostMs));
  putWord(b, static_cast<uint32_t>(tHeartbeatMs));
  return b;
}

Bytes complete2(int32_t serverVersion) {
  Bytes b{C_COMPLETE2};
  putWord(b, static_cast<uint32_t>(serverVersion));
  return b;
}

Bytes getLatency(uint32_t seconds, uint32_t microseconds) {
  Bytes b{C_GET_LD};
  putWord(b, seconds);
  putWord(b, microseconds);
  return b;
}

// Echoes the first 8 payload bytes of the request (zero-padded if shorter), then appends this
// side's time.
Bytes latencyReply(const Bytes& request, uint32_t seconds, uint32_t microseconds) {
  Bytes b{C_LD_REPLY};
  Bytes echoed = request;
  echoed.resize(8);
  b.insert(b.end(), echoed.begin(), echoed.end());
  putWord(b, seconds);
  putWord(b, microseconds);
  return b;
}

// The length is taken as given, so it can disagree with the body that follows.
Bytes frameHeader(uint32_t length, uint32_t type) {
  Bytes b{C_MESG};
  putWord(b, length);
  putWord(b, type);
  return b;
}

// Unlike frameHeader, the length always matches the body.
Bytes frame(uint32_t type, const Bytes& body) {
  return concat(frameHeader(static_cast<uint32_t>(body.size()), type), body);
}

// a is taken by value so the result can be built in it and returned.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace peer_wire

// ---- Received

uint32_t PeerRecord::word(size_t offset) const {
  // Returns 0 for a word that does not fit the payload. For a 5-byte payload, word(4) needs bytes
  // 4 to 7 and gives 0.
  return offset + 4 <= payload.size() ? wordAt(payload.data() + offset) : 0;
}

size_t Received::count(uint8_t command) const {
  auto matches = [&](const PeerRecord& r) { return r.command == command; };
  return static_cast<size_t>(std::count_if(records.begin(), records.end(), matches));
}

// The pointer points into records and is valid only while this Received lives unchanged.
const PeerRecord* Received::last(uint8_t command) const {
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->command == command) return &*it;
  }
  return nullptr;
}

// Returns copies, in arrival order.
std::vector<PeerRecord> Received::messages() const {
  std::vector<PeerRecord> out;
  for (const PeerRecord& r : records) {
    if (r.command == C_MESG) out.push_back(r);
  }
  return out;
}

// ---- What the threads share

struct TestPeer::Action {
  // kCloseNotify ends the write side only; kCloseTcp and kReset drop the whole connection.
  enum class Kind { kWrite, kPause, kCloseNotify, kCloseTcp, kReset };
  Kind kind = Kind::kWrite;
  Bytes bytes;
  int pauseMs = 0;    // kWrite: after the write; kPause: the pause
  // Set on every piece but the last, so nextAction does not slip an automatic answer between them.
  bool more = false;  // more pieces of the same sendSplit follow
};

// All fields are guarded by mu except wake, which is an eventfd and safe to use from both threads.
struct TestPeer::Mailbox {
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  // Actions from the test, run in order by the peer thread.
  std::deque<Action> queue;
  // What the peer thread reports, copied out by received() and watched by waitFor.
  Received state;
  // The peer thread copies this at each delivery, so setAnswers applies to records parsed
  // afterwards.
  Answers answers;
  bool silent = false;
  bool stop = false;
  // A nonblocking, non-semaphore eventfd: each write adds to the counter, and one read resets it
  // to 0. If creation fails, TestPeer's constructor throws.
  Fd wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};

  // Wakes the peer thread; its poll sees the eventfd readable until drained.
  void wakePeer() const {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake.get(), &one, sizeof(one));
  }
  // Nonblocking, so it returns at once when no wake is pending.
  void drainWake() const {
    uint64_t count;
    [[maybe_unused]] ssize_t n = ::read(wake.get(), &count, sizeof(count));
  }
  // Changes the state under the lock and tells waiting tests.
  template <typename F>
  void update(F f) {
    {
      // The lock is released before notify_all, so woken waiters do not block on it straight away.
      std::lock_guard<std::mutex> lock(mu);
      f(state);
    }
    changed.notify_all();
  }
};

// ---- The peer thread

class TestPeer::Link {
 public:
  enum class Role { kListen, kConnect };

  // The socket is the listener for kListen and the connecting socket for kConnect.
  Link(Mailbox& mailbox, Role role, Fd socket, uint16_t port, SslCtxPtr ctx, std::string host,
       PeerOptions options)
      : _mb(mailbox), _role(role), _port(port), _ctx(std::move(ctx)), _host(std::move(host)),
        _options(std::move(options)) {
    (role == Role::kListen ? _listener : _sock) = std::move(socket);
  }

  // On a failed or refused link, idle() keeps the thread alive until the destructor sets stop, so
  // join never races the setup.
  void run() {
    // A write to a closed socket raises SIGPIPE on the writing thread; this
    // thread takes EPIPE instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks SIGPIPE for this thread only; the test's other threads keep their mask.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    if (!establish() || !handshake()) {
      idle();
      return;
    }
    serve();
  }

 private:
  enum class Step { kDone, kBlocked, kFailed };

  bool stopping() const {
    std::lock_guard<std::mutex> lock(_mb.mu);
    return _mb.stop;
  }

  // Waits until fd has `events` (or the peer stops). Returns the events seen,
  // or -1 when stopping.
  int waitSocket(int fd, short events) {
    // poll waits without a timeout. The eventfd wake exists to make stop visible: after draining
    // it, the loop re-checks stop. POLLERR and POLLHUP also count as events and are returned.
    for (;;) {
      if (stopping()) return -1;
      pollfd fds[2] = {{_mb.wake.get(), POLLIN, 0}, {fd, events, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return -1;
      if (fds[0].revents != 0) _mb.drainWake();
      if (fds[1].revents != 0) return fds[1].revents;
    }
  }

  // Until the peer stops, after the link failed or was refused.
  void idle() {
    while (!stopping()) {
      pollfd fd{_mb.wake.get(), POLLIN, 0};
      ::poll(&fd, 1, -1);
      _mb.drainWake();
    }
  }

  // The first ending wins, so a reset seen after an EOF does not overwrite it. Clearing _readOpen
  // stops the read loop.
  void fail(Ending ending, std::string why) {
    _readOpen = false;
    _mb.update([&](Received& s) {
      if (s.ending != Ending::kOpen) return;
      s.ending = ending;
      if (ending == Ending::kError) s.error = std::move(why);
    });
  }

  bool establish() {
    return _role == Role::kListen ? acceptOne() : connectOut();
  }

  // The listener is closed after one accept, so later connection attempts are refused. Refusals
  // other than kNone and kCloseAtOnce keep the connection open but never serve it: it is not read,
  // and it is not closed until the peer ends.
  bool acceptOne() {
    if (waitSocket(_listener.get(), POLLIN) < 0) return false;
    _sock.reset(::accept4(_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    // errno is saved before _listener.reset(), whose close could change it.
    int err = errno;
    _listener.reset();  // one connection only
    if (_sock.get() < 0) {
      fail(Ending::kError, errnoText("accept", err));
      return false;
    }
    setSocketOptions(_sock.get(), _options);
    _mb.update([](Received& s) { s.connected = true; });
    if (_options.refusal == Refusal::kCloseAtOnce) {
      _sock.reset();
      _mb.update([](Received& s) { s.closedLocally = true; });
      return false;
    }
    return _options.refusal == Refusal::kNone;
  }

  // The socket is nonblocking, so connect normally reports EINPROGRESS. Completion shows as
  // POLLOUT, and SO_ERROR then holds the outcome, for example ECONNREFUSED.
  bool connectOut() {
    sockaddr_in addr = loopback(_port);
    if (::connect(_sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
        errno != EINPROGRESS) {
      fail(Ending::kError, errnoText("connect", errno));
      return false;
    }
    if (waitSocket(_sock.get(), POLLOUT) < 0) return false;
    int err = 0;
    socklen_t len = sizeof(err);
    ::getsockopt(_sock.get(), SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      fail(Ending::kError, errnoText("connect", err));
      return false;
    }
    _mb.update([](Received& s) { s.connected = true; });
    return true;
  }

  // Without a context the link is plain TCP, and the handshake counts as done at once.
  bool handshake() {
    if (!_ctx) {
      _mb.update([](Received& s) { s.handshakeDone = true; });
      return true;
    }
    _ssl.reset(SSL_new(_ctx.get()));
    if (!_ssl || SSL_set_fd(_ssl.get(), _sock.get()) != 1) {
      fail(Ending::kError, sslErrors("SSL_new"));
      return false;
    }
    if (_role == Role::kConnect) {
      // The server name is sent only for host names, not for empty hosts or IP literals.
      if (!_host.empty() && !isIpLiteral(_host.c_str())) {
        // What SSL_set_tlsext_host_name expands to, without its C cast.
        SSL_ctrl(_ssl.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(_host.c_str()));
      }
      SSL_set_connect_state(_ssl.get());
    } else {
      SSL_set_accept_state(_ssl.get());
    }
    for (;;) {
      // Clearing the queue makes SSL_get_error and sslErrors describe only this call.
      ERR_clear_error();
      int r = SSL_do_handshake(_ssl.get());
      if (r == 1) break;
      int e = SSL_get_error(_ssl.get(), r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
        // Appends the certificate check's reason, so a rejected peer certificate is reported by
        // name.
        long verify = SSL_get_verify_result(_ssl.get());
        std::string why = sslErrors("handshake");
        if (verify != X509_V_OK) {
          why += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
        }
        fail(Ending::kError, why);
        return false;
      }
      // The handshake is resumed when the socket has what OpenSSL asked for.
      if (waitSocket(_sock.get(), e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT) < 0) return false;
    }
    recordPeerCertificate();
    return true;
  }

  void recordPeerCertificate() {
    // get0 takes no reference, so cert is not freed here.
    X509* cert = SSL_get0_peer_certificate(_ssl.get());
    std::string subject;
    if (cert != nullptr) {
      // With a null buffer, X509_NAME_oneline allocates the text, which OPENSSL_free releases.
      char* text = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0);
      if (text != nullptr) subject = text;
      OPENSSL_free(text);
    }
    _mb.update([&](Received& s) {
      s.handshakeDone = true;
      s.peerCertificate = cert != nullptr;
      s.peerSubject = subject;
    });
  }

  // ---- The session

  void serve() {
    for (;;) {
      bool silent;
      {
        std::lock_guard<std::mutex> lock(_mb.mu);
        if (_mb.stop) return;
        silent = _mb.silent;
      }
      // Draining before work means any wake that arrives during the steps below keeps the eventfd
      // readable, so waitForWork returns for it.
      _mb.drainWake();
      runActions();
      // While silent, nothing is read, so incoming bytes pile up in kernel buffers and the sender
      // eventually stalls.
      if (_sock.get() >= 0 && _readOpen && !silent) readAvailable();
      waitForWork(silent);
    }
  }

  // Polls the socket for what the session waits on, and the wake-up. Does
  // not wait when queued answers can go out now.
  void waitForWork(bool silent) {
    int timeout = -1;
    if (_pausedUntil) {
      // Rounded up, so poll does not wake a moment before the pause ends and spin.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*_pausedUntil - Clock::now());
      timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
    } else if (!_answers.empty() && !_writeBlocked && _sock.get() >= 0) {
      timeout = 0;
    }
    short events = 0;
    // A TLS write that wants to read waits on POLLIN even while reading is off.
    if ((_readOpen && !silent) || _writeWantsRead) events |= POLLIN;
    if (_writeBlocked && !_writeWantsRead) events |= POLLOUT;
    // With nothing asked of it, the socket stays out: a hung-up socket would
    // otherwise report at once, forever.
    int fd = events != 0 ? _sock.get() : -1;
    pollfd fds[2] = {{_mb.wake.get(), POLLIN, 0}, {fd, events, 0}};
    ::poll(fds, 2, timeout);
    // Any socket event clears the blocked state. runActions then retries the write, and the next
    // serve pass reads what arrived.
    if (fds[1].revents != 0) {
      _writeBlocked = false;
      _writeWantsRead = false;
    }
  }

  // The peer's own answers first, but never between the pieces of one item.
  bool nextAction() {
    // _answers belongs to this thread alone, so no lock is taken for it.
    if (!_answers.empty() && !_midItem) {
      _current = std::move(_answers.front());
      _answers.pop_front();
      return true;
    }
    std::lock_guard<std::mutex> lock(_mb.mu);
    if (_mb.queue.empty()) return false;
    _current = std::move(_mb.queue.front());
    _mb.queue.pop_front();
    return true;
  }

  // A blocked step leaves _current in place, so the same action is retried after the next socket
  // event.
  void runActions() {
    while (!_writeBlocked) {
      if (_pausedUntil) {
        // During a pause nothing runs, and no answers go out either.
        if (Clock::now() < *_pausedUntil) return;
        _pausedUntil.reset();
      }
      if (!_current && !nextAction()) return;
      if (runCurrent() == Step::kBlocked) return;
      _midItem = _current->more;
      _current.reset();
    }
  }

  Step runCurrent() {
    switch (_current->kind) {
      case Action::Kind::kWrite: {
        // A failed write leaves unsentBytes, but its bytes are not added to sentBytes.
        Step step = write(_current->bytes);
        if (step == Step::kBlocked) return step;
        uint64_t n = _current->bytes.size();
        _mb.update([&](Received& s) {
          s.unsentBytes -= n;
          if (step == Step::kDone) s.sentBytes += n;
        });
        // The pause follows the write, so pieces of a sendSplit are spaced pauseMs apart.
        if (_current->pauseMs > 0) pauseFor(_current->pauseMs);
        return step;
      }
      case Action::Kind::kPause:
        pauseFor(_current->pauseMs);
        return Step::kDone;
      case Action::Kind::kCloseNotify:
        return sendCloseNotify();
      case Action::Kind::kCloseTcp:
      case Action::Kind::kReset:
        closeSocket(_current->kind == Action::Kind::kReset);
        return Step::kDone;
    }
    return Step::kDone;
  }

  void pauseFor(int ms) { _pausedUntil = Clock::now() + std::chrono::milliseconds(ms); }

  // Writes all of `bytes` in one SSL_write (one record up to 16 KiB); a
  // plain link may take several sends. kFailed drops them.
  Step write(const Bytes& bytes) {
    if (_sock.get() < 0 || !_writeOpen) return Step::kFailed;
    if (!_ssl) return writePlain(bytes);
    ERR_clear_error();
    errno = 0;
    size_t written = 0;
    // An empty write is done at once. The plain path handles it by never entering its loop.
    if (bytes.empty()) return Step::kDone;
    int r = SSL_write_ex(_ssl.get(), bytes.data(), bytes.size(), &written);
    if (r == 1) return Step::kDone;
    int e = SSL_get_error(_ssl.get(), r);
    if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
      return blocked(e == SSL_ERROR_WANT_READ);
    }
    return writeFailed(e == SSL_ERROR_SYSCALL ? errnoText("SSL_write", errno)
                                              : sslErrors("SSL_write"));
  }

  // _plainOffset survives a blocked return. For 10 bytes, if send takes 6 and then reports EAGAIN,
  // the retry starts at byte 6. It goes back to 0 when a write completes or fails.
  Step writePlain(const Bytes& bytes) {
    while (_plainOffset < bytes.size()) {
      ssize_t n = ::send(_sock.get(), bytes.data() + _plainOffset, bytes.size() - _plainOffset,
                         MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return blocked(false);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return writeFailed(errnoText("send", errno));
      _plainOffset += static_cast<size_t>(n);
    }
    _plainOffset = 0;
    return Step::kDone;
  }

  // wantsRead makes waitForWork poll for input instead of output. Each stall is counted for tests
  // of back-pressure.
  Step blocked(bool wantsRead) {
    _writeBlocked = true;
    _writeWantsRead = wantsRead;
    _mb.update([](Received& s) { ++s.writeStalls; });
    return Step::kBlocked;
  }

  // Only the first error is kept. With _writeOpen false, later writes fail at once.
  Step writeFailed(std::string why) {
    _writeOpen = false;
    _plainOffset = 0;
    _mb.update([&](Received& s) {
      if (s.error.empty()) s.error = std::move(why);
    });
    return Step::kFailed;
  }

  Step sendCloseNotify() {
    if (_sock.get() >= 0 && _writeOpen) {
      if (_ssl) {
        ERR_clear_error();
        // A return of 0 (our close_notify sent, the other side's not yet received) or 1 both count
        // as done. A negative return other than WANT is cleared and also counts as done.
        int r = SSL_shutdown(_ssl.get());
        if (r < 0) {
          int e = SSL_get_error(_ssl.get(), r);
          if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
            return blocked(e == SSL_ERROR_WANT_READ);
          }
          ERR_clear_error();
        }
      } else {
        ::shutdown(_sock.get(), SHUT_WR);
      }
      _writeOpen = false;
    }
    // Reported even when the socket was already closed or the write side already shut.
    _mb.update([](Received& s) { s.sentCloseNotify = true; });
    return Step::kDone;
  }

  void closeSocket(bool withReset) {
    if (withReset && _sock.get() >= 0) {
      // Lingering on with a zero timeout makes close send RST instead of FIN.
      linger hard{1, 0};
      ::setsockopt(_sock.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    } else if (_sock.get() >= 0) {
      // Closing with unread bytes would send a reset instead of the end of
      // stream meant here: the FIN goes out first, whatever arrives later.
      ::shutdown(_sock.get(), SHUT_WR);
    }
    // Freed before the descriptor closes, matching the field order.
    _ssl.reset();  // frees the TLS state without a word to the other side
    _sock.reset();
    _readOpen = false;
    _writeOpen = false;
    _mb.update([](Received& s) { s.closedLocally = true; });
  }

  // Reads until the socket has no more, then hands the records over.
  void readAvailable() {
    uint8_t buf[16 * 1024];
    std::vector<PeerRecord> records;
    uint64_t bytes = 0, skipped = 0;
    while (_readOpen) {
      size_t n = 0;
      if (!readSome(buf, sizeof(buf), &n)) break;
      // Raw bytes include skipped ones and any body bytes still pending.
      bytes += n;
      _parser.feed(buf, n, &records, &skipped);
    }
    if (bytes > 0) deliver(std::move(records), bytes, skipped);
  }

  // One read; false when there is nothing more for now or the stream ended.
  bool readSome(uint8_t* buf, size_t size, size_t* n) {
    if (!_ssl) return readPlain(buf, size, n);
    ERR_clear_error();
    errno = 0;
    int r = SSL_read_ex(_ssl.get(), buf, size, n);
    if (r == 1) return true;
    int e = SSL_get_error(_ssl.get(), r);
    // errno is captured at once, before other calls can change it.
    int err = errno;
    switch (e) {
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
        return false;
      case SSL_ERROR_ZERO_RETURN:
        fail(Ending::kCloseNotify, "");
        return false;
      // A SYSCALL error with errno 0 is an end of stream without close_notify.
      case SSL_ERROR_SYSCALL:
        if (err == ECONNRESET) fail(Ending::kReset, "");
        else if (err == 0) fail(Ending::kEof, "");
        else fail(Ending::kError, errnoText("SSL_read", err));
        return false;
      default:
        // Newer OpenSSL reports a TCP end without close_notify as this reason, which is counted as
        // EOF like the SYSCALL case above.
        if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
          ERR_clear_error();
          fail(Ending::kEof, "");
        } else if (err == ECONNRESET) {
          ERR_clear_error();
          fail(Ending::kReset, "");
        } else {
          fail(Ending::kError, sslErrors("SSL_read"));
        }
        return false;
    }
  }

  bool readPlain(uint8_t* buf, size_t size, size_t* n) {
    ssize_t r = ::recv(_sock.get(), buf, size, 0);
    if (r > 0) {
      *n = static_cast<size_t>(r);
      return true;
    }
    // EAGAIN and EINTR only end this pass; the stream stays open.
    if (r == 0) fail(Ending::kEof, "");
    else if (errno == ECONNRESET) fail(Ending::kReset, "");
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      fail(Ending::kError, errnoText("recv", errno));
    return false;
  }

  // Publishes the records and queues the answers they call for.
  void deliver(std::vector<PeerRecord> records, uint64_t bytes, uint64_t skipped) {
    Answers answers;
    {
      std::lock_guard<std::mutex> lock(_mb.mu);
      // Copied under the lock and used without it, so the answers to one burst all follow the same
      // settings.
      answers = _mb.answers;
    }
    uint64_t answerBytes = 0;
    for (const PeerRecord& r : records) answerBytes += answer(r, answers);
    _mb.update([&](Received& s) {
      s.rawBytes += bytes;
      s.skippedBytes += skipped;
      s.framingError = _parser.failed();
      // Queued answers count as unsent until runCurrent writes them and subtracts their size.
      s.unsentBytes += answerBytes;
      for (PeerRecord& r : records) s.records.push_back(std::move(r));
    });
  }

  // Queues the answer to one record; returns its size.
  uint64_t answer(const PeerRecord& r, const Answers& a) {
    Bytes reply;
    bool accepting = _role == Role::kListen;
    if (accepting && (r.command == C_TYPE || r.command == C_TYPE2)) {
      reply = typeAnswer(r, a);
    } else if (accepting && r.command == C_ENABLE_TIMING && a.echoTiming) {
      reply = peer_wire::command(C_ENABLE_TIMING);
    } else if (!accepting && r.command == C_ENABLE_TIMING && _options.greeting.send &&
               _options.greeting.setTiming && !_timingSet) {
      _timingSet = true;
      reply = peer_wire::setTiming(_options.greeting.tLostMs, _options.greeting.tHeartbeatMs);
    } else if (r.command == C_GET_LD && a.answerLatency) {
      timespec now{};
      // Seconds and microseconds of real time, since the reply reports wall-clock time.
      clock_gettime(CLOCK_REALTIME, &now);  // a time of day, for the other side's clock
      reply = peer_wire::latencyReply(r.payload, static_cast<uint32_t>(now.tv_sec),
                                      static_cast<uint32_t>(now.tv_nsec / 1000));
    }
    if (reply.empty()) return 0;
    uint64_t n = reply.size();
    _answers.push_back(Action{Action::Kind::kWrite, std::move(reply), 0});
    return n;
  }

  static Bytes typeAnswer(const PeerRecord& r, const Answers& a) {
    // In a type2 payload the version word sits at offset 5, after the 4-byte type and 1-byte
    // announce. A version of 1 or more makes the request versioned, and versioned requests get
    // complete2 under kByVersion.
    bool versioned = r.command == C_TYPE2 && static_cast<int32_t>(r.word(5)) >= 1;
    switch (a.type) {
      case TypeAnswer::kByVersion:
        return versioned ? peer_wire::complete2(a.serverVersion) : peer_wire::command(C_COMPLETE);
      case TypeAnswer::kComplete: return peer_wire::command(C_COMPLETE);
      case TypeAnswer::kComplete2: return peer_wire::complete2(a.serverVersion);
      case TypeAnswer::kAuthFail: return peer_wire::command(C_AUTHFAIL);
      case TypeAnswer::kSilent: return {};
    }
    return {};
  }

  Mailbox& _mb;
  const Role _role;
  const uint16_t _port;
  const SslCtxPtr _ctx;
  const std::string _host;
  const PeerOptions _options;
  Fd _listener;
  Fd _sock;
  SslPtr _ssl;  // declared after _sock: freed before the socket closes
  WireParser _parser;
  std::deque<Action> _answers;
  // The action being run, kept across a blocked write.
  std::optional<Action> _current;
  // While set, runActions waits and waitForWork sleeps only until then.
  std::optional<Clock::time_point> _pausedUntil;
  size_t _plainOffset = 0;
  bool _readOpen = true;
  bool _writeOpen = true;
  bool _writeBlocked = false;
  bool _writeWantsRead = false;
  bool _timingSet = false;
  // True between the pieces of one sendSplit.
  bool _midItem = false;
};

// ---- TestPeer

TestPeer::TestPeer() : _mailbox(std::make_unique<Mailbox>()) {
  // Without the eventfd the thread could not be woken or stopped, so construction fails at once.
  if (_mailbox->wake.get() < 0) throw std::runtime_error(errnoText("eventfd", errno));
}

void TestPeer::start(std::unique_ptr<Link> link) {
  _link = std::move(link);
  // The thread holds a raw Link pointer. The destructor joins before _link is freed, so the
  // pointer outlives the thread.
  _thread = std::thread([link = _link.get()] { link->run(); });
}

// stop is set under the lock, then the thread is woken. Queued actions not yet run are dropped,
// and the Link is freed without close_notify.
TestPeer::~TestPeer() {
  {
    std::lock_guard<std::mutex> lock(_mailbox->mu);
    _mailbox->stop = true;
  }
  _mailbox->wakePeer();
  if (_thread.joinable()) _thread.join();
}

std::unique_ptr<TestPeer> TestPeer::listen(SslCtxPtr ctx, PeerOptions options) {
  Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) throw std::runtime_error(errnoText("socket", errno));
  setSocketOptions(sock.get(), options);  // accepted sockets inherit the buffer sizes
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof(addr);
  // Binds to port 0 with a backlog of 1. getsockname then reads the port the kernel chose.
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(sock.get(), 1) != 0 ||
      ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error(errnoText("listen", errno));
  }
  std::unique_ptr<TestPeer> peer(new TestPeer());
  peer->_port = ntohs(addr.sin_port);
  // Answers are seeded before the thread starts, so the first records already use them.
  peer->_mailbox->answers = options.answers;
  peer->start(std::make_unique<Link>(*peer->_mailbox, Link::Role::kListen, std::move(sock), 0,
                                     std::move(ctx), "", std::move(options)));
  return peer;
}

// The greeting is enqueued before the thread exists, so it is first in the queue and goes out
// right after the handshake. A null host means no server name.
std::unique_ptr<TestPeer> TestPeer::connect(uint16_t port, SslCtxPtr ctx, const char* host,
                                            PeerOptions options) {
  Fd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) throw std::runtime_error(errnoText("socket", errno));
  setSocketOptions(sock.get(), options);
  std::unique_ptr<TestPeer> peer(new TestPeer());
  peer->_mailbox->answers = options.answers;
  // The greeting goes first, before anything the test queues.
  const Greeting& g = options.greeting;
  if (g.send) {
    peer->send(g.typeVersion ? peer_wire::type2(g.type, g.announce, *g.typeVersion)
                             : peer_wire::type(g.type, g.announce));
    if (g.enableTiming) peer->sendCommand(C_ENABLE_TIMING);
  }
  peer->start(std::make_unique<Link>(*peer->_mailbox, Link::Role::kConnect, std::move(sock),
                                     port, std::move(ctx), host != nullptr ? host : "",
                                     std::move(options)));
  return peer;
}

void TestPeer::enqueue(std::vector<Action> actions) {
  {
    std::lock_guard<std::mutex> lock(_mailbox->mu);
    for (Action& a : actions) {
      // unsentBytes rises under the same lock as the push, so the bytes count as unsent from the
      // moment they are queued.
      _mailbox->state.unsentBytes += a.bytes.size();
      _mailbox->queue.push_back(std::move(a));
    }
  }
  _mailbox->wakePeer();
}

void TestPeer::send(Bytes bytes) {
  std::vector<Action> one;
  one.push_back(Action{Action::Kind::kWrite, std::move(bytes), 0});
  enqueue(std::move(one));
}

void TestPeer::sendRawFrame(uint32_t length, uint32_t type, const Bytes& body) {
  send(peer_wire::concat(peer_wire::frameHeader(length, type), body));
}

// Offsets are clamped to the size, and any not beyond the last cut are skipped. For 10 bytes with
// offsets {3, 3, 20}, the pieces are bytes 0 to 2 and 3 to 9. The last piece has no pause and no
// more flag, so the pause falls only between pieces.
void TestPeer::sendSplit(const Bytes& bytes, const std::vector<size_t>& offsets, int pauseMs) {
  std::vector<Action> pieces;
  size_t from = 0;
  auto cut = [&](size_t to) {
    if (to <= from) return;
    pieces.push_back(Action{Action::Kind::kWrite,
                            Bytes(bytes.begin() + static_cast<ptrdiff_t>(from),
                                  bytes.begin() + static_cast<ptrdiff_t>(to)),
                            pauseMs, true});
    from = to;
  };
  for (size_t offset : offsets) cut(std::min(offset, bytes.size()));
  cut(bytes.size());
  if (!pieces.empty()) {
    pieces.back().pauseMs = 0;
    pieces.back().more = false;
  }
  enqueue(std::move(pieces));
}

void TestPeer::sendInRecordsOf(const Bytes& bytes, size_t n, int pauseMs) {
  std::vector<size_t> offsets;
  // For n = 4 and 10 bytes, the offsets are 4 and 8, giving pieces of 4, 4 and 2. With n = 0 there
  // are no offsets and one piece. Over TLS each piece is written as its own record.
  for (size_t at = n; n > 0 && at < bytes.size(); at += n) offsets.push_back(at);
  sendSplit(bytes, offsets, pauseMs);
}

void TestPeer::pause(int ms) {
  std::vector<Action> one;
  one.push_back(Action{Action::Kind::kPause, {}, ms});
  enqueue(std::move(one));
}

void TestPeer::closeNotify() { enqueue({Action{Action::Kind::kCloseNotify, {}, 0}}); }
void TestPeer::closeTcp() { enqueue({Action{Action::Kind::kCloseTcp, {}, 0}}); }
void TestPeer::reset() { enqueue({Action{Action::Kind::kReset, {}, 0}}); }

// Sends no wake: the thread sees the flag at the start of its next loop.
void TestPeer::goSilent() {
  std::lock_guard<std::mutex> lock(_mailbox->mu);
  _mailbox->silent = true;
}

void TestPeer::resumeReading() {
  {
    std::lock_guard<std::mutex> lock(_mailbox->mu);
    _mailbox->silent = false;
  }
  // The wake makes bytes that piled up while silent get read now.
  _mailbox->wakePeer();
}

void TestPeer::setAnswers(const Answers& answers) {
  std::lock_guard<std::mutex> lock(_mailbox->mu);
  // Applies only to records delivered after this call.
  _mailbox->answers = answers;
}

Received TestPeer::received() const {
  std::lock_guard<std::mutex> lock(_mailbox->mu);
  // Returns a copy, so the test can inspect it while the thread goes on.
  return _mailbox->state;
}

bool TestPeer::waitFor(const std::function<bool(const Received&)>& pred, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(_mailbox->mu);
  // The predicate runs under the lock at each notification. On timeout the result is its last
  // value.
  return _mailbox->changed.wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs),
                                      [&] { return pred(_mailbox->state); });
}

bool TestPeer::waitForHandshake(int timeoutMs) const {
  return waitFor([](const Received& r) { return r.handshakeDone; }, timeoutMs);
}

bool TestPeer::waitForCommand(uint8_t command, int timeoutMs) const {
  return waitFor([command](const Received& r) { return r.count(command) > 0; }, timeoutMs);
}

bool TestPeer::waitForMessages(size_t n, int timeoutMs) const {
  return waitFor([n](const Received& r) { return r.count(C_MESG) >= n; }, timeoutMs);
}

bool TestPeer::waitForBytes(uint64_t n, int timeoutMs) const {
  return waitFor([n](const Received& r) { return r.rawBytes >= n; }, timeoutMs);
}

bool TestPeer::waitClosed(int timeoutMs) const {
  // True once any ending has been recorded, whether close_notify, EOF, reset or error.
  return waitFor([](const Received& r) { return r.ended(); }, timeoutMs);
}

}  // namespace tessary::testing
