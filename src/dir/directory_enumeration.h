// DirectoryEnumeration: the rows of a search result, in the order the
// provider found them. A row is one child: its own name component (with its
// naming attributes), its attributes and its ACL, each owned and each
// possibly missing.
//
//   for (e.reset(); e.next();) use(e.getName(), e.getAttributes(), e.getAcl());
#ifndef TESSARY_DIR_DIRECTORY_ENUMERATION_H_
#define TESSARY_DIR_DIRECTORY_ENUMERATION_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "mesg/message_base.h"
#include "mesg/translatable.h"
#include "values/acl.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary {

class Directory;
class SearchHelper;

class DirectoryEnumeration : public Translatable {
 public:
  // One row; it travels on its own as object 1011.
  class EnumEntry : public Translatable {
   public:
    EnumEntry(DirNameEntry* n, Attributes* a, Acl* c) : name(n), attrs(a), acl(c) {}
    int getObjectID() const override;

    std::unique_ptr<DirNameEntry> name;
    std::unique_ptr<Attributes> attrs;
    std::unique_ptr<Acl> acl;
  };

  // `searchName` (copied; none in a result read from a message) and the
  // session it came from (held while the enumeration lives; may be none).
  DirectoryEnumeration(const DirName* searchName = nullptr, Directory* directory = nullptr);
  DirectoryEnumeration(const DirectoryEnumeration&) = delete;
  DirectoryEnumeration& operator=(const DirectoryEnumeration&) = delete;
  ~DirectoryEnumeration() override;

  // Adds a row at the end, taking all three (each may be none).
  void append(DirNameEntry* name, Attributes* attrs, Acl* acl);
  void append(std::unique_ptr<EnumEntry> row);
  // Moves every row of `other` to the end of this one; `other` is left empty
  // (its cursor before its first row).
  void takeContents(DirectoryEnumeration* other);

  // The first call moves to the first row, each later one to the next; true
  // while there is a current row.
  bool next();
  // Back before the first row.
  void reset() { _cursor = kBeforeFirst; }
  // The current row's parts (none before the first next() or past the end);
  // they stay the enumeration's.
  const DirNameEntry* getName() const;
  const Attributes* getAttributes() const;
  const Acl* getAcl() const;

  int count() const { return static_cast<int>(_rows.size()); }
  const EnumEntry& row(size_t i) const { return *_rows[i]; }
  const DirName* searchName() const { return _searchName.get(); }
  Directory* directory() const { return _directory; }
  // The filter of the search a Java provider is filling this for (not owned).
  SearchHelper* searchHelper() const { return _helper; }
  void setSearchHelper(SearchHelper* helper) { _helper = helper; }

  int getObjectID() const override;

 private:
  static constexpr size_t kBeforeFirst = static_cast<size_t>(-1);
  const EnumEntry* current() const;

  std::vector<std::unique_ptr<EnumEntry>> _rows;
  size_t _cursor = kBeforeFirst;
  std::unique_ptr<DirName> _searchName;
  Directory* _directory;
  SearchHelper* _helper = nullptr;
};

// One container field 1 of type 1012, whose items are the rows (objects
// 1011: field 1 the name component 1004, field 2 attributes 1001, field 3
// the ACL 1014). Reading rebuilds the rows in order. Types 1010, 1012, 1011.
int DirectoryEnumerationXlator(MessageBase* m, Translatable** obj, int mode);
int DirectoryEnumerationListXlator(MessageBase* m, Translatable** obj, int mode);
int DirectoryEnumerationEntryXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_DIR_DIRECTORY_ENUMERATION_H_
