// DirName: a directory name, a path of DirNameEntry components.
//
// A name is relative, rooted (written with a leading "/") or a domain
// reference (leading "//"); never both of the last two. Components are
// separated by '/'; a quoted '/' belongs to its component.
#ifndef TESSARY_VALUES_DIR_NAME_H_
#define TESSARY_VALUES_DIR_NAME_H_

#include <string_view>

#include "mesg/translatable.h"
#include "values/dir_name_entry.h"

namespace tessary {

class DirName : public Translatable {
 public:
  // One component; it travels on its own as object 1008.
  class NameList : public Translatable {
   public:
    // Takes the entry.
    explicit NameList(DirNameEntry* entry) : _entry(entry) {}
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() override;

    DirNameEntry* entry() const { return _entry; }
    // The entry, which the caller now owns; the component is left without one.
    DirNameEntry* takeEntry() {
      DirNameEntry* e = _entry;
      _entry = nullptr;
      return e;
    }
    const NameList* next() const { return _next; }
    int getObjectID() const override;

   private:
    friend class DirName;

    DirNameEntry* _entry;
    NameList* _next = nullptr;
  };

  DirName() = default;
  // Deep: every component and both flags.
  DirName(const DirName& other);
  DirName& operator=(const DirName&) = delete;
  ~DirName() override;

  // Parses a name; none on failure with *err (when given) set to 1, 3, 4, 5
  // or 8 (a component's error is the name's), else *err = 0.
  static DirName* createFromString(const char* text, int* err);
  static DirName* createFromString(std::string_view text, int* err);

  // Take the entry (none is ignored).
  void append(DirNameEntry* entry);
  void prepend(DirNameEntry* entry);
  // Component i, or none outside 0..count-1.
  DirNameEntry* get(int i) const;
  int count() const { return _count; }
  const NameList* head() const { return _head; }

  bool isRooted() const { return _rooted; }
  bool isDomainReference() const { return _domainReference; }
  // Setting one flag clears the other.
  void setRooted(bool rooted);
  void setDomainReference(bool domainReference);

  // The same flags, the same number of components, and each component equal
  // to the other's (DirNameEntry equality, so not symmetric).
  bool operator==(const DirName& other) const;
  bool operator!=(const DirName& other) const { return !(*this == other); }
  int hashValue() const;

  // "//", "/" or nothing, then the components' texts separated by "/".
  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;  // the text as a JSON string
  int getObjectID() const override;
  const char* getObjectName() const { return "com.vesk.DirName"; }
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  NameList* _head = nullptr;
  NameList* _tail = nullptr;
  int _count = 0;
  bool _rooted = false;
  bool _domainReference = false;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_DIR_NAME_H_
