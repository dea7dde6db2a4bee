// Principal: the identity on whose behalf directory operations run.
//
// The record holds the encoded identity string `s`, the domain, the session
// number and the signature. `s` has sections separated by '`' and items
// separated by ',':
//
//   section 1           item 1, then flag letters ("T": flag 1, trial run)
//   section 2           login user, (item 2), login groups...
//   section 3           system user, (item 2), groups as name@qualifier...
//   sections 4 and on   account@service, token, the account's groups...
//
// `s` is split once, at construction, and never changes afterwards: the
// queries read the split without scanning or allocating, and a principal may
// be read by several threads at once. Copies are deep.
//
// Lists handed out are null-terminated arrays of fresh strings (freeList).
// Tokens (item 2 of sections 4 and on) and the signature are secrets: the
// log and toString show only their lengths; asAuthString and the wire keep
// them, since peers need them.
#ifndef TESSARY_PRINCIPAL_PRINCIPAL_H_
#define TESSARY_PRINCIPAL_PRINCIPAL_H_

#include <openssl/x509.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_api.h"
#include "mesg/translatable.h"
#include "principal/identity_string.h"

namespace tessary {

class TES_HOST_API Principal : public Translatable {
 public:
  static constexpr const char* kDefaultSig = "PV";
  static constexpr int kTrialRunFlag = 1;

  // The server-principal factory a host program may install (returns a new
  // principal, or none); read by createServerPrincipal.
  using ServerPrincipalFactory = Principal* (*)();
  static std::atomic<ServerPrincipalFactory> _makeServerPrincipal;

  // Everything empty (no s, no domain), sig "PV", sesn 0.
  Principal();
  // Copies the texts; a missing sig becomes "PV". Logs the new principal.
  Principal(const char* s, const char* domain, const char* sig, int sesn);
  // Deep copies; a copy starts without references.
  Principal(const Principal& other) = default;
  Principal& operator=(const Principal& other) = default;
  ~Principal() override;

  // The principal a session certificate carries: s from the extension
  // "1.1.1.1", sig from "1.1.1.2" ("PV" without it), the domain from the
  // issuer's common name (at most 255 bytes) and sesn from the serial number.
  // None without the "1.1.1.1" extension.
  static Principal* createFromCertificate(X509* cert);
  // The installed factory's principal, else an empty one. Never none.
  static Principal* createServerPrincipal();

  // The fields; texts are none when absent.
  const char* getEncodedString() const { return _s.c_str(); }
  const char* getDomain() const { return _domain ? _domain->c_str() : nullptr; }
  const char* getSig() const { return _sig.c_str(); }
  int getSessionId() const { return _sesn; }
  const IdentityString& identity() const { return _s; }

  // Item 1 of section 2 / section 3 into out (size bytes with the
  // terminator). -1 when the section is missing or has no comma (a single
  // item is not a well-formed user section), or when out is too small.
  int getLoginUser(char* out, unsigned size) const;
  int getTessaryUser(char* out, unsigned size) const;
  // The same as views into the record; nullopt where the above fail.
  std::optional<std::string_view> loginUser() const { return userOf(2); }
  std::optional<std::string_view> tessaryUser() const { return userOf(3); }

  // Null-terminated lists of new strings; none when s lacks the section(s),
  // an empty list when the section has no such items.
  char** getLoginGroups() const;     // section 2, items 3 on
  char** getTessaryGroups() const;   // section 3, items 3 on
  char** getNativeUsers() const;     // item 1 of sections 4 on
  // The first group of section 3 (its item 3) as written, name@qualifier;
  // nullopt without one.
  std::optional<std::string_view> defaultGroup() const;
  // Items 3 on of the first section from 4 on whose item 1 is nativeUser.
  char** getNativeGroups(const char* nativeUser) const;
  static void freeList(char** list);

  // g up to its first '@' equals the part before '@' of a group of section 3.
  bool containsTessaryGroup(std::string_view g) const;
  bool containsTessaryGroup(const char* g) const;
  // n equals item 1 or an item from 3 on of some section from 2 on.
  bool containsPrincipalName(std::string_view n) const;
  bool containsPrincipalName(const char* n) const;
  // Only flag 1 (trial run) is defined.
  bool isFlagSet(int flag) const;

  // The native identity chosen for a list of services.
  struct NativeLogin {
    std::string_view login;        // the account, before '@'
    std::string_view token;        // item 2
    std::string_view service;      // the matching entry of the list
    std::string_view servicePart;  // the service as the identity writes it
  };
  // Walks sections 4 on; the first identity account@service whose service
  // equals one of `services` (null-terminated, case-insensitive) and whose
  // account equals lockedUser (case-insensitive, when given) wins.
  bool findNativeLogin(const char* const* services, const char* lockedUser,
                       NativeLogin* out) const;
  // The same into buffers: 0, or -1 (logged) when nothing matches or a
  // login, service or servicePart buffer is too small. The token is
  // truncated to its buffer. A null buffer is not filled.
  int getBestNativeLogin(char** services, const char* lockedUser, char* login,
                         unsigned loginSize, char* token, unsigned tokenSize, char* service,
                         unsigned serviceSize, char* servicePart,
                         unsigned servicePartSize) const;

  // This principal when flag 1 is set; otherwise a new principal (the
  // caller's) equal to this one with section 1 replaced by "1,T".
  Principal* createTrialRunToken();

  // base64 (standard alphabet, padded, one line) of domain|s|sesn|sig. A new
  // string (free()).
  char* asAuthString() const;
  // "{" domain ", " s ", " sig "}" with the secrets masked. A new string.
  char* toString(Parser* parser) override;
  // s with every token replaced by "<n chars>"; "NULL" for none.
  std::string maskedIdentity() const;

  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;

 private:
  std::optional<std::string_view> userOf(size_t section) const;
  char** listOf(size_t section, size_t firstItem) const;
  void buildIndexes();
  void logCreated() const;

  IdentityString _s;
  // Items sorted by their text (shorter first), for the membership queries:
  // the names (item 1 and items 3 on of sections 2 on) and the system groups
  // (items 3 on of section 3, by their text before '@').
  std::vector<uint32_t> _names;
  std::vector<uint32_t> _groups;
  std::optional<std::string> _domain;
  int _sesn = 0;
  std::string _sig = kDefaultSig;
};

}  // namespace tessary

#endif  // TESSARY_PRINCIPAL_PRINCIPAL_H_
