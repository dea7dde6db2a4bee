/*
 * Holds one OpenSSL public key, freed through the Free deleter. fromPem decodes PEM text with an
 * OSSL_DECODER and takes the decoded reference as its own. toPem writes SubjectPublicKeyInfo PEM
 * through a memory BIO. check compares the RSA key of a peer certificate with the stored key.
 */
#include "dir/server_key.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/pem.h>

namespace tessary {

namespace {

// Decodes one public key of any structure the PEM text announces.
EVP_PKEY* decodePublicKey(std::string_view pem) {
  EVP_PKEY* key = nullptr;
  // Only the input type "PEM" and the public-key selection are given, so the decoder accepts any
  // structure it supports.
  OSSL_DECODER_CTX* ctx = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, nullptr,
                                                        EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
  if (ctx == nullptr) return nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
  size_t len = pem.size();
  // A failed decode yields none.
  if (OSSL_DECODER_from_data(ctx, &data, &len) != 1) key = nullptr;
  OSSL_DECODER_CTX_free(ctx);
  return key;
}

}  // namespace

ServerKey::ServerKey(EVP_PKEY* key) : _key(key) {
  // The extra reference balances the one that the deleter frees, so the caller keeps its own.
  if (key != nullptr) EVP_PKEY_up_ref(key);
}

std::unique_ptr<ServerKey> ServerKey::fromPem(std::string_view pem) {
  EVP_PKEY* key = decodePublicKey(pem);
  if (key == nullptr) return nullptr;
  auto out = std::make_unique<ServerKey>();
  // The decoder's reference is adopted without up_ref.
  out->_key.reset(key);
  return out;
}

std::string ServerKey::toPem() const {
  if (!_key) return "";
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return "";
  std::string out;
  if (PEM_write_bio_PUBKEY(bio, _key.get()) == 1) {
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    // The memory BIO's bytes are not NUL-terminated and belong to the BIO, so exactly len bytes
    // are copied before BIO_free.
    if (len > 0) out.assign(data, static_cast<size_t>(len));
  }
  BIO_free(bio);
  return out;
}

ServerKey::Check ServerKey::check(const ServerKey* onFile, X509* peer) {
  if (onFile == nullptr || !onFile->_key) return Check::kNoKeyOnFile;
  // X509_get0_pubkey adds no reference, so nothing is freed here.
  EVP_PKEY* presented = peer != nullptr ? X509_get0_pubkey(peer) : nullptr;
  if (presented == nullptr || EVP_PKEY_get_base_id(presented) != EVP_PKEY_RSA)
    return Check::kNoValidKey;
  // Any result other than 1, errors included, counts as a mismatch.
  return EVP_PKEY_eq(presented, onFile->_key.get()) == 1 ? Check::kMatch : Check::kMismatch;
}

}  // namespace tessary
