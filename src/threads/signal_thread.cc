// The signal thread: takes SIGCHLD, SIGTERM and the registered signals
// synchronously, reaps the registered child processes and ends the process
// in order on SIGTERM.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/assert.h"
#include "core/log.h"
#include "threads/daemon_thread.h"
#include "threads/event.h"
#include "threads/thread_java_env.h"
#include "threads/thread_stats.h"

namespace tessary {

namespace {

struct SigEntry {
  int sig;
  EventHandler* handler;
  SigEntry* next;
};

std::mutex g_sigMutex;
SigEntry* g_sigList = nullptr;  // newest first
ChildListener* g_childListener = nullptr;
bool g_server = false;  // recorded for the host; nothing here reads it
std::atomic<pthread_t> g_sigThread{0};

// Registered children are also swept this often, for a SIGCHLD taken by a
// thread that did not block it, or a child registered after its SIGCHLD.
constexpr int kSweepSeconds = 5;

sigset_t signalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGTERM);
  std::lock_guard<std::mutex> hold(g_sigMutex);
  for (SigEntry* e = g_sigList; e != nullptr; e = e->next) sigaddset(&set, e->sig);
  return set;
}

// Only async-signal-safe calls here.
void exitHandler(int) {
  if (pthread_equal(pthread_self(), g_sigThread.load())) return;
  thread_stats::countSigWrongThread();
  static const char kText[] = "INCORRECT THREAD\n";
  ssize_t ignored = write(STDOUT_FILENO, kText, sizeof kText - 1);
  (void)ignored;
}

void termHandler(int) {}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// Other code waits for its own children (the credential helper, processes
// started for the Java side): only registered ones are reaped here.
void reapRegisteredChildren() {
  for (pid_t pid : thread_stats::registeredChildren()) {
    int status = 0;
    struct rusage usage {};
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      thread_stats::countChildReaped();
      if (g_childListener != nullptr) g_childListener->onChildExit(pid, status, &usage);
      thread_stats::forgetChild(pid);
    } else if (done < 0 && errno == ECHILD) {
      thread_stats::forgetChild(pid);  // not a child of ours, or already reaped
    }
  }
}

void dispatchOther(int sig) {
  thread_stats::countSigOther();
  std::vector<EventHandler*> handlers;
  {
    std::lock_guard<std::mutex> hold(g_sigMutex);
    for (SigEntry* e = g_sigList; e != nullptr; e = e->next)
      if (e->sig == sig && e->handler != nullptr) handlers.push_back(e->handler);
  }
  for (EventHandler* handler : handlers) handler->handleEvent(nullptr);  // newest first
}

[[noreturn]] void shutdownProcess() {
  log(0, "Received request to shutdown...");
  s_fireShutdownHandlers();
  // Log entries reach their file as they are written; only the host's stdio
  // buffers are left. _exit, not exit: other threads still run, and static
  // destructors must not run under them.
  fflush(nullptr);
  _exit(0);
}

void* sigMain(void*) {
  g_sigThread.store(pthread_self());
  MainDaemonThread self;
  self.setDeleteOnExit(false);
  self.attachToCallingThread();
  ThreadJavaEnv javaEnv(&self);

  const sigset_t set = signalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  {
    std::lock_guard<std::mutex> hold(g_sigMutex);
    for (SigEntry* e = g_sigList; e != nullptr; e = e->next) install(e->sig, exitHandler, SA_RESTART);
  }
  install(SIGCHLD, exitHandler, SA_NOCLDSTOP);
  install(SIGTERM, termHandler, 0);

  for (;;) {
    timespec sweep{kSweepSeconds, 0};
    int sig = sigtimedwait(&set, nullptr, &sweep);
    if (sig < 0) {
      if (errno == EAGAIN) reapRegisteredChildren();
      continue;
    }
    if (sig == SIGCHLD) {
      thread_stats::countSigChld();
      reapRegisteredChildren();
    } else if (sig == SIGTERM) {
      shutdownProcess();
    } else {
      dispatchOther(sig);
    }
  }
}

}  // namespace

void DaemonThread::attachSignalHandler(int sig, EventHandler* handler) {
  std::lock_guard<std::mutex> hold(g_sigMutex);
  g_sigList = new SigEntry{sig, handler, g_sigList};
}

int DaemonThread::attachMainThread(ChildListener* listener, bool server) {
  static std::atomic<bool> attached{false};
  if (attached.exchange(true)) {
    _tessary_assert("!_sigThread", __FILE__, __LINE__);  // one signal thread per process
    return EBUSY;
  }
  auto* main = new MainDaemonThread();  // stands for the host's thread until the process ends
  main->attachToCallingThread();
  g_childListener = listener;
  g_server = server;
  // Threads created from here on inherit the mask, so that the signals go
  // to the signal thread's wait and not to a handler.
  sigset_t set = signalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t tid;
  int rc = pthread_create(&tid, nullptr, &sigMain, nullptr);
  if (rc != 0) {
    log(rc, "Error: pthread_create() fails");
    return rc;
  }
  pthread_detach(tid);
  return 0;
}

}  // namespace tessary
