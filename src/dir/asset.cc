/*
 * Implements Asset's equality, script view, JSON text, release-number parsing and message
 * translation. AssetXlator drives the wire format: writing walks field numbers 1 to 21 through
 * writeField, reading fills a fresh Asset through readField, and kindOf tells both whether a
 * number is a text, an int32 or a bool field. Text fields live in _texts indexed by field number,
 * so the text slots at 4, 5, 16 and 21 stay unused. A read hands out an Asset only when fields 1
 * to 5 all arrive.
 */
#include "dir/asset.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/error_codes.h"
#include "mesg/object_types.h"
#include "sel/build_json.h"
#include "values/any.h"
#include "values/value_xlators.h"

namespace tessary {

namespace {

enum class Kind { kText, kInt, kFlag };

// Every number other than the four listed, including the carried fields 15, 18 and 19, is treated
// as text.
Kind kindOf(int code) {
  switch (code) {
    case Asset::kPort:
    case Asset::kFtPort:
      return Kind::kInt;
    case Asset::kMasq:
    case Asset::kCarriedFlag21:
      return Kind::kFlag;
    default:
      return Kind::kText;
  }
}

// An absent text becomes a null pointer and an empty one an empty C string, so writers receive the
// two differently.
const char* cText(const Asset::Text& t) { return t ? t->c_str() : nullptr; }

// Capping each step at INT_MAX keeps the next group * 10 or result * 100 well inside int64.
int64_t clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v; }

// Reads "D[.D]*" up to the end or a "-"; -1 when the text is not of that form.
int dottedNumber(std::string_view s) {
  int64_t result = 0;
  size_t i = 0;
  for (;;) {
    int64_t group = 0;
    size_t start = i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      group = clampToInt(group * 10 + (s[i] - '0'));
    if (i == start) return -1;  // an empty group, or not a digit
    // Groups are folded in base 100: "1.4.0" gives ((1 * 100) + 4) * 100 + 0 = 10400, and "1.4"
    // gives 104.
    result = clampToInt(result * 100 + group);
    // A "-" ends the number: "2.0-beta" gives 200.
    if (i == s.size() || s[i] == '-') return static_cast<int>(result);
    if (s[i] != '.') return -1;
    ++i;
  }
}

}  // namespace

int Asset::getTessaryVersion() const {
  static constexpr std::string_view kPrefix = "tessary-";
  const Text& v = agentVersion();
  if (!v) return kDefaultVersion;
  if (*v == "trunk") return kTrunkVersion;
  std::string_view s(*v);
  if (s.substr(0, kPrefix.size()) != kPrefix) return kDefaultVersion;
  s.remove_prefix(kPrefix.size());
  // Checked before dottedNumber, which would return -1 on an empty text and so map it to
  // kDefaultVersion.
  if (s.empty() || s.front() == '-') return 0;
  int n = dottedNumber(s);
  return n < 0 ? kDefaultVersion : n;
}

bool Asset::operator==(const Asset& other) const {
  // Every text slot is compared, the carried ones too, along with the four scalar fields.
  return _texts == other._texts && _port == other._port && _ftport == other._ftport &&
         _masq == other._masq && _flag21 == other._flag21;
}

int Asset::getField(Parser*, Any** out, const char* name) const {
  *out = nullptr;
  const Text* t = nullptr;
  if (name != nullptr && std::strcmp(name, "asset") == 0) {
    t = &this->name();
  } else if (name != nullptr && std::strcmp(name, "hostname") == 0) {
    t = &hostname();
  } else {
    return kErrNotImplemented;
  }
  *out = *t ? new Any((*t)->c_str()) : new Any();
  return 0;
}

int Asset::setField(Parser*, const char*, Any* value) {
  // value is handed to releaseValue on every call, so the caller must not use it afterwards.
  releaseValue(value);
  return kErrNotImplemented;
}

char* Asset::toString(Parser*) {
  auto s = [this](Field f) { return cText(text(f)); };
  // One format letter per key/value pair in the same order, 15 in all: the text, int and flag
  // arguments line up with the letters.
  return buildJSON("sssii" "ssssssss" "bs",
                   "id", s(kId), "name", s(kName), "description", s(kDescription),
                   "port", _port, "ftport", _ftport,
                   "sysname", s(kSysname), "release", s(kRelease), "version", s(kVersion),
                   "machine", s(kMachine), "distro", s(kDistro),
                   "agentVersion", s(kAgentVersion), "auth", s(kAuth), "archTag", s(kArchTag),
                   "masq", static_cast<int>(_masq), "agentId", s(kAgentId));
}

int Asset::getObjectID() const { return OBJ_ASSET_ID; }

int Asset::clone(const Principal*, Translatable** out) const {
  *out = new Asset(*this);
  return 0;
}

// The object id is checked before the static_cast so only an Asset is compared field by field; a
// null other gives false, and the return is always 0.
int Asset::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_ASSET_ID &&
         *this == *static_cast<const Asset*>(other);
  return 0;
}

void Asset::writeField(MessageBase* m, int code) const {
  switch (kindOf(code)) {
    case Kind::kText:
      m->writeStringField(code, cText(_texts[code]));
      break;
    case Kind::kInt:
      m->writeInt32Field(code, code == kPort ? _port : _ftport);
      break;
    case Kind::kFlag:
      m->writeBoolField(code, code == kMasq ? _masq : _flag21);
      break;
  }
}

int Asset::readField(MessageBase* m, int code) {
  switch (kindOf(code)) {
    case Kind::kText: {
      char* s = nullptr;
      // On a failed read the text field keeps its previous value; a null string read becomes an
      // absent text.
      if (m->readStringField(code, s) != 0) return -1;
      _texts[code] = s != nullptr ? Text(s) : std::nullopt;
      MessageBase::freeString(s);
      return 0;
    }
    case Kind::kInt:
      return m->readInt32Field(code, code == kPort ? _port : _ftport);
    case Kind::kFlag:
      return m->readBoolField(code, code == kMasq ? _masq : _flag21);
  }
  return -1;
}

int AssetXlator(MessageBase* m, Translatable** obj, int mode) {
  // In write mode *obj must point to an Asset.
  if (mode == MessageBase::kModeWrite) {
    const auto* a = static_cast<const Asset*>(*obj);
    for (int code = 1; code <= Asset::kFieldCount; ++code) a->writeField(m, code);
    return 0;
  }
  *obj = nullptr;
  auto a = std::make_unique<Asset>();
  for (int code = Asset::kName; code <= Asset::kFtPort; ++code)
    if (a->readField(m, code) != 0) return -1;
  // Peers of older releases send fewer fields; each group came with one
  // release, so a missing field means the rest of its group is missing too.
  static constexpr int kOptionalGroups[][2] = {{6, 12}, {13, 14}, {15, 15}, {16, 21}};
  for (const auto& group : kOptionalGroups) {
    for (int code = group[0]; code <= group[1]; ++code) {
      // recover is called before the next group: a peer sending only fields 1 to 14 fails at 15
      // and again at 16, and fields 15 to 21 keep their defaults.
      if (a->readField(m, code) != 0) {
        m->recover();
        break;
      }
    }
  }
  *obj = a.release();
  return 0;
}

}  // namespace tessary
