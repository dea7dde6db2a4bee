/*
 * Keeps a private certificate authority on disk and uses it for TLS on both sides. open checks or
 * creates the directories. loadOrMake then loads or creates the root CA and, signed by it, the
 * server pair, while holding a lock file. domainCa creates a per-domain issuing CA on first use
 * and caches it in _domains under _lock. issueSession signs session certificates with these domain
 * CAs. verifyClient finds the domain CA from a certificate's issuer common name and checks the
 * chain up to the root.
 */
#include "server_pki.h"

#include <fcntl.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cert_maker.h"

namespace tessary::dirserver {

namespace {

constexpr long kDay = 24 * 3600;
// Ten 365-day years in seconds is 10 × 365 × 86,400 = 315,360,000, and the server pair gets two,
// 63,072,000. Both fit a 32-bit long.
constexpr long kCaValidity = 10 * 365 * kDay;
constexpr long kServerValidity = 2 * 365 * kDay;

struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct CertStackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

// Reads errno when it is called, so it must follow the failing call before anything else changes
// errno.
std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes dir (mode 0700) when missing, then insists that it is a directory
// of this user that nobody else can reach: keys are kept in it.
bool privateDirectory(const std::string& dir, std::string* error) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = errnoText("cannot make " + dir);
    return false;
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    *error = errnoText("cannot read " + dir);
    return false;
  }
  // Any group or other permission bit fails: 0755 & 077 is 055, not zero. The owner must also be
  // the effective user. lstat does not follow links, so a symlink fails S_ISDIR.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    *error = dir + " must be a directory of your own with mode 0700";
    return false;
  }
  return true;
}

// Holds an exclusive lock on DIR/.lock while files are made.
class DirLock {
 public:
  // O_NOFOLLOW refuses a .lock that is a symlink. flock blocks until the process holding the lock
  // closes its descriptor, and a wait cut short by a signal is retried.
  explicit DirLock(const std::string& dir)
      : _fd(::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (_fd >= 0) {
      while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirLock() {
    if (_fd >= 0) ::close(_fd);  // releases the lock
  }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  bool ok() const { return _fd >= 0; }

 private:
  int _fd;
};

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Reads the pair at base.crt/base.key, or makes it with make() and writes it.
template <typename Make>
bool loadOrWrite(const std::string& base, Credential* out, Make make, std::string* error) {
  const std::string crt = base + ".crt";
  const std::string key = base + ".key";
  // The pair is read only when both files exist. If either is missing, a new pair is made and
  // written over the file that remains.
  if (exists(crt) && exists(key)) {
    out->cert = readCertFile(crt);
    out->key = readKeyFile(key);
    if (!out->cert || !out->key || X509_check_private_key(out->cert.get(), out->key.get()) != 1) {
      *error = "unusable certificate or key in " + base + ".{crt,key}";
      return false;
    }
    return true;
  }
  out->key = newRsaKey();
  if (out->key) out->cert = make(out->key.get());
  if (!out->cert) {
    *error = "cannot make " + crt + ": " + sslErrors();
    return false;
  }
  // The key first: a certificate without its key is of no use.
  if (!writeKeyFile(key, out->key.get()) || !writeCertFile(crt, out->cert.get())) {
    *error = errnoText("cannot write " + base + ".{crt,key}");
    return false;
  }
  return true;
}

const std::vector<std::pair<int, std::string>> kCaExtensions = {
    {NID_basic_constraints, "critical,CA:TRUE"},
    {NID_key_usage, "critical,keyCertSign,cRLSign"},
    {NID_subject_key_identifier, "hash"},
};

}  // namespace

// XDG_RUNTIME_DIR is used only when it is an absolute path. Otherwise the directory falls back to
// /tmp with the effective uid, so uid 1000 gives /tmp/tessary-dirserver-1000/pki.
std::string ServerPki::defaultDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/')
    return std::string(runtime) + "/tessary-dirserver-pki";
  return "/tmp/tessary-dirserver-" + std::to_string(::geteuid()) + "/pki";
}

std::string ServerPki::sessionIdentity(const std::string& user, const std::string& domain) {
  return "1`" + user + ",`" + user + ",,Users@" + domain;
}

// Besides limiting the characters, this keeps '/' out and forbids a leading '.', so "." and ".."
// are refused. The name therefore stays a single file name under DIR/domains.
bool ServerPki::validDomainName(const std::string& domain) {
  if (domain.empty() || domain.size() > 64 || domain[0] == '.') return false;
  for (char c : domain) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::unique_ptr<ServerPki> ServerPki::open(const std::string& dir, std::string* error) {
  // The default lives one level below a directory of its own under /tmp.
  if (dir == defaultDir() && dir.rfind("/tmp/", 0) == 0) {
    // For /tmp/tessary-dirserver-1000/pki the parent is /tmp/tessary-dirserver-1000. Because /tmp
    // is shared, that parent is made and checked as private before pki is made inside it.
    const std::string parent = dir.substr(0, dir.rfind('/'));
    if (!privateDirectory(parent, error)) return nullptr;
  }
  if (!privateDirectory(dir, error) || !privateDirectory(dir + "/domains", error)) return nullptr;
  std::unique_ptr<ServerPki> pki(new ServerPki(dir));
  if (!pki->loadOrMake(error)) return nullptr;
  return pki;
}

bool ServerPki::loadOrMake(std::string* error) {
  // One lock covers both pairs, so servers started together on one directory all read the pair the
  // first one wrote. The root comes first because the server lambda signs with _ca.
  DirLock lock(_dir);
  if (!lock.ok()) {
    *error = errnoText("cannot lock " + _dir);
    return false;
  }
  const bool ca = loadOrWrite(
      path("ca"), &_ca,
      [](EVP_PKEY* key) {
        CertSpec spec;
        spec.commonName = "Tessary dirserver CA";
        spec.subjectKey = key;
        spec.serial = randomSerial();
        spec.validSeconds = kCaValidity;
        spec.extensions = kCaExtensions;
        return makeCertificate(spec);
      },
      error);
  if (!ca) return false;
  const bool server = loadOrWrite(
      path("server"), &_server,
      [this](EVP_PKEY* key) {
        CertSpec spec;
        spec.commonName = "localhost";
        spec.subjectKey = key;
        spec.issuerCert = _ca.cert.get();
        spec.issuerKey = _ca.key.get();
        spec.serial = randomSerial();
        spec.validSeconds = kServerValidity;
        spec.extensions = {
            {NID_basic_constraints, "critical,CA:FALSE"},
            {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
            {NID_ext_key_usage, "serverAuth"},
            {NID_subject_key_identifier, "hash"},
            {NID_authority_key_identifier, "keyid"},
            {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
        };
        return makeCertificate(spec);
      },
      error);
  if (!server) return false;
  // For clients that pin the server's key rather than trust the CA.
  if (!exists(path("server.pub")) && !writePublicKeyFile(path("server.pub"), _server.key.get())) {
    *error = errnoText("cannot write " + path("server.pub"));
    return false;
  }
  return true;
}

// The returned pointer points into _domains. std::map nodes do not move when entries are added, so
// earlier pointers stay valid.
const Credential* ServerPki::domainCa(const std::string& domain, bool onlyExisting,
                                      std::string* error) {
  if (!validDomainName(domain)) {
    *error = "not a domain name of this server: " + domain;
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _domains.find(domain);
  if (found != _domains.end()) return &found->second;
  const std::string base = path("domains/" + domain);
  // With onlyExisting set, only a domain whose DIR/domains/NAME.crt exists is loaded. verifyClient
  // relies on this so that an issuer name on a client certificate never creates a CA.
  if (onlyExisting && !exists(base + ".crt")) {
    *error = "no issuing CA for domain " + domain;
    return nullptr;
  }
  DirLock lock(_dir);
  Credential made;
  const bool ok = loadOrWrite(
      base, &made,
      [&](EVP_PKEY* key) {
        CertSpec spec;
        spec.commonName = domain;
        spec.subjectKey = key;
        spec.issuerCert = _ca.cert.get();
        spec.issuerKey = _ca.key.get();
        spec.serial = randomSerial();
        spec.validSeconds = kCaValidity;
        spec.extensions = {
            {NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
            {NID_key_usage, "critical,keyCertSign,cRLSign"},
            {NID_subject_key_identifier, "hash"},
            {NID_authority_key_identifier, "keyid"},
        };
        return makeCertificate(spec);
      },
      error);
  if (!lock.ok() || !ok) return nullptr;
  // Only a credential that loaded or was made is cached. After a failure nothing is stored, so a
  // later call tries again.
  return &_domains.emplace(domain, std::move(made)).first->second;
}

bool ServerPki::issueSession(const SessionSpec& spec, Credential* out, std::string* error) {
  if (spec.user.empty() || spec.user.find_first_of("`,") != std::string::npos) {
    *error = "a user name must not be empty nor hold '`' or ','";
    return false;
  }
  const Credential* issuer = domainCa(spec.domain, false, error);
  if (issuer == nullptr) return false;
  out->key = newRsaKey();
  CertSpec cert;
  cert.commonName = spec.user;
  cert.subjectKey = out->key.get();
  cert.issuerCert = issuer->cert.get();
  cert.issuerKey = issuer->key.get();
  cert.serial = randomSerial();
  // The multiplication is done in long, not int: 36,500 days (the most --days allows) × 86,400 is
  // 3,153,600,000 seconds, beyond int's 2,147,483,647.
  cert.validSeconds = static_cast<long>(spec.validDays) * kDay;
  cert.extensions = {
      {NID_basic_constraints, "critical,CA:FALSE"},
      {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
      {NID_ext_key_usage, "clientAuth"},
      {NID_subject_key_identifier, "hash"},
      {NID_authority_key_identifier, "keyid"},
  };
  cert.textExtensions = {
      {"1.1.1.1", spec.identity ? *spec.identity : sessionIdentity(spec.user, spec.domain)},
      {"1.1.1.2", randomHex(16)},
  };
  if (out->key) out->cert = makeCertificate(cert);
  if (!out->cert) {
    *error = "cannot make the session certificate: " + sslErrors();
    return false;
  }
  return true;
}

bool ServerPki::verifyClient(X509* cert) {
  if (cert == nullptr) return false;
  // The domain comes from the first common-name entry of the issuer name, and a certificate
  // without one is refused. The UTF-8 buffer is allocated by OpenSSL and freed after copying.
  X509_NAME* issuerName = X509_get_issuer_name(cert);
  const int index = X509_NAME_get_index_by_NID(issuerName, NID_commonName, -1);
  if (index < 0) return false;
  unsigned char* utf8 = nullptr;
  const int length =
      ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(issuerName, index)));
  if (length < 0) return false;
  const std::string domain(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  std::string ignored;
  const Credential* issuer = domainCa(domain, true, &ignored);
  if (issuer == nullptr) return false;

  // The store trusts only the root CA, and the domain CA goes in the untrusted chain. Verification
  // must therefore link cert through that domain CA to the root.
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  std::unique_ptr<STACK_OF(X509), CertStackFree> chain(sk_X509_new_null());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  if (!store || !chain || !ctx || X509_STORE_add_cert(store.get(), _ca.cert.get()) != 1 ||
      sk_X509_push(chain.get(), issuer->cert.get()) <= 0 ||
      X509_STORE_CTX_init(ctx.get(), store.get(), cert, chain.get()) != 1)
    return false;
  // The SSL client purpose makes verification also require that the certificate is fit for TLS
  // client use. Validity dates are checked against the current time.
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_CLIENT);
  return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace tessary::dirserver
