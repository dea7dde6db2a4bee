/*
 * Turns a Principal into a message and back. In write mode it puts the encoded string, domain,
 * session id and sig in fields 1 to 4. In read mode it reads the same fields and builds a new
 * Principal; when a required field is missing it returns -1 and leaves the object null.
 */
#include "principal/principal_xlator.h"

#include <memory>

#include "principal/principal.h"

namespace tessary {

namespace {

using OwnedString = std::unique_ptr<char, decltype(&MessageBase::freeString)>;

}  // namespace

int PrincipalXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* p = static_cast<const Principal*>(*obj);
    m->writeStringField(1, p->getEncodedString());
    m->writeStringField(2, p->getDomain());
    m->writeInt32Field(3, p->getSessionId());
    m->writeStringField(4, p->getSig());
    return 0;
  }
  *obj = nullptr;
  char* s = nullptr;
  if (m->readStringField(1, s) != 0) return -1;
  // Each owner frees its string when the function returns, whether a later field fails or the
  // Principal has been built.
  OwnedString heldS(s, &MessageBase::freeString);
  char* domain = nullptr;
  if (m->readStringField(2, domain) != 0) return -1;
  OwnedString heldDomain(domain, &MessageBase::freeString);
  int sesn = 0;
  if (m->readInt32Field(3, sesn) != 0) return -1;
  char* sig = nullptr;
  if (m->readStringField(4, sig) != 0) {
    m->recover();  // optional: older peers do not send it
    sig = nullptr;
  }
  OwnedString heldSig(sig, &MessageBase::freeString);
  *obj = new Principal(s, domain, sig, sesn);
  return 0;
}

}  // namespace tessary
