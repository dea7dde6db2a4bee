/*
 * Builds a set of test certificates and keys with OpenSSL on demand: a CA, a second CA, server
 * certificates that differ in issuer, validity, key type or host names, and a client certificate
 * on the agent key. Each credential or key lives in a slot filled once under std::call_once, and a
 * builder calls ca() or a key accessor first, so asking for one credential builds what it depends
 * on. makeCert turns a CertSpec into a signed X.509 v3 certificate; the accessors throw with
 * OpenSSL's error text on failure, while issueClientCert returns null. Further helpers turn
 * certificates and keys into PEM text or files and build TLS server and client contexts that
 * verify the peer against a given CA.
 */
#include "support/test_pki.h"

#include <fcntl.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessary::testing {

namespace {

// Deleters that let unique_ptr free each OpenSSL object on every early return in makeCert and
// addPrivateExtension.
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct X509NameFree {
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
struct X509ExtensionFree {
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct Asn1ObjectFree {
  void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};
struct Asn1StringFree {
  void operator()(ASN1_STRING* s) const { ASN1_STRING_free(s); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using X509NamePtr = std::unique_ptr<X509_NAME, X509NameFree>;
using X509ExtensionPtr = std::unique_ptr<X509_EXTENSION, X509ExtensionFree>;
using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, Asn1ObjectFree>;
using Asn1StringPtr = std::unique_ptr<ASN1_STRING, Asn1StringFree>;

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

// Drains OpenSSL's error queue into one line, so that a failure says what
// the library objected to rather than only which step failed.
std::string takeErrors() {
  std::string out;
  char buf[256];
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    ERR_error_string_n(e, buf, sizeof(buf));
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out.empty() ? "no OpenSSL error recorded" : out;
}

// The message reads "TestPki: <step>: <OpenSSL errors>", for example "TestPki: RSA key generation:
// ...".
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("TestPki: " + what + ": " + takeErrors());
}

EvpPkeyPtr rsaKey() {
  // EVP_PKEY_Q_keygen reads the RSA bit count as a size_t through its variadic arguments, hence
  // the cast.
  EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
  if (!key) fail("RSA key generation");
  return key;
}

EvpPkeyPtr ecKey() {
  // The EC curve is named by its string; every EC credential uses P-256.
  EvpPkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) fail("EC key generation");
  return key;
}

// An extension written the way a configuration file would (nid, value).
struct ExtensionText {
  int nid;
  const char* value;
};

// The private extension oid carrying text, as a DER UTF8String or as the
// text's bytes. Never critical: a verifier must not reject the certificate
// for an extension it does not know.
bool addPrivateExtension(X509* x, const char* oid, const std::string& text, bool bareOctets) {
  // With no_name set to 1, OBJ_txt2obj accepts only dotted numeric text, never a short or long
  // name.
  Asn1ObjectPtr obj(OBJ_txt2obj(oid, 1));
  Asn1StringPtr octets(ASN1_OCTET_STRING_new());
  if (!obj || !octets) return false;
  std::string content = text;
  // Unless bareOctets is set, the text is first DER-encoded as a UTF8String, so the extension's
  // value holds a tag, a length and then the text; with bareOctets it holds the text's bytes
  // alone.
  if (!bareOctets) {
    Asn1StringPtr utf8(ASN1_STRING_type_new(V_ASN1_UTF8STRING));
    if (!utf8 || ASN1_STRING_set(utf8.get(), text.data(), static_cast<int>(text.size())) != 1) {
      return false;
    }
    unsigned char* der = nullptr;
    // Given a null pointer, i2d allocates the encoding; it is copied into content and freed at
    // once.
    int n = i2d_ASN1_UTF8STRING(utf8.get(), &der);
    if (n < 0) return false;
    content.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
  }
  if (ASN1_OCTET_STRING_set(octets.get(), reinterpret_cast<const unsigned char*>(content.data()),
                            static_cast<int>(content.size())) != 1) {
    return false;
  }
  // The zero argument is the critical flag.
  X509ExtensionPtr ext(X509_EXTENSION_create_by_OBJ(nullptr, obj.get(), 0, octets.get()));
  return ext && X509_add_ext(x, ext.get(), -1) == 1;
}

struct CertSpec {
  std::string commonName;
  EVP_PKEY* subjectKey = nullptr;
  X509* issuerCert = nullptr;  // null: self-signed with subjectKey
  EVP_PKEY* issuerKey = nullptr;
  int64_t serial = 0;
  long notBefore = -kHour;  // seconds from now; an hour back allows for clock skew
  long notAfter = 30 * kDay;
  std::vector<ExtensionText> extensions;
  const ClientCertSpec* principal = nullptr;
};

// Returns null on any failure and leaves OpenSSL's errors queued, so makeCertOrFail can report
// them and issueClientCert can clear them.
X509Ptr makeCert(const CertSpec& spec) {
  X509Ptr x(X509_new());
  if (!x) return nullptr;
  X509NamePtr name(X509_NAME_new());
  if (!name ||
      X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>("Tessary tests"), -1, -1,
                                 0) != 1 ||
      X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(spec.commonName.c_str()),
                                 -1, -1, 0) != 1) {
    return nullptr;
  }
  // A null issuerCert makes the certificate self-signed: it names itself as issuer and is signed
  // with its own subject key.
  X509* issuer = spec.issuerCert != nullptr ? spec.issuerCert : x.get();
  EVP_PKEY* signer = spec.issuerCert != nullptr ? spec.issuerKey : spec.subjectKey;
  // The public key is set before the extension loop because a "hash" subject key identifier is
  // computed from it, and for a self-signed certificate the issuer's key is that same key.
  if (X509_set_version(x.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_int64(X509_get_serialNumber(x.get()), spec.serial) != 1 ||
      X509_set_subject_name(x.get(), name.get()) != 1 ||
      X509_set_issuer_name(x.get(),
                           spec.issuerCert != nullptr ? X509_get_subject_name(spec.issuerCert)
                                                      : name.get()) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(x.get()), spec.notBefore) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x.get()), spec.notAfter) == nullptr ||
      X509_set_pubkey(x.get(), spec.subjectKey) != 1) {
    return nullptr;
  }

  X509V3_CTX ctx;
  // The context gives the extension parser the issuer and the subject, which "keyid" needs to copy
  // the issuer's subject key identifier into the authority key identifier; this is why the CA
  // extensions include one.
  X509V3_set_ctx(&ctx, issuer, x.get(), nullptr, nullptr, 0);
  for (const ExtensionText& e : spec.extensions) {
    X509ExtensionPtr ext(X509V3_EXT_nconf_nid(nullptr, &ctx, e.nid, e.value));
    if (!ext || X509_add_ext(x.get(), ext.get(), -1) != 1) return nullptr;
  }
  // Only client certificates set principal, and each of its two texts is added only when present.
  if (spec.principal != nullptr) {
    const ClientCertSpec& p = *spec.principal;
    if (p.identity && !addPrivateExtension(x.get(), "1.1.1.1", *p.identity, p.bareOctets)) {
      return nullptr;
    }
    if (p.signature && !addPrivateExtension(x.get(), "1.1.1.2", *p.signature, p.bareOctets)) {
      return nullptr;
    }
  }
  // X509_sign returns the signature's size, so any value above zero is success.
  if (X509_sign(x.get(), signer, EVP_sha256()) <= 0) return nullptr;
  return x;
}

X509Ptr makeCertOrFail(const CertSpec& spec) {
  X509Ptr x = makeCert(spec);
  if (!x) fail("certificate for " + spec.commonName);
  return x;
}

const std::vector<ExtensionText> kCaExtensions = {
    {NID_basic_constraints, "critical,CA:TRUE"},
    {NID_key_usage, "critical,keyCertSign,cRLSign"},
    {NID_subject_key_identifier, "hash"},
};

// Extensions of a server certificate naming `names` (subjectAltName text).
std::vector<ExtensionText> serverExtensions(const char* names, const char* usage) {
  return {
      {NID_basic_constraints, "critical,CA:FALSE"},
      {NID_key_usage, usage},
      {NID_ext_key_usage, "serverAuth"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid"},
      {NID_subject_alt_name, names},
  };
}

constexpr const char* kLocalhostNames = "DNS:localhost,IP:127.0.0.1";
constexpr const char* kRsaUsage = "critical,digitalSignature,keyEncipherment";
constexpr const char* kEcUsage = "critical,digitalSignature,keyAgreement";

const std::vector<ExtensionText> kClientExtensions = {
    {NID_basic_constraints, "critical,CA:FALSE"},
    {NID_key_usage, kRsaUsage},
    {NID_ext_key_usage, "clientAuth,serverAuth"},
    {NID_subject_key_identifier, "hash"},
    {NID_authority_key_identifier, "keyid"},
};

// A client certificate for the agent key, signed by the CA.
CertSpec clientCertSpec(const ClientCertSpec& spec, const TestCredential& ca, EVP_PKEY* agentKey,
                        int64_t serial) {
  CertSpec cert;
  cert.commonName = spec.commonName;
  cert.subjectKey = agentKey;
  cert.issuerCert = ca.cert;
  cert.issuerKey = ca.key;
  cert.serial = serial;
  cert.extensions = kClientExtensions;
  cert.principal = &spec;
  return cert;
}

// The memory BIO's contents as a string, empty when nothing was written.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// Writes text to file with the given mode; an existing file is replaced and
// takes that mode too.
bool writeFile(const std::filesystem::path& file, const std::string& text, mode_t mode) {
  // Empty text, which is what the PEM helpers return on failure, is refused, so a failed
  // conversion is reported instead of leaving an empty file.
  if (text.empty()) return false;
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // open applies mode only when it creates the file, and then filtered by the umask; fchmod sets
  // it in every case.
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    // A short write continues from where it stopped, EINTR retries, and zero or any other error
    // fails; close's result still counts when every write succeeded.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

// A localhost server certificate on the server key, signed by ca(); the
// other server certificates are variations of it.
CertSpec localhostSpec(const TestCredential& ca, EVP_PKEY* key, int64_t serial) {
  CertSpec server;
  server.commonName = "localhost";
  server.subjectKey = key;
  server.issuerCert = ca.cert;
  server.issuerKey = ca.key;
  server.serial = serial;
  server.extensions = serverExtensions(kLocalhostNames, kRsaUsage);
  return server;
}

}  // namespace

TestPki::TestPki() = default;

// call_once builds the slot once even when threads race, the others waiting for it; if build
// throws, the once flag stays unset and a later call tries again. The credential points at the
// slot's own certificate and at a key held by a KeySlot.
template <typename Build>
const TestCredential& TestPki::built(CertSlot& slot, Build build) const {
  std::call_once(slot.once, [&] {
    auto [cert, key] = build();
    slot.cert = std::move(cert);
    slot.credential = {slot.cert.get(), key};
  });
  return slot.credential;
}

EVP_PKEY* TestPki::built(KeySlot& slot, bool ec) {
  // All keys are RSA except where ec is set; ecServer is the only caller that sets it.
  std::call_once(slot.once, [&] { slot.key = ec ? ecKey() : rsaKey(); });
  return slot.key.get();
}

// The two CAs share their recipe; only the name and the key differ.
const TestCredential& TestPki::makeCa(CertSlot& slot, KeySlot& key, const char* name) const {
  return built(slot, [&] {
    CertSpec ca;
    ca.commonName = name;
    ca.subjectKey = built(key, false);
    ca.serial = nextSerial();
    ca.notAfter = 365 * kDay;
    ca.extensions = kCaExtensions;
    return std::make_pair(makeCertOrFail(ca), ca.subjectKey);
  });
}

const TestCredential& TestPki::ca() const { return makeCa(_ca, _caKey, kCaName); }

const TestCredential& TestPki::untrustedCa() const {
  return makeCa(_untrustedCa, _untrustedCaKey, kUntrustedCaName);
}

const TestCredential& TestPki::server() const {
  return built(_server, [&] {
    // Calling ca() first builds the CA before the server certificate it signs.
    CertSpec spec = localhostSpec(ca(), built(_serverKey, false), nextSerial());
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

const TestCredential& TestPki::untrustedServer() const {
  return built(_untrustedServer, [&] {
    CertSpec spec = localhostSpec(untrustedCa(), built(_serverKey, false), nextSerial());
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

// Valid from two days ago to one day ago, so any verification sees it as expired.
const TestCredential& TestPki::expiredServer() const {
  return built(_expiredServer, [&] {
    CertSpec spec = localhostSpec(ca(), built(_serverKey, false), nextSerial());
    spec.notBefore = -2 * kDay;
    spec.notAfter = -kDay;
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

const TestCredential& TestPki::ecServer() const {
  return built(_ecServer, [&] {
    CertSpec spec = localhostSpec(ca(), built(_ecKey, true), nextSerial());
    // The EC key cannot encipher keys, so its key usage lists keyAgreement in place of
    // keyEncipherment.
    spec.extensions = serverExtensions(kLocalhostNames, kEcUsage);
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

const TestCredential& TestPki::wrongHostServer() const {
  return built(_wrongHostServer, [&] {
    CertSpec spec = localhostSpec(ca(), built(_serverKey, false), nextSerial());
    spec.commonName = kWrongHost;
    // Its names hold only wrong.example, so a client checking for localhost rejects it.
    spec.extensions = serverExtensions("DNS:wrong.example", kRsaUsage);
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

const TestCredential& TestPki::client() const {
  return built(_client, [&] {
    // A default ClientCertSpec, kept alive for makeCertOrFail.
    const ClientCertSpec plain;
    CertSpec spec = clientCertSpec(plain, ca(), agentKey(), nextSerial());
    return std::make_pair(makeCertOrFail(spec), spec.subjectKey);
  });
}

EVP_PKEY* TestPki::agentKey() const { return built(_agentKey, false); }

EVP_PKEY* TestPki::wrongKey() const { return built(_wrongKey, false); }

TestPki::~TestPki() = default;

const TestPki& TestPki::shared() {
  // A function-local static is made once even when threads race to it;
  // leaked on purpose so nothing is freed under a thread still using it.
  static const TestPki* pki = new TestPki();
  return *pki;
}

X509Ptr TestPki::issueClientCert(const ClientCertSpec& spec) const {
  // A zero serial takes the next one; each call issues a fresh certificate that is not cached and
  // belongs to the caller.
  int64_t serial = spec.serial != 0 ? spec.serial : nextSerial();
  X509Ptr x = makeCert(clientCertSpec(spec, ca(), agentKey(), serial));
  // A failure is answered with null; its errors must not linger for the
  // caller's next TLS call to misread.
  if (!x) ERR_clear_error();
  return x;
}

// Empty text when bio creation fails, cert is null or PEM writing fails.
std::string TestPki::certPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || cert == nullptr || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  return bioText(bio.get());
}

std::string TestPki::privateKeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || key == nullptr ||
      PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  return bioText(bio.get());
}

std::string TestPki::publicKeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || key == nullptr || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return {};
  return bioText(bio.get());
}

bool TestPki::writeCertPem(const std::filesystem::path& file, X509* cert) {
  // Certificates and public keys are written world-readable (0644), private keys owner-only
  // (0600).
  return writeFile(file, certPem(cert), 0644);
}

bool TestPki::writePrivateKeyPem(const std::filesystem::path& file, EVP_PKEY* key) {
  return writeFile(file, privateKeyPem(key), 0600);
}

bool TestPki::writePublicKeyPem(const std::filesystem::path& file, EVP_PKEY* key) {
  return writeFile(file, publicKeyPem(key), 0644);
}

// Building any credential that is not yet built happens here, through the accessors.
bool TestPki::writeFiles(const std::filesystem::path& dir) const {
  const std::pair<const char*, X509*> certs[] = {
      {"ca.pem", ca().cert},
      {"server.pem", server().cert},
      {"client.pem", client().cert},
      {"untrusted-ca.pem", untrustedCa().cert},
      {"untrusted-server.pem", untrustedServer().cert},
      {"expired-server.pem", expiredServer().cert},
      {"ec-server.pem", ecServer().cert},
      {"wrong-host.pem", wrongHostServer().cert},
  };
  const std::pair<const char*, EVP_PKEY*> keys[] = {
      {"server.key", server().key},
      {"client.key", agentKey()},
      {"wrong.key", wrongKey()},
      {"ec-server.key", ecServer().key},
  };
  const std::pair<const char*, EVP_PKEY*> publicKeys[] = {
      {"client.pub", agentKey()},
      {"wrong.pub", wrongKey()},
  };
  bool ok = true;
  // ok sits to the right of &&, so each file is still attempted after an earlier failure.
  for (const auto& [name, cert] : certs) ok = writeCertPem(dir / name, cert) && ok;
  for (const auto& [name, key] : keys) ok = writePrivateKeyPem(dir / name, key) && ok;
  for (const auto& [name, key] : publicKeys) ok = writePublicKeyPem(dir / name, key) && ok;
  return ok;
}

// Returns null on any failure with the error queue cleared; a null clientCa requests no client
// certificate.
SslCtxPtr TestPki::serverContext(const TestCredential& identity, X509* clientCa) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), identity.cert) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), identity.key) != 1 ||
      SSL_CTX_check_private_key(ctx.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  if (clientCa != nullptr) {
    if (X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), clientCa) != 1 ||
        SSL_CTX_add_client_CA(ctx.get(), clientCa) != 1) {
      ERR_clear_error();
      return nullptr;
    }
    // The CA is trusted for verifying clients and also sent in the certificate request; a client
    // that presents no certificate fails the handshake.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  return ctx;
}

SslCtxPtr TestPki::clientContext(X509* trustedCa, const char* host,
                                 const TestCredential* identity) {
  SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return nullptr;
  bool ok = true;
  // A null trustedCa leaves the server's certificate unverified, and host is then ignored.
  if (trustedCa != nullptr) {
    ok = X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), trustedCa) == 1;
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    if (ok && host != nullptr) {
      X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx.get());
      // An address is matched against IP entries, anything else against DNS
      // names; set1_ip_asc refuses text that is not an address.
      if (X509_VERIFY_PARAM_set1_ip_asc(param, host) != 1) {
        ERR_clear_error();
        // Wildcards must cover a whole name label, so a pattern such as "w*.example" never
        // matches.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ok = X509_VERIFY_PARAM_set1_host(param, host, 0) == 1;
      }
    }
  }
  // identity, when given, is the certificate and key presented to a server that asks for one; a
  // mismatched key makes the context null.
  if (ok && identity != nullptr) {
    ok = SSL_CTX_use_certificate(ctx.get(), identity->cert) == 1 &&
         SSL_CTX_use_PrivateKey(ctx.get(), identity->key) == 1 &&
         SSL_CTX_check_private_key(ctx.get()) == 1;
  }
  if (!ok) {
    ERR_clear_error();
    return nullptr;
  }
  return ctx;
}

}  // namespace tessary::testing
