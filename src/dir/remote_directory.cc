#include "dir/remote_directory.h"

#include <openssl/pem.h>

#include <cstdio>

#include "coms/coms_settings.h"
#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/net_client_spi.h"
#include "dir/session_text.h"

namespace tessary {

namespace {

template <class T, class Read>
T* readPem(const char* path, Read read) {
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return nullptr;
  T* v = read(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return v;
}

}  // namespace

RemoteDirectory::RemoteDirectory(const char* host, const char* port, const char* certFile,
                                 const char* keyFile, const char* caFile, int* err) {
  if (caFile != nullptr && *caFile != '\0') comsSettings().caFile = caFile;
  X509* cert = readPem<X509>(certFile, PEM_read_X509);
  EVP_PKEY* key = readPem<EVP_PKEY>(keyFile, PEM_read_PrivateKey);
  int code = 0;
  if (cert == nullptr || key == nullptr) {
    X509_free(cert);
    EVP_PKEY_free(key);
    code = kErrBadCertificate;
  } else {
    _session = Directory::startClientDirectoryService(nullptr, host, port, cert, key, &code);
    if (_session == nullptr && code == 0) code = kErrNoServiceProvider;
  }
  if (err != nullptr) *err = code;
}

RemoteDirectory::~RemoteDirectory() {
  if (_session != nullptr) Directory::dispose(_session);
}

std::string RemoteDirectory::attributesOf(const char* name, int* err) {
  if (_session == nullptr) {
    if (err != nullptr) *err = kErrNotConnected;
    return "";
  }
  return attributesText(_session, name, err);
}

std::vector<std::string> RemoteDirectory::search(const char* name, int* err) {
  if (_session == nullptr) {
    if (err != nullptr) *err = kErrNotConnected;
    return {};
  }
  return searchText(_session, name, err);
}

bool RemoteDirectory::connected() const {
  auto* client = _session != nullptr ? dynamic_cast<NetClientSPI*>(_session->rootProvider())
                                     : nullptr;
  return client != nullptr && client->isConnected();
}

}  // namespace tessary
