// Certificates and keys for tests of TLS links, made with OpenSSL when a test
// first asks for them: nothing is committed and nothing is fetched. One CA
// signs what a well-configured peer would present; the rest are the ways a
// peer can be wrong (unknown issuer, expired, other host, other key).
//
// All RSA keys are 2048 bits, all signatures SHA-256. Generating an RSA key
// takes a noticeable fraction of a second, and CTest runs every test case in
// a process of its own; so each key and certificate is made on first use
// only, once, and tests share one set per process (TestPki::shared()).
// Certificates with particular contents are issued on demand without new
// keys (issueClientCert).
#ifndef TESSARY_TESTS_SUPPORT_TEST_PKI_H_
#define TESSARY_TESTS_SUPPORT_TEST_PKI_H_

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessary::testing {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct SslCtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// A certificate and the private key it certifies, both owned by a TestPki
// (or, from issueClientCert, the certificate by the caller).
struct TestCredential {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
};

// What issueClientCert puts in a client certificate. A principal is carried
// in the private extensions "1.1.1.1" (identity) and "1.1.1.2" (signature),
// each written as a DER UTF8String unless bareOctets asks for the text's own
// bytes (issuers do both); an absent text leaves its extension out.
struct ClientCertSpec {
  std::string commonName = "agent";
  std::optional<std::string> identity;
  std::optional<std::string> signature;
  bool bareOctets = false;
  int64_t serial = 0;  // 0: the next serial number of this PKI
};

class TestPki {
 public:
  // Issuer common names; a principal's domain is its issuer's common name.
  static constexpr const char* kCaName = "tessary-test-ca";
  static constexpr const char* kUntrustedCaName = "tessary-untrusted-ca";
  static constexpr const char* kWrongHost = "wrong.example";

  // Makes nothing yet; each accessor makes what it returns, and what that
  // depends on, on first use, once, whichever threads ask. Tests normally
  // use shared().
  TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;
  ~TestPki();

  // The process-wide set. Never destroyed, so threads still running at exit
  // may keep using it.
  static const TestPki& shared();

  // Each accessor throws std::runtime_error, with OpenSSL's complaint, when
  // OpenSSL fails to make what it returns.

  // The trusted CA: self-signed, CA:TRUE, keyCertSign and cRLSign.
  const TestCredential& ca() const;
  // For localhost: subjectAltName DNS:localhost and IP:127.0.0.1, signed by ca().
  const TestCredential& server() const;
  // The agent's key pair with a certificate signed by ca(), fit for client
  // and server use (an agent also accepts connections with it); no
  // principal extensions.
  const TestCredential& client() const;
  EVP_PKEY* agentKey() const;
  // A key pair that no certificate here certifies.
  EVP_PKEY* wrongKey() const;
  // A second, self-signed CA that nothing trusts, and a localhost server
  // certificate it signed (on the server() key).
  const TestCredential& untrustedCa() const;
  const TestCredential& untrustedServer() const;
  // Localhost, signed by ca() on the server() key, valid from two days ago
  // until yesterday.
  const TestCredential& expiredServer() const;
  // Localhost, signed by ca(), on an EC P-256 key.
  const TestCredential& ecServer() const;
  // Signed by ca() on the server() key, for kWrongHost only.
  const TestCredential& wrongHostServer() const;

  // A new client certificate on agentKey(), signed by ca(). Null when
  // OpenSSL refuses the contents.
  X509Ptr issueClientCert(const ClientCertSpec& spec) const;

  // PEM texts: a certificate; an unencrypted PKCS#8 private key; the
  // SubjectPublicKeyInfo of a key (the form keys on file are kept in).
  static std::string certPem(X509* cert);
  static std::string privateKeyPem(EVP_PKEY* key);
  static std::string publicKeyPem(EVP_PKEY* key);

  // Writes a PEM file; a private key file is readable by its owner only.
  static bool writeCertPem(const std::filesystem::path& file, X509* cert);
  static bool writePrivateKeyPem(const std::filesystem::path& file, EVP_PKEY* key);
  static bool writePublicKeyPem(const std::filesystem::path& file, EVP_PKEY* key);

  // Writes the whole set into dir for code that reads files: ca.pem,
  // server.pem, server.key, client.pem, client.key (the agent key),
  // client.pub, wrong.key, wrong.pub, untrusted-ca.pem, untrusted-server.pem,
  // expired-server.pem, ec-server.pem, ec-server.key, wrong-host.pem. The
  // certificates other than ca's and ec-server's use server.key.
  bool writeFiles(const std::filesystem::path& dir) const;

  // A context for a test peer that accepts connections presenting
  // `identity`. With clientCa, it demands a client certificate and verifies
  // it against clientCa; without, it asks for none.
  static SslCtxPtr serverContext(const TestCredential& identity, X509* clientCa = nullptr);
  // A context for a test peer that connects: it verifies the server against
  // trustedCa alone (no default trust locations) and, unless host is null,
  // checks that the certificate names host (a DNS name or an IP address).
  // Without trustedCa it verifies nothing, as a link that compares the
  // server's key with a key on file instead. With an identity it presents
  // that client certificate.
  static SslCtxPtr clientContext(X509* trustedCa, const char* host = "localhost",
                                 const TestCredential* identity = nullptr);

 private:
  struct KeySlot {
    std::once_flag once;
    EvpPkeyPtr key;
  };
  struct CertSlot {
    std::once_flag once;
    X509Ptr cert;
    TestCredential credential;
  };

  // The slot's content, made by the first caller; racing callers wait.
  static EVP_PKEY* built(KeySlot& slot, bool ec);
  template <typename Build>  // Build: () -> pair<X509Ptr, EVP_PKEY*>
  const TestCredential& built(CertSlot& slot, Build build) const;

  const TestCredential& makeCa(CertSlot& slot, KeySlot& key, const char* name) const;
  int64_t nextSerial() const { return _serial.fetch_add(1); }

  mutable std::atomic<int64_t> _serial{1};
  mutable KeySlot _caKey, _serverKey, _agentKey, _wrongKey, _untrustedCaKey, _ecKey;
  mutable CertSlot _ca, _server, _client, _untrustedCa, _untrustedServer, _expiredServer,
      _ecServer, _wrongHostServer;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_TEST_PKI_H_
