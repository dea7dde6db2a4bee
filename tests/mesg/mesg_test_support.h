// Helpers for the message tests: bytes in and out of messages, and a few
// translatable test types that cover objects, containers, nesting and long
// field lists.
#ifndef TESSARY_TESTS_MESG_MESG_TEST_SUPPORT_H_
#define TESSARY_TESTS_MESG_MESG_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesg/message.h"
#include "mesg/translatable.h"

namespace tessary::testing {

using Bytes = std::vector<uint8_t>;

// "02 00 00 00 05" -> bytes (spaces ignored).
Bytes hex(const std::string& text);
std::string toHex(const Bytes& bytes);

// The payload of an outgoing message (everything after its frame header).
Bytes payload(const Message& m);
// Every byte of a message, header included.
Bytes allBytes(const Message& m);
// A readable message over a copy of the bytes.
std::unique_ptr<Message> readable(const Bytes& bytes);

// Type codes of the test types (not used by the library).
inline constexpr int kPointType = 9001;     // object: 1 int32 x, 2 int32 y
inline constexpr int kTreeType = 9002;      // object: 1 int32 value, 2 tree child, 3 tree list
inline constexpr int kTreeListType = 9003;  // container of trees
inline constexpr int kIntArrayType = 9004;  // object: 1 count n, fields 2..n+1 int32 elements
inline constexpr int kFailingType = 9005;   // object whose reader always fails
inline constexpr int kIntListType = 9006;   // container of int32 items
inline constexpr int kFailingListType = 9007;  // container whose reader fails after one item

struct Point : Translatable {
  int x = 0;
  int y = 0;
  int getObjectID() const override { return kPointType; }
};

struct Tree;

struct TreeList : Translatable {
  std::vector<std::unique_ptr<Tree>> items;
};

struct Tree : Translatable {
  int value = 0;
  std::unique_ptr<Tree> child;
  TreeList list;  // written only when not empty
  int getObjectID() const override { return kTreeType; }
};

struct IntArray : Translatable {
  std::vector<int> values;
  int getObjectID() const override { return kIntArrayType; }
};

struct IntList : Translatable {
  std::vector<int> values;
};

// Registers the translators of the test types once per process.
void registerTestXlators();

// A chain of trees `depth` deep, each with one child.
std::unique_ptr<Tree> chainOfTrees(int depth);

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_MESG_MESG_TEST_SUPPORT_H_
