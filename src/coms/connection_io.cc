// Reading, writing and the TLS layer of a connection.
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "coms/coms_settings.h"
#include "coms/connection.h"
#include "coms/control_encoder.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "core/monotonic_clock.h"
#include "mesg/message.h"
#include "threads/event.h"

namespace tessary {
namespace {

// Bytes appended to the last queued entry rather than a new one, so that a
// backlog of small messages is written in few records.
constexpr size_t kCoalesceLimit = 64 * 1024;

}  // namespace

void Connection::handleEvent(Event* event) {
  if (_cleanedUp) return;
  // Each of the connection's four events has its own handler; nothing runs once the connection is
  // cleaned up.
  if (event == _readEvent.get()) {
    onReadable();
  } else if (event == _writeEvent.get()) {
    onWritable();
  } else if (event == _heartbeatTimer.get()) {
    onHeartbeat();
  } else if (event == _lostTimer.get()) {
    onLostTimer();
  }
}

void Connection::onReadable() {
  // During the TLS handshake, readable and writable both just drive the handshake forward.
  if (_ioMode == kConnecting || _ioMode == kAccepting) {
    stepHandshake();
    return;
  }
  // A TLS write waiting on a read may proceed once the socket is readable, so the pending queue is
  // retried before reading.
  if (_ioMode == kWritePending) drainWriteQueue();
  if (!_cleanedUp) readAvailable();
}

void Connection::onWritable() {
  if (_ioMode == kConnecting || _ioMode == kAccepting) {
    stepHandshake();
    return;
  }
  drainWriteQueue();
}

void Connection::stepHandshake() {
  const int r = SSL_do_handshake(_ssl.get());
  // SSL_do_handshake returns 1 only on completion; anything else goes to handleSSLError, which
  // tells waiting for the peer apart from failure.
  if (r != 1) {
    handleSSLError(r, false);
    return;
  }
  _ioMode = kReading;
  // The handshake no longer needs writability; watching it now would fire without work.
  _writeEvent->enabled(false);
  handshakeComplete();
  // Application data may have come with the last handshake record.
  if (!_cleanedUp) readAvailable();
}

void Connection::handshakeComplete() {
  _peerCert = tessary::peerCertificate(_ssl.get());
  if (_debug_coms <= kDebug) {
    log(_debug_coms, kDebug, 0, 0, "%s: Handshake complete, peer certificate:", name());
    if (_peerCert)
      dumpCert(_peerCert.get(), kDebug);
    else
      log(_debug_coms, kDebug, 0, 0, "    <no cert>");
  }
  // The string takes the form protocol-cipher, sig: signature-bits, or sig: none without a peer
  // certificate.
  std::string info = std::string(SSL_get_version(_ssl.get())) + "-" +
                     SSL_get_cipher_name(_ssl.get()) + ", sig: ";
  if (_peerCert) {
    const int nid = X509_get_signature_nid(_peerCert.get());
    info += OBJ_nid2ln(nid) + std::string("-") +
            std::to_string(EVP_PKEY_get_bits(X509_get0_pubkey(_peerCert.get())));
  } else {
    info += "none";
  }
  {
    // _info is replaced only while _cb is held.
    CriticalSection hold(_cb);
    _info = info;
  }
  if (_writeConnectMessages.load() && _peerCert) {
    // X509_NAME_oneline truncates each name to fit its 256-byte buffer.
    char subject[256], issuer[256];
    X509_NAME_oneline(X509_get_subject_name(_peerCert.get()), subject, sizeof subject);
    X509_NAME_oneline(X509_get_issuer_name(_peerCert.get()), issuer, sizeof issuer);
    log(0, "%s: peer %s issued by %s, %s", name(), subject, issuer, info.c_str());
  }
  if (isAccepted()) return;  // the client speaks first
  // The client announces its type, using C_TYPE2 with the version unless there is none or
  // _versionZero is set, then asks for timing; the server answers both in takeEvent.
  if (_typeVersion > 0 && !_versionZero)
    sendControl(ControlEncoder::type2(_type, _announce, _typeVersion));
  else
    sendControl(ControlEncoder::type(_type, _announce));
  sendControl(ControlEncoder::bare(C_ENABLE_TIMING));
}

int Connection::transportRead(void* buf, int len) {
  // Plain connections use the socket directly; the result follows recv or SSL_read: bytes read, 0
  // at a plain end of stream, or a negative failure.
  if (_plain) return static_cast<int>(::recv(_socket, buf, static_cast<size_t>(len), 0));
  return SSL_read(_ssl.get(), buf, len);
}

int Connection::transportWrite(const void* buf, int len) {
  // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
  if (_plain)
    return static_cast<int>(::send(_socket, buf, static_cast<size_t>(len), MSG_NOSIGNAL));
  return SSL_write(_ssl.get(), buf, len);
}

void Connection::readAvailable() {
  // The read time is noted once per readiness; heardFromPeerRecently measures the lost time from
  // it.
  _lastReadNs = monotonicNowNs();
  while (!_cleanedUp) {
    // Inside a message's body the bytes go straight into the message.
    uint8_t* into = nullptr;
    const size_t bodyRoom = _reader.bodyWindow(&into);
    // Inside a body, a read takes at most kReadBufferSize bytes of the body's window; outside one,
    // the whole of _readBuffer is offered.
    const size_t room = bodyRoom > 0 ? std::min(bodyRoom, kReadBufferSize) : _readBuffer.size();
    if (bodyRoom == 0) into = _readBuffer.data();
    const int n = transportRead(into, static_cast<int>(room));
    if (n > 0) {
      _bytesReceived.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      // Cleared before each framing step, so takeEvents acts only on what this read produced.
      _events.clear();
      // Body bytes are already in place and only their count is reported; other bytes are parsed
      // out of the read buffer.
      const int framing = bodyRoom > 0 ? _reader.bodyWritten(static_cast<size_t>(n), &_events)
                                       : _reader.feed(into, static_cast<size_t>(n), &_events);
      takeEvents();
      if (framing == kErrNone && !_cleanedUp) {
        // What the TLS layer holds is read now; what the socket holds wakes
        // the reactor again. Reading on to EAGAIN would cost a call per event.
        if (_plain ? n < static_cast<int>(room) : !SSL_has_pending(_ssl.get()))
          break;
        continue;
      }
      if (framing != kErrNone && !_cleanedUp) {
        // The rest of the stream cannot be interpreted: drop the link.
        log(_debug_coms, kError, 0, 0, "%s: %s", name(), FrameReader::describe(_reader.failure()));
        if (_connected.load() || isAccepted())
          reportLost();
        else
          reportNoConnect(kComsNotConnected);
        cleanup();
      }
      // Reached only after cleanup, which ends the loop.
      continue;
    }
    if (_plain) {
      // A plain read of 0 is the end of the stream; EINTR retries, EAGAIN waits for the next
      // readiness, and any other error ends the connection.
      if (n == 0) {
        zeroRead();
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        handleSyscallError(errno);
      } else if (errno == EINTR) {
        continue;
      }
      break;
    }
    const int err = SSL_get_error(_ssl.get(), n);
    // A close notify, or an end of stream without one, counts as the peer closing. WANT_WRITE
    // makes writability drive the next step, and WANT_READ simply waits.
    if (err == SSL_ERROR_ZERO_RETURN ||
        (err == SSL_ERROR_SSL && isUnexpectedEof(ERR_peek_error()))) {
      ERR_clear_error();
      zeroRead();
    } else if (err == SSL_ERROR_WANT_WRITE) {
      _writeEvent->enabled(true);
    } else if (err != SSL_ERROR_WANT_READ) {
      handleSSLError(n, false);
    }
    break;
  }
  // Replies queued while events were handled are flushed before returning.
  if (!_cleanedUp && !_writeQueue.empty()) drainWriteQueue();
}

void Connection::zeroRead() {
  log(_debug_coms, kInfo, 0, 0, "%s: Zero byte successful read.  SSL connection closed.", name());
  // Before completion, a connecting side sees the end of the stream as a refusal.
  if (_connected.load() || isAccepted())
    reportLost();
  else
    reportNoConnect(kComsConnectionRefused);
  if (!_cleanedUp) cleanup();
}

// A message goes out in whole records: small buffers are gathered (a small
// message is one write and one record, not one per buffer, each of which
// could wait for a delayed ACK), and the rest of a large buffer is written
// from the message itself. What the socket does not take is queued; pieces
// of the message stay in it, and the queue keeps the message until they are
// written.
void Connection::sendMessage(Message* m) {
  // The message is deleted on return unless a borrowed piece of it is queued.
  std::unique_ptr<Message> owner(m);
  m->finishFrame();
  const MessageBuffer* first = m->firstBuffer();
  if (first == nullptr) {
    // A message without items is its header alone.
    sendControl(ControlEncoder::frameHeader(0, static_cast<uint32_t>(m->getType())));
    return;
  }
  // queuePiece sets this when a piece pointing into the message is queued.
  _borrowedQueued = false;
  _gather.clear();
  for (const MessageBuffer* b = first; b != nullptr && !_cleanedUp; b = b->next) {
    const uint8_t* p = b->data();
    size_t n = b->used;
    if (_gather.size() + n <= kRecordSize) {
      _gather.insert(_gather.end(), p, p + n);
      continue;
    }
    if (!_gather.empty()) {
      // With R standing for kRecordSize, a gather of 300 bytes and a buffer of R + 1000 give a
      // top-up of R - 300; a full record of R bytes is written, then the remaining 1300 bytes
      // start a new gather. A remainder of R or more would be written straight from the message.
      const size_t topUp = kRecordSize - _gather.size();
      _gather.insert(_gather.end(), p, p + topUp);
      p += topUp;
      n -= topUp;
      writePiece(_gather.data(), _gather.size(), false);
      _gather.clear();
    }
    if (n >= kRecordSize)
      writePiece(p, n, true);
    else
      _gather.insert(_gather.end(), p, p + n);
  }
  if (!_gather.empty() && !_cleanedUp) writePiece(_gather.data(), _gather.size(), false);
  // The last entry is written after every borrowed one, so keeping the message there keeps their
  // bytes alive until all are written.
  if (_borrowedQueued && !_cleanedUp && !_writeQueue.empty())
    _writeQueue.back().message = std::move(owner);
}

// Control bytes are copied if they cannot be written at once.
void Connection::sendControl(const ControlBytes& c) { writePiece(c.data(), c.size, false); }

void Connection::writePiece(const uint8_t* data, size_t len, bool borrowed) {
  if (_cleanedUp || len == 0) return;
  // Once anything is queued, every later piece goes behind it, so bytes keep their order.
  if (!_writeQueue.empty()) {
    queuePiece(data, len, borrowed);
    return;
  }
  // A single write is capped at 2^30 bytes to fit an int; what is left over is queued.
  const int chunk = static_cast<int>(std::min<size_t>(len, 1u << 30));
  const int n = transportWrite(data, chunk);
  if (n > 0) {
    _bytesSent.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    if (static_cast<size_t>(n) < len) {
      queuePiece(data + n, len - static_cast<size_t>(n), borrowed);
      if (!_cleanedUp) {
        _ioMode = kWritePending;
        _writeEvent->enabled(true);
      }
    }
    return;
  }
  // On failure the whole piece is queued first; queuePiece may itself clean up when the backlog is
  // too large, hence the check.
  queuePiece(data, len, borrowed);
  if (_cleanedUp) return;
  if (_plain) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      _ioMode = kWritePending;
      _writeEvent->enabled(true);
    } else {
      handleSyscallError(errno);
    }
    return;
  }
  const int err = SSL_get_error(_ssl.get(), n);
  if (err == SSL_ERROR_WANT_WRITE) {
    _ioMode = kWritePending;
    _writeEvent->enabled(true);
  } else if (err != SSL_ERROR_WANT_READ) {
    handleSSLError(n, true);
  }
}

void Connection::queuePiece(const uint8_t* data, size_t len, bool borrowed) {
  // The limit is on the backlog a new write meets, so that one message
  // larger than the limit still goes out to a peer that reads.
  const uint64_t backlog = _queuedBytes.load();
  const uint64_t limit = _settings.maxWriteQueueBytes;
  // A limit of 0 means no limit. With a 1 MiB limit and 900 KiB waiting, a 5 MiB piece is still
  // queued; the next write meets 5.9 MiB and drops the link.
  if (limit != 0 && backlog > limit) {
    log(_debug_coms, kWarning, 0, 0, "%s: %llu bytes wait for a peer that does not read: lost",
        name(), static_cast<unsigned long long>(backlog));
    if (_connected.load() || isAccepted())
      reportLost();
    else
      reportNoConnect(kComsNotConnected);
    if (!_cleanedUp) cleanup();
    return;
  }
  _queuedBytes.fetch_add(len);
  if (borrowed) {
    // A borrowed entry points into the message's buffer, so nothing is copied.
    _writeQueue.push_back(QueuedBytes{{}, data, len, nullptr, 0});
    _borrowedQueued = true;
    return;
  }
  // A retried TLS write must be offered the same bytes again: the entry being
  // written (the head) never grows.
  if (_writeQueue.size() > 1 && _writeQueue.back().borrowed == nullptr &&
      _writeQueue.back().bytes.size() + len <= kCoalesceLimit) {
    auto& tail = _writeQueue.back().bytes;
    tail.insert(tail.end(), data, data + len);
    return;
  }
  _writeQueue.push_back(QueuedBytes{std::vector<uint8_t>(data, data + len), nullptr, 0, nullptr, 0});
}

void Connection::drainWriteQueue() {
  // Each head is written from its written offset and popped when complete; popping the entry that
  // holds the message frees it.
  while (!_writeQueue.empty() && !_cleanedUp) {
    QueuedBytes& head = _writeQueue.front();
    const size_t left = head.size() - head.written;
    const int n = transportWrite(head.data() + head.written,
                                 static_cast<int>(std::min<size_t>(left, 1u << 30)));
    if (n > 0) {
      _bytesSent.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      // _queuedBytes drops by the bytes actually written, so queuePiece sees the backlog still
      // waiting.
      _queuedBytes.fetch_sub(static_cast<uint64_t>(n));
      head.written += static_cast<size_t>(n);
      if (head.written == head.size()) _writeQueue.pop_front();
      continue;
    }
    if (_plain) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      handleSyscallError(errno);
      return;
    }
    const int err = SSL_get_error(_ssl.get(), n);
    if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) break;
    handleSSLError(n, true);
    return;
  }
  if (_cleanedUp) return;
  // Writability is watched only while bytes wait; once the queue is empty the connection goes back
  // to reading, and a refusal sent with C_AUTHFAIL ends the connection here.
  if (!_writeQueue.empty()) {
    _ioMode = kWritePending;
    _writeEvent->enabled(true);
    return;
  }
  _ioMode = kReading;
  _writeEvent->enabled(false);
  if (_closeAfterWrite) cleanup();
}

void Connection::handleSSLError(int result, bool writing) {
  const int err = SSL_get_error(_ssl.get(), result);
  const bool handshaking = _ioMode == kConnecting || _ioMode == kAccepting;
  switch (err) {
    case SSL_ERROR_SSL: {
      // An end of stream reported as an SSL error is treated like the peer closing.
      if (isUnexpectedEof(ERR_peek_error())) {
        ERR_clear_error();
        zeroRead();
        return;
      }
      log(_debug_coms, kInfo, 0, 0, "%s: SSL error in connection", name());
      std::string errors = takeSslErrors();
      // The certificate verification result is added, so that a failed handshake names the
      // certificate problem.
      const long verify = SSL_get_verify_result(_ssl.get());
      if (verify != X509_V_OK) errors += " (" + std::string(X509_verify_cert_error_string(verify)) + ")";
      log(_debug_coms, kInfo, 0, 0, "%s: %s", name(), errors.c_str());
      if (_connected.load())
        reportLost();
      else
        reportNoConnect(kComsNotConnected);
      cleanup();
      return;
    }
    case SSL_ERROR_WANT_READ:
      // The peer's turn: watching for writability now would spin.
      if (handshaking) _writeEvent->enabled(false);
      return;
    case SSL_ERROR_WANT_WRITE:
      _writeEvent->enabled(true);
      return;
    case SSL_ERROR_WANT_X509_LOOKUP:
    case SSL_ERROR_WANT_CONNECT:
    case SSL_ERROR_WANT_ACCEPT:
      log(_debug_coms, kTrace, 0, 0, "%s: SSL wants %d", name(), err);
      return;
    case SSL_ERROR_SYSCALL: {
      const int sysErr = errno;
      ERR_clear_error();
      // errno 0 here means the stream ended without a close notify.
      if (sysErr == 0) {  // EOF without close notify
        zeroRead();
        return;
      }
      handleSyscallError(sysErr);
      return;
    }
    case SSL_ERROR_ZERO_RETURN:
      log(_debug_coms, kInfo, 0, 0, "%s: SSL reads EOF", name());
      if (_connected.load())
        reportLost();
      else
        reportNoConnect(kComsConnectionRefused);
      cleanup();
      return;
    // Other results are only logged, and the connection stays as it is.
    default:
      log(_debug_coms, kWarning, 0, 0,
          "%s: SSL unexpected failure: ret = %d, ssl_error = %d, errno = %d", name(), result, err,
          errno);
      (void)writing;
      return;
  }
}

void Connection::handleSyscallError(int err) {
  // Would-block results are not errors.
  if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return;
  // Connected and accepted connections are reported lost, with the log written only on the
  // connecting side.
  if (isAccepted() || _connected.load()) {
    if (!isAccepted())
      log(_debug_coms, kInfo, err, 0, "%s: SSL error syscall: forcing lost connection", name());
    reportLost();
    cleanup();
    return;
  }
  int code = kComsNotConnected;
  // Before completion the error picks the no-connect code: ECONNREFUSED or EPIPE give a refusal,
  // and any unlisted error stays kComsNotConnected.
  switch (err) {
    case ECONNREFUSED:
    case EPIPE: code = kComsConnectionRefused; break;
    case ECONNRESET: code = kComsConnectionReset; break;
    case ENETDOWN:
    case ENETUNREACH: code = kComsNoRouteToNetwork; break;
    case EHOSTDOWN:
    case EHOSTUNREACH: code = kComsNoRouteToHost; break;
    default: break;
  }
  reportNoConnect(code);
  cleanup();
}

}  // namespace tessary
