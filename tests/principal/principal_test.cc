// What a principal answers about the identity string it was made from.
#include "principal/principal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {
namespace {

using List = std::optional<std::vector<std::string>>;

// The list as strings (nullopt for none), freed.
List taken(char** list) {
  // A null list becomes nullopt. Otherwise the strings up to the null terminator are copied and
  // the list is freed here, once.
  if (list == nullptr) return std::nullopt;
  std::vector<std::string> out;
  for (char** p = list; *p != nullptr; ++p) out.emplace_back(*p);
  Principal::freeList(list);
  return out;
}

std::optional<std::string> loginUser(const Principal& p) {
  // Any nonzero result from the getter becomes nullopt, so a failed lookup reads the same as an
  // absent user.
  char buf[80];
  if (p.getLoginUser(buf, sizeof buf) != 0) return std::nullopt;
  return buf;
}

std::optional<std::string> tessaryUser(const Principal& p) {
  char buf[80];
  if (p.getTessaryUser(buf, sizeof buf) != 0) return std::nullopt;
  return buf;
}

// The worked example: flags a,T; login ua (item 2 x); system user ta (item
// 2 y) with groups ga@d and gb@d; native identity na@svc with token tok and
// group nga.
constexpr const char* kExample = "a,T`ua,x`ta,y,ga@d,gb@d`na@svc,tok,nga";

// Expected answers for one identity string: nullopt means the getter failed or returned no list,
// while an empty vector means a list with no entries.
struct ParseCase {
  const char* what;
  const char* s;
  std::optional<std::string> loginUser;
  std::optional<std::string> tessaryUser;
  List loginGroups;
  List tessaryGroups;
  List nativeUsers;
  bool trial;
  std::optional<std::string> defaultGroup;
};

TEST(PrincipalTest, IdentityStringSplitsIntoSectionsAndItems) {
  using V = std::vector<std::string>;
  // Sections split at backquotes and items at commas. Section 1 holds flags, with T counting only
  // after its first comma. Section 2 gives the login user and, from item 3 on, login groups.
  // Section 3 gives the system user and its groups, the first of which is the default group. Later
  // sections give native identities.
  const ParseCase cases[] = {
      {"worked example", kExample, "ua", "ta", V{}, V{"ga@d", "gb@d"}, V{"na@svc"}, true, "ga@d"},
      {"no backquote", "a,T", {}, {}, {}, {}, {}, true, {}},
      {"null", nullptr, {}, {}, {}, {}, {}, false, {}},
      {"empty", "", {}, {}, {}, {}, {}, false, {}},
      {"section 2 with two items", "f`ua,x", "ua", {}, V{}, {}, {}, false, {}},
      // A section without a comma is one item and ends at its backquote:
      // the user is not taken from across the next section.
      {"single-item section 2", "f`ua`ta,y,g1@q", {}, "ta", V{}, V{"g1@q"}, {}, false, "g1@q"},
      {"empty items kept", "f`u,,g1,,g2", "u", {}, V{"g1", "", "g2"}, {}, {}, false, {}},
      {"trailing backquote", "f`u,x`", "u", {}, V{}, V{}, {}, false, {}},
      {"several native sections", "f`u,x`t,y`a@s1,t1`b@s2,t2,g`c", "u", "t", V{}, V{},
       V{"a@s1", "b@s2", "c"}, false, {}},
      {"T is item 1, not a flag", "T,x`u,x", "u", {}, V{}, {}, {}, false, {}},
      {"T among later flags", "a,xyT`u,x", "u", {}, V{}, {}, {}, true, {}},
      {"T without a comma", "aT`u,x", "u", {}, V{}, {}, {}, false, {}},
      {"T in section 2 only", "a,x`T,x", "T", {}, V{}, {}, {}, false, {}},
      // The first group is the default one even when it is empty.
      {"empty first group", "f`u,x`t,y,,g@q", "u", "t", V{}, V{"", "g@q"}, {}, false, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Domain, signature and session are the same for every case, since only the identity string is
    // under test.
    Principal p(c.s, "dom", nullptr, 1);
    EXPECT_EQ(loginUser(p), c.loginUser);
    EXPECT_EQ(tessaryUser(p), c.tessaryUser);
    EXPECT_EQ(taken(p.getLoginGroups()), c.loginGroups);
    EXPECT_EQ(taken(p.getTessaryGroups()), c.tessaryGroups);
    EXPECT_EQ(taken(p.getNativeUsers()), c.nativeUsers);
    EXPECT_EQ(p.defaultGroup(), c.defaultGroup);
    EXPECT_EQ(p.isFlagSet(Principal::kTrialRunFlag), c.trial);
    // Flag value 2 is set by none of these strings.
    EXPECT_FALSE(p.isFlagSet(2));
  }
}

TEST(PrincipalTest, MembershipQueriesLookOnlyAtNames) {
  Principal p(kExample, "dom", nullptr, 1);
  struct Case {
    const char* name;
    bool group;      // containsTessaryGroup
    bool principal;  // containsPrincipalName
  };
  // Group queries compare only the part before @ on both sides. Name queries match exactly against
  // the users, the system groups, the native identities and the native groups.
  const Case cases[] = {
      {"ga", true, false},
      {"ga@d", true, true},
      {"ga@other", true, false},  // the qualifier is not compared
      {"gb@d", true, true},
      {"g", false, false},        // a prefix of a group
      {"gax", false, false},
      {"y", false, false},        // item 2 is neither
      {"ta", false, true},        // the system user is a name, not a group
      {"ua", false, true},
      {"x", false, false},
      {"na@svc", false, true},
      {"tok", false, false},      // a token is never a name
      {"nga", false, true},
      {"a", false, false},        // section 1 holds no names
      {"T", false, false},
      {"ua`ta", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.containsTessaryGroup(c.name), c.group) << c.name;
    EXPECT_EQ(p.containsPrincipalName(c.name), c.principal) << c.name;
  }
  // The casts pick the C-string overloads, and a null name is never contained.
  EXPECT_FALSE(p.containsTessaryGroup(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(p.containsPrincipalName(static_cast<const char*>(nullptr)));

  Principal empty;
  EXPECT_FALSE(empty.containsTessaryGroup("ga"));
  EXPECT_FALSE(empty.containsPrincipalName("ua"));
}

TEST(PrincipalTest, NativeGroupsOfTheFirstIdentityWithThatName) {
  // na@svc appears twice, and only the first section's groups count, so "other" is never returned.
  // nb@svc has no groups and gives an empty list rather than null.
  Principal p("f`u,x`t,y`na@svc,tok,nga`nb@svc,t2`na@svc,t3,other", "dom", nullptr, 1);
  using V = std::vector<std::string>;
  EXPECT_EQ(taken(p.getNativeGroups("na@svc")), List(V{"nga"}));
  EXPECT_EQ(taken(p.getNativeGroups("nb@svc")), List(V{}));
  EXPECT_EQ(taken(p.getNativeGroups("NA@svc")), List());  // exact match only
  EXPECT_EQ(taken(p.getNativeGroups("u")), List());       // sections 4 on only
  EXPECT_EQ(taken(p.getNativeGroups(nullptr)), List());
}

struct LoginCase {
  const char* what;
  std::vector<const char*> services;
  const char* lockedUser;
  bool found;
  const char* login;
  const char* token;
  const char* service;
  const char* servicePart;
};

TEST(PrincipalTest, BestNativeLoginIsTheFirstMatchingIdentity) {
  Principal p("f`u,x`t,y`noat,t0`na@svc,tok,nga`nb@svc,tok2`nc@X-tes-mail`nd@other,t4", "dom",
              nullptr, 1);
  // Services match the part after @ case-insensitively and must have equal length. Sections are
  // scanned in order, so the first matching identity wins whatever the list order. service echoes
  // the list entry, and servicePart echoes the identity.
  const LoginCase cases[] = {
      {"any case", {"SVC"}, nullptr, true, "na", "tok", "SVC", "svc"},
      {"first section wins", {"svc"}, nullptr, true, "na", "tok", "svc", "svc"},
      {"list order does not matter", {"other", "svc"}, nullptr, true, "na", "tok", "svc", "svc"},
      {"equal length only", {"sv"}, nullptr, false, "", "", "", ""},
      {"locked user skips others", {"svc"}, "NB", true, "nb", "tok2", "svc", "svc"},
      {"locked user nobody has", {"svc"}, "zz", false, "", "", "", ""},
      {"identity without token", {"x-tes-mail"}, nullptr, true, "nc", "", "x-tes-mail",
       "X-tes-mail"},
      {"item 1 without @ is no identity", {"noat"}, nullptr, false, "", "", "", ""},
      {"no service", {}, nullptr, false, "", "", "", ""},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char*> services;
    // The API takes a null-terminated array of char pointers, hence the cast and the trailing
    // null.
    for (const char* s : c.services) services.push_back(const_cast<char*>(s));
    services.push_back(nullptr);
    // Buffers start empty, and every failing case expects them still empty.
    char login[32] = "", token[32] = "", service[32] = "", servicePart[32] = "";
    int r = p.getBestNativeLogin(services.data(), c.lockedUser, login, sizeof login, token,
                                 sizeof token, service, sizeof service, servicePart,
                                 sizeof servicePart);
    EXPECT_EQ(r, c.found ? 0 : -1);
    EXPECT_STREQ(login, c.login);
    EXPECT_STREQ(token, c.token);
    EXPECT_STREQ(service, c.service);
    EXPECT_STREQ(servicePart, c.servicePart);
  }
  // No service list and no buffers simply gives -1.
  EXPECT_EQ(p.getBestNativeLogin(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            -1);
}

TEST(PrincipalTest, BuffersAreNeverOverrun) {
  Principal p("f`user,x`sys,y`acct@svc,secrettoken", "dom", nullptr, 1);
  // Users: exactly the text and its terminator fits; one byte less fails.
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(p.getLoginUser(buf, 5), 0);
  EXPECT_STREQ(buf, "user");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(p.getLoginUser(buf, 4), -1);
  // The failed call left byte 4 untouched, so nothing was written past the given size.
  EXPECT_EQ(buf[4], '#');
  // "sys" needs 4 bytes, so sizes 3 and 0 fail, as does a null buffer.
  EXPECT_EQ(p.getTessaryUser(buf, 3), -1);
  EXPECT_EQ(p.getTessaryUser(buf, 0), -1);
  EXPECT_EQ(p.getLoginUser(nullptr, 80), -1);

  char* services[] = {const_cast<char*>("svc"), nullptr};
  char login[8], token[8], service[8], part[8];
  struct Case {
    unsigned loginSize, serviceSize, partSize, tokenSize;
    int result;
    const char* token;
  };
  // "acct" needs 5 bytes, and "svc" needs 4 as either service or part, so any of these buffers one
  // byte short fails. The token never fails and is cut instead: size 8 keeps 7 characters and the
  // terminator, and size 1 leaves only the terminator.
  const Case cases[] = {
      {5, 4, 4, 8, 0, "secrett"},        // the token is cut to its buffer, terminated
      {5, 4, 4, 1, 0, ""},
      {4, 4, 4, 8, -1, nullptr},         // "acct" needs 5
      {5, 3, 4, 8, -1, nullptr},
      {5, 4, 3, 8, -1, nullptr},
  };
  for (const Case& c : cases) {
    std::memset(token, '#', sizeof token);
    int r = p.getBestNativeLogin(services, nullptr, login, c.loginSize, token, c.tokenSize,
                                 service, c.serviceSize, part, c.partSize);
    EXPECT_EQ(r, c.result) << c.loginSize << " " << c.serviceSize << " " << c.partSize;
    if (c.token != nullptr) {
      EXPECT_STREQ(token, c.token);
    }
  }
  // Buffers a caller does not want are left out.
  EXPECT_EQ(p.getBestNativeLogin(services, nullptr, nullptr, 0, token, sizeof token, nullptr, 0,
                                 nullptr, 0),
            0);
}

TEST(PrincipalTest, TrialRunTokenReplacesSectionOne) {
  Principal trial(kExample, "dom", "sig", 5);
  // A principal that is already a trial run returns itself, not a new object, so the caller must
  // not delete the result separately.
  EXPECT_EQ(trial.createTrialRunToken(), &trial);

  struct Case {
    const char* s;
    const char* token;
  };
  // Other principals get a new object whose section 1 becomes "1,T" while later sections are kept.
  // A null string gives just "1,T", and domain, signature and session are copied.
  const Case cases[] = {
      {"a,x`ua,x`ta,y", "1,T`ua,x`ta,y"},
      {"a", "1,T"},
      {nullptr, "1,T"},
      {"`u,x", "1,T`u,x"},
  };
  for (const Case& c : cases) {
    Principal p(c.s, "dom", "sig", 5);
    std::unique_ptr<Principal> t(p.createTrialRunToken());
    ASSERT_NE(t.get(), &p);
    EXPECT_STREQ(t->getEncodedString(), c.token);
    EXPECT_TRUE(t->isFlagSet(Principal::kTrialRunFlag));
    EXPECT_STREQ(t->getDomain(), "dom");
    EXPECT_STREQ(t->getSig(), "sig");
    EXPECT_EQ(t->getSessionId(), 5);
  }
}

TEST(PrincipalTest, CopiesAreDeepAndAnswerTheSame) {
  auto original = std::make_unique<Principal>(kExample, "dom", "sig", 9);
  Principal copy(*original);
  Principal assigned;
  assigned = *original;
  // The original is destroyed before the checks, so each copy must hold its own strings.
  original.reset();
  for (const Principal* p : {&copy, &assigned}) {
    EXPECT_STREQ(p->getEncodedString(), kExample);
    EXPECT_STREQ(p->getDomain(), "dom");
    EXPECT_STREQ(p->getSig(), "sig");
    EXPECT_EQ(p->getSessionId(), 9);
    EXPECT_EQ(loginUser(*p), "ua");
    EXPECT_TRUE(p->containsTessaryGroup("gb"));
  }
}

TEST(PrincipalTest, DefaultsOfAnEmptyPrincipal) {
  Principal p;
  EXPECT_EQ(p.getEncodedString(), nullptr);
  EXPECT_EQ(p.getDomain(), nullptr);
  // A missing signature becomes "PV", both for a default principal and for one built with a null
  // signature.
  EXPECT_STREQ(p.getSig(), "PV");
  EXPECT_EQ(p.getSessionId(), 0);
  EXPECT_EQ(p.getObjectID(), 7);
  Principal missingSig("s", "d", nullptr, 0);
  EXPECT_STREQ(missingSig.getSig(), "PV");
}

// Factories for the test: one returns a principal with domain "hostdom", the other returns null.
Principal* madeByHost() { return new Principal("h`srv,x", "hostdom", nullptr, 3); }
Principal* hostWithout() { return nullptr; }

TEST(PrincipalTest, ServerPrincipalComesFromTheInstalledFactory) {
  // With no factory installed, the result is an empty principal.
  std::unique_ptr<Principal> plain(Principal::createServerPrincipal());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getEncodedString(), nullptr);

  Principal::_makeServerPrincipal = &madeByHost;
  std::unique_ptr<Principal> hosted(Principal::createServerPrincipal());
  EXPECT_STREQ(hosted->getDomain(), "hostdom");

  // A factory that returns null still yields an empty principal rather than null. The factory is
  // cleared afterwards so later tests see none.
  Principal::_makeServerPrincipal = &hostWithout;  // a factory that fails: an empty one
  std::unique_ptr<Principal> fallback(Principal::createServerPrincipal());
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->getDomain(), nullptr);
  Principal::_makeServerPrincipal = nullptr;
}

}  // namespace
}  // namespace tessary
