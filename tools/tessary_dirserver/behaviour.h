// How the server behaves toward its clients: normally, or in one of the
// scripted ways tests of clients ask for (refusing, staying silent, dropping
// connections, answering late, pushing messages).
#ifndef TESSARY_TOOLS_DIRSERVER_BEHAVIOUR_H_
#define TESSARY_TOOLS_DIRSERVER_BEHAVIOUR_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "mesg/message.h"
#include "values/attributes.h"

namespace tessary::dirserver {

// An unsolicited message sent to every client.
struct Push {
  int id = 0;                              // the message id
  std::shared_ptr<Attributes> attributes;  // M_DOMAIN_ATTRIBUTES
  std::string text;                        // M_ALERT_CLEAR: the alert id
  int afterMs = 0;                         // after the trigger
  // The trigger: the connection's completion, or the answer to the client's
  // domain-attributes request.
  bool afterDomainAttributes = false;

  std::unique_ptr<Message> build() const;
};

struct Behaviour {
  // Refuse every client at the type exchange (C_AUTHFAIL).
  bool refuse = false;
  // Complete connections but answer nothing.
  bool silent = false;
  // Complete the TLS handshake, then say nothing at all: the type exchange
  // never completes (MuteListener).
  bool silentHandshake = false;
  // The version C_COMPLETE2 reports.
  int completeVersion = 2;
  // Never answer M_DOMAIN_ATTRIBUTES.
  bool noDomainAttributes = false;
  // Answer this many messages, then end the connection: with C_CLOSE when
  // closeInstead, else by dropping it (the client sees it lost). -1: never.
  long dropAfter = -1;
  bool closeInstead = false;
  // Every reply and push goes out this much later.
  int delayMs = 0;
  // Searches with more rows are answered in parts of this many rows, each
  // after the client's acknowledgement of the one before. 0: one reply.
  size_t rowsPerPart = 1000;
  // Searches a connection may have waiting for acknowledgements.
  size_t maxPendingSearches = 16;
  std::vector<Push> pushes;
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_BEHAVIOUR_H_
