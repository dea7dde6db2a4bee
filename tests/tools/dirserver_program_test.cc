// The tessary-dirserver program as clients meet it: started, found on the
// port it prints, answering with a session certificate it issued, and
// stopped by SIGTERM with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "cert_maker.h"
#include "dirserver_fixture.h"
#include "support/scratch_dir.h"
#include "support/server_process.h"

namespace tessary::dirserver::testing {
namespace {

using tessary::testing::ScratchDir;
using tessary::testing::ServerProcess;

// Runs the program to its end (arguments without quotes); its exit status.
int run(const std::vector<std::string>& args) {
  std::string command = TESSARY_DIRSERVER;
  for (const std::string& a : args) command += " '" + a + "'";
  const int status = std::system((command + " >/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DirServerProgramTest, ServesClientsWithSessionsItIssuedUntilStopped) {
  composeLibrary();
  ScratchDir scratch("dirserver-program");
  const std::string pkiDir = SharedPki::get().pki->dir();
  const std::string prefix = (scratch / "erin").string();
  ASSERT_EQ(
      0, run({"--pki", pkiDir, "--issue-session", "erin", "--domain", "tessary", "--out", prefix}));
  Credential erin{readCertFile(prefix + ".crt"), readKeyFile(prefix + ".key")};
  ASSERT_TRUE(erin.cert && erin.key);

  std::unique_ptr<ServerProcess> server =
      ServerProcess::start(TESSARY_DIRSERVER, {"--pki", pkiDir, "--listen", "127.0.0.1:0"});
  ASSERT_NE(nullptr, server);
  EXPECT_EQ("listening on 127.0.0.1:" + std::to_string(server->port()), server->listeningLine());

  DirClient client;
  client.connect(server->port(), &erin);
  ASSERT_TRUE(client.waitFor("complete"));
  RequestWriter writer;
  DirectoryObject root = RequestWriter::root();
  client.send(DirProtocol::askDomainAttributes(nullptr));
  EXPECT_EQ(M_DOMAIN_ATTRIBUTES, client.reply(0, M_DOMAIN_ATTRIBUTES).id);
  client.send(DirProtocol::resolve(writer.at(1, &root),
                                   RequestWriter::entry("ou:name=people").get(), nullptr));
  EXPECT_EQ(M_RESOLVE_REPLY, client.reply(1).id);

  // The server closes its connections as it stops.
  EXPECT_EQ(0, server->stop(SIGTERM));
  EXPECT_TRUE(client.waitFor("closed")) << ::testing::PrintToString(client.events());
}

}  // namespace
}  // namespace tessary::dirserver::testing
