/*
 * Makes RSA keys and X.509 v3 certificates from a CertSpec, and moves keys and certificates to and
 * from PEM files. makeCertificate sets version, serial, subject and issuer names, validity and
 * public key, adds standard extensions from configuration text and private text extensions, and
 * signs last; with no issuer certificate it is self-signed with the subject key. Writers render
 * PEM into a memory BIO and pass the text to writeFileAtomically, while readers parse the first
 * PEM object of a file. sslErrors drains OpenSSL's error queue into one line.
 */
#include "cert_maker.h"

#include <fcntl.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace tessary::dirserver {

namespace {

// These deleters let unique_ptr free OpenSSL objects on every early return.
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct NameFree {
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
struct ExtensionFree {
  void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct ObjectFree {
  void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};
struct StringFree {
  void operator()(ASN1_STRING* s) const { ASN1_STRING_free(s); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// A private extension holding text as a DER UTF8String; never critical, so
// that verifiers that do not know it still accept the certificate.
bool addTextExtension(X509* x, const std::string& oid, const std::string& text) {
  // The 1 makes OBJ_txt2obj accept only numeric dotted OIDs, not short or long names.
  std::unique_ptr<ASN1_OBJECT, ObjectFree> obj(OBJ_txt2obj(oid.c_str(), 1));
  std::unique_ptr<ASN1_STRING, StringFree> utf8(ASN1_STRING_type_new(V_ASN1_UTF8STRING));
  std::unique_ptr<ASN1_STRING, StringFree> octets(ASN1_OCTET_STRING_new());
  if (!obj || !utf8 || !octets ||
      ASN1_STRING_set(utf8.get(), text.data(), static_cast<int>(text.size())) != 1)
    return false;
  unsigned char* der = nullptr;
  // The extension value is the DER encoding of the UTF8String wrapped in an OCTET STRING; i2d
  // allocates der, which is freed once copied into octets.
  const int n = i2d_ASN1_UTF8STRING(utf8.get(), &der);
  if (n < 0) return false;
  const int set = ASN1_OCTET_STRING_set(octets.get(), der, n);
  OPENSSL_free(der);
  if (set != 1) return false;
  std::unique_ptr<X509_EXTENSION, ExtensionFree> ext(
      X509_EXTENSION_create_by_OBJ(nullptr, obj.get(), 0, octets.get()));
  // X509_add_ext stores a copy, so ext is freed on return either way.
  return ext && X509_add_ext(x, ext.get(), -1) == 1;
}

// The subject is O "Tessary dirserver" plus CN from the spec; the issuer name is the issuer
// certificate's subject, or the same name when self-signed.
bool setNames(X509* x, const CertSpec& spec) {
  std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
  if (!name ||
      X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>("Tessary dirserver"), -1,
                                 -1, 0) != 1 ||
      X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(spec.commonName.c_str()),
                                 -1, -1, 0) != 1)
    return false;
  X509_NAME* issuer =
      spec.issuerCert != nullptr ? X509_get_subject_name(spec.issuerCert) : name.get();
  return X509_set_subject_name(x, name.get()) == 1 && X509_set_issuer_name(x, issuer) == 1;
}

// Writes bytes to path with mode, through a temporary file in the same
// directory that is renamed over path.
bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
  // The process id in the temporary name keeps two processes writing the same path from sharing
  // one temporary file.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  // open's mode is reduced by the umask and ignored when the file already exists; fchmod sets
  // exactly mode.
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted writes are retried; a write of zero bytes counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  // fsync and close run even after a failed write, so the descriptor is always closed; fsync
  // before rename makes the renamed file hold the bytes.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  // On any failure only the temporary file is removed and path keeps its old contents.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::string memoryText(BIO* bio) {
  char* data = nullptr;
  // data points into the BIO's own buffer, so it is copied before the BIO is freed.
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

BioPtr openForReading(const std::string& path) { return BioPtr(BIO_new_file(path.c_str(), "r")); }

}  // namespace

std::string sslErrors() {
  std::string out;
  char buf[256];
  // Pops every queued error, each formatted into at most 255 characters and joined with "; ";
  // empty when the queue is empty.
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
  }
  return out;
}

EvpPkeyHandle newRsaKey() {
  return EvpPkeyHandle(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
}

X509Handle makeCertificate(const CertSpec& spec) {
  X509Handle x(X509_new());
  if (!x || spec.subjectKey == nullptr) return nullptr;
  // Self-signed: issuer and subject are the same certificate and the subject key signs.
  X509* issuer = spec.issuerCert != nullptr ? spec.issuerCert : x.get();
  EVP_PKEY* signer = spec.issuerCert != nullptr ? spec.issuerKey : spec.subjectKey;
  // An hour back allows for clocks that differ a little.
  if (X509_set_version(x.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_int64(X509_get_serialNumber(x.get()), spec.serial) != 1 ||
      !setNames(x.get(), spec) || X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(x.get()), spec.validSeconds) == nullptr ||
      X509_set_pubkey(x.get(), spec.subjectKey) != 1)
    return nullptr;
  X509V3_CTX ctx;
  // The context gives extensions such as key identifiers access to issuer and subject; it follows
  // X509_set_pubkey so that the subject key is present.
  X509V3_set_ctx(&ctx, issuer, x.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : spec.extensions) {
    std::unique_ptr<X509_EXTENSION, ExtensionFree> ext(
        X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.c_str()));
    if (!ext || X509_add_ext(x.get(), ext.get(), -1) != 1) return nullptr;
  }
  for (const auto& [oid, text] : spec.textExtensions)
    if (!addTextExtension(x.get(), oid, text)) return nullptr;
  // Signing comes after every field and extension, since any later change would not be covered by
  // the signature.
  if (X509_sign(x.get(), signer, EVP_sha256()) <= 0) return nullptr;
  return x;
}

int32_t randomSerial() {
  uint32_t v = 0;
  // Falls back to 1 when RAND_bytes fails; clearing the top bit keeps the value within int32, and
  // 0 becomes 1, so the range is 1 to 2147483647.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) v = 1;
  v &= 0x7FFFFFFF;
  return v == 0 ? 1 : static_cast<int32_t>(v);
}

std::string randomHex(size_t n) {
  std::string bytes(n, '\0');
  // Empty on failure; otherwise each byte gives two digits (0x3f gives "3f"), so the result has 2n
  // characters.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
    return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool writeCertFile(const std::string& path, X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return false;
  return writeFileAtomically(path, memoryText(bio.get()), 0644);
}

bool writeKeyFile(const std::string& path, EVP_PKEY* key) {
  // The private key is rendered in a secure-memory BIO, and the string copy is cleansed after
  // writing, whether or not the write succeeded.
  BioPtr bio(BIO_new(BIO_s_secmem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return false;
  std::string text = memoryText(bio.get());
  const bool ok = writeFileAtomically(path, text, 0600);
  OPENSSL_cleanse(text.data(), text.size());
  return ok;
}

bool writePublicKeyFile(const std::string& path, EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return false;
  return writeFileAtomically(path, memoryText(bio.get()), 0644);
}

X509Handle readCertFile(const std::string& path) {
  BioPtr bio = openForReading(path);
  // A null handle when the file cannot be opened or holds no PEM certificate; only the first
  // certificate is read.
  return X509Handle(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

EvpPkeyHandle readKeyFile(const std::string& path) {
  BioPtr bio = openForReading(path);
  return EvpPkeyHandle(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : nullptr);
}

}  // namespace tessary::dirserver
