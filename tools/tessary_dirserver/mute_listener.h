// MuteListener: a server that completes the TLS handshake and then never
// says a word: the client's type announcement is read and dropped, so the
// connection never completes and the client gives up after its lost time.
// It stands apart from the library's Connector, which always answers a type
// announcement one way or the other.
//
// One thread of its own polls the listening socket, the accepted ones and a
// self-pipe that stop() writes to.
#ifndef TESSARY_TOOLS_DIRSERVER_MUTE_LISTENER_H_
#define TESSARY_TOOLS_DIRSERVER_MUTE_LISTENER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "coms/tls_context.h"

namespace tessary::dirserver {

class MuteListener {
 public:
  // Clients held at once; later ones are closed at once.
  static constexpr size_t kMaxClients = 64;

  // Listens at host (dotted IPv4; empty: every address) and port (0: any
  // free one) presenting cert and key. Null with *error set on failure.
  static std::unique_ptr<MuteListener> start(X509* cert, EVP_PKEY* key, const std::string& host,
                                             uint16_t port, std::string* error);
  ~MuteListener();
  MuteListener(const MuteListener&) = delete;
  MuteListener& operator=(const MuteListener&) = delete;

  uint16_t port() const { return _port; }
  // Closes everything and joins the thread.
  void stop();

 private:
  struct Client {
    int fd = -1;
    SslHandle ssl;
  };

  MuteListener() = default;
  void run();
  void accept();
  // False when the client is done with (closed, failed).
  bool serve(Client& c);

  SslCtxHandle _ctx;
  int _listenFd = -1;
  int _stopPipe[2] = {-1, -1};
  uint16_t _port = 0;
  std::vector<Client> _clients;  // the thread's own
  std::thread _thread;
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_MUTE_LISTENER_H_
