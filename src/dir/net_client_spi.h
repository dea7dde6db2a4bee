// NetClientSPI: the provider that answers directory operations by asking a
// remote directory server. It keeps one connection up (connecting,
// reconnecting with back-off, checking the server's key against the key on
// file), turns each operation into a request, waits for the reply that
// carries the request's id on that same connection, and hands the server's
// unsolicited messages to the rest of the system.
//
// Threads: requests run on the callers' threads; replies, connection events
// and the key check on the communications thread; the reconnect timer, lost
// handling and alert deliveries on the client's own thread
// (NetClientThread). `_block` guards the connection and the flags and is
// signalled whenever they change; a request is sent while holding it.
#ifndef TESSARY_DIR_NET_CLIENT_SPI_H_
#define TESSARY_DIR_NET_CLIENT_SPI_H_

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "coms/connection.h"
#include "core/cond_block.h"
#include "dir/asset.h"
#include "dir/dir_protocol.h"
#include "dir/directory_spi.h"
#include "dir/future_result.h"
#include "dir/network_provider.h"
#include "dir/server_key.h"
#include "values/attributes.h"

namespace tessary {

class Alert;
class AlertListener;
class DelayedEvent;
class ManagedConnectionListener;
class ProviderGate;

class NetClientSPI : public DirectorySPI,
                     public NetworkProvider,
                     public ConnectionListener,
                     public FutureResultListener {
 public:
  // A domain (or host:port) provider. `serverKey` (may be none) is the key
  // the server must present; `attrs` (taken, may be none) the domain
  // attributes known already. The session is locked to the provider.
  NetClientSPI(Directory* d, const char* domain, const char* host, const char* port,
               Attributes* attrs, const char* key, const ServerKey* serverKey);
  // An asset provider; a child when `parent` is given (its requests go to
  // the parent's server, prefixed with the asset's id).
  NetClientSPI(Directory* d, NetClientSPI* parent, const char* domain, const Asset* asset,
               const char* key, const Endpoint* endpoint);
  ~NetClientSPI() override;

  // The factory the directory uses for "construct the network provider".
  static std::unique_ptr<DirectorySPI> make(const NetworkProviderSpec& spec);

  // ---- The provider contract.
  int resolve(const Endpoint* ep, const Principal* p, DirectoryObject* cur, const DirNameEntry* e,
              DirectoryObject*& out) override;
  int search(const Endpoint* ep, const Principal* p, SearchHelper* h, DirectoryObject* cur,
             const DirNameEntry* filter, const char* attrs, DirectoryEnumeration* out) override;
  // Sends the request under the future's id and returns; the answer goes to
  // the execution sink (see setExecutionSink).
  int execute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
              FutureResult* fr) override;
  int getAttributes(const Principal* p, DirectoryObject* obj, Attributes*& out) override;
  int list(const Principal* p, DirectoryObject* obj, ClassEnumeration* out) override;
  int listen(const Principal* p, DirectoryObject* obj, const DirNameEntry* filter,
             int id) override;
  int getAcl(const Principal* p, DirectoryObject* obj, Acl*& out) override;
  // File content goes through the remote-file streams: records the use only.
  int openForRead(const Principal* p, const DirectoryObject* obj, const char* mode,
                  Input** out) override;
  int openForWrite(const Principal* p, const DirectoryObject* obj, Output** out) override;
  bool isIdle() override;
  bool isNetworkSPI() override { return true; }
  void closeDirectory() override;
  std::string toString() override;
  NetworkProvider* network() override { return this; }

  // ---- What the directory asks of a network provider.
  std::string assetId() const override;
  // The agent id of the asset record ("" without one).
  std::string agentId() const;
  bool hasManagedListener() const override;
  void setManagedListener(ManagedConnectionListener* listener) override;
  void addAlertListener(AlertListener* listener, const Principal* p) override;
  int asyncResolve(DelayedEvent* event, const Endpoint* ep, const Principal* p,
                   DirectoryObject* cur, const DirNameEntry* e) override;
  void forceReset1() override;
  void forceReset2() override;

  // ---- Own operations.
  // Sends an execution without waiting; *sentOn (when given) receives the
  // connection. 11 at once when not connected.
  int asyncExecute(const Principal* p, DirectoryObject* obj, const char* op, Any** args,
                   int64_t id, Connection** sentOn);
  void setDomainAttributes(Attributes* attrs);
  // Forwards a request that arrived from elsewhere (`in`, read up to its
  // request id) to this provider's server, under a new request id unless
  // origId is 0, and waits for the answer: 0 with the reply rebuilt for the
  // forwarder in *out, the server's error code, 11 or 13.
  int proxy(int messageType, int64_t origId, Message* in, std::unique_ptr<Message>* out);
  // Call home: an agent's connection, accepted by a host, becomes this
  // provider's (it is adopted on the client's thread as if it had just
  // completed).
  void attachCallHome(Connection* c);
  // Forgets the key on file.
  void resetKeys();
  bool isReversed() const;
  // A copy of the domain attributes.
  std::unique_ptr<Attributes> domainAttributes() const;
  const std::string& ftPort() const { return _ftPort; }
  // The last mapped error; 0 while connected.
  int lastError() const;
  bool isConnected() const;
  const std::string& logName() const { return _name; }

  // The key the server of a domain (or host:port) provider must present:
  // `providerKey` is the key the directory opens it under ("D" + domain or
  // "H" + host:port). For providers made afterwards; false when the text
  // holds no public key.
  static bool setKeyOnFile(const std::string& providerKey, const std::string& pem);

  // 1: reversed (agents call in); 0: the usual direction.
  static void setMode(int mode);
  static int getMode();
  // Maps a communications code to a directory code and its text.
  static int mapErrorCode(int comsCode, const char** text);

  // Where answers to executions go (the execution worker installs it).
  // Without one they are logged and dropped.
  class ExecutionSink {
   public:
    virtual ~ExecutionSink() = default;
    virtual void executeComplete(int64_t id, FutureResult* fr) = 0;  // takes fr
    virtual void executeFailed(int64_t id, int code) = 0;
    virtual void executeUpdated(int64_t id, ExecuteUpdate* u) = 0;    // takes u
  };
  static void setExecutionSink(ExecutionSink* sink);
  static ExecutionSink* executionSink();

  // The host's hooks for the server's unsolicited traffic; each may be
  // none. They receive the objects as they arrived (the layers that
  // interpret alerts, events and statistics decode them).
  struct Hooks {
    // An event: the three strings its acknowledgement carries (false when it
    // cannot be read: it is then neither acknowledged nor dispatched), then
    // the dispatch, after the acknowledgement went out.
    bool (*eventReader)(const OpaqueObject& event, std::string ack[3]) = nullptr;
    void (*eventDispatcher)(const OpaqueObject& event) = nullptr;
    void (*statDispatcher)(const std::string& a, const std::string& b,
                           const OpaqueObject& stats) = nullptr;
    // A configuration update: the three strings of its acknowledgement.
    bool (*ciUpdateReader)(const OpaqueObject& update, std::string ack[3]) = nullptr;
    // Whether a public key (PEM) belongs to a known asset.
    bool (*assetMapper)(const std::string& publicKeyPem) = nullptr;
    // A security object for the asset, kind and strings; false: none.
    bool (*authHelper)(const Asset* asset, int kind, const std::string& a, const std::string& b,
                       OpaqueObject* out) = nullptr;
    // The rule sets of an asset.
    std::vector<OpaqueObject> (*ruleHelper)(const std::string& assetId) = nullptr;
    // Decodes an alert for the alert listeners; none: alerts are dropped.
    Alert* (*alertDecoder)(const OpaqueObject& alert) = nullptr;
    Alert* (*alertCopier)(const Alert* alert) = nullptr;
    void (*alertDeleter)(Alert* alert) = nullptr;
  };
  static Hooks& hooks();

  // ---- ConnectionListener (communications thread).
  int onReceive(Connection* c, Message* m) override;
  void onNoConnect(Connection* c, int error) override;
  void onLost(Connection* c) override;
  void onClosed(Connection* c) override;
  void onConnectComplete(Connection* c) override;

  // ---- FutureResultListener (asset reloads).
  void onComplete(FutureResult* fr) override;
  void onUpdate(FutureResult* fr, ExecuteUpdate* u) override;

  // The directory thread's entry points (through the gate).
  void start();
  void onTimer();
  void doLost();

 private:
  struct Pending;
  class Request;

  void init(Directory* d, const char* domain, const char* host, const char* port);
  void startOnThread();
  void armTimer(int ms);

  // Connecting (net_client_connect.cc).
  void connectNow();
  bool keyCheckPasses(Connection* c);
  void refuse(Connection* c, const char* listenerText);
  void completeConnection(Connection* c);
  void reloadAsset();
  const ServerKey* expectedKey() const;

  // Requests (net_client_requests.cc).
  DirRequestTarget target(int64_t requestId, const Principal* p, const DirectoryObject* obj) const;
  int localAnswer(const DirectoryObject* obj, Attributes*& out);
  // True, logged, when called on the communications thread.
  bool onComsThread() const;
  int waitForConnection();
  int sendRequest(std::unique_ptr<Message> m, int64_t requestId, Pending* pending);
  int transact(std::unique_ptr<Message> m, DelayedEvent* event, std::unique_ptr<DirIncoming>* reply,
               std::unique_ptr<DirectoryEnumeration>* rows = nullptr);
  int sendOnce(std::unique_ptr<Message> m, Connection** sentOn);

  // Receiving (net_client_receive.cc).
  bool deliverForwarded(Message* m, uint64_t link, DirIncoming* in);
  int takeReply(Connection* c, uint64_t link, Message* m, DirIncoming* in);
  void deliverExecution(uint64_t link, std::unique_ptr<DirIncoming> in);
  void handlePush(Connection* c, std::unique_ptr<DirIncoming> in);
  void sendOn(Connection* c, std::unique_ptr<Message> m);
  void tellAlertListeners(void (*call)(AlertListener*));

  void touch();
  const char* assetIdOrNull() const;

  std::string _name;
  std::string _domain;
  std::string _host;
  std::string _port;
  Directory* _directory;
  NetClientSPI* const _parent;
  std::unique_ptr<Asset> _asset;
  std::unique_ptr<ServerKey> _serverKey;
  bool _keyRequired = false;
  std::unique_ptr<Attributes> _domainAttributes;
  std::string _ftPort = "14001";
  std::shared_ptr<ProviderGate> _gate;

  mutable CondBlock _block;  // the provider block
  Connection* _c = nullptr;
  // Which connection _c is: requests remember it, since a new connection
  // may reuse the address of one that is gone.
  uint64_t _link = 0;
  bool _verified = false;    // the key check passed on _c
  bool _connected = false;
  bool _usable = true;       // a connection is expected: requests wait
  bool _connectBad = false;
  bool _closed = false;
  bool _authFailed = false;  // never usable again
  bool _forceReset = false;
  int _lastError = 0;
  int _reconnectPasses = 0;
  int _connectErrors = 0;
  int64_t _created = 0, _lastAttempt = 0, _lastConnected = 0, _lastLost = 0, _lastUsed = 0;
  int64_t _attributesDeadline = 0;  // waiting for the domain attributes until then
  ManagedConnectionListener* _managed = nullptr;
  bool _toldNotConnected = false;
  std::vector<AlertListener*> _alertListeners;  // newest first
  std::unique_ptr<Principal> _alertPrincipal;
  std::unordered_map<int64_t, Pending*> _pending;       // requests waiting for replies
  std::unordered_map<int64_t, uint64_t> _executions;  // executions sent: future id -> link

  mutable CondBlock _resetBlock;  // signalled when a connect attempt ends
  uint64_t _attemptsEnded = 0;
};

}  // namespace tessary

#endif  // TESSARY_DIR_NET_CLIENT_SPI_H_
