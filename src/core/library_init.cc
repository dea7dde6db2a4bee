#include "core/library_init.h"

#include <openssl/ssl.h>
#include <signal.h>

#include <mutex>
#include <vector>

#include "core/stats.h"

namespace tessary {

namespace {

std::mutex& stepsMutex() {
  static std::mutex m;
  return m;
}

std::vector<InitStep>& steps() {
  static auto* list = new std::vector<InitStep>();
  return *list;
}

std::vector<CloseStep>& closeSteps() {
  static auto* list = new std::vector<CloseStep>();
  return *list;
}

void initTls() {
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  OPENSSL_init_ssl(0, nullptr);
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

void runOnce() {
  initTls();
  ignoreSigpipe();
  registerStatCounters();
  std::vector<InitStep> toRun;
  {
    std::lock_guard<std::mutex> hold(stepsMutex());
    toRun = steps();
  }
  for (InitStep step : toRun) step();
}

void runClose() {
  std::vector<CloseStep> toRun;
  {
    std::lock_guard<std::mutex> hold(stepsMutex());
    toRun = closeSteps();
  }
  for (CloseStep step : toRun) step();
}

}  // namespace

void s_addCloseStep(CloseStep step) {
  std::lock_guard<std::mutex> hold(stepsMutex());
  closeSteps().push_back(step);
}

void s_addInitStep(InitStep step) {
  std::lock_guard<std::mutex> hold(stepsMutex());
  steps().push_back(step);
}

}  // namespace tessary

extern "C" void tessary_init() {
  static std::once_flag once;
  std::call_once(once, tessary::runOnce);
}

extern "C" void tessary_close() {
  static std::once_flag once;
  std::call_once(once, tessary::runClose);
}
