// The public key a provider expects its server (or agent) to present: read
// from PEM text in either form (SubjectPublicKeyInfo or PKCS#1 RSA), written
// as SubjectPublicKeyInfo, and compared with a peer's certificate.
#ifndef TESSARY_DIR_SERVER_KEY_H_
#define TESSARY_DIR_SERVER_KEY_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace tessary {

class ServerKey {
 public:
  // The verdict on a peer's certificate.
  enum class Check {
    kMatch,
    kNoKeyOnFile,      // nothing to compare with
    kNoValidKey,       // no certificate, or one without an RSA key
    kMismatch,         // another key: possibly a man in the middle
  };

  ServerKey() = default;
  // None when the text holds no public key.
  static std::unique_ptr<ServerKey> fromPem(std::string_view pem);
  explicit ServerKey(EVP_PKEY* key);  // takes a reference of its own

  EVP_PKEY* key() const { return _key.get(); }
  // "-----BEGIN PUBLIC KEY-----..." ("" when it cannot be written).
  std::string toPem() const;

  // Compares the key of `peer` (may be none) with `onFile` (may be none).
  static Check check(const ServerKey* onFile, X509* peer);

 private:
  struct Free {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, Free> _key;
};

}  // namespace tessary

#endif  // TESSARY_DIR_SERVER_KEY_H_
