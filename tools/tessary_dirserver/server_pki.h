// ServerPki: the server's own certificate authority, kept in a private
// directory and made on first use, so that the server and its clients can
// speak TLS without certificates from elsewhere.
//
//   DIR/ca.crt, ca.key                 the root CA (clients trust ca.crt)
//   DIR/server.crt, server.key         localhost and 127.0.0.1, signed by the CA
//   DIR/server.pub                     its public key (for clients that pin it)
//   DIR/domains/NAME.crt, NAME.key     the issuing CA of domain NAME (its common
//                                      name is NAME), signed by the CA
//
// Session certificates are signed by their domain's issuing CA: a
// principal's domain is its certificate's issuer name. They carry the
// identity string (extension 1.1.1.1) and signature (1.1.1.2); their serial
// number is the session number.
//
// The directory must be the user's own with no access for others; keys are
// written with mode 0600. Creation is serialised with a lock file, so that
// servers started together on one directory agree on one CA.
#ifndef TESSARY_TOOLS_DIRSERVER_SERVER_PKI_H_
#define TESSARY_TOOLS_DIRSERVER_SERVER_PKI_H_

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "coms/tls_context.h"

namespace tessary::dirserver {

struct SessionSpec {
  std::string user;
  std::string domain;
  // The identity string; none: one made for the user (see sessionIdentity).
  std::optional<std::string> identity;
  int validDays = 30;
};

struct Credential {
  X509Handle cert;
  EvpPkeyHandle key;
};

class ServerPki {
 public:
  // $XDG_RUNTIME_DIR/tessary-dirserver-pki, else /tmp/tessary-dirserver-UID/pki.
  static std::string defaultDir();
  // The identity string of a session for user in domain: the user is the
  // login and system user, in the group "Users" of the domain.
  static std::string sessionIdentity(const std::string& user, const std::string& domain);
  // Names a domain may have here: letters, digits, '.', '_' and '-', at
  // most 64 characters (a common name's limit).
  static bool validDomainName(const std::string& domain);

  // Opens the PKI in dir, making the directory, the CA and the server
  // certificate when missing. Null, with *error set, on failure.
  static std::unique_ptr<ServerPki> open(const std::string& dir, std::string* error);

  const std::string& dir() const { return _dir; }
  X509* caCert() const { return _ca.cert.get(); }
  X509* serverCert() const { return _server.cert.get(); }
  EVP_PKEY* serverKey() const { return _server.key.get(); }

  // A new key and session certificate; false with *error set on failure.
  bool issueSession(const SessionSpec& spec, Credential* out, std::string* error);
  // Whether cert was issued by a domain CA of this PKI and is valid now.
  bool verifyClient(X509* cert);

 private:
  explicit ServerPki(std::string dir) : _dir(std::move(dir)) {}
  bool loadOrMake(std::string* error);
  // The domain's issuing CA, made when missing unless onlyExisting.
  const Credential* domainCa(const std::string& domain, bool onlyExisting, std::string* error);
  std::string path(const std::string& name) const { return _dir + "/" + name; }

  const std::string _dir;
  Credential _ca;
  Credential _server;
  std::mutex _lock;  // guards _domains
  std::map<std::string, Credential> _domains;
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_SERVER_PKI_H_
