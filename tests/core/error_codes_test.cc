// The error codes: their texts and the codes of foreign error numbers.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/error_codes.h"

namespace tessary {
namespace {

// Each case pairs a code with the text getErrorDescription must return. Code 57 sits inside the
// table but has no text. Zero, negatives, 124 just past the last entry and a very large value all
// expect "Unknown", so every one of them must resolve to that text.
TEST(DirErrorTest, DescribesEveryCodeOfTheTable) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {1, "Unmatched quote"},
      {2, "Deliminer not found"},
      {8, "Unmatched '<'"},
      {56, "Array index out of bounds"},
      {57, "Unknown"},  // the table has no text for it
      {58, "Not Manual Trigger"},
      {70, "Unable to confirm.  Try again later"},
      {119,
       "Login provider failure (AD cannot be contacted, network failure or other infrastructure "
       "problem)"},
      {123, "Cannot read property of undefined or null object"},
      {0, "Unknown"},
      {124, "Unknown"},
      {-1, "Unknown"},
      {1 << 30, "Unknown"},
  };
  // Streaming c.code names the failing case, which a loop of expectations would not otherwise
  // report.
  for (const Case& c : cases) EXPECT_STREQ(DirError::getErrorDescription(c.code), c.text) << c.code;
}

// Several numbers share a code: ENOENT and ECHILD both give 15, and EXDEV and EMLINK both give 82.
// EAGAIN, 0, the unlisted 123 and the negative -5 all fall to 86.
TEST(DirErrorTest, MapsPosixNumbers) {
  struct Case {
    int error;
    int code;
  } cases[] = {
      {EPERM, 23},  {ENOENT, 15},   {ECHILD, 15}, {EXDEV, 82},         {EMLINK, 82},
      {EINVAL, 24}, {ENOTEMPTY, 35}, {EUSERS, 39}, {ENOTSUP, 21},      {EINPROGRESS, 71},
      {EDQUOT, 77}, {EAGAIN, 86},    {0, 86},      {123, 86},          {-5, 86},
  };
  for (const Case& c : cases) EXPECT_EQ(DirError::fromPosix(c.error), c.code) << c.error;
}

// Results are passed as plain ints. The unlisted 2, along with 0, 85 and -1, all expect the same
// fallback 86 that fromPosix uses.
TEST(DirErrorTest, MapsUrlTransferResults) {
  struct Case {
    int result;
    int code;
  } cases[] = {
      {1, 24}, {6, 38}, {7, 40}, {28, 13}, {35, 37}, {47, 87}, {67, 42}, {84, 28},
      {2, 86}, {0, 86}, {85, 86}, {-1, 86},
  };
  for (const Case& c : cases) EXPECT_EQ(DirError::fromCurl(c.result), c.code) << c.result;
}

// For unknown codes, including zero, positive codes and -24 just past -23, messageFromError must
// return an empty string rather than null, because EXPECT_STREQ treats null and "" as different.
TEST(ComsErrorTest, DescribesCommunicationsAndMessageCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {-1, "Connection refused by server"},
      {-10, "Not Connected (lost or closed)"},
      {kMesgEndOfFile, "Unexpected end of file"},
      {kMesgNullObject, "Unexpected NULL object"},
      {-20, "Server did not complete handshake in a timely fashion"},
      {-23, "No route to host"},
      {0, ""},
      {-24, ""},
      {1, ""},
      {-(1 << 30), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(messageFromError(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace tessary
