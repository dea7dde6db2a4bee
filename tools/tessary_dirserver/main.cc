// tessary-dirserver: the project's own directory server. Serves a tree held
// in memory (from a JSON file, or a sample) to clients of the directory
// protocol over TLS, with a CA of its own; see usageText() or --help.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bridge/library_entry.h"
#include "cert_maker.h"
#include "core/library_init.h"
#include "core/log.h"
#include "dir_server.h"
#include "mute_listener.h"
#include "push_script.h"
#include "server_options.h"
#include "server_pki.h"
#include "tree_file.h"

namespace {

using namespace tessary::dirserver;

// Exit status is 2 for a bad command line, 1 for any later failure, and 0 otherwise.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints the message with the program's prefix and returns the failure status, so callers can
// write return fail(...).
int fail(const std::string& what) {
  std::fprintf(stderr, "tessary-dirserver: %s\n", what.c_str());
  return kExitFailure;
}

// Has the PKI issue a session credential for the named user and writes it to prefix.key and
// prefix.crt; no server is started. When no domain is given, the tree file's default domain is
// used.
int issueSession(const ServerOptions& o, ServerPki* pki) {
  SessionSpec spec;
  spec.user = *o.issueUser;
  spec.domain = o.domain ? *o.domain : TreeFile::kDefaultDomain;
  spec.identity = o.issueIdentity;
  spec.validDays = o.validDays;
  Credential session;
  std::string error;
  if (!pki->issueSession(spec, &session, &error)) return fail(error);
  if (!writeKeyFile(*o.outPrefix + ".key", session.key.get()) ||
      !writeCertFile(*o.outPrefix + ".crt", session.cert.get()))
    return fail("cannot write " + *o.outPrefix + ".{crt,key}");
  return 0;
}

// Blocks the stop signals in every thread, so that the main thread alone
// takes them, with sigwait: no handler runs inside another thread's work.
sigset_t blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

// An empty host is printed as 0.0.0.0. The port printed is the one the server reports, so with
// port 0 it shows the port actually in use. The flush makes the line readable at once through a
// pipe.
void announce(const ServerOptions& o, uint16_t port) {
  std::printf("listening on %s:%u\n", o.listenHost.empty() ? "0.0.0.0" : o.listenHost.c_str(),
              static_cast<unsigned>(port));
  std::fflush(stdout);
}

// sigwait is retried until it succeeds; any one of the blocked stop signals ends the wait.
void waitForStop(const sigset_t& stopSignals) {
  int signal = 0;
  while (sigwait(&stopSignals, &signal) != 0) {
  }
}

// No tree and no sessions here: the listener only completes handshakes until a stop signal
// arrives.
int serveMute(const ServerOptions& o, X509* cert, EVP_PKEY* key, const sigset_t& stopSignals) {
  std::string error;
  std::unique_ptr<MuteListener> mute =
      MuteListener::start(cert, key, o.bindAddress().value_or(""),
                          static_cast<uint16_t>(std::stoi(o.listenPort)), &error);
  if (!mute) return fail(error);
  announce(o, mute->port());
  waitForStop(stopSignals);
  mute->stop();
  return 0;
}

// The tree and the push file are checked before any certificate is read or any socket opened, so
// bad input fails before the server listens. The pushes are added to a copy of the parsed
// behaviour.
int serve(const ServerOptions& o, ServerPki* pki, const sigset_t& stopSignals) {
  ServedTree tree;
  std::string error;
  const bool loaded =
      o.treeFile ? TreeFile::load(*o.treeFile, o.domain, &tree, &error)
                 : TreeFile::parse(TreeFile::sampleJson(), "sample tree", o.domain, &tree, &error);
  if (!loaded) return fail(error);
  Behaviour behaviour = o.behaviour;
  if (o.pushFile && !PushScript::load(*o.pushFile, &behaviour.pushes, &error)) return fail(error);

  tessary::X509Handle cert;
  tessary::EvpPkeyHandle key;
  // A given certificate and key replace the PKI's server pair; if either cannot be read, the
  // process ends with a failure.
  if (o.certFile) {
    cert = readCertFile(*o.certFile);
    key = readKeyFile(*o.keyFile);
    if (!cert || !key) return fail("cannot read " + *o.certFile + " or " + *o.keyFile);
  }
  X509* presented = cert ? cert.get() : pki->serverCert();
  EVP_PKEY* presentedKey = key ? key.get() : pki->serverKey();
  // A silent handshake skips DirServer entirely.
  if (behaviour.silentHandshake) return serveMute(o, presented, presentedKey, stopSignals);
  DirServer server(std::move(tree), std::move(behaviour), pki);
  const std::optional<std::string> address = o.bindAddress();
  if (server.start(presented, presentedKey, address.value_or(""), o.listenPort) != 0)
    return fail("cannot listen on " + o.listenHost + ":" + o.listenPort);
  // This line goes to stderr, while the listening line goes to stdout.
  std::fprintf(stderr, "tessary-dirserver: domain %s, clients trust %s/ca.crt\n",
               server.tree().domain.c_str(), pki->dir().c_str());
  announce(o, server.port());
  waitForStop(stopSignals);
  server.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  // On a parse failure, the error and the usage text go to stderr and the exit status is 2.
  if (parseServerOptions(argc, argv, &options, &error) != 0) {
    std::fprintf(stderr, "tessary-dirserver: %s\n%s", error.c_str(), usageText());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  // Core services and the library are set up before logging, the PKI and the server.
  tessary::initCoreServices();
  tessary::composeLibrary();
  if (options.logFile && tessary::setLog(options.logFile->c_str()) != 0)
    return fail("cannot log to " + *options.logFile);

  // An empty pkiDir falls back to the PKI's default directory.
  const std::string pkiDir = options.pkiDir.empty() ? ServerPki::defaultDir() : options.pkiDir;
  std::unique_ptr<ServerPki> pki = ServerPki::open(pkiDir, &error);
  if (!pki) return fail(error);
  // Issuing a credential ends the process before the stop signals are blocked.
  if (options.issueUser) return issueSession(options, pki.get());
  // Before the communications thread starts: every thread inherits the
  // mask. Until here a stop signal ends the process the default way.
  const sigset_t stopSignals = blockStopSignals();
  return serve(options, pki.get(), stopSignals);
}
