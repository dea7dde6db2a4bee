// A stand-in for the credential helper that misbehaves on request. The test
// picks the behaviour through FAKE_MODE in the helper's environment and
// reads what the helper saw from files in FAKE_DIR:
//   user      answers a found user (uid 500, or the id asked), after
//             FAKE_SLEEP_MS; a name of "hang" hangs instead
//   hang      never answers
//   exit      exits at once without an answer
//   negative  a string length of -5
//   groups    a group count of 1000
//   status3   a complete answer, then exit status 3
//   inspect   writes its open descriptors, environment, signal state and
//             arguments to FAKE_DIR/inspect, then answers
// Every run appends a line to FAKE_DIR/runs.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "security/cred_protocol.h"

extern char** environ;

namespace {

bool readFully(void*, void* p, size_t n) {
  char* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = read(0, c, n);
    if (r <= 0) return false;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

std::string env(const char* name) {
  const char* v = getenv(name);
  return v == nullptr ? "" : v;
}

void writeAll(const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t w = write(1, s.data() + off, s.size() - off);
    if (w <= 0) _exit(1);
    off += static_cast<size_t>(w);
  }
}

std::string statusLine(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return line;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = env("FAKE_MODE"), dir = env("FAKE_DIR");
  std::string inspect;
  // Before anything of ours is opened: what was inherited.
  for (int fd = 0; fd < 1024; ++fd)
    if (fcntl(fd, F_GETFD) != -1) inspect += "fd " + std::to_string(fd) + "\n";
  for (char** e = environ; *e != nullptr; ++e) inspect += std::string("env ") + *e + "\n";
  inspect += statusLine("SigBlk:") + "\n" + statusLine("SigIgn:") + "\n";
  for (int i = 0; i < argc; ++i) inspect += std::string("arg ") + argv[i] + "\n";
  { std::ofstream(dir + "/runs", std::ios::app) << mode << "\n"; }

  tessary::CredRequestReader in(&readFully, nullptr);
  int32_t op = 0, id = 500;
  std::string name = "fake", password, service;
  if (!in.getInt(&op)) return 11;
  if (op == tessary::kOpUserById || op == tessary::kOpGroupById) {
    if (!in.getInt(&id)) return 11;
  } else if (op == tessary::kOpVerifyLogin) {
    if (!in.getString(&name) || !in.getString(&password) || !in.getString(&service)) return 11;
  } else if (op != tessary::kOpAllGroups && op != tessary::kOpAllUsers) {
    if (!in.getString(&name)) return 11;
  }

  if (mode == "hang" || name == "hang") {
    for (;;) pause();
  }
  if (mode == "exit") return 0;
  if (mode == "inspect") std::ofstream(dir + "/inspect") << inspect;
  if (int ms = atoi(env("FAKE_SLEEP_MS").c_str()); ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);

  tessary::CredReplyWriter w;
  w.putInt(tessary::kCredFound);
  w.putInt(id);
  w.putInt(id);
  if (mode == "negative") {
    w.putInt(-5);
    writeAll(w.bytes());
    return 0;
  }
  w.putString(name);
  w.putString("/home/" + name);
  int n = mode == "groups" ? 1000 : 1;
  w.putInt(n);
  for (int i = 0; i < n; ++i) w.putInt(id);
  writeAll(w.bytes());
  return mode == "status3" ? 3 : 0;
}
