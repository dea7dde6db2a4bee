// TLS for every link of the library: the contexts connections, connectors and
// streams are made from, and the diagnostics they log.
//
// Every context speaks TLS 1.2 or later, allows partial writes and moving
// write buffers, and uses the TLS library's default ciphers. Server contexts
// ask for the client's certificate but accept any (or none): whoever accepts
// the link sees the certificate and decides. Client contexts verify the
// server's chain against the system's trust locations plus the configured
// ones (ComsSettings), unless the link compares the server's key with a key
// on file instead.
#ifndef TESSARY_COMS_TLS_CONTEXT_H_
#define TESSARY_COMS_TLS_CONTEXT_H_

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "coms/coms_settings.h"

namespace tessary {

struct SslCtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct EvpPkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using SslCtxHandle = std::unique_ptr<SSL_CTX, SslCtxDeleter>;
using SslHandle = std::unique_ptr<SSL, SslDeleter>;
using X509Handle = std::unique_ptr<X509, X509Deleter>;
using EvpPkeyHandle = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;

enum class ServerCheck {
  kVerifyChain,  // the server's chain must verify against the trust stores
  kKeyOnFile,    // the caller compares the server's key itself
};

class TlsContextFactory {
 public:
  // A client context; null (with the reason logged) when it cannot be made.
  // Contexts are shared: loading the system's trust store takes tens of
  // milliseconds, so one context per check and trust setting serves every
  // client link (a context is safe to share between sessions and threads).
  static SslCtxHandle newClientContext(ServerCheck check = ServerCheck::kVerifyChain,
                                       const ComsSettings& settings = comsSettings());
  // A server context presenting cert and key; null, with "Connector: unable
  // to use certificate: ..." or the key's reason logged, when they are
  // unusable or do not match.
  static SslCtxHandle newServerContext(X509* cert, EVP_PKEY* key);
  // Makes a client session check that the server's certificate names host
  // (an IP address is matched as one), unless the settings turn the name
  // check off. False when the name cannot be set.
  static bool expectServerName(SSL* ssl, const char* host,
                               const ComsSettings& settings = comsSettings());
};

// The TLS library's pending errors as one line ("" when there are none);
// the queue is left empty.
std::string takeSslErrors();
// Logs the certificate's text form (without the signature dump), at `level`
// against the communications threshold.
void dumpCert(const X509* cert, int level);
// The peer's certificate, owned by the caller; null without one.
X509Handle peerCertificate(const SSL* ssl);
// True when the last failure of a session is an EOF that came without the
// peer's close notify: the peer went away, as a plain close does.
bool isUnexpectedEof(unsigned long errorCode);
// A certificate or a private key read from a PEM file; null when the file
// cannot be read or holds none.
X509Handle readCertificateFile(const char* path);
EvpPkeyHandle readPrivateKeyFile(const char* path);

}  // namespace tessary

#endif  // TESSARY_COMS_TLS_CONTEXT_H_
