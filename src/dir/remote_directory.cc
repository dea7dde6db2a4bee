/*
 * Opens a directory client session from certificate and key files, then answers host requests as
 * text through attributesText and searchText. The constructor may set the CA file in the coms
 * settings, reads the certificate and key, and hands both to
 * Directory::startClientDirectoryService. Each later request first checks _session and reports
 * kErrNotConnected when no session started. The destructor disposes of the session.
 */
#include "dir/remote_directory.h"

#include "coms/coms_settings.h"
#include "coms/tls_context.h"
#include "core/error_codes.h"
#include "dir/directory.h"
#include "dir/net_client_spi.h"
#include "dir/session_text.h"

namespace tessary {

RemoteDirectory::RemoteDirectory(const char* host, const char* port, const char* certFile,
                                 const char* keyFile, const char* caFile, int* err) {
  // A null or empty caFile leaves the coms settings as they are.
  if (caFile != nullptr && *caFile != '\0') comsSettings().caFile = caFile;
  X509Handle cert = readCertificateFile(certFile);
  EvpPkeyHandle key = readPrivateKeyFile(keyFile);
  int code = 0;
  // Either file unreadable gives kErrBadCertificate and leaves _session null, so started() is
  // false.
  if (!cert || !key) {
    code = kErrBadCertificate;
  } else {
    // release() means the local handles no longer free the certificate and key.
    _session = Directory::startClientDirectoryService(nullptr, host, port, cert.release(),
                                                      key.release(), &code);
    // A null session with no code set still gets an error, so started() false never comes with
    // *err 0.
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
  // The link state is read only when the root provider is a network client; any other provider
  // gives false.
  auto* client = _session != nullptr ? dynamic_cast<NetClientSPI*>(_session->rootProvider())
                                     : nullptr;
  return client != nullptr && client->isConnected();
}

}  // namespace tessary
