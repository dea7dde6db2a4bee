// Connection: one TLS-protected TCP session with a peer, carrying the control
// protocol (control_protocol.h) and, inside it, framed messages.
//
// Every connection lives on the communications thread (ComsHelper): its
// reactor watches the socket and the two timers, and every field but the
// lock count, the flags and the counters below is touched there only. Other
// threads act through the public operations, which queue work for that
// thread and return at once; on the communications thread itself they act
// at once. The owner implements ConnectionListener and hears of messages
// and state changes on the communications thread.
//
// Life: create -> connect -> handshake -> type exchange -> connected ->
// closing -> cleaned up -> deleted. onNoConnect ends every failed attempt,
// onLost every loss after success; either is reported once. The owner ends
// the object with Connection::destroy(); it is deleted on the
// communications thread once no operation or lock refers to it.
//
// A listener is called only while it is set: close() and destroy() clear
// it. A callback that was already running when another thread cleared it may
// still be finishing; an owner that frees its listener from another thread
// first calls ComsHelper::barrier().
#ifndef TESSARY_COMS_CONNECTION_H_
#define TESSARY_COMS_CONNECTION_H_

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "coms/frame_reader.h"
#include "coms/tls_context.h"
#include "mesg/message.h"
#include "core/critical_block.h"
#include "threads/event.h"

namespace tessary {

class Connection;
class Connector;
class DelayedEvent;
class FdEvent;
class Message;
class TimerEvent;

class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // 0: the connection deletes the message; 1: the listener keeps it.
  virtual int onReceive(Connection* c, Message* m) = 0;
  virtual void onNoConnect(Connection* c, int error) = 0;
  virtual void onLost(Connection* c) = 0;
  virtual void onClosed(Connection* c) = 0;
  virtual void onConnectComplete(Connection* c) = 0;
};

class Connection final : public EventHandler, private ComsOpHandler {
 public:
  // Services requested with the type announcement.
  static constexpr int kTypeAuthentication = 333;
  static constexpr int kTypeDomainCertificate = 336;
  static constexpr int kTypeDirectory = 448;

  // A client connection to host:service, built on the communications thread
  // (started if needed); none when host or service is missing. cert and key
  // are the client's identity, not owned (without a key a one-off identity
  // is used). A host ending in ":v0" forces the plain type announcement.
  static Connection* create(const char* host, const char* service, X509* cert, EVP_PKEY* key,
                            int type);
  // Asks for the destruction: clears the listener and queues it.
  static void destroy(Connection* c);
  // Queues the destruction of a delayed event on the communications thread.
  static void releaseDelayedEvent(DelayedEvent* event);

  // Set before connect().
  void setListener(ConnectionListener* listener);
  void setTypeVersion(int version) { _typeVersion = version; }
  void setAnnounce(bool announce) { _announce = announce; }
  void setExtendedPeer(bool extended) { _extendedPeer = extended; }
  // The caller compares the server's key with a key on file itself.
  void setServerCheck(ServerCheck check) { _serverCheck = check; }
  // Latency measurement on the heartbeat (extended peers only).
  void setLatencyMeasurement(bool on) { _measureLatency = on; }
  // On the accepting side, inside newConnection: the version C_COMPLETE2
  // reports.
  void setServerVersion(int version) { _serverVersion.store(version); }

  // Starts connecting; the result comes as onConnectComplete or
  // onNoConnect. kErrNone, or kComsRefusedByServer on an accepted one.
  int connect();
  // Takes the message. kComsNotConnected (message deleted) while closing or
  // not connected; otherwise queues it and returns 0.
  int send(Message* m);
  // Clears the listener and sends C_CLOSE.
  void close();
  // Stores the timing; sends it to the peer once timing is enabled.
  void setTiming(int lostMs, int heartbeatMs);

  // Keep the object alive while another thread refers to it.
  void addLock();
  void removeLock();

  // "TLSv1.3-TLS_AES_256_GCM_SHA384, sig: RSA-SHA256-2048" or "..., sig:
  // none"; "" before the handshake.
  std::string getConnectionInfo() const;

  const char* name() const { return _name.c_str(); }
  int type() const { return _type; }
  int typeVersion() const { return _typeVersion; }
  int serverVersion() const { return _serverVersion.load(); }
  bool isConnected() const { return _connected.load(); }
  bool isClosing() const { return _closing.load(); }
  bool isAccepted() const { return _connector != nullptr; }
  bool isExtendedPeer() const { return _extendedPeer; }
  Connector* connector() const { return _connector; }
  const std::string& peerAddress() const { return _peerAddress; }
  uint64_t bytesSent() const { return _bytesSent.load(std::memory_order_relaxed); }
  uint64_t bytesReceived() const { return _bytesReceived.load(std::memory_order_relaxed); }
  uint64_t queuedBytes() const { return _queuedBytes.load(std::memory_order_relaxed); }
  int latencyMs() const { return _latencyMs.load(); }
  int driftMs() const { return _driftMs.load(); }
  // The timing in force: the agreed values once timing is enabled.
  int lostMs() const { return _timingEnabled.load() ? _tLost.load() : defaultLostMs(); }
  int heartbeatMs() const {
    return _timingEnabled.load() ? _tHeartbeat.load() : defaultHeartbeatMs();
  }
  // On the communications thread (in a callback): the peer's certificate.
  X509* peerCertificate() const { return _peerCert.get(); }

  // Logs each completed handshake's peer subject, issuer and cipher.
  static std::atomic<bool> _writeConnectMessages;

  void handleEvent(Event* event) override;

 private:
  friend class ComsHelper;  // deletes it
  friend class Connector;
  class ClientResolver;

  enum class Op { kConnect, kSend, kClose, kDestroy, kResolved };
  enum IoMode { kReading = 1, kWritePending = 2, kAccepting = 3, kConnecting = 4 };
  // Bytes waiting for the socket: a copy of their own, or a piece of a
  // message (borrowed); the entry that holds `message` keeps it alive until
  // written, and it comes after every piece borrowed from it.
  struct QueuedBytes {
    std::vector<uint8_t> bytes;
    const uint8_t* borrowed = nullptr;
    size_t borrowedSize = 0;
    std::unique_ptr<Message> message;
    size_t written = 0;

    const uint8_t* data() const { return borrowed != nullptr ? borrowed : bytes.data(); }
    size_t size() const { return borrowed != nullptr ? borrowedSize : bytes.size(); }
  };
  static constexpr size_t kRecordSize = 16384;  // a TLS record's worth of bytes
  static constexpr size_t kReadBufferSize = 16384;

  Connection(const char* host, const char* service, X509* cert, EVP_PKEY* key, int type);
  // The accepting side: a socket taken by connector; ctx null for plain TCP.
  Connection(Connector* connector, int socket, const char* peer, SSL_CTX* ctx);
  ~Connection() override;

  int defaultLostMs() const { return _settings.lostMs; }
  int defaultHeartbeatMs() const { return _settings.heartbeatMs; }

  void runComsOp(DeferredOp* op) override;
  void submit(Op op, const void* arg = nullptr, int a = 0, int b = 0);

  // Connecting (connection_connect.cc).
  void doConnect();
  int startConnect();
  int openSocket();
  int useIdentity();
  void resolveComplete(uint32_t address, int result);
  void createEvents();
  void startAccept();

  // Reading, writing and the TLS layer (connection_io.cc).
  void onReadable();
  void onWritable();
  void stepHandshake();
  void handshakeComplete();
  void readAvailable();
  int transportRead(void* buf, int len);
  int transportWrite(const void* buf, int len);
  void writePiece(const uint8_t* data, size_t len, bool borrowed);
  void queuePiece(const uint8_t* data, size_t len, bool borrowed);
  void drainWriteQueue();
  void sendMessage(Message* m);
  void handleSSLError(int result, bool writing);
  void handleSyscallError(int err);
  void zeroRead();

  // The control protocol and timers (connection_control.cc).
  void takeEvents();
  void takeEvent(FrameEvent& e);
  void takeMessage(FrameEvent& e);
  void takeTypeAnnouncement(const FrameEvent& e);
  void takeTiming(const FrameEvent& e);
  void takeLatencyReply(const FrameEvent& e);
  void sendControl(const struct ControlBytes& c);
  void sendTiming();
  void onHeartbeat();
  void onLostTimer();
  void armLostTimer();
  bool heardFromPeerRecently();

  // Life (connection.cc).
  void doSend(Message* m);
  void doClose();
  void doDestroy();
  void cleanup();
  void markDestroyPending();
  // Calls into the listener with the callback marker set; false when the
  // connection must stop (cleaned up or destroyed meanwhile).
  template <class Fn>
  bool callListener(Fn fn, int longMs, const char* what) {
    return callListenerWith(&fn, [](void* f, ConnectionListener* l) { (*static_cast<Fn*>(f))(l); },
                            longMs, what);
  }
  bool callListenerWith(void* fn, void (*call)(void*, ConnectionListener*), int longMs,
                        const char* what);
  void reportNoConnect(int error);
  void reportLost();
  bool onComsThread() const;

  // The settings in force when the connection was made.
  const ComsSettings _settings;

  // Identity and addressing.
  std::string _name;
  std::string _host;
  std::string _service;
  std::string _peerAddress;
  uint32_t _address = 0;        // network order
  bool _resolved = false;       // guarded by _cb
  bool _resolving = false;      // guarded by _cb
  bool _inConnect = false;
  int _type;
  int _typeVersion = 0;
  bool _announce = false;
  std::atomic<bool> _extendedPeer{false};
  bool _versionZero = false;
  std::atomic<int> _serverVersion{1};
  ServerCheck _serverCheck = ServerCheck::kVerifyChain;

  // TLS.
  X509* _cert;                  // not owned
  EVP_PKEY* _key;               // not owned
  X509Handle _ownCert;          // the one-off identity, shared per process
  EvpPkeyHandle _ownKey;
  int _socket = -1;
  SslHandle _ssl;
  SslCtxHandle _ctx;            // a client's own context
  X509Handle _peerCert;
  bool _plain = false;

  // Reactor.
  std::unique_ptr<FdEvent> _readEvent;
  std::unique_ptr<FdEvent> _writeEvent;
  std::unique_ptr<TimerEvent> _heartbeatTimer;
  std::unique_ptr<TimerEvent> _lostTimer;
  int _ioMode = kReading;

  // Reading.
  std::vector<uint8_t> _readBuffer;
  int64_t _lastReadNs = 0;      // monotonic
  FrameReader _reader;
  std::vector<FrameEvent> _events;

  // Writing.
  std::deque<QueuedBytes> _writeQueue;
  std::vector<uint8_t> _gather;
  bool _borrowedQueued = false;  // a piece of the message being sent was queued
  std::atomic<uint64_t> _queuedBytes{0};
  std::atomic<uint64_t> _bytesSent{0};
  std::atomic<uint64_t> _bytesReceived{0};

  // Timing.
  // Written on the communications thread; read by any.
  std::atomic<bool> _timingEnabled{false};
  std::atomic<int> _tLost;
  std::atomic<int> _tHeartbeat;
  std::atomic<int> _latencyMs{0};
  std::atomic<int> _driftMs{0};
  bool _measureLatency = false;

  // State.
  std::atomic<bool> _connected{false};
  std::atomic<bool> _closing{false};
  bool _cleanedUp = false;
  bool _closeAfterWrite = false;
  bool _typeAccepted = false;
  bool _authFailed = false;
  bool _reported = false;       // onNoConnect or onLost was called
  int _inCallback = 0;
  bool _destroyInCallback = false;
  bool _latentDestroy = false;
  bool _inDestructor = false;

  // Life, guarded by _cb.
  mutable CriticalBlock _cb;
  int _locks = 0;
  bool _destroyPending = false;
  bool _deleteScheduled = false;
  std::string _info;            // getConnectionInfo, built once

  std::atomic<ConnectionListener*> _listener{nullptr};
  Connector* const _connector = nullptr;
  bool _connectorGone = false;  // the connector was destroyed first
};

}  // namespace tessary

#endif  // TESSARY_COMS_CONNECTION_H_
