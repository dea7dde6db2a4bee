// The helper's replies are outside input: every length and count is checked.
#include <gtest/gtest.h>

#include "security/cred_protocol.h"

namespace tessary {
namespace {

// Writes a found status, two ints of 1001, a name of the given length, a home directory and a
// group count followed by the groups. `trailing` appends one extra byte.
std::string user(int32_t nameLength, int32_t groups, bool trailing = false) {
  CredReplyWriter w;
  w.putInt(kCredFound);
  w.putInt(1001);
  w.putInt(1001);
  // Written by hand: the writer would not send a bad length.
  w.putInt(nameLength);
  if (nameLength > 0) w.putBytes(std::string(static_cast<size_t>(nameLength), 'a').data(),
                                 static_cast<size_t>(nameLength));
  w.putString("/home/a");
  w.putInt(groups);
  // The 2000 cap bounds what is written for large counts; a negative count writes no groups.
  for (int i = 0; i < groups && i < 2000; ++i) w.putInt(i);
  if (trailing) w.putByte(0);
  return w.bytes();
}

TEST(CredProtocolTest, UserReplies) {
  // Up to 100 groups are accepted and 101 are refused. A negative length or count, a 4097-byte
  // name, a trailing byte, a cut after 20 bytes and empty input are all rejected.
  struct Case {
    std::string bytes;
    bool ok;
  } cases[] = {
      {user(5, 3), true},
      {user(5, 100), true},
      {user(5, 101), false},
      {user(5, 1000), false},
      {user(-5, 1), false},
      {user(5, -1), false},
      {user(4097, 0), false},
      {user(5, 1, true), false},
      {user(5, 3).substr(0, 20), false},
      {"", false},
  };
  for (const Case& c : cases) {
    CredUserReply r;
    EXPECT_EQ(decodeUserReply(c.bytes, &r), c.ok) << c.bytes.size();
  }
  CredUserReply r;
  ASSERT_TRUE(decodeUserReply(user(5, 3), &r));
  EXPECT_EQ(r.name, "aaaaa");
  EXPECT_EQ(r.home, "/home/a");
  EXPECT_EQ(r.groups, (std::vector<gid_t>{0, 1, 2}));
}

TEST(CredProtocolTest, StatusOnlyRepliesAndLists) {
  CredReplyWriter notFound;
  // A not-found reply carries only its status and still decodes successfully.
  notFound.putInt(kCredNoSuchEntry);
  CredUserReply u;
  ASSERT_TRUE(decodeUserReply(notFound.bytes(), &u));
  EXPECT_EQ(u.status, kCredNoSuchEntry);

  CredReplyWriter list;
  // Each list entry is marked by byte 1 and the list ends with byte 0. A missing end byte, or any
  // other marker value, fails the decode.
  for (int i = 0; i < 3; ++i) {
    list.putByte(1);
    list.putInt(i);
    list.putString("g" + std::to_string(i));
  }
  list.putByte(0);
  std::vector<CredGroupReply> groups;
  ASSERT_TRUE(decodeGroupList(list.bytes(), &groups));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].name, "g2");
  std::string unterminated = list.bytes().substr(0, list.bytes().size() - 1);
  EXPECT_FALSE(decodeGroupList(unterminated, &groups));
  std::string badMarker = list.bytes();
  badMarker[0] = 7;
  EXPECT_FALSE(decodeGroupList(badMarker, &groups));
}

TEST(CredProtocolTest, RequestsCarryTheirFieldsAndRefuseLongStrings) {
  CredRequest r;
  ASSERT_TRUE(CredRequest::encode(kOpVerifyLogin, "alice", "pw", "login", 0, &r));
  std::string bytes(r.data(), r.size());
  // Four 4-byte ints plus the 12 bytes of "alice", "pw" and "login" make 28 bytes.
  EXPECT_EQ(bytes.size(), 4u * 4 + 5 + 2 + 5);
  EXPECT_NE(bytes.find("alice"), std::string::npos);
  // wipe overwrites every byte with zero and keeps the size.
  r.wipe();
  EXPECT_EQ(std::string(r.data(), r.size()), std::string(bytes.size(), '\0'));
  // A string one byte over kMaxCredString makes encode fail.
  std::string huge(kMaxCredString + 1, 'x');
  EXPECT_FALSE(CredRequest::encode(kOpUserByName, huge.c_str(), nullptr, nullptr, 0, &r));
}

}  // namespace
}  // namespace tessary
