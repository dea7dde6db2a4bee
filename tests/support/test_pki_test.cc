// The test PKI holds what it promises: chains that verify or fail for the
// intended reason, names that match or not, keys that belong together, files
// that read back, and contexts that complete (or refuse) a real handshake.
#include "support/test_pki.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace tessary::testing {
namespace {

// Deleters for the unique_ptrs in verifyError, so each early return there frees whatever was
// already made.
struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
// sk_X509_free frees only the stack and not the certificates in it, so the intermediate pushed in
// verifyError stays owned by the PKI.
struct X509StackFree {
  void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); }
};
// unique_ptr never calls its deleter on null, so a failed fopen is never passed to fclose.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Every named accessor below goes through this one process-wide set, so each credential is built
// once per process however many cases use it.
const TestPki& pki() { return TestPki::shared(); }

// Named accessors, so that tables can refer to credentials of the shared PKI
// before it is built.
using CredentialOf = const TestCredential& (*)();
// These are plain functions, so they fit CredentialOf and can sit in the parameter tables; they
// are called only inside a test body, so building a credential, and any throw from OpenSSL,
// happens during a test and not while the tables are initialised.
const TestCredential& ca() { return pki().ca(); }
const TestCredential& server() { return pki().server(); }
const TestCredential& client() { return pki().client(); }
const TestCredential& untrustedCa() { return pki().untrustedCa(); }
const TestCredential& untrustedServer() { return pki().untrustedServer(); }
const TestCredential& expiredServer() { return pki().expiredServer(); }
const TestCredential& ecServer() { return pki().ecServer(); }
const TestCredential& wrongHostServer() { return pki().wrongHostServer(); }

// ---- Chains

// The verification error of leaf against a store trusting only `trusted`,
// with `chain` offered as untrusted intermediates (may be null).
int verifyError(X509* leaf, X509* trusted, X509* chain, int purpose) {
  // Returns -1 when setup fails or verification fails without recording an error; no X509_V_
  // constant is negative, so -1 never equals an expected code.
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  std::unique_ptr<STACK_OF(X509), X509StackFree> untrusted(sk_X509_new_null());
  // The store gets no default locations, so `trusted` is the only anchor and system CAs play no
  // part.
  if (!store || !ctx || !untrusted || X509_STORE_add_cert(store.get(), trusted) != 1) return -1;
  // The intermediate is untrusted: it can extend the chain but cannot end it. Offering the
  // untrusted CA therefore turns UNABLE_TO_GET_ISSUER_CERT_LOCALLY into SELF_SIGNED_CERT_IN_CHAIN.
  if (chain != nullptr) sk_X509_push(untrusted.get(), chain);
  if (X509_STORE_CTX_init(ctx.get(), store.get(), leaf, untrusted.get()) != 1) return -1;
  // The purpose also checks that the leaf's usage fits the role, which is how server_as_client
  // ends in X509_V_ERR_INVALID_PURPOSE while the agent's certificate passes as a server.
  X509_STORE_CTX_set_purpose(ctx.get(), purpose);
  int ok = X509_verify_cert(ctx.get());
  int error = X509_STORE_CTX_get_error(ctx.get());
  // A failed verification can leave entries on this thread's error queue; clearing them keeps
  // later queue checks in the same test meaningful.
  ERR_clear_error();
  // Example: the expired server gives ok 0 and error CERT_HAS_EXPIRED, which is returned; the
  // trusted server gives ok 1 and X509_V_OK (0).
  return ok == 1 ? X509_V_OK : (error == X509_V_OK ? -1 : error);
}

struct ChainCase {
  const char* name;
  CredentialOf leaf;
  // Called only when non-null; its certificate is pushed as an untrusted intermediate.
  CredentialOf intermediate;  // offered untrusted with the leaf; may be null
  // An X509_PURPOSE_ value; X509_PURPOSE_ANY for the CAs themselves.
  int purpose;
  // The expected return of verifyError, X509_V_OK when the chain must verify.
  int error;
};

// gtest prints a failing parameter with this overload, showing the case name instead of the
// struct's raw bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class TestPkiChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(TestPkiChainTest, VerifiesAgainstTheTrustedCa) {
  const ChainCase& c = GetParam();
  // The intermediate accessor is called only when the case names one.
  X509* chain = c.intermediate != nullptr ? c.intermediate().cert : nullptr;
  // On failure the message gives the text of the expected error code, not of the one obtained.
  EXPECT_EQ(verifyError(c.leaf().cert, ca().cert, chain, c.purpose), c.error)
      << X509_verify_cert_error_string(c.error);
}

// The name lambda turns each case name into the test's name, so the names must stay unique and
// hold only letters, digits and underscores. verifyError sets no host, which is why wrong_host
// verifies with X509_V_OK here.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TestPkiChainTest,
    ::testing::Values(
        ChainCase{"ca", ca, nullptr, X509_PURPOSE_ANY, X509_V_OK},
        ChainCase{"server", server, nullptr, X509_PURPOSE_SSL_SERVER, X509_V_OK},
        ChainCase{"client", client, nullptr, X509_PURPOSE_SSL_CLIENT, X509_V_OK},
        ChainCase{"client_as_server", client, nullptr, X509_PURPOSE_SSL_SERVER, X509_V_OK},
        ChainCase{"ec_server", ecServer, nullptr, X509_PURPOSE_SSL_SERVER, X509_V_OK},
        // The chain is sound; only the name is wrong.
        ChainCase{"wrong_host", wrongHostServer, nullptr, X509_PURPOSE_SSL_SERVER, X509_V_OK},
        // A server certificate cannot stand in for a client.
        ChainCase{"server_as_client", server, nullptr, X509_PURPOSE_SSL_CLIENT,
                  X509_V_ERR_INVALID_PURPOSE},
        ChainCase{"untrusted_server", untrustedServer, nullptr, X509_PURPOSE_SSL_SERVER,
                  X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        ChainCase{"untrusted_server_with_its_ca", untrustedServer, untrustedCa,
                  X509_PURPOSE_SSL_SERVER, X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN},
        ChainCase{"untrusted_ca", untrustedCa, nullptr, X509_PURPOSE_ANY,
                  X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        ChainCase{"expired_server", expiredServer, nullptr, X509_PURPOSE_SSL_SERVER,
                  X509_V_ERR_CERT_HAS_EXPIRED}),
    [](const ::testing::TestParamInfo<ChainCase>& param) { return param.param.name; });

// X509_check_issued(issuer, subject) returns X509_V_OK when the subject fits the issuer, so
// passing ca() twice checks that it issued itself.
TEST(TestPkiTest, CaIsASelfSignedCertificateSigner) {
  EXPECT_EQ(X509_check_issued(ca().cert, ca().cert), X509_V_OK);
  EXPECT_EQ(X509_check_ca(ca().cert), 1);
  EXPECT_NE(X509_get_key_usage(ca().cert) & KU_KEY_CERT_SIGN, 0u);
  EXPECT_EQ(X509_check_ca(untrustedCa().cert), 1);
  // X509_check_ca returns 0 for a certificate that is not a CA, so every leaf must give 0.
  for (CredentialOf leaf : {server, client, expiredServer, ecServer, wrongHostServer}) {
    EXPECT_EQ(X509_check_ca(leaf().cert), 0);
  }
}

TEST(TestPkiTest, IssuersAreTheNamedCas) {
  struct Case {
    CredentialOf cert;
    const char* issuer;
  } cases[] = {{ca, TestPki::kCaName},
               {server, TestPki::kCaName},
               {client, TestPki::kCaName},
               {expiredServer, TestPki::kCaName},
               {ecServer, TestPki::kCaName},
               {wrongHostServer, TestPki::kCaName},
               {untrustedCa, TestPki::kUntrustedCaName},
               {untrustedServer, TestPki::kUntrustedCaName}};
  // X509_NAME_get_text_by_NID leaves the buffer untouched when there is no common name, so a
  // missing name compares as "" and fails instead of reading garbage.
  for (const Case& c : cases) {
    char cn[256] = "";
    X509_NAME_get_text_by_NID(X509_get_issuer_name(c.cert().cert), NID_commonName, cn,
                              sizeof(cn));
    EXPECT_STREQ(cn, c.issuer);
  }
}

TEST(TestPkiTest, KeysAndSignaturesAreOfTheRequiredStrength) {
  struct Case {
    const char* name;
    CredentialOf cred;
    const char* type;
    int minBits;
  } cases[] = {{"ca", ca, "RSA", 2048},
               {"server", server, "RSA", 2048},
               {"client", client, "RSA", 2048},
               {"untrusted_ca", untrustedCa, "RSA", 2048},
               {"untrusted_server", untrustedServer, "RSA", 2048},
               {"expired_server", expiredServer, "RSA", 2048},
               {"wrong_host", wrongHostServer, "RSA", 2048},
               {"ec_server", ecServer, "EC", 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // X509_get0_pubkey returns the certificate's own key without a new reference, so it is not
    // freed here.
    EVP_PKEY* key = X509_get0_pubkey(c.cred().cert);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(key, c.type));
    // Bits are the RSA modulus size or the EC curve size: 2048 for every RSA key, 256 for the
    // P-256 key.
    EXPECT_GE(EVP_PKEY_get_bits(key), c.minBits);
    int digest = NID_undef;
    // Only the digest output is asked for; the other outputs are passed as null.
    ASSERT_EQ(X509_get_signature_info(c.cred().cert, &digest, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(digest, NID_sha256);
  }
  // prime256v1 is OpenSSL's group name for P-256.
  char group[64] = "";
  ASSERT_EQ(EVP_PKEY_get_group_name(ecServer().key, group, sizeof(group), nullptr), 1);
  EXPECT_STREQ(group, "prime256v1");
  // wrongKey has no certificate, so the table cannot reach it and it is checked on its own.
  EXPECT_TRUE(EVP_PKEY_is_a(pki().wrongKey(), "RSA"));
  EXPECT_GE(EVP_PKEY_get_bits(pki().wrongKey()), 2048);
}

TEST(TestPkiTest, OnlyTheExpiredCertificateIsOutOfDate) {
  for (CredentialOf c : {ca, server, client, untrustedCa, untrustedServer, ecServer,
                         wrongHostServer}) {
    // X509_cmp_current_time is negative for a time before now and positive for one after, so each
    // certificate must have started and not yet ended.
    EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(c().cert)), 0);
    EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(c().cert)), 0);
  }
  // Only the end of the expired certificate is checked; its start is earlier still.
  EXPECT_LT(X509_cmp_current_time(X509_get0_notAfter(expiredServer().cert)), 0);
}

// ---- Names

struct HostCase {
  // The case name, which also names the test.
  const char* name;
  CredentialOf cert;
  const char* host;
  // Chooses X509_check_ip_asc for a textual address, X509_check_host for a DNS name.
  bool isAddress;
  // Both calls return 1 on a match and 0 on none; a negative result, an error, fails either way.
  bool matches;
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class TestPkiHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(TestPkiHostTest, NamesItsHost) {
  const HostCase& c = GetParam();
  // Flags 0: default matching rules; no matched name is asked back.
  int result = c.isAddress ? X509_check_ip_asc(c.cert().cert, c.host, 0)
                           : X509_check_host(c.cert().cert, c.host, 0, 0, nullptr);
  EXPECT_EQ(result, c.matches ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TestPkiHostTest,
    ::testing::Values(HostCase{"server_localhost", server, "localhost", false, true},
                      HostCase{"server_loopback", server, "127.0.0.1", true, true},
                      HostCase{"server_other_address", server, "127.0.0.2", true, false},
                      HostCase{"server_ipv6_loopback", server, "::1", true, false},
                      HostCase{"server_wrong_host", server, "wrong.example", false, false},
                      HostCase{"ec_server_localhost", ecServer, "localhost", false, true},
                      HostCase{"ec_server_loopback", ecServer, "127.0.0.1", true, true},
                      HostCase{"expired_localhost", expiredServer, "localhost", false, true},
                      HostCase{"untrusted_localhost", untrustedServer, "localhost", false, true},
                      HostCase{"wrong_host_localhost", wrongHostServer, "localhost", false,
                               false},
                      HostCase{"wrong_host_loopback", wrongHostServer, "127.0.0.1", true, false},
                      HostCase{"wrong_host_own_name", wrongHostServer, "wrong.example", false,
                               true},
                      HostCase{"client_localhost", client, "localhost", false, false}),
    [](const ::testing::TestParamInfo<HostCase>& param) { return param.param.name; });

// ---- Keys

TEST(TestPkiTest, EachCertificateMatchesItsOwnKeyOnly) {
  // Captureless lambdas convert to plain function pointers, so each row can fetch its key lazily
  // like the credential.
  struct Case {
    const char* name;
    CredentialOf cert;
    EVP_PKEY* (*key)();
    bool matches;
  } cases[] = {
      {"ca", ca, [] { return ca().key; }, true},
      {"server", server, [] { return server().key; }, true},
      {"client", client, [] { return pki().agentKey(); }, true},
      {"untrusted_ca", untrustedCa, [] { return untrustedCa().key; }, true},
      {"untrusted_server", untrustedServer, [] { return untrustedServer().key; }, true},
      {"expired_server", expiredServer, [] { return expiredServer().key; }, true},
      {"ec_server", ecServer, [] { return ecServer().key; }, true},
      {"wrong_host", wrongHostServer, [] { return wrongHostServer().key; }, true},
      {"server_agent_key", server, [] { return pki().agentKey(); }, false},
      {"client_server_key", client, [] { return server().key; }, false},
      {"server_ca_key", server, [] { return ca().key; }, false},
      {"ec_server_rsa_key", ecServer, [] { return server().key; }, false},
      {"server_ec_key", server, [] { return ecServer().key; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // X509_check_private_key returns 1 when the key is the certificate's and 0 otherwise, leaving
    // errors queued on a mismatch; hence the clear after the loop.
    EXPECT_EQ(X509_check_private_key(c.cert().cert, c.key()), c.matches ? 1 : 0);
  }
  ERR_clear_error();
}

TEST(TestPkiTest, WrongKeyMatchesNothing) {
  for (CredentialOf c : {ca, server, client, untrustedCa, untrustedServer, expiredServer,
                         ecServer, wrongHostServer}) {
    EXPECT_EQ(X509_check_private_key(c().cert, pki().wrongKey()), 0);
    // EVP_PKEY_eq returns 1 for equal keys, 0 for different ones and a negative value for keys of
    // different types, e.g. the EC key against the RSA wrongKey, so the test requires only "not
    // 1".
    EXPECT_NE(EVP_PKEY_eq(c().key, pki().wrongKey()), 1);
  }
  ERR_clear_error();
}

// ---- Principal extensions

// The text a client certificate carries in oid: the DER string's content or
// the bare octets; none without the extension.
std::optional<std::string> extensionText(X509* cert, const char* oid, bool bareOctets) {
  // With 1 as second argument the text is read only as a dotted numeric OID, never as a short or
  // long name.
  ASN1_OBJECT* obj = OBJ_txt2obj(oid, 1);
  // Starting from -1 finds the first extension with that OID.
  int index = X509_get_ext_by_OBJ(cert, obj, -1);
  ASN1_OBJECT_free(obj);
  if (index < 0) return std::nullopt;
  X509_EXTENSION* ext = X509_get_ext(cert, index);
  // The principal extensions must be non-critical, so verifiers that don't know them still accept
  // the certificate.
  EXPECT_EQ(X509_EXTENSION_get_critical(ext), 0);
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  const unsigned char* p = ASN1_STRING_get0_data(data);
  int length = ASN1_STRING_length(data);
  // In bare mode the extension's content is the text itself, returned as is.
  if (bareOctets) return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  const unsigned char* end = p + length;
  // d2i advances p past what it parsed; p != end afterwards means bytes follow the string, so the
  // content is not exactly one UTF8String.
  ASN1_UTF8STRING* utf8 = d2i_ASN1_UTF8STRING(nullptr, &p, length);
  if (utf8 == nullptr || p != end) {
    ASN1_UTF8STRING_free(utf8);
    // A marker text that no case expects, so the comparison fails and shows why.
    return "<not one DER UTF8String>";
  }
  std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(utf8)),
                   static_cast<size_t>(ASN1_STRING_length(utf8)));
  ASN1_UTF8STRING_free(utf8);
  return text;
}

// Mirrors the principal fields of ClientCertSpec; absent texts mean the extension must be absent.
struct PrincipalCase {
  const char* name;
  std::optional<std::string> identity;
  std::optional<std::string> signature;
  bool bareOctets;
};

void PrintTo(const PrincipalCase& c, std::ostream* os) { *os << c.name; }

class TestPkiPrincipalTest : public ::testing::TestWithParam<PrincipalCase> {};

TEST_P(TestPkiPrincipalTest, ClientCertificateCarriesTheGivenTexts) {
  const PrincipalCase& c = GetParam();
  ClientCertSpec spec;
  spec.commonName = "agent-7";
  spec.identity = c.identity;
  spec.signature = c.signature;
  spec.bareOctets = c.bareOctets;
  // An explicit serial, so the check below shows the spec's number is used instead of the PKI's
  // next one.
  spec.serial = 4242;
  X509Ptr cert = pki().issueClientCert(spec);
  ASSERT_TRUE(cert);
  // With nullopt on both sides, the "none" case checks that absent texts leave their extensions
  // out.
  EXPECT_EQ(extensionText(cert.get(), "1.1.1.1", c.bareOctets), c.identity);
  EXPECT_EQ(extensionText(cert.get(), "1.1.1.2", c.bareOctets), c.signature);
  EXPECT_EQ(ASN1_INTEGER_get(X509_get0_serialNumber(cert.get())), 4242);
  char cn[64] = "";
  X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, cn, sizeof(cn));
  EXPECT_STREQ(cn, "agent-7");
  // Still an ordinary client certificate of the agent: the extensions must
  // not stop it verifying.
  EXPECT_EQ(X509_check_private_key(cert.get(), pki().agentKey()), 1);
  // No host is set and only the client purpose is checked, so this passes when the extensions
  // don't interfere with an otherwise ordinary chain.
  EXPECT_EQ(verifyError(cert.get(), ca().cert, nullptr, X509_PURPOSE_SSL_CLIENT), X509_V_OK);
}

// empty_identity writes a present but empty extension, so extensionText must return "" rather than
// nullopt; utf8_text carries non-ASCII UTF-8 bytes through the DER encoding unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, TestPkiPrincipalTest,
    ::testing::Values(PrincipalCase{"none", std::nullopt, std::nullopt, false},
                      PrincipalCase{"identity_only", "1,T`alice,,staff`alice,,admin@x", std::nullopt,
                                    false},
                      PrincipalCase{"both_der", "1`bob`bob", "SIG", false},
                      PrincipalCase{"both_bare", "1`bob`bob", "SIG", true},
                      PrincipalCase{"utf8_text", "1`j\xc3\xbcrgen`j\xc3\xbcrgen", "PV", false},
                      PrincipalCase{"empty_identity", "", "PV", true}),
    [](const ::testing::TestParamInfo<PrincipalCase>& param) { return param.param.name; });

// Default specs have serial 0, so each certificate takes the PKI's next serial number; two issues
// must differ from each other and from client().
TEST(TestPkiTest, IssuedCertificatesGetDistinctSerials) {
  X509Ptr a = pki().issueClientCert(ClientCertSpec());
  X509Ptr b = pki().issueClientCert(ClientCertSpec());
  ASSERT_TRUE(a && b);
  EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(a.get()), X509_get0_serialNumber(b.get())),
            0);
  EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(a.get()),
                             X509_get0_serialNumber(client().cert)),
            0);
}

// ---- Sharing

TEST(TestPkiTest, SharedIsOneInstanceForEveryThread) {
  // Each thread writes only its own slot, and the slots are read only after every join.
  const TestPki* seen[4] = {};
  std::vector<std::thread> threads;
  for (const TestPki*& slot : seen) {
    // slot refers to one array element, captured by reference; the array outlives the threads
    // because they are joined before the function returns.
    threads.emplace_back([&slot] { slot = &TestPki::shared(); });
  }
  for (std::thread& t : threads) t.join();
  for (const TestPki* p : seen) EXPECT_EQ(p, &TestPki::shared());
}

// Threads racing to a fresh PKI's certificates, which all hang on one CA,
// get one CA, one server certificate and one client certificate.
TEST(TestPkiTest, RacingFirstUsesMakeEachThingOnce) {
  // A fresh instance, not shared(), so nothing is built yet and the threads really race to first
  // use; it is destroyed only after every thread has joined.
  TestPki fresh;
  struct Seen {
    X509* ca;
    X509* server;
    X509* client;
  } seen[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) {
    threads.emplace_back([&fresh, &seen, i] {
      // Half start from the server, half from the client, so that both
      // reach the CA first at about the same time.
      if (i % 2 == 0) seen[i].server = fresh.server().cert;
      seen[i].client = fresh.client().cert;
      seen[i].server = fresh.server().cert;
      seen[i].ca = fresh.ca().cert;
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Seen& s : seen) {
    // Equal pointers mean one object was built and handed to every thread, not equal copies.
    EXPECT_EQ(s.ca, seen[0].ca);
    EXPECT_EQ(s.server, seen[0].server);
    EXPECT_EQ(s.client, seen[0].client);
  }
  // Both certificates must fit the one CA that every thread saw.
  EXPECT_EQ(X509_check_issued(fresh.ca().cert, fresh.server().cert), X509_V_OK);
  EXPECT_EQ(X509_check_issued(fresh.ca().cert, fresh.client().cert), X509_V_OK);
}

// ---- Files

class TestPkiFilesTest : public ScratchDirTest {};

// Returns null when the file can't be opened or holds no PEM certificate.
X509Ptr readCert(const std::filesystem::path& file) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(file.c_str(), "r"));
  return X509Ptr(f ? PEM_read_X509(f.get(), nullptr, nullptr, nullptr) : nullptr);
}

// No password callback is given, so only unencrypted keys read back; isPrivate picks a private key
// or a SubjectPublicKeyInfo.
EvpPkeyPtr readKey(const std::filesystem::path& file, bool isPrivate) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return EvpPkeyPtr(isPrivate ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr)
                              : PEM_read_PUBKEY(f.get(), nullptr, nullptr, nullptr));
}

TEST_F(TestPkiFilesTest, WritesEveryCertificateAndKeyReadably) {
  // dir is the scratch directory provided by ScratchDirTest.
  ASSERT_TRUE(pki().writeFiles(dir));
  struct CertFile {
    const char* file;
    CredentialOf cred;
  } certs[] = {{"ca.pem", ca},
               {"server.pem", server},
               {"client.pem", client},
               {"untrusted-ca.pem", untrustedCa},
               {"untrusted-server.pem", untrustedServer},
               {"expired-server.pem", expiredServer},
               {"ec-server.pem", ecServer},
               {"wrong-host.pem", wrongHostServer}};
  for (const CertFile& c : certs) {
    SCOPED_TRACE(c.file);
    X509Ptr read = readCert(dir / c.file);
    ASSERT_TRUE(read);
    // X509_cmp returns 0 for identical certificates, so each file must hold exactly the credential
    // it is named for.
    EXPECT_EQ(X509_cmp(read.get(), c.cred().cert), 0);
  }
  struct KeyFile {
    const char* file;
    EVP_PKEY* (*key)();
    bool isPrivate;
  } keys[] = {{"server.key", [] { return server().key; }, true},
              {"client.key", [] { return pki().agentKey(); }, true},
              {"wrong.key", [] { return pki().wrongKey(); }, true},
              {"ec-server.key", [] { return ecServer().key; }, true},
              {"client.pub", [] { return pki().agentKey(); }, false},
              {"wrong.pub", [] { return pki().wrongKey(); }, false}};
  for (const KeyFile& k : keys) {
    SCOPED_TRACE(k.file);
    EvpPkeyPtr read = readKey(dir / k.file, k.isPrivate);
    ASSERT_TRUE(read);
    // The read key must equal the key in memory, for private and public files alike.
    EXPECT_EQ(EVP_PKEY_eq(read.get(), k.key()), 1);
    struct stat st;
    ASSERT_EQ(::stat((dir / k.file).c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits and drops the file-type bits from st_mode.
    EXPECT_EQ(st.st_mode & 0777, k.isPrivate ? 0600u : 0644u);
  }
  // A public key file holds no private half.
  EXPECT_EQ(TestPki::publicKeyPem(pki().agentKey()).find("PRIVATE"), std::string::npos);
}

// Loads by path, the way code that reads files would, so file contents and format are both tested.
TEST_F(TestPkiFilesTest, FilesLoadIntoAContextAsCodeThatReadsFilesWould) {
  ASSERT_TRUE(pki().writeFiles(dir));
  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(SSL_CTX_use_certificate_file(ctx.get(), (dir / "server.pem").c_str(),
                                         SSL_FILETYPE_PEM),
            1);
  EXPECT_EQ(SSL_CTX_use_PrivateKey_file(ctx.get(), (dir / "server.key").c_str(),
                                        SSL_FILETYPE_PEM),
            1);
  // Confirms that server.key is the key server.pem certifies.
  EXPECT_EQ(SSL_CTX_check_private_key(ctx.get()), 1);
  EXPECT_EQ(SSL_CTX_load_verify_locations(ctx.get(), (dir / "ca.pem").c_str(), nullptr), 1);
}

TEST_F(TestPkiFilesTest, AnUnwritableDirectoryIsReported) {
  // writeFiles reports failure for a directory that does not exist, and a null certificate is
  // refused rather than written.
  EXPECT_FALSE(pki().writeFiles(dir / "missing"));
  EXPECT_FALSE(TestPki::writeCertPem(dir / "x.pem", nullptr));
}

// ---- Handshakes

struct HandshakeResult {
  bool clientOk = false;  // connected and read the server's first byte
  // Accepted the handshake and wrote its byte.
  bool serverOk = false;
  // From SSL_get_verify_result, taken even when the handshake fails.
  long clientVerify = X509_V_OK;
  // Set only on success; SSL_get1_peer_certificate hands the caller a reference, released by
  // X509Ptr.
  X509Ptr serverSawPeer;
  X509Ptr clientSawPeer;
};

// Runs a handshake between the two contexts over a socket pair, the server
// on its own thread. A side that fails shuts its socket down so that the
// other is not left waiting; timeouts bound a stuck peer.
HandshakeResult handshake(SSL_CTX* serverCtx, SSL_CTX* clientCtx) {
  // Ignoring SIGPIPE for the whole process makes a write to a closed socket fail with an error
  // instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);  // a refused peer may write to a closed socket
  HandshakeResult r;
  int fds[2];
  // When no socket pair can be made, both sides report failure.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return r;
  // Ten-second timeouts on both directions make a blocked read or write fail instead of hanging
  // the test.
  timeval timeout{10, 0};
  for (int fd : fds) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  }
  SslPtr serverSsl(SSL_new(serverCtx));
  SslPtr clientSsl(SSL_new(clientCtx));
  // fds[0] is the server's end, fds[1] the client's.
  SSL_set_fd(serverSsl.get(), fds[0]);
  SSL_set_fd(clientSsl.get(), fds[1]);

  // The thread writes only serverOk and serverSawPeer, which are read after the join.
  std::thread serverThread([&] {
    // With TLS 1.3 the server may refuse the client certificate after SSL_connect has already
    // returned, so the client counts as connected only once it reads this byte.
    r.serverOk = SSL_accept(serverSsl.get()) == 1 && SSL_write(serverSsl.get(), "k", 1) == 1;
    if (r.serverOk) r.serverSawPeer.reset(SSL_get1_peer_certificate(serverSsl.get()));
    // Waits for the client to finish (or give up) before closing.
    char byte;
    // Blocks until the client shuts its end down or the timeout passes, so the server doesn't
    // close before the client has read its byte.
    if (r.serverOk) SSL_read(serverSsl.get(), &byte, 1);
    ::shutdown(fds[0], SHUT_RDWR);
    // The error queue is per thread, so the server thread clears its own.
    ERR_clear_error();
  });
  char byte = 0;
  // Short-circuiting reads only after a successful connect; the byte must be the server's 'k'.
  r.clientOk = SSL_connect(clientSsl.get()) == 1 && SSL_read(clientSsl.get(), &byte, 1) == 1 &&
               byte == 'k';
  // Still recorded when the client verifies nothing, as in unverified_untrusted_server, where the
  // chain is judged but the handshake proceeds.
  r.clientVerify = SSL_get_verify_result(clientSsl.get());
  if (r.clientOk) r.clientSawPeer.reset(SSL_get1_peer_certificate(clientSsl.get()));
  ::shutdown(fds[1], SHUT_RDWR);
  // Clears the client thread's errors after a refused handshake.
  ERR_clear_error();
  // The join comes before closing the descriptors, which the server thread still uses, and before
  // returning r.
  serverThread.join();
  ::close(fds[0]);
  ::close(fds[1]);
  // Both descriptors are closed by now; the SSL objects are freed as they leave scope.
  return r;
}

struct HandshakeCase {
  const char* name;
  CredentialOf server;
  // trust's certificate is the client's only anchor; null passes no anchor, so the client verifies
  // nothing.
  CredentialOf trust;  // what the client trusts; null: verifies nothing
  const char* host;
  CredentialOf clientIdentity;  // null: presents none
  bool serverDemandsClientCert;
  // Both sides must succeed, or both must fail.
  bool succeeds;
  // The expected result of SSL_get_verify_result on the client side.
  long clientVerify;
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

class TestPkiHandshakeTest : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(TestPkiHandshakeTest, Handshakes) {
  const HandshakeCase& c = GetParam();
  SslCtxPtr serverCtx =
      TestPki::serverContext(c.server(), c.serverDemandsClientCert ? ca().cert : nullptr);
  SslCtxPtr clientCtx = TestPki::clientContext(
      c.trust != nullptr ? c.trust().cert : nullptr, c.host,
      c.clientIdentity != nullptr ? &c.clientIdentity() : nullptr);
  // A null context means serverContext or clientContext refused its inputs.
  ASSERT_TRUE(serverCtx);
  ASSERT_TRUE(clientCtx);
  HandshakeResult r = handshake(serverCtx.get(), clientCtx.get());
  // Both sides must agree, which depends on a failing side shutting down its socket so the other
  // stops waiting.
  EXPECT_EQ(r.clientOk, c.succeeds);
  EXPECT_EQ(r.serverOk, c.succeeds);
  EXPECT_EQ(r.clientVerify, c.clientVerify) << X509_verify_cert_error_string(r.clientVerify);
  if (c.succeeds) {
    ASSERT_TRUE(r.clientSawPeer);
    EXPECT_EQ(X509_cmp(r.clientSawPeer.get(), c.server().cert), 0);
    // The server asks for no certificate unless it demands one, so even a client with an identity
    // leaves serverSawPeer empty, as in client_certificate_not_demanded.
    if (c.clientIdentity != nullptr && c.serverDemandsClientCert) {
      ASSERT_TRUE(r.serverSawPeer);
      EXPECT_EQ(X509_cmp(r.serverSawPeer.get(), c.clientIdentity().cert), 0);
    } else {
      EXPECT_FALSE(r.serverSawPeer);
    }
  }
}

// In client_certificate_missing the client verified the server and records X509_V_OK; the failure
// is the server's refusal, seen by the client only when reading the byte.
INSTANTIATE_TEST_SUITE_P(
    Peers, TestPkiHandshakeTest,
    ::testing::Values(
        HandshakeCase{"trusted_localhost", server, ca, "localhost", nullptr, false, true,
                      X509_V_OK},
        HandshakeCase{"trusted_loopback_address", server, ca, "127.0.0.1", nullptr, false, true,
                      X509_V_OK},
        HandshakeCase{"ec_server", ecServer, ca, "localhost", nullptr, false, true, X509_V_OK},
        HandshakeCase{"untrusted_server", untrustedServer, ca, "localhost", nullptr, false, false,
                      X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        HandshakeCase{"client_trusts_another_ca", server, untrustedCa, "localhost", nullptr,
                      false, false, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        HandshakeCase{"expired_server", expiredServer, ca, "localhost", nullptr, false, false,
                      X509_V_ERR_CERT_HAS_EXPIRED},
        HandshakeCase{"wrong_host", wrongHostServer, ca, "localhost", nullptr, false, false,
                      X509_V_ERR_HOSTNAME_MISMATCH},
        HandshakeCase{"wrong_address", server, ca, "127.0.0.2", nullptr, false, false,
                      X509_V_ERR_IP_ADDRESS_MISMATCH},
        // A link that compares the server's key with one on file instead:
        // the chain is still judged, but nothing ends the handshake over it.
        HandshakeCase{"unverified_untrusted_server", untrustedServer, nullptr, nullptr, nullptr,
                      false, true, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        HandshakeCase{"client_certificate", server, ca, "localhost", client, true, true,
                      X509_V_OK},
        HandshakeCase{"client_certificate_not_demanded", server, ca, "localhost", client, false,
                      true, X509_V_OK},
        HandshakeCase{"client_certificate_missing", server, ca, "localhost", nullptr, true,
                      false, X509_V_OK}),
    [](const ::testing::TestParamInfo<HandshakeCase>& param) { return param.param.name; });

TEST(TestPkiTest, ContextsRefuseAKeyThatDoesNotMatch) {
  // The server certificate paired with a key it does not certify.
  TestCredential mismatched{server().cert, pki().wrongKey()};
  EXPECT_FALSE(TestPki::serverContext(mismatched));
  EXPECT_FALSE(TestPki::clientContext(ca().cert, "localhost", &mismatched));
  // Each refusal must come back as a null context with no errors left on the queue.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
}  // namespace tessary::testing
