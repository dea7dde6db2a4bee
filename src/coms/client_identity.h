// The identity a client presents when its owner gave it none: a 2048-bit RSA
// key and a self-signed certificate for "/O=VeskSoftware/CN=LoginRequest",
// made once per process on first use and shared by every such connection.
#ifndef TESSARY_COMS_CLIENT_IDENTITY_H_
#define TESSARY_COMS_CLIENT_IDENTITY_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tessary {

struct ClientIdentity {
  static constexpr int kKeyBits = 2048;
  static constexpr long kValiditySeconds = 315360000;  // ten years
  static constexpr const char* kSubject = "/O=VeskSoftware/CN=LoginRequest";

  X509* cert;
  EVP_PKEY* key;

  // The process's identity (never freed), or null, with the reason logged,
  // when it cannot be made; a later call tries again.
  static const ClientIdentity* get();
};

}  // namespace tessary

#endif  // TESSARY_COMS_CLIENT_IDENTITY_H_
