/*
 * Builds principals from an identity text or from a certificate's private extensions, and answers
 * queries against the split identity. At construction buildIndexes sorts item positions into
 * _names and _groups. The membership checks then binary-search those vectors with the same
 * shortlex order. Lists and strings handed to callers are malloc'ed, and freeList releases lists.
 * Tokens and the signature appear only as their lengths in log lines and toString, through
 * maskedIdentity and masked.
 */
#include "principal/principal.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "core/log.h"
#include "core/text_utils.h"
#include "mesg/object_types.h"

namespace tessary {

// Starts null; createServerPrincipal reads an installed factory with acquire.
std::atomic<Principal::ServerPrincipalFactory> Principal::_makeServerPrincipal{nullptr};

namespace {

using Item = IdentityString::Item;

// Sections from this number on each hold one native identity.
constexpr size_t kFirstNativeSection = 4;
constexpr size_t kMaxDomainBytes = 255;

// Copies text and its terminator into out; false when it does not fit.
bool copyOut(std::string_view text, char* out, unsigned size) {
  // The terminator must fit too, so size must exceed the text length: "bob" needs at least 4
  // bytes, and size 0 always fails.
  if (out == nullptr || text.size() >= size) return false;
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// Returns a malloc'ed copy that callers release with free, or with freeList when it sits in a
// list.
char* newString(std::string_view text) {
  auto* s = static_cast<char*>(std::malloc(text.size() + 1));
  if (s == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(s, text.data(), text.size());
  s[text.size()] = '\0';
  return s;
}

// Shorter texts first, then by bytes: a length compare settles most steps.
bool shortlexLess(std::string_view a, std::string_view b) {
  // The sorts in buildIndexes and the lower_bound searches must use this same order, or the
  // searches miss. Example: "b" sorts before "ab".
  if (a.size() != b.size()) return a.size() < b.size();
  return a.compare(b) < 0;
}

std::string masked(size_t length) { return "<" + std::to_string(length) + " chars>"; }

// ---- Certificates

struct Asn1ObjectFree {
  void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};
struct Asn1TypeFree {
  void operator()(ASN1_TYPE* t) const { ASN1_TYPE_free(t); }
};

enum class ExtensionRead { kAbsent, kText, kUnusable };

// The text of a private extension. Issuers write it either as a DER string
// inside the extension's octets or as the bare bytes; a DER string is taken
// when the octets are exactly one string of a text kind (its tag bytes are
// control characters, which an identity text never starts with), otherwise
// the bytes themselves. Text with a NUL byte is unusable.
ExtensionRead extensionText(X509* cert, const char* oid, std::string* out) {
  // With no_name set to 1, only the dotted numeric form is accepted.
  std::unique_ptr<ASN1_OBJECT, Asn1ObjectFree> obj(OBJ_txt2obj(oid, 1));
  if (!obj) return ExtensionRead::kAbsent;
  int index = X509_get_ext_by_OBJ(cert, obj.get(), -1);
  if (index < 0) return ExtensionRead::kAbsent;
  X509_EXTENSION* ext = X509_get_ext(cert, index);
  ASN1_OCTET_STRING* data = ext != nullptr ? X509_EXTENSION_get_data(ext) : nullptr;
  if (data == nullptr) return ExtensionRead::kUnusable;
  const unsigned char* bytes = ASN1_STRING_get0_data(data);
  int length = ASN1_STRING_length(data);

  const unsigned char* p = bytes;
  std::unique_ptr<ASN1_TYPE, Asn1TypeFree> der(d2i_ASN1_TYPE(nullptr, &p, length));
  // The parse must consume every byte, so octets with trailing data after one DER value are read
  // as raw text.
  if (der && p == bytes + length) {
    switch (der->type) {
      case V_ASN1_UTF8STRING:
      case V_ASN1_IA5STRING:
      case V_ASN1_PRINTABLESTRING:
      case V_ASN1_VISIBLESTRING:
      case V_ASN1_OCTET_STRING: {
        const ASN1_STRING* s = der->value.asn1_string;
        bytes = ASN1_STRING_get0_data(s);
        length = ASN1_STRING_length(s);
        break;
      }
      default:
        break;
    }
  }
  out->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  // A NUL would silently shorten the text once it is passed on as a C string.
  return out->find('\0') == std::string::npos ? ExtensionRead::kText : ExtensionRead::kUnusable;
}

// The issuer's common name in UTF-8, cut to at most 255 bytes at a character
// boundary; empty without one.
std::string issuerCommonName(X509* cert) {
  X509_NAME* issuer = X509_get_issuer_name(cert);
  int index = issuer != nullptr ? X509_NAME_get_index_by_NID(issuer, NID_commonName, -1) : -1;
  if (index < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(issuer, index));
  unsigned char* utf8 = nullptr;
  int length = data != nullptr ? ASN1_STRING_to_UTF8(&utf8, data) : -1;
  if (length < 0) return {};
  std::string name(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length));
  OPENSSL_free(utf8);
  // Backs up over UTF-8 continuation bytes so the cut lands on a lead byte. Example: a three-byte
  // character at bytes 253 to 255 moves the cut to 253, which keeps 253 bytes.
  if (name.size() > kMaxDomainBytes) {
    size_t cut = kMaxDomainBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  return name;
}

// The serial number as a session number; -1 when it is not an int.
int serialAsSession(X509* cert) {
  const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
  int64_t value = 0;
  // ASN1_INTEGER_get_int64 returns 1 only when the serial fits in 64 bits; serials that are larger
  // or outside the int range become -1.
  if (serial == nullptr || ASN1_INTEGER_get_int64(&value, serial) != 1) return -1;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return -1;
  return static_cast<int>(value);
}

}  // namespace

// ---- Construction

Principal::Principal() = default;

Principal::Principal(const char* s, const char* domain, const char* sig, int sesn)
    : _s(s), _sesn(sesn), _sig(sig != nullptr ? sig : kDefaultSig) {
  // A null domain leaves _domain unset; an empty string still makes it present.
  if (domain != nullptr) _domain.emplace(domain);
  buildIndexes();
  logCreated();
}

Principal::~Principal() = default;

// Stores positions into _s.items() rather than copies of the text. Section 1 is never indexed.
// Example: sections "u,x,a,b" and "w,y,g@q" give the names u, a, b, w and g@q, and the single
// group g@q.
void Principal::buildIndexes() {
  std::span<const Item> all = _s.items();
  // Valid because every section span is a subspan of the same items vector.
  auto indexOf = [&](const Item& item) { return static_cast<uint32_t>(&item - all.data()); };
  _names.reserve(all.size());
  _groups.reserve(_s.section(3).size());
  for (size_t section = 2; section <= _s.sectionCount(); ++section) {
    std::span<const Item> items = _s.section(section);
    for (size_t i = 0; i < items.size(); ++i) {
      if (i != 1) _names.push_back(indexOf(items[i]));  // item 2 is no name (a token in 4 on)
      if (section == 3 && i >= 2) _groups.push_back(indexOf(items[i]));
    }
  }
  std::sort(_names.begin(), _names.end(), [&](uint32_t a, uint32_t b) {
    return shortlexLess(_s.view(all[a]), _s.view(all[b]));
  });
  std::sort(_groups.begin(), _groups.end(), [&](uint32_t a, uint32_t b) {
    return shortlexLess(_s.beforeAt(all[a]), _s.beforeAt(all[b]));
  });
}

void Principal::logCreated() const {
  if (_debug_security > kDebug) return;  // spare building the masked texts
  std::string s = maskedIdentity();
  std::string sig = masked(_sig.size());
  log(_debug_security, kDebug, 0, 0,
      "Created a new principal, s = '%s', domain = '%s', sig = '%s', sesn = %d", s.c_str(),
      _domain ? _domain->c_str() : "NULL", sig.c_str(), _sesn);
}

// Reads the identity first. A missing identity extension yields none silently, while an unusable
// one is logged. A missing signature extension falls back to kDefaultSig, but an unusable one
// rejects the certificate.
Principal* Principal::createFromCertificate(X509* cert) {
  if (cert == nullptr) return nullptr;
  std::string s;
  switch (extensionText(cert, "1.1.1.1", &s)) {
    case ExtensionRead::kAbsent:
      return nullptr;
    case ExtensionRead::kUnusable:
      log(_debug_security, kError, 0, 0, "Principal: certificate identity extension is unusable");
      return nullptr;
    case ExtensionRead::kText:
      break;
  }
  std::string sig;
  switch (extensionText(cert, "1.1.1.2", &sig)) {
    case ExtensionRead::kAbsent:
      sig = kDefaultSig;
      break;
    case ExtensionRead::kUnusable:
      log(_debug_security, kError, 0, 0, "Principal: certificate signature extension is unusable");
      return nullptr;
    case ExtensionRead::kText:
      break;
  }
  std::string domain = issuerCommonName(cert);
  // The domain is always present here, possibly empty, and sesn is -1 for a serial outside the int
  // range.
  return new Principal(s.c_str(), domain.c_str(), sig.c_str(), serialAsSession(cert));
}

Principal* Principal::createServerPrincipal() {
  ServerPrincipalFactory factory = _makeServerPrincipal.load(std::memory_order_acquire);
  Principal* p = factory != nullptr ? factory() : nullptr;
  // No factory, or a factory that returns none, gives an empty principal, so callers never receive
  // null.
  if (p == nullptr) p = new Principal();
  if (_debug_security <= kDebug) {
    std::string s = p->maskedIdentity();
    log(_debug_security, kDebug, 0, 0, "Created a new server principal, s = '%s'", s.c_str());
  }
  return p;
}

// ---- Users and lists

std::optional<std::string_view> Principal::userOf(size_t section) const {
  std::span<const Item> items = _s.section(section);
  // A user section needs a comma: "bob" alone yields nullopt, and "bob,x" yields "bob".
  if (items.size() < 2) return std::nullopt;
  return _s.view(items[0]);
}

int Principal::getLoginUser(char* out, unsigned size) const {
  std::optional<std::string_view> user = loginUser();
  // The same -1 covers a missing user and a buffer that is too small.
  return user && copyOut(*user, out, size) ? 0 : -1;
}

int Principal::getTessaryUser(char* out, unsigned size) const {
  std::optional<std::string_view> user = tessaryUser();
  return user && copyOut(*user, out, size) ? 0 : -1;
}

// firstItem counts from 1. Example: section "u,t,g1,g2" with firstItem 3 returns g1, g2 and a
// null. calloc zeroes the array, so when a copy fails freeList stops at the first slot not yet
// filled.
char** Principal::listOf(size_t section, size_t firstItem) const {
  if (!_s.hasSection(section)) return nullptr;
  std::span<const Item> items = _s.section(section);
  size_t skip = firstItem - 1;
  size_t n = items.size() > skip ? items.size() - skip : 0;
  auto** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
  if (list == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    list[i] = newString(_s.view(items[skip + i]));
    if (list[i] == nullptr) {
      freeList(list);
      return nullptr;
    }
  }
  return list;
}

char** Principal::getLoginGroups() const { return listOf(2, 3); }

char** Principal::getTessaryGroups() const { return listOf(3, 3); }

std::optional<std::string_view> Principal::defaultGroup() const {
  std::span<const Item> items = _s.section(3);
  // Returns the whole item, qualifier included, unlike the membership check.
  if (items.size() < 3) return std::nullopt;
  return _s.view(items[2]);
}

char** Principal::getNativeUsers() const {
  if (!_s.hasSection(kFirstNativeSection)) return nullptr;
  // Example: with six sections, sections 4 to 6 give three users.
  size_t n = _s.sectionCount() - kFirstNativeSection + 1;
  auto** list = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
  if (list == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    list[i] = newString(_s.view(_s.section(kFirstNativeSection + i)[0]));
    if (list[i] == nullptr) {
      freeList(list);
      return nullptr;
    }
  }
  return list;
}

char** Principal::getNativeGroups(const char* nativeUser) const {
  if (nativeUser == nullptr) return nullptr;
  for (size_t n = kFirstNativeSection; n <= _s.sectionCount(); ++n) {
    // Compares the whole of item 1, "@service" included, with exact case; the first matching
    // section wins.
    if (_s.view(_s.section(n)[0]) == nativeUser) return listOf(n, 3);
  }
  return nullptr;
}

void Principal::freeList(char** list) {
  if (list == nullptr) return;
  for (char** p = list; *p != nullptr; ++p) std::free(*p);
  std::free(list);
}

// ---- Membership

bool Principal::containsTessaryGroup(std::string_view g) const {
  // Only the part before '@' counts, on both sides. Example: "admins@corp" matches the item
  // "admins@other".
  g = g.substr(0, g.find('@'));
  std::span<const Item> all = _s.items();
  // lower_bound finds the first group not less than g in shortlex order. Equality is checked
  // afterwards because that group may be a different, later text.
  auto it = std::lower_bound(_groups.begin(), _groups.end(), g, [&](uint32_t i, std::string_view v) {
    return shortlexLess(_s.beforeAt(all[i]), v);
  });
  return it != _groups.end() && _s.beforeAt(all[*it]) == g;
}

bool Principal::containsTessaryGroup(const char* g) const {
  return g != nullptr && containsTessaryGroup(std::string_view(g));
}

bool Principal::containsPrincipalName(std::string_view n) const {
  std::span<const Item> all = _s.items();
  auto it = std::lower_bound(_names.begin(), _names.end(), n, [&](uint32_t i, std::string_view v) {
    return shortlexLess(_s.view(all[i]), v);
  });
  return it != _names.end() && _s.view(all[*it]) == n;
}

bool Principal::containsPrincipalName(const char* n) const {
  return n != nullptr && containsPrincipalName(std::string_view(n));
}

bool Principal::isFlagSet(int flag) const { return flag == kTrialRunFlag && _s.trialFlag(); }

// ---- Native identities

bool Principal::findNativeLogin(const char* const* services, const char* lockedUser,
                                NativeLogin* out) const {
  if (services == nullptr) return false;
  for (size_t n = kFirstNativeSection; n <= _s.sectionCount(); ++n) {
    std::span<const Item> items = _s.section(n);
    // Items without '@' carry no service and cannot match.
    if (!_s.hasAt(items[0])) continue;
    std::string_view account = _s.beforeAt(items[0]);
    std::string_view servicePart = _s.afterAt(items[0]);
    // Section order decides: a later section never wins over an earlier match, whatever the order
    // of services.
    for (const char* const* service = services; *service != nullptr; ++service) {
      if (!equalsIgnoreCase(servicePart, *service)) continue;
      // An account that differs from lockedUser abandons this section and moves on to the next
      // one.
      if (lockedUser != nullptr && !equalsIgnoreCase(account, lockedUser)) break;
      // The views point into this principal's text and stay valid only while the principal lives.
      out->login = account;
      out->token = items.size() > 1 ? _s.view(items[1]) : std::string_view();
      out->service = *service;
      out->servicePart = servicePart;
      return true;
    }
  }
  return false;
}

int Principal::getBestNativeLogin(char** services, const char* lockedUser, char* login,
                                  unsigned loginSize, char* token, unsigned tokenSize,
                                  char* service, unsigned serviceSize, char* servicePart,
                                  unsigned servicePartSize) const {
  NativeLogin found;
  if (!findNativeLogin(services, lockedUser, &found)) {
    log(_debug_security, kDebug, 0, 0, "getBestNativeIdentity: No matching identity, will fail");
    return -1;
  }
  // Because of short-circuit order, buffers before the one that is too small may already have been
  // written.
  if ((login != nullptr && !copyOut(found.login, login, loginSize)) ||
      (service != nullptr && !copyOut(found.service, service, serviceSize)) ||
      (servicePart != nullptr && !copyOut(found.servicePart, servicePart, servicePartSize))) {
    log(_debug_security, kWarning, 0, 0, "getBestNativeIdentity: buffer too small");
    return -1;
  }
  if (token != nullptr && tokenSize > 0) {
    // Truncates rather than fails. Example: a 10-byte token with tokenSize 4 copies 3 bytes and
    // the terminator.
    size_t n = found.token.size() < tokenSize ? found.token.size() : tokenSize - 1;
    if (n > 0) std::memcpy(token, found.token.data(), n);
    token[n] = '\0';
  }
  return 0;
}

// ---- Derived principals and texts

Principal* Principal::createTrialRunToken() {
  // Returns this object itself, not a copy, when the flag is already set.
  if (isFlagSet(kTrialRunFlag)) return this;
  std::string s = "1,T";
  if (!_s.isNull()) {
    // Keeps everything from the first backquote on, so sections 2 and later survive; without a
    // backquote the result is just "1,T".
    size_t tick = _s.text().find('`');
    if (tick != std::string::npos) s.append(_s.text(), tick, std::string::npos);
  }
  // getDomain gives null when there is no domain, so the new principal has none either.
  return new Principal(s.c_str(), getDomain(), _sig.c_str(), _sesn);
}

char* Principal::asAuthString() const {
  std::string joined;
  if (_domain) joined += *_domain;
  joined += '|';
  if (!_s.isNull()) joined += _s.text();
  joined += '|';
  joined += std::to_string(_sesn);
  joined += '|';
  joined += _sig;
  // Keeps the encoded size, four bytes per three rounded up, within int for EVP_EncodeBlock.
  if (joined.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 4 * 3 - 3))
    return nullptr;
  // Leaves room for the padded output plus the NUL that EVP_EncodeBlock writes. Example: 10 bytes
  // give 4 * 4 + 1 = 17.
  size_t encodedSize = 4 * ((joined.size() + 2) / 3) + 1;
  auto* out = static_cast<char*>(std::malloc(encodedSize));
  if (out == nullptr) return nullptr;
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                  reinterpret_cast<const unsigned char*>(joined.data()),
                  static_cast<int>(joined.size()));
  return out;
}

std::string Principal::maskedIdentity() const {
  if (_s.isNull()) return "NULL";
  const std::string& text = _s.text();
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  // Copies the text between tokens verbatim and substitutes each token. Example:
  // "a`b`c`acct@svc,secret,g" becomes "a`b`c`acct@svc,<6 chars>,g".
  for (size_t n = kFirstNativeSection; n <= _s.sectionCount(); ++n) {
    std::span<const Item> items = _s.section(n);
    // A native section without item 2 has no token to hide.
    if (items.size() < 2) continue;
    out.append(text, copied, items[1].off - copied);
    out += masked(items[1].len);
    copied = items[1].off + items[1].len;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

char* Principal::toString(Parser*) {
  std::string text = "{";
  text += _domain ? *_domain : "NULL";
  text += ", ";
  text += maskedIdentity();
  text += ", ";
  text += masked(_sig.size());
  text += "}";
  return newString(text);
}

int Principal::getObjectID() const { return OBJ_PRINCIPAL_ID; }

// The defaulted copy constructor copies the identity, the indexes and the strings, so the clone
// shares no storage with this principal.
int Principal::clone(const Principal*, Translatable** out) const {
  *out = new Principal(*this);
  return 0;
}

}  // namespace tessary
