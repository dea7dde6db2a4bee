// The command line of tessary-dirserver (see usageText()).
#ifndef TESSARY_TOOLS_DIRSERVER_SERVER_OPTIONS_H_
#define TESSARY_TOOLS_DIRSERVER_SERVER_OPTIONS_H_

#include <optional>
#include <string>

#include "behaviour.h"

namespace tessary::dirserver {

struct ServerOptions {
  std::string listenHost = "127.0.0.1";  // as given; "" for every address
  std::string listenPort = "0";
  std::optional<std::string> treeFile;
  std::optional<std::string> domain;
  std::string pkiDir;  // empty: ServerPki::defaultDir()
  std::optional<std::string> certFile;
  std::optional<std::string> keyFile;
  std::optional<std::string> logFile;
  std::optional<std::string> pushFile;
  // --issue-session USER: write a session certificate and key, then exit.
  std::optional<std::string> issueUser;
  std::optional<std::string> issueIdentity;
  std::optional<std::string> outPrefix;
  int validDays = 30;
  bool help = false;
  Behaviour behaviour;

  // The dotted address to bind (none: every address).
  std::optional<std::string> bindAddress() const;
};

// 0 with *out filled, or 2 with *error saying what is wrong.
int parseServerOptions(int argc, char** argv, ServerOptions* out, std::string* error);
const char* usageText();

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_SERVER_OPTIONS_H_
