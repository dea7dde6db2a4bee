// The decoders of the credential helper's replies: the first byte picks the
// reply kind, the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "security/cred_protocol.h"

// Feeds the bytes after the first to one of five credential-reply decoders, chosen by the first
// byte modulo 5; for example, 7 gives 2, the host reply. Empty input returns at once. Only a user
// reply is checked: a successful decode with more than kMaxCredGroups groups traps. The other
// decoders need only not crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      tessary::CredUserReply r;
      if (tessary::decodeUserReply(reply, &r) && r.groups.size() > tessary::kMaxCredGroups)
        __builtin_trap();
      break;
    }
    case 1: {
      tessary::CredGroupReply r;
      tessary::decodeGroupReply(reply, &r);
      break;
    }
    case 2: {
      tessary::CredHostReply r;
      tessary::decodeHostReply(reply, &r);
      break;
    }
    case 3: {
      std::vector<tessary::CredGroupReply> r;
      tessary::decodeGroupList(reply, &r);
      break;
    }
    case 4: {
      std::vector<tessary::CredUserRecord> r;
      tessary::decodeUserList(reply, &r);
      break;
    }
  }
  return 0;
}
