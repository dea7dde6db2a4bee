// The scripted behaviours of tessary-dirserver as a client meets them, and
// the certificates it lets in.
#include <gtest/gtest.h>
#include <openssl/x509v3.h>

#include <chrono>

#include "cert_maker.h"
#include "dirserver_fixture.h"
#include "mute_listener.h"
#include "values/attributes.h"

namespace tessary::dirserver::testing {
namespace {

// A self-signed certificate that copies what a session certificate of
// domain "tessary" says, issuer name included: only the signature differs.
const Credential& forgedSession() {
  static Credential* forged = [] {
    auto* c = new Credential;
    c->key = newRsaKey();
    CertSpec spec;
    spec.commonName = "tessary";
    spec.subjectKey = c->key.get();
    spec.serial = 5;
    spec.validSeconds = 3600;
    spec.extensions = {{NID_ext_key_usage, "clientAuth"}};
    spec.textExtensions = {{"1.1.1.1", "1`mallory,`mallory"}};
    c->cert = makeCertificate(spec);
    return c;
  }();
  return *forged;
}

// One row of the handshake table. cert picks what the client presents: alice's session from the
// shared PKI, the forged copy, or nothing, which leaves the connection's one-off identity.
// serverVersion 0 means the version is not checked.
struct Handshake {
  const char* what;
  Behaviour behaviour;
  enum { kSession, kForged, kNone } cert;
  const char* event;
  int serverVersion;
};

Behaviour refusing() {
  Behaviour b;
  b.refuse = true;
  return b;
}

Behaviour completingWith(int version) {
  Behaviour b;
  b.completeVersion = version;
  return b;
}

TEST(DirServerBehaviourTest, TheTypeExchangeCompletesOrRefuses) {
  // Every case where the server must turn the client away expects the same event, "noconnect -21",
  // whatever the cause.
  const Handshake cases[] = {
      {"a session of its PKI", {}, Handshake::kSession, "complete", 2},
      {"version 1", completingWith(1), Handshake::kSession, "complete", 1},
      {"refusing", refusing(), Handshake::kSession, "noconnect -21", 0},
      {"a certificate of another issuer", {}, Handshake::kForged, "noconnect -21", 0},
      {"no certificate of the client's own", {}, Handshake::kNone, "noconnect -21", 0},
  };
  for (const Handshake& c : cases) {
    std::unique_ptr<DirServer> server = startServer(c.behaviour);
    ASSERT_NE(nullptr, server) << c.what;
    DirClient client;
    client.connect(server->port(), c.cert == Handshake::kSession  ? &SharedPki::get().alice
                                   : c.cert == Handshake::kForged ? &forgedSession()
                                                                  : nullptr);
    EXPECT_TRUE(client.waitFor(c.event))
        << c.what << ": " << ::testing::PrintToString(client.events());
    // The server version is only checked where the handshake completes, since a refused connection
    // has none to report.
    if (c.serverVersion != 0) {
      EXPECT_EQ(c.serverVersion, client.connection()->serverVersion()) << c.what;
    }
  }
}

// A server that never answers the type announcement: the client gives up
// when its lost time has passed.
TEST(DirServerBehaviourTest, ASilentHandshakeLeavesTheClientWithoutCompletion) {
  // No startServer here, so the library is composed directly before the PKI's certificate and key
  // are handed to the mute listener.
  composeLibrary();
  ServerPki& pki = *SharedPki::get().pki;
  std::string error;
  std::unique_ptr<MuteListener> mute =
      MuteListener::start(pki.serverCert(), pki.serverKey(), "127.0.0.1", 0, &error);
  ASSERT_NE(nullptr, mute) << error;
  // comsSettings() returns a shared, writable object, so the lost time is changed on a copy-saved
  // original and put back at the end.
  const ComsSettings saved = comsSettings();
  // 300 ms keeps the expected "noconnect -20" well inside waitFor's default 10 s wait.
  comsSettings().lostMs = 300;
  DirClient client;
  client.connect(mute->port(), &SharedPki::get().alice);
  EXPECT_TRUE(client.waitFor("noconnect -20")) << ::testing::PrintToString(client.events());
  // Disconnect before restoring the settings, so the connection stops while the short lost time
  // still applies.
  client.disconnect();
  comsSettings() = saved;
}

class DirServerScriptTest : public ::testing::Test {
 protected:
  void connectWith(Behaviour b) {
    server = startServer(std::move(b));
    ASSERT_NE(nullptr, server);
    client.connect(server->port(), &SharedPki::get().alice);
    ASSERT_TRUE(client.waitFor("complete"));
  }
  // The request ID goes into the target that writer.at builds, and the server's reply carries it
  // back, which lets tests match replies with client.reply(id).
  void askAttributes(int64_t id) { client.send(DirProtocol::getAttributes(writer.at(id, &root))); }

  std::unique_ptr<DirServer> server;
  DirClient client;
  RequestWriter writer;
  DirectoryObject root = RequestWriter::root();
};

TEST_F(DirServerScriptTest, WithoutDomainAttributesTheRequestStaysUnanswered) {
  Behaviour b;
  b.noDomainAttributes = true;
  connectWith(b);
  // With noDomainAttributes set this request gets no answer, so message 0 must be the reply to
  // request 1.
  client.send(DirProtocol::askDomainAttributes(nullptr));
  askAttributes(1);
  // Answers go in order: the first one is the attributes request's.
  Received first = client.message(0);
  EXPECT_EQ(M_GET_ATTRIBUTES_REPLY, first.id);
  EXPECT_EQ(1, first.in->requestId);
}

TEST_F(DirServerScriptTest, ASilentServerAnswersNothing) {
  Behaviour b;
  b.silent = true;
  connectWith(b);
  client.send(DirProtocol::askDomainAttributes(nullptr));
  askAttributes(1);
  // message() returns a default Received, with id 0, once its 300 ms wait runs out.
  EXPECT_EQ(0, client.message(0, 300).id);
  EXPECT_EQ(0u, client.messageCount());
}

TEST_F(DirServerScriptTest, DroppingAfterNMessagesLosesTheConnection) {
  Behaviour b;
  // After two replies the server drops the connection, so the client sees "lost" and exactly two
  // messages.
  b.dropAfter = 2;
  connectWith(b);
  askAttributes(1);
  askAttributes(2);
  EXPECT_EQ(2, client.reply(2).in->requestId);
  EXPECT_TRUE(client.waitFor("lost"));
  EXPECT_EQ(2u, client.messageCount());
}

TEST_F(DirServerScriptTest, ClosingAfterNMessagesClosesTheConnection) {
  Behaviour b;
  b.dropAfter = 1;
  // closeInstead makes the same cut an orderly close, reported as "closed" rather than "lost".
  b.closeInstead = true;
  connectWith(b);
  askAttributes(1);
  EXPECT_EQ(M_GET_ATTRIBUTES_REPLY, client.reply(1).id);
  EXPECT_TRUE(client.waitFor("closed"));
}

TEST_F(DirServerScriptTest, DelayedRepliesComeNoSoonerThanTheDelay) {
  Behaviour b;
  b.delayMs = 300;
  connectWith(b);
  // The time is taken before either request is sent, so the elapsed time bounds the delay from
  // below.
  const auto sent = std::chrono::steady_clock::now();
  askAttributes(1);
  askAttributes(2);
  EXPECT_EQ(M_GET_ATTRIBUTES_REPLY, client.reply(1).id);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(300));
  EXPECT_EQ(2, client.message(1).in->requestId);  // still in order
}

TEST_F(DirServerScriptTest, PushesFollowTheCompletionOrTheDomainAttributes) {
  Behaviour b;
  Push clear;
  clear.id = M_ALERT_CLEAR;
  clear.text = "alert-1";
  Push endSync;
  endSync.id = M_MARK_END_ALERT_SYNC;
  endSync.afterDomainAttributes = true;
  // endSync is listed first but waits for the domain attributes, so clear, which follows
  // completion, arrives as message 0. Asking for the domain attributes then yields
  // M_DOMAIN_ATTRIBUTES followed by the end-sync push.
  b.pushes = {endSync, clear};
  connectWith(b);
  Received first = client.message(0);
  EXPECT_EQ(M_ALERT_CLEAR, first.id);
  EXPECT_EQ("alert-1", first.in->text1);
  client.send(DirProtocol::askDomainAttributes(nullptr));
  EXPECT_EQ(M_DOMAIN_ATTRIBUTES, client.message(1).id);
  EXPECT_EQ(M_MARK_END_ALERT_SYNC, client.message(2).id);
}

}  // namespace
}  // namespace tessary::dirserver::testing
