#include "values/acl.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/text_utils.h"
#include "mesg/object_types.h"
#include "principal/principal.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// User and domain parts this long never match: longer names are not issued.
constexpr size_t kMaxNamePart = 255;
constexpr size_t kOwnerField = 1;
constexpr size_t kGroupOwnerField = 2;
constexpr size_t kFirstEntryField = 5;

// Splits text at `sep`, one piece per call.
class Splitter {
 public:
  Splitter(std::string_view text, char sep) : _rest(text), _sep(sep) {}
  // False once the text is used up. A text that ends right after a
  // separator ends there: no empty piece follows it.
  bool next(std::string_view* piece) {
    if (_done) return false;
    size_t end = _rest.find(_sep);
    *piece = _rest.substr(0, end);
    if (end == std::string_view::npos || end + 1 == _rest.size()) {
      _done = true;
    } else {
      _rest.remove_prefix(end + 1);
    }
    return true;
  }

 private:
  std::string_view _rest;
  char _sep;
  bool _done = false;
};

// A domain part ends with the marker "/x" (ACLs the library builds write
// "/u" and "/g") or with "/"; either is removed. False when it has neither.
bool stripMarker(std::string_view* domain) {
  size_t n = domain->size();
  if (n >= 2 && (*domain)[n - 2] == '/') {
    domain->remove_suffix(2);
  } else if (n >= 1 && (*domain)[n - 1] == '/') {
    domain->remove_suffix(1);
  } else {
    return false;
  }
  return true;
}

// An owner-list name as the principal knows it: user@domain, without the
// marker a library-built list writes after the domain.
std::string_view ownerName(std::string_view name) {
  size_t at = name.find('@');
  if (at == std::string_view::npos) return name;
  std::string_view domain = name.substr(at + 1);
  return stripMarker(&domain) ? name.substr(0, at + 1 + domain.size()) : name;
}

bool containsAnyOf(const Principal& principal, std::string_view list) {
  Splitter names(list, ',');
  std::string_view name;
  while (names.next(&name)) {
    if (!name.empty() && principal.containsPrincipalName(ownerName(name))) return true;
  }
  return false;
}

bool granteeMatches(const Principal& principal, std::string_view grantee, std::string_view owners,
                    std::string_view groupOwners) {
  size_t at = grantee.find('@');
  if (at == std::string_view::npos) return false;
  std::string_view user = grantee.substr(0, at);
  std::string_view domain = grantee.substr(at + 1);
  if (user.size() > kMaxNamePart || domain.size() > kMaxNamePart) return false;
  if (domain.size() <= 2 || !stripMarker(&domain)) return false;

  if (!equalsIgnoreCase(domain, "builtin")) {
    if (domain.starts_with("H-")) return false;
    return principal.containsPrincipalName(grantee.substr(0, at + 1 + domain.size()));
  }
  if (equalsIgnoreCase(user, "everyone")) return true;
  if (equalsIgnoreCase(user, "owner")) return containsAnyOf(principal, owners);
  if (equalsIgnoreCase(user, "groupowner")) return containsAnyOf(principal, groupOwners);
  return false;
}

// The decision of one entry: allow or deny when it names the permission and
// matches the principal, nothing otherwise.
std::optional<bool> entryDecides(const Principal& principal, std::string_view entry,
                                 std::string_view permission, std::string_view owners,
                                 std::string_view groupOwners) {
  Splitter parts(entry, ',');
  std::string_view kind;
  std::string_view grantee;
  if (!parts.next(&kind) || !parts.next(&grantee)) return std::nullopt;
  std::string_view name;
  while (parts.next(&name)) {
    if (name != permission) continue;
    if (!granteeMatches(principal, grantee, owners, groupOwners)) return std::nullopt;
    return !kind.empty() && kind[0] == 'A';
  }
  return std::nullopt;
}

}  // namespace

Acl::Acl(const char* text) {
  if (text != nullptr) _text.emplace(text);
}

Acl::~Acl() = default;

bool Acl::hasPermission(const Principal* principal, const Acl* acl, const char* permission,
                        char** groups) {
  if (principal == nullptr || acl == nullptr || permission == nullptr) return false;
  // Known risk: any qualifier of this group grants everything.
  if (principal->containsTessaryGroup("Administrators")) return true;
  if (groups != nullptr) {
    for (char** g = groups; *g != nullptr; ++g) {
      if (principal->containsTessaryGroup(*g)) return true;
    }
  }
  if (!acl->_text) return false;

  Splitter fields(*acl->_text, '`');
  std::string_view field;
  std::string_view owners;
  std::string_view groupOwners;
  for (size_t i = 0; fields.next(&field); ++i) {
    if (i == kOwnerField) owners = field;
    if (i == kGroupOwnerField) groupOwners = field;
    if (i < kFirstEntryField) continue;
    std::optional<bool> decided = entryDecides(*principal, field, permission, owners, groupOwners);
    if (decided) return *decided;
  }
  return false;
}

int Acl::getObjectID() const { return OBJ_ACL_ID; }

int Acl::clone(const Principal*, Translatable** out) const {
  *out = new Acl(*this);
  return 0;
}

int Acl::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_ACL_ID &&
         static_cast<const Acl*>(other)->_text == _text;
  return 0;
}

char* Acl::toString(Parser*) { return strdup(_text ? _text->c_str() : ""); }

char* Acl::toJSON(Parser* parser) { return quotedText(toString(parser)); }

int AclXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    m->writeStringField(1, static_cast<const Acl*>(*obj)->getText());
    return 0;
  }
  *obj = nullptr;
  char* text = nullptr;
  if (m->readStringField(1, text) != 0) return -1;
  std::unique_ptr<char, decltype(&MessageBase::freeString)> held(text, &MessageBase::freeString);
  *obj = new Acl(text);
  return 0;
}

}  // namespace tessary
