// A provider that holds nothing: the base of the tests' fakes, which
// override only what a test looks at.
#ifndef TESSARY_TESTS_DIR_NULL_PROVIDER_H_
#define TESSARY_TESTS_DIR_NULL_PROVIDER_H_

#include "core/error_codes.h"
#include "dir/directory_spi.h"

namespace tessary::testing {

class NullProvider : public DirectorySPI {
 public:
  int resolve(const Endpoint*, const Principal*, DirectoryObject*, const DirNameEntry*,
              DirectoryObject*& out) override {
    out = nullptr;
    return kErrObjectNotFound;
  }
  int search(const Endpoint*, const Principal*, SearchHelper*, DirectoryObject*,
             const DirNameEntry*, const char*, DirectoryEnumeration*) override {
    return 0;
  }
  int execute(const Principal*, DirectoryObject*, const char*, Any**, FutureResult*) override {
    return kErrNotImplemented;
  }
  int getAttributes(const Principal*, DirectoryObject*, Attributes*& out) override {
    out = nullptr;
    return kErrObjectNotFound;
  }
  int getAcl(const Principal*, DirectoryObject*, Acl*& out) override {
    out = nullptr;
    return kErrObjectNotFound;
  }
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_DIR_NULL_PROVIDER_H_
