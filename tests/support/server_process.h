// ServerProcess: a server program run by a test, such as tessary-dirserver:
// started with its arguments, its "listening on HOST:PORT" line read from
// its standard output, stopped with a signal and its exit status returned.
//
//   auto server = ServerProcess::start(TESSARY_DIRSERVER, {"--pki", dir, "--listen",
//   "127.0.0.1:0"}); ASSERT_NE(nullptr, server);
//   ... connect to server->port() ...
//   EXPECT_EQ(0, server->stop(SIGTERM));
//
// Its standard error goes to the test's. A server still running when the
// object goes is killed.
#ifndef TESSARY_TESTS_SUPPORT_SERVER_PROCESS_H_
#define TESSARY_TESTS_SUPPORT_SERVER_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessary::testing {

class ServerProcess {
 public:
  // Null (with the reason on standard error) when the program cannot be
  // started or prints no listening line within timeoutMs.
  static std::unique_ptr<ServerProcess> start(const std::string& program,
                                              const std::vector<std::string>& args,
                                              int timeoutMs = 10000);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  uint16_t port() const { return _port; }
  pid_t pid() const { return _pid; }
  // The "listening on" line without its newline.
  const std::string& listeningLine() const { return _line; }

  // Sends the signal and waits (timeoutMs at most, then kills it): the exit
  // status, or -1 when a signal ended the process or it had to be killed.
  int stop(int signal, int timeoutMs = 10000);

 private:
  ServerProcess() = default;

  pid_t _pid = -1;
  int _stdout = -1;
  uint16_t _port = 0;
  std::string _line;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_SERVER_PROCESS_H_
