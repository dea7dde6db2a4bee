// The host's text interface to a tree of its own.
#include "dir/host_directory.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "dir_test_support.h"

namespace tessary::testing {
namespace {

class HostDirectoryTest : public DirTest {};

TEST_F(HostDirectoryTest, NodesAddedByNameAreReadBackByName) {
  HostDirectory dir("lab");
  // An empty parent adds the node under the root. Entries are written as class:attribute=value,
  // and paths start with /.
  ASSERT_EQ(0, dir.add("", "ou:name=hosts", {}));
  ASSERT_EQ(0, dir.add("/ou:name=hosts", "host:name=web1", {{"os", "Linux"}, {"cpus", "4"}}));
  int err = -1;
  // Attributes come back as one text sorted by name: cpus comes before os, although os was given
  // first.
  EXPECT_EQ("cpus=4, os=Linux", dir.attributesOf("/ou:name=hosts/host:name=web1", &err));
  EXPECT_EQ(0, err);
  // A name without the leading slash finds the same node.
  EXPECT_EQ("", dir.attributesOf("ou:name=hosts", &err)) << "a node without attributes";
  EXPECT_EQ(0, err);

  struct Case {
    const char* parent;
    const char* entry;
    int code;
  };
  const Case cases[] = {
      {"/ou:name=nothere", "host:name=x", kErrObjectNotFound},
      {"/ou:name=hosts", "host:name=web1", kErrAlreadyExists},
      {"/ou:name=hosts", "host:name=\"open", kErrUnmatchedQuote},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, dir.add(c.parent, c.entry, {})) << c.entry;
  // A missing node also gives an empty text, so only err tells it apart from a node that has no
  // attributes.
  EXPECT_EQ("", dir.attributesOf("/ou:name=hosts/host:name=none", &err));
  EXPECT_EQ(kErrObjectNotFound, err);
}

}  // namespace
}  // namespace tessary::testing
