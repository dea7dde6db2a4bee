// DirSession: the server's side of one client connection. It lives on the
// communications thread, where the connection calls it: it reads each
// request, answers it through the RequestHandler, sends long search results
// in parts as the client acknowledges them, and applies the scripted
// behaviour (silence, delays, dropping the connection, pushes).
//
// Outgoing messages that must wait (delayed replies, pushes) are queued by
// due time and sent from a timer of the communications thread's reactor.
#ifndef TESSARY_TOOLS_DIRSERVER_DIR_SESSION_H_
#define TESSARY_TOOLS_DIRSERVER_DIR_SESSION_H_

#include <cstdint>
#include <map>
#include <memory>

#include "coms/connection.h"
#include "dir/directory_enumeration.h"
#include "principal/principal.h"
#include "threads/event.h"

namespace tessary::dirserver {

class DirServer;

class DirSession final : public ConnectionListener, public EventHandler {
 public:
  // On the communications thread, while the server accepts c.
  DirSession(DirServer* server, Connection* c, std::unique_ptr<Principal> principal);
  ~DirSession() override;
  DirSession(const DirSession&) = delete;
  DirSession& operator=(const DirSession&) = delete;

  // Queues the pushes due after the connection completes.
  void start();
  // Closes and destroys the connection (the server's stop).
  void close();

  Connection* connection() const { return _c; }
  const Principal& principal() const { return *_principal; }

  int onReceive(Connection* c, Message* m) override;
  void onNoConnect(Connection* c, int error) override;
  void onLost(Connection* c) override;
  void onClosed(Connection* c) override;
  void onConnectComplete(Connection* c) override;
  // The send timer.
  void handleEvent(Event* event) override;

 private:
  struct PendingSearch {
    std::unique_ptr<DirectoryEnumeration> rows;
    size_t next = 0;  // the first row not sent
  };

  void handle(Message* m);
  void answerDomainAttributes();
  void sendRows(int64_t requestId, std::unique_ptr<DirectoryEnumeration> rows, bool partsAllowed);
  void sendNextPart(int64_t requestId);
  void schedulePushes(bool afterDomainAttributes);
  // Sends m after delayMs (at once when 0 and nothing waits before it).
  void send(std::unique_ptr<Message> m, int delayMs);
  void sendDue();
  void armTimer();
  // The connection ends: the server forgets this session.
  void ended();
  // After the scripted number of messages: drop or close.
  void endScripted();

  DirServer* const _server;
  Connection* _c;
  std::unique_ptr<Principal> _principal;
  std::unique_ptr<TimerEvent> _timer;
  std::multimap<int64_t, std::unique_ptr<Message>> _outgoing;  // by due time (monotonic ns)
  std::map<int64_t, PendingSearch> _searches;                  // by request id
  long _received = 0;
  bool _endWhenSent = false;
  bool _ended = false;
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_DIR_SESSION_H_
