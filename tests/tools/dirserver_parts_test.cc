// The parts of tessary-dirserver that need no connection: its PKI and the
// principal its session certificates carry, the tree file, the push script
// and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cert_maker.h"
#include "dirserver_fixture.h"
#include "push_script.h"
#include "server_options.h"
#include "support/scratch_dir.h"
#include "values/acl.h"
#include "values/attributes.h"

namespace tessary::dirserver::testing {
namespace {

using tessary::testing::ScratchDir;

TEST(DirServerPkiTest, ASessionCertificateCarriesThePrincipal) {
  ServerPki& pki = *SharedPki::get().pki;
  Credential session;
  std::string error;
  // With no identity given, the encoded principal is built from the user and domain, as the
  // expected string shows.
  SessionSpec spec{"bob", "lab.example", std::nullopt, 1};
  ASSERT_TRUE(pki.issueSession(spec, &session, &error)) << error;
  std::unique_ptr<Principal> p(Principal::createFromCertificate(session.cert.get()));
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("1`bob,`bob,,Users@lab.example", p->getEncodedString());
  EXPECT_STREQ("lab.example", p->getDomain());
  // The session ID the principal reports is the certificate's serial number.
  EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(session.cert.get())), p->getSessionId());
  EXPECT_GT(p->getSessionId(), 0);
  EXPECT_EQ(32u, std::strlen(p->getSig()));
  EXPECT_EQ("bob", p->loginUser().value_or(""));
  EXPECT_EQ("bob", p->tessaryUser().value_or(""));
  EXPECT_TRUE(pki.verifyClient(session.cert.get()));
  EXPECT_FALSE(pki.verifyClient(pki.serverCert()));  // not a client certificate

  // With an explicit identity, the encoded string is kept as given rather than built from the
  // user.
  spec.identity = "1`carol,x`carol,y,Admins@lab.example";
  ASSERT_TRUE(pki.issueSession(spec, &session, &error)) << error;
  p.reset(Principal::createFromCertificate(session.cert.get()));
  EXPECT_STREQ("1`carol,x`carol,y,Admins@lab.example", p->getEncodedString());
}

TEST(DirServerPkiTest, RefusesNamesItCannotKeep) {
  ServerPki& pki = *SharedPki::get().pki;
  Credential session;
  std::string error;
  // Each refused domain is empty or holds a slash, a leading dot or a space. Domains end up as key
  // file names under domains/, as the reopen test below shows.
  for (const char* domain : {"", "../up", "a/b", ".hidden", "sp ace"}) {
    EXPECT_FALSE(pki.issueSession({"bob", domain, std::nullopt, 1}, &session, &error)) << domain;
  }
  // Each refused user is empty or holds a comma or a backtick, both of which act as separators in
  // the encoded principal strings above.
  for (const char* user : {"", "a,b", "a`b"}) {
    EXPECT_FALSE(pki.issueSession({user, "tessary", std::nullopt, 1}, &session, &error)) << user;
  }
}

TEST(DirServerPkiTest, ReopeningKeepsTheCaAndTheFilesArePrivate) {
  ScratchDir scratch("dirserver-pki-reopen");
  const std::string dir = (scratch / "pki").string();
  std::string error;
  // Opening an empty scratch directory creates a new PKI. Opening it a second time must load the
  // same CA, so a session issued by the first instance still verifies in the second.
  std::unique_ptr<ServerPki> first = ServerPki::open(dir, &error);
  ASSERT_NE(nullptr, first) << error;
  Credential session;
  ASSERT_TRUE(first->issueSession({"dave", "tessary", std::nullopt, 1}, &session, &error));
  std::unique_ptr<ServerPki> second = ServerPki::open(dir, &error);
  ASSERT_NE(nullptr, second) << error;
  EXPECT_EQ(0, X509_cmp(first->caCert(), second->caCert()));
  EXPECT_TRUE(second->verifyClient(session.cert.get()));

  struct stat st {};
  // Key files must be readable by the owner only (0600), and the directory itself must be 0700.
  for (const char* file : {"ca.key", "server.key", "domains/tessary.key"}) {
    ASSERT_EQ(0, ::stat((dir + "/" + file).c_str(), &st)) << file;
    EXPECT_EQ(0600u, st.st_mode & 0777) << file;
  }
  ASSERT_EQ(0, ::stat(dir.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);

  // A directory others can reach is no place for keys.
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(nullptr, ServerPki::open(dir, &error));
  EXPECT_NE(std::string::npos, error.find("mode 0700")) << error;
}

TEST(DirServerTreeFileTest, ReadsNodesAttributesAclsAndTheDomain) {
  const char* text = R"({
    "domain": "lab", "attributes": {"site": "north"},
    "children": [ {"entry": "ou:name=a", "acl": "x``", "children": [
                     {"entry": "host:name=h1", "attributes": {"cpus": 4}} ]} ] })";
  ServedTree tree;
  std::string error;
  ASSERT_TRUE(TreeFile::parse(text, "t", std::nullopt, &tree, &error)) << error;
  EXPECT_EQ("lab", tree.domain);
  // The tree holds the root and two nodes. ftPort "14001" is not in the text, so it comes from the
  // domain attributes supplied when none are given.
  EXPECT_EQ(3u, tree.tree->size());  // the root and two nodes
  EXPECT_STREQ("14001", tree.domainAttributes->getStringAttribute("ftPort"));

  DirectoryObject root("Dlab", nullptr);
  Attributes* rootAttrs = nullptr;
  // getAttributes returns 0 on success and fills rootAttrs with an object the caller must delete.
  ASSERT_EQ(0, tree.tree->getAttributes(nullptr, &root, rootAttrs));
  EXPECT_STREQ("north", rootAttrs->getStringAttribute("site"));
  delete rootAttrs;

  ServedTree renamed;
  // A domain passed to parse replaces the one in the file.
  ASSERT_TRUE(TreeFile::parse(text, "t", std::string("other"), &renamed, &error));
  EXPECT_EQ("other", renamed.domain);
}

TEST(DirServerTreeFileTest, SaysWhereATreeIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Errors name the source ("t") followed by the JSON path, with an entry's text in parentheses,
  // or a line number for a syntax error ("t:1:"). Only substrings are checked.
  const Case cases[] = {
      {"[1]", "t: the tree must be a JSON object"},
      {"{", "t:1:"},
      {R"({"children": 3})", "t: \"children\" is not an array"},
      {R"({"children": [ {"entry": "ou:name=a"}, 7 ]})", "t/children[1]: not an object"},
      {R"({"children": [ {"attributes": {}} ]})", "t/children[0]: no \"entry\" text"},
      {R"({"children": [ {"entry": "ou:name=<a"} ]})", "malformed entry"},
      {R"({"children": [ {"entry": "ou:name=a"}, {"entry": "ou:name=a"} ]})", "is there twice"},
      {R"({"children": [ {"entry": "ou:name=a", "children": [ {"entry": "h:n=1", "acl": 5} ]} ]})",
       "t/children[0](ou:name=a)/children[0]: \"acl\" is not a text"},
      {R"({"domainAttributes": "x"})", "\"domainAttributes\" is not an object"},
  };
  for (const Case& c : cases) {
    ServedTree tree;
    std::string error;
    EXPECT_FALSE(TreeFile::parse(c.text, "t", std::nullopt, &tree, &error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.text << " -> " << error;
  }
}

TEST(DirServerPushScriptTest, ReadsThePushableMessages) {
  std::vector<Push> pushes;
  std::string error;
  // "message" takes a message name or a number; 33 is expected to read as M_MARK_START_ALERT_SYNC.
  ASSERT_TRUE(PushScript::parse(R"([
      {"message": "M_ALERT_CLEAR", "alertId": "a-1", "afterMs": 5},
      {"message": 33, "afterDomainAttributes": true},
      {"message": "M_DOMAIN_ATTRIBUTES", "attributes": {"ftPort": "1"}}])",
                                "p", &pushes, &error))
      << error;
  ASSERT_EQ(3u, pushes.size());
  EXPECT_EQ(M_ALERT_CLEAR, pushes[0].id);
  EXPECT_EQ("a-1", pushes[0].text);
  EXPECT_EQ(5, pushes[0].afterMs);
  EXPECT_EQ(M_MARK_START_ALERT_SYNC, pushes[1].id);
  EXPECT_TRUE(pushes[1].afterDomainAttributes);
  EXPECT_STREQ("1", pushes[2].attributes->getStringAttribute("ftPort"));

  // Refused inputs: a top level that is not an array, message types that cannot be pushed, given
  // by name or by number, and a negative afterMs.
  for (const char* bad : {R"({})", R"([{"message": "M_RESOLVE"}])", R"([{"message": 36}])",
                          R"([{"message": 40}])", R"([{"message": 33, "afterMs": -1}])"}) {
    std::vector<Push> none;
    EXPECT_FALSE(PushScript::parse(bad, "p", &none, &error)) << bad;
  }
}

TEST(DirServerOptionsTest, TheListenAddressAndTheNumbers) {
  struct Case {
    std::vector<const char*> args;
    int status;
    const char* host;
    const char* port;
  };
  // Status 2 means the options were refused: port 65536 or -1, a missing port, a non-numeric
  // delay, --cert or --issue-session given alone, or an unknown flag. "*" is accepted as a host.
  const Case cases[] = {
      {{"--listen", "127.0.0.1:0"}, 0, "127.0.0.1", "0"},
      {{"--listen", "localhost:4480"}, 0, "localhost", "4480"},
      {{"--listen", "*:65535"}, 0, "*", "65535"},
      {{"--listen", "127.0.0.1:65536"}, 2, "", ""},
      {{"--listen", "127.0.0.1"}, 2, "", ""},
      {{"--listen", "127.0.0.1:-1"}, 2, "", ""},
      {{"--delay-ms", "x"}, 2, "", ""},
      {{"--cert", "a.pem"}, 2, "", ""},
      {{"--issue-session", "u"}, 2, "", ""},
      {{"--bogus"}, 2, "", ""},
  };
  for (const Case& c : cases) {
    // argv[0] is the program name, as on a real command line. const_cast is needed because the
    // parser takes char*.
    std::vector<char*> argv{const_cast<char*>("tessary-dirserver")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    ServerOptions o;
    std::string error;
    const int status = parseServerOptions(static_cast<int>(argv.size()), argv.data(), &o, &error);
    EXPECT_EQ(c.status, status) << c.args[0] << " " << error;
    // Host and port are only filled in when parsing succeeds.
    if (status == 0) {
      EXPECT_EQ(c.host, o.listenHost);
      EXPECT_EQ(c.port, o.listenPort);
    }
  }
}

}  // namespace
}  // namespace tessary::dirserver::testing
