#include "core/library_init.h"

#include <openssl/ssl.h>
#include <signal.h>

#include <mutex>

#include "core/stats.h"

namespace tessary {

namespace {

void initTls() {
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

// A host that already handles SIGPIPE (a Java VM does, and checks that its
// handler stays) keeps its handler; otherwise the signal is ignored, so that a
// peer closing a connection cannot end the process.
void ignoreSigpipe() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

void initCoreServices() {
  static std::once_flag once;
  std::call_once(once, [] {
    initTls();
    ignoreSigpipe();
    registerStatCounters();
  });
}

}  // namespace tessary
