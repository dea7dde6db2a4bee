/*
 * Builds the process-wide client key and self-signed certificate on first use, then caches the
 * pair under a mutex. A failure at any step returns null without caching, so the next call starts
 * over.
 */
#include "coms/client_identity.h"

#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <mutex>

#include "coms/parse_name.h"
#include "coms/tls_context.h"
#include "core/log.h"

namespace tessary {
namespace {

EvpPkeyHandle makeKey() {
  EvpPkeyHandle key(EVP_RSA_gen(ClientIdentity::kKeyBits));
  if (!key) log(_debug_coms, kError, 0, 0, "Unable to generate big number for keys");
  return key;
}

X509Handle makeCertificate(EVP_PKEY* key) {
  X509Handle cert(X509_new());
  X509_NAME* name = parse_name(ClientIdentity::kSubject, MBSTRING_ASC, 0);
  // The serial number is the current time in seconds. The validity runs from now for
  // kValiditySeconds, and the chain stops at the first step that fails.
  bool ok = cert && name != nullptr && X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
            ASN1_INTEGER_set_int64(X509_get_serialNumber(cert.get()), std::time(nullptr)) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), ClientIdentity::kValiditySeconds) !=
                nullptr &&
            X509_set_pubkey(cert.get(), key) == 1;
  if (ok && (X509_set_subject_name(cert.get(), name) != 1 ||
             X509_set_issuer_name(cert.get(), name) != 1)) {
    log(_debug_coms, kError, 0, 0, "%s: LoginRequest was unable to assign a certificate name",
        "client identity");
    ok = false;
  }
  // The name is freed on every path, once both setters have copied it.
  X509_NAME_free(name);
  // Signing comes after every field is set, because the signature covers them.
  if (ok) ok = X509_sign(cert.get(), key, EVP_sha256()) > 0;
  if (!ok) {
    log(_debug_coms, kError, 0, 0, "Unable to generate certificate for anonymous connection");
    return nullptr;
  }
  return cert;
}

}  // namespace

const ClientIdentity* ClientIdentity::get() {
  static std::mutex lock;
  static ClientIdentity* identity = nullptr;
  std::lock_guard<std::mutex> hold(lock);
  if (identity != nullptr) return identity;
  EvpPkeyHandle key = makeKey();
  if (!key) return nullptr;
  X509Handle cert = makeCertificate(key.get());
  if (!cert) return nullptr;
  // The handles are released into a struct that is never freed, so the key and certificate stay
  // valid for the whole process.
  identity = new ClientIdentity{cert.release(), key.release()};
  return identity;
}

}  // namespace tessary
