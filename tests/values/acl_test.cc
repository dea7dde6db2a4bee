// Who may do what under an access-control list.
#include "values/acl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "principal/principal.h"
#include "values/values_test_support.h"

namespace tessary {
namespace {

// alice: login alice@corp with login groups staff@corp and alice@H-corp;
// system user alice in ops@d and dev@d; native identity alice@unix in wheel.
const char* const kAlice =
    "f`alice@corp,x,staff@corp,alice@H-corp`alice,y,ops@d,dev@d`alice@unix,tok,wheel";
// Same layout as kAlice: bob is login bob@corp and system user bob in dev@d, and root's system
// user is in Administrators@anything.
const char* const kBob = "f`bob@corp,x`bob,y,dev@d";
const char* const kAdmin = "f`root@corp,x`root,y,Administrators@anything";

// User parts of the longest accepted length and of one character more.
const std::string kU255(255, 'u');
const std::string kU256(256, 'u');
const std::string kD255 = std::string(254, 'd') + "/";  // a domain part of 255 characters
const std::string kD256 = std::string(255, 'd') + "/";

// groups becomes a null-terminated array for hasPermission; an empty list passes nullptr instead.
struct Case {
  const char* what;
  std::string principal;
  std::string acl;
  const char* permission;
  std::vector<const char*> groups;  // empty: no list
  bool allowed;
};

// Fields: 0 unused, 1 owners, 2 group owners, 3 and 4 unused, 5 on entries.
std::string acl(const std::string& owners, const std::string& groupOwners,
                const std::string& entries) {
  // For example, acl("alice@corp", "bob@corp", "A,owner@builtin/,write") gives
  // "x`alice@corp`bob@corp```A,owner@builtin/,write". Entries are read only from field 5: the case
  // "x`o`g``A,everyone@builtin/,read" puts them in field 4 and is denied.
  return "x`" + owners + "`" + groupOwners + "```" + entries;
}

// An entry is a kind, a grantee and permissions. A kind starting with upper-case A allows, and any
// other kind, even an empty one, denies. The first entry that names the permission and matches the
// principal decides, and with no such entry the answer is no. Permissions compare
// case-sensitively; builtin grantee names do not.
TEST(AclTest, PermissionCheck) {
  // owner@builtin matches any name in field 1's comma list, with empty items passed over, and
  // groupowner@builtin matches field 2, checked against the login, login groups, system groups or
  // native identity. H- domains never match. Administrators pass even a deny or an empty text. A
  // caller's list {"ops", "dev@elsewhere"} lets bob, who is in dev@d, through a deny, while
  // {"ops"} alone does not.
  const Case cases[] = {
      {"everyone allowed", kAlice, acl("", "", "A,everyone@builtin/,read"), "read", {}, true},
      {"other permission", kAlice, acl("", "", "A,everyone@builtin/,read"), "write", {}, false},
      {"everyone denied", kAlice, acl("", "", "D,everyone@builtin/,read"), "read", {}, false},
      {"one of several permissions", kBob, acl("", "", "A,everyone@builtin/,read,write,exec"),
       "write", {}, true},
      {"permissions are case-sensitive", kBob, acl("", "", "A,everyone@builtin/,Read"), "read",
       {}, false},
      {"builtin and its users in any case", kBob, acl("", "", "A,EveryOne@BUILTIN/,Read"), "Read",
       {}, true},
      {"kind starting with A allows", kBob, acl("", "", "Allow,everyone@builtin/,read"), "read",
       {}, true},
      {"lower-case a denies", kBob, acl("", "", "a,everyone@builtin/,read"), "read", {}, false},
      {"empty kind denies", kBob, acl("", "", ",everyone@builtin/,read"), "read", {}, false},

      {"first match wins: deny", kAlice,
       acl("", "", "D,alice@corp/,read`A,everyone@builtin/,read"), "read", {}, false},
      {"first match wins: others pass", kBob,
       acl("", "", "D,alice@corp/,read`A,everyone@builtin/,read"), "read", {}, true},
      {"first match wins: allow", kAlice,
       acl("", "", "A,alice@corp/,read`D,everyone@builtin/,read"), "read", {}, true},
      {"entry for another permission is passed over", kAlice,
       acl("", "", "D,alice@corp/,write`A,everyone@builtin/,read"), "read", {}, true},

      {"owner", kAlice, acl("alice@corp", "bob@corp", "A,owner@builtin/,write"), "write", {},
       true},
      {"not the owner", kBob, acl("alice@corp", "bob@corp", "A,owner@builtin/,write"), "write",
       {}, false},
      {"owner further down the list", kAlice,
       acl("nobody@x,,alice@corp", "", "A,owner@builtin/,write"), "write", {}, true},
      {"group owner", kAlice, acl("", "staff@corp", "A,groupowner@builtin/,write"), "write", {},
       true},
      {"not the group owner", kBob, acl("", "staff@corp", "A,groupowner@builtin/,write"),
       "write", {}, false},
      {"no owners", kAlice, acl("", "", "A,owner@builtin/,read"), "read", {}, false},
      {"owner list with the built marker", kAlice,
       acl("alice@unix/u", "wheel@unix/g", "A,owner@BUILTIN/u,Read,Write,"), "Write", {}, true},
      {"unknown builtin user", kAlice, acl("", "", "A,nobody@builtin/,read"), "read", {}, false},

      {"named principal", kAlice, acl("", "", "A,alice@corp/,read"), "read", {}, true},
      {"named system group", kBob, acl("", "", "A,dev@d/g,read"), "read", {}, true},
      {"named native identity", kAlice, acl("", "", "A,alice@unix/u,read"), "read", {}, true},
      {"H- domain never matches", kAlice, acl("", "", "A,alice@H-corp/,read"), "read", {}, false},

      {"marker /u removed", kAlice, acl("", "", "A,alice@corp/u,read"), "read", {}, true},
      {"marker /g removed", kAlice, acl("", "", "A,everyone@builtin/g,read"), "read", {}, true},
      {"domain without '/'", kAlice, acl("", "", "A,alice@corp,read"), "read", {}, false},
      {"builtin without '/'", kAlice, acl("", "", "A,everyone@builtin,read"), "read", {}, false},
      {"domain part of 2 characters", kAlice, acl("", "", "A,everyone@b/,read"), "read", {},
       false},
      {"no @", kAlice, acl("", "", "A,everyone,read"), "read", {}, false},
      {"no grantee", kAlice, acl("", "", "A"), "read", {}, false},

      {"user part of 255", "f`" + kU255 + "@corp,x", acl("", "", "A," + kU255 + "@corp/,r"), "r",
       {}, true},
      {"user part of 256", "f`" + kU256 + "@corp,x", acl("", "", "A," + kU256 + "@corp/,r"), "r",
       {}, false},
      {"domain part of 255", "f`u@" + kD255.substr(0, 254) + ",x",
       acl("", "", "A,u@" + kD255 + ",r"), "r", {}, true},
      {"domain part of 256", "f`u@" + kD256.substr(0, 255) + ",x",
       acl("", "", "A,u@" + kD256 + ",r"), "r", {}, false},

      {"empty text", kAlice, "", "read", {}, false},
      {"only separators", kAlice, "``````", "read", {}, false},
      {"entries start at field 5", kAlice, "x`o`g``A,everyone@builtin/,read", "read", {}, false},
      {"text ending after a backtick", kAlice, acl("", "", "A,everyone@builtin/,read`"), "read",
       {}, true},

      {"Administrators always pass", kAdmin, acl("", "", "D,everyone@builtin/,read"), "read", {},
       true},
      {"Administrators with an empty list", kAdmin, "", "read", {}, true},
      {"a listed group passes", kBob, acl("", "", "D,everyone@builtin/,read"), "read",
       {"ops", "dev@elsewhere"}, true},
      {"groups the principal lacks", kBob, acl("", "", "D,everyone@builtin/,read"), "read",
       {"ops"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Principal p(c.principal.c_str(), "dom", nullptr, 1);
    Acl list(c.acl.c_str());
    std::vector<char*> groups;
    for (const char* g : c.groups) groups.push_back(const_cast<char*>(g));
    groups.push_back(nullptr);
    EXPECT_EQ(Acl::hasPermission(&p, &list, c.permission, c.groups.empty() ? nullptr : groups.data()),
              c.allowed);
  }
}

// A missing principal, list or permission denies even under an open list. A list built from
// nullptr denies alice yet admits the administrator, and a default-constructed principal is let
// through by everyone@builtin.
TEST(AclTest, MissingArgumentsNeverGrant) {
  Principal alice(kAlice, "dom", nullptr, 1);
  Principal admin(kAdmin, "dom", nullptr, 1);
  Acl open(acl("", "", "A,everyone@builtin/,read").c_str());
  Acl none(nullptr);
  EXPECT_FALSE(Acl::hasPermission(nullptr, &open, "read", nullptr));
  EXPECT_FALSE(Acl::hasPermission(&alice, nullptr, "read", nullptr));
  EXPECT_FALSE(Acl::hasPermission(&alice, &open, nullptr, nullptr));
  EXPECT_FALSE(Acl::hasPermission(&alice, &none, "read", nullptr));
  EXPECT_TRUE(Acl::hasPermission(&admin, &none, "read", nullptr));
  Principal empty;
  EXPECT_TRUE(Acl::hasPermission(&empty, &open, "read", nullptr));
}

class AclValueTest : public testing::ValuesTest {};

// Plain text, empty text and nullptr each come back unchanged from a copy and from an encode and
// decode round trip; nullptr stays null rather than becoming empty.
TEST_F(AclValueTest, TextSurvivesCopiesAndTheWire) {
  for (const char* text : {"x`o`g```A,everyone@builtin/,read", "", static_cast<const char*>(nullptr)}) {
    Acl original(text);
    Acl copy(original);
    std::unique_ptr<Translatable> read =
        testing::decode(OBJ_ACL_ID, testing::encode(OBJ_ACL_ID, &original));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getObjectID(), OBJ_ACL_ID);
    // The copy and the decoded value are each checked against the text and against the original.
    for (const Acl* a : {static_cast<const Acl*>(&copy), static_cast<const Acl*>(read.get())}) {
      if (text == nullptr) {
        EXPECT_EQ(a->getText(), nullptr);
      } else {
        EXPECT_STREQ(a->getText(), text);
      }
      bool equal = false;
      // isEqual returns 0 here and reports the comparison through its bool pointer.
      EXPECT_EQ(original.isEqual(nullptr, &equal, a), 0);
      EXPECT_TRUE(equal);
    }
  }
  Acl a("a"), b("b");
  // Starts true, so a false result shows that isEqual wrote it for the two different texts.
  bool equal = true;
  a.isEqual(nullptr, &equal, &b);
  EXPECT_FALSE(equal);
}

}  // namespace
}  // namespace tessary
