/*
 * Builds the TLS contexts for clients and servers and provides small helpers around them.
 * newContext applies the options every context shares; makeClientContext adds trust loading and
 * server verification, and newClientContext caches those client contexts per check and CA settings
 * in a process-lifetime list guarded by a mutex, handing each caller its own reference.
 * newServerContext installs a certificate and key that must match. expectServerName configures a
 * single client session, while the remaining functions drain the library's error queue, print
 * certificates, fetch a peer's certificate, classify an abrupt EOF and read PEM files.
 */
#include "coms/tls_context.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "coms/coms_settings.h"
#include "core/log.h"

namespace tessary {
namespace {

// Partial writes let SSL_write return after sending part of a buffer; moving buffers let a retried
// write pass a different buffer address.
constexpr long kModes = SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER;

// The accepting side takes any client certificate; its listener decides.
int acceptAnyCertificate(int, X509_STORE_CTX*) { return 1; }

// Info callback for every session; it returns at once unless the communications threshold is at or
// below kDebug, and for alerts ret carries the alert code.
void logHandshakeState(const SSL* ssl, int where, int ret) {
  if (_debug_coms > kDebug) return;
  if ((where & SSL_CB_ALERT) != 0) {
    log(_debug_coms, kDebug, 0, 0, "TLS alert %s: %s", (where & SSL_CB_READ) ? "read" : "write",
        SSL_alert_desc_string_long(ret));
  } else if ((where & SSL_CB_HANDSHAKE_DONE) != 0) {
    log(_debug_coms, kDebug, 0, 0, "TLS handshake done: %s %s", SSL_get_version(ssl),
        SSL_get_cipher_name(ssl));
  }
}

// Null on failure, with the library's queued errors logged and cleared.
SslCtxHandle newContext(const SSL_METHOD* method) {
  SslCtxHandle ctx(SSL_CTX_new(method));
  if (!ctx) {
    log(_debug_coms, kError, 0, 0, "Unable to create a TLS context: %s", takeSslErrors().c_str());
    return nullptr;
  }
  // Handshakes offering only versions older than TLS 1.2 are refused.
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx.get(), kModes);
  // One read takes a whole record (and what follows it), not the header
  // and then the body.
  SSL_CTX_set_read_ahead(ctx.get(), 1);
  SSL_CTX_set_info_callback(ctx.get(), logHandshakeState);
  return ctx;
}

// Missing default trust locations only warn; a configured CA file or directory that fails to load
// makes the context unusable. With both settings empty only the defaults are trusted.
bool loadTrust(SSL_CTX* ctx, const ComsSettings& settings) {
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
    log(_debug_coms, kWarning, 0, 0, "TLS: default trust locations unavailable: %s",
        takeSslErrors().c_str());
  }
  if (settings.caFile.empty() && settings.caPath.empty()) return true;
  const char* file = settings.caFile.empty() ? nullptr : settings.caFile.c_str();
  const char* path = settings.caPath.empty() ? nullptr : settings.caPath.c_str();
  if (SSL_CTX_load_verify_locations(ctx, file, path) != 1) {
    log(_debug_coms, kError, 0, 0, "TLS: unable to load the trusted CAs (%s %s): %s",
        file ? file : "", path ? path : "", takeSslErrors().c_str());
    return false;
  }
  return true;
}

SslCtxHandle makeClientContext(ServerCheck check, const ComsSettings& settings) {
  SslCtxHandle ctx = newContext(TLS_client_method());
  if (!ctx) return nullptr;
  // No chain check at all: the handshake succeeds with any server certificate, and the caller
  // compares the key.
  if (check == ServerCheck::kKeyOnFile) {
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
    return ctx;
  }
  if (!loadTrust(ctx.get(), settings)) return nullptr;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  return ctx;
}

}  // namespace

SslCtxHandle TlsContextFactory::newClientContext(ServerCheck check,
                                                 const ComsSettings& settings) {
  struct Shared {
    ServerCheck check;
    std::string caFile;
    std::string caPath;
    SslCtxHandle ctx;
  };
  // Never destroyed: the communications thread may open a link while the
  // process exits.
  static std::mutex* lock = new std::mutex;
  static std::vector<Shared>* contexts = new std::vector<Shared>;
  // The lock is held across creation, so two threads asking for the same settings at once create
  // one context, not two.
  std::lock_guard<std::mutex> hold(*lock);
  for (const Shared& s : *contexts) {
    if (s.check == check && s.caFile == settings.caFile && s.caPath == settings.caPath) {
      // The extra reference belongs to the returned handle; freeing it leaves the cached reference
      // alive.
      SSL_CTX_up_ref(s.ctx.get());
      return SslCtxHandle(s.ctx.get());
    }
  }
  SslCtxHandle ctx = makeClientContext(check, settings);
  if (!ctx) return nullptr;
  // After this the count is 2: one for the cache entry, kept for the life of the process, and one
  // for the caller.
  SSL_CTX_up_ref(ctx.get());
  contexts->push_back(Shared{check, settings.caFile, settings.caPath, SslCtxHandle(ctx.get())});
  return ctx;
}

SslCtxHandle TlsContextFactory::newServerContext(X509* cert, EVP_PKEY* key) {
  SslCtxHandle ctx = newContext(TLS_server_method());
  if (!ctx) return nullptr;
  // The callback returning 1 makes the server request a client certificate yet continue whatever
  // the verification result; a client without one is not refused.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, acceptAnyCertificate);
  // A null certificate takes the same failure path and log as one the library rejects.
  if (cert == nullptr || SSL_CTX_use_certificate(ctx.get(), cert) != 1) {
    log(_debug_coms, kError, 0, 0, "Connector: unable to use certificate: %s",
        takeSslErrors().c_str());
    if (cert != nullptr) dumpCert(cert, kError);
    return nullptr;
  }
  if (key == nullptr || SSL_CTX_use_PrivateKey(ctx.get(), key) != 1) {
    log(_debug_coms, kError, 0, 0, "Connector: unable to use private key: %s",
        takeSslErrors().c_str());
    return nullptr;
  }
  // The library's queued error is cleared because the log line already states the mismatch.
  if (SSL_CTX_check_private_key(ctx.get()) != 1) {
    ERR_clear_error();
    log(_debug_coms, kError, 0, 0,
        "Connector: Private key does not match the certificate public key");
    return nullptr;
  }
  // Checked first so the certificate is not formatted when debug logging is off.
  if (_debug_coms <= kDebug) {
    log(_debug_coms, kDebug, 0, 0, "Connector: SSL context created with certificate: ");
    dumpCert(cert, kDebug);
  }
  return ctx;
}

bool TlsContextFactory::expectServerName(SSL* ssl, const char* host,
                                         const ComsSettings& settings) {
  // True without any check when name checking is off or host is null or empty.
  if (!settings.verifyHostName || host == nullptr || *host == '\0') return true;
  // SNI lets a server with several names pick the right certificate; it is
  // not sent for addresses.
  unsigned char address[16];
  // Sixteen bytes fit either address form; the parsed value itself is not used.
  const bool isAddress = inet_pton(AF_INET, host, address) == 1 ||
                         inet_pton(AF_INET6, host, address) == 1;
  if (isAddress) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // An address is matched against the certificate's IP entries, and no SNI is sent.
    return X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
  }
  // Sends host as SNI; this control call is what the library's set-host-name macro issues.
  SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host));
  // A wildcard must make up a whole label, so a pattern such as "w*" in a label is not accepted.
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // Verification of this session now also fails unless the certificate names host.
  return SSL_set1_host(ssl, host) == 1;
}

std::string takeSslErrors() {
  std::string text;
  char buf[256];
  // ERR_get_error removes the oldest entry each pass; the loop ends at code 0 with the queue
  // empty.
  while (unsigned long code = ERR_get_error()) {
    ERR_error_string_n(code, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

void dumpCert(const X509* cert, int level) {
  // Logged only when level is at or above the communications threshold.
  if (level < _debug_coms || cert == nullptr) return;
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return;
  X509_print_ex(bio, const_cast<X509*>(cert), XN_FLAG_ONELINE, X509_FLAG_NO_SIGDUMP);
  char* data = nullptr;
  // Memory BIO data is not NUL-terminated, so the length bounds the %.*s format.
  const long len = BIO_get_mem_data(bio, &data);
  log(_debug_coms, level, 0, 0, "%.*s", static_cast<int>(len), data);
  BIO_free(bio);
}

X509Handle peerCertificate(const SSL* ssl) {
  // The get1 form takes a reference, so the handle owns and frees it.
  return X509Handle(ssl == nullptr ? nullptr : SSL_get1_peer_certificate(ssl));
}

// The library reports a peer that closed without sending close notify under this reason code.
bool isUnexpectedEof(unsigned long errorCode) {
  return ERR_GET_LIB(errorCode) == ERR_LIB_SSL &&
         ERR_GET_REASON(errorCode) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

namespace {

template <class T, class Read>
T* readPemFile(const char* path, Read read) {
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return nullptr;
  // No password callback is passed; the file is closed whether or not parsing succeeded.
  T* v = read(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return v;
}

}  // namespace

X509Handle readCertificateFile(const char* path) {
  return X509Handle(readPemFile<X509>(path, PEM_read_X509));
}

EvpPkeyHandle readPrivateKeyFile(const char* path) {
  return EvpPkeyHandle(readPemFile<EVP_PKEY>(path, PEM_read_PrivateKey));
}

}  // namespace tessary
