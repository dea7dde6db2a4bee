// Keys, certificates and their PEM files, as the server's own PKI makes them:
// RSA 2048 keys, X.509 v3 certificates signed with SHA-256.
#ifndef TESSARY_TOOLS_DIRSERVER_CERT_MAKER_H_
#define TESSARY_TOOLS_DIRSERVER_CERT_MAKER_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coms/tls_context.h"

namespace tessary::dirserver {

// What a new certificate says.
struct CertSpec {
  std::string commonName;
  EVP_PKEY* subjectKey = nullptr;
  X509* issuerCert = nullptr;  // null: self-signed with subjectKey
  EVP_PKEY* issuerKey = nullptr;
  int64_t serial = 1;
  long validSeconds = 0;
  // Standard extensions as configuration text: {nid, "critical,CA:TRUE"}.
  std::vector<std::pair<int, std::string>> extensions;
  // Private text extensions (oid, text), written as DER UTF8Strings.
  std::vector<std::pair<std::string, std::string>> textExtensions;
};

EvpPkeyHandle newRsaKey();
// Null when OpenSSL refuses the contents.
X509Handle makeCertificate(const CertSpec& spec);

// A positive serial number that fits an int (a session number is one).
int32_t randomSerial();
// n random bytes as lower-case hex.
std::string randomHex(size_t n);

// PEM files. Private keys are written unencrypted (PKCS#8) with mode 0600,
// certificates with 0644; a file is written under a temporary name and
// renamed, so a reader never sees half of one.
bool writeCertFile(const std::string& path, X509* cert);
bool writeKeyFile(const std::string& path, EVP_PKEY* key);
// The key's public half as SubjectPublicKeyInfo, mode 0644.
bool writePublicKeyFile(const std::string& path, EVP_PKEY* key);
X509Handle readCertFile(const std::string& path);
EvpPkeyHandle readKeyFile(const std::string& path);

// OpenSSL's pending complaints as one line.
std::string sslErrors();

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_CERT_MAKER_H_
