// Acl: an access-control list in its text form, and the permission check.
//
// The text has fields separated by '`': field 1 lists the owners and field 2
// the group owners (names separated by ','); every field from 5 on is one
// entry "kind,user@domain/,permission,...". A kind starting with 'A' allows,
// any other kind denies; the first entry that names the permission and
// matches the principal decides. The domain "builtin" (any case) has the
// special users "everyone", "owner" and "groupowner".
#ifndef TESSARY_VALUES_ACL_H_
#define TESSARY_VALUES_ACL_H_

#include <optional>
#include <string>

#include "core/host_api.h"
#include "mesg/message_base.h"
#include "mesg/translatable.h"

namespace tessary {

class Principal;

class TES_HOST_API Acl : public Translatable {
 public:
  // Copies the text (none allowed).
  explicit Acl(const char* text);
  Acl(const Acl& other) = default;
  Acl& operator=(const Acl& other) = default;
  ~Acl() override;

  // The text, or none.
  const char* getText() const { return _text ? _text->c_str() : nullptr; }

  // Whether the principal may do `permission` (case-sensitive) under the
  // list. False without a principal, a list or a permission. Members of the
  // group "Administrators" (whatever its qualifier) and of any group in
  // `groups` (null-terminated, may be none) always may.
  static bool hasPermission(const Principal* principal, const Acl* acl, const char* permission,
                            char** groups);

  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;
  // The text ("" for none); a new string.
  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;  // the text as a JSON string

 private:
  std::optional<std::string> _text;
};

// Object 1014: field 1 the text.
int AclXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_VALUES_ACL_H_
