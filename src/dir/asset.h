// Asset: one managed machine, as the directory describes it and as an agent
// on it reports itself.
//
// Texts may be absent (null), which is not the same as empty: a record read
// from an older peer lacks the fields that peer did not know.
#ifndef TESSARY_DIR_ASSET_H_
#define TESSARY_DIR_ASSET_H_

#include <array>
#include <optional>
#include <string>

#include "mesg/message_base.h"
#include "mesg/translatable.h"

namespace tessary {

class Asset : public Translatable {
 public:
  using Text = std::optional<std::string>;

  // The message field numbers, in the order they are written.
  enum Field {
    kName = 1,
    kDescription = 2,
    kHostname = 3,
    kPort = 4,           // int32
    kFtPort = 5,         // int32
    kKey = 6,            // the agent's RSA public key, PEM
    kSysname = 7,
    kRelease = 8,
    kVersion = 9,
    kMachine = 10,
    kDistro = 11,
    kAgentVersion = 12,
    kAuth = 13,
    kArchTag = 14,
    kCarried15 = 15,     // carried, not interpreted
    kMasq = 16,          // bool
    kId = 17,
    kCarried18 = 18,     // carried, not interpreted
    kCarried19 = 19,     // carried, not interpreted
    kAgentId = 20,
    kCarriedFlag21 = 21, // bool, carried, not interpreted
  };
  static constexpr int kFieldCount = 21;

  // What getTessaryVersion answers for an agent that does not say, or says it
  // in a form this code cannot read: the oldest release still supported.
  static constexpr int kDefaultVersion = 10400;
  static constexpr int kTrunkVersion = 999999;

  Asset() = default;
  Asset(const Asset&) = default;
  Asset& operator=(const Asset&) = default;
  ~Asset() override = default;

  // The text fields; f must not be one of the int or bool fields.
  const Text& text(Field f) const { return _texts[f]; }
  void setText(Field f, Text value) { _texts[f] = std::move(value); }
  const Text& name() const { return text(kName); }
  const Text& hostname() const { return text(kHostname); }
  const Text& key() const { return text(kKey); }
  const Text& id() const { return text(kId); }
  const Text& agentId() const { return text(kAgentId); }
  const Text& agentVersion() const { return text(kAgentVersion); }

  int port() const { return _port; }
  void setPort(int port) { _port = port; }
  int ftport() const { return _ftport; }
  void setFtport(int port) { _ftport = port; }
  bool masq() const { return _masq; }
  void setMasq(bool masq) { _masq = masq; }
  bool carriedFlag21() const { return _flag21; }
  void setCarriedFlag21(bool flag) { _flag21 = flag; }

  // The agent's release as a number that orders releases: "tessary-A.B.C"
  // gives ((A × 100) + B) × 100 + C, each dotted group of decimal digits in
  // turn, up to the end or a "-" (so "tessary-2.0-beta" gives 200).
  //   none, or not beginning with "tessary-"   kDefaultVersion
  //   exactly "trunk"                          kTrunkVersion
  //   "tessary-" then nothing or "-"           0
  //   a malformed number (an empty group as in "tessary-1..2" or
  //   "tessary-1.", or any other character as in "tessary-1.x")
  //                                            kDefaultVersion, as for any
  //                                            other text it cannot read
  // A result beyond INT_MAX is INT_MAX.
  int getTessaryVersion() const;

  bool operator==(const Asset& other) const;

  // Script view: "asset" is the name, "hostname" the host name; nothing
  // else is readable and nothing is assignable (21).
  int getField(Parser* parser, Any** out, const char* name) const override;
  int setField(Parser* parser, const char* name, Any* value) override;
  // The JSON object id, name, description, port, ftport, sysname, release,
  // version, machine, distro, agentVersion, auth, archTag, masq, agentId.
  char* toString(Parser* parser) override;
  int getObjectID() const override;
  const char* getObjectType() const { return "Asset"; }
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  friend int AssetXlator(MessageBase* m, Translatable** obj, int mode);

  void writeField(MessageBase* m, int code) const;
  int readField(MessageBase* m, int code);

  std::array<Text, kFieldCount + 1> _texts;  // by field number; the others unused
  int _port = 0;
  int _ftport = 0;
  bool _masq = false;
  bool _flag21 = false;
};

// Writes all 21 fields. Reads fields 1 to 5, which must be there, then the
// optional groups 6-12, 13-14, 15 and 16-21: a group ends at its first
// missing field (what came before stays), and the next group is still read.
int AssetXlator(MessageBase* m, Translatable** obj, int mode);  // 4000

}  // namespace tessary

#endif  // TESSARY_DIR_ASSET_H_
