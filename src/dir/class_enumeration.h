// ClassEnumeration: the class names of an object's children, the result of
// list(), in the order the provider gave them.
#ifndef TESSARY_DIR_CLASS_ENUMERATION_H_
#define TESSARY_DIR_CLASS_ENUMERATION_H_

#include <cstddef>
#include <string>
#include <vector>

#include "mesg/message_base.h"
#include "mesg/translatable.h"

namespace tessary {

class ClassEnumeration : public Translatable {
 public:
  // One class name; it travels on its own as object 1021.
  class EnumEntry : public Translatable {
   public:
    explicit EnumEntry(std::string c) : cls(std::move(c)) {}
    int getObjectID() const override;
    std::string cls;
  };

  ClassEnumeration() = default;
  ClassEnumeration(const ClassEnumeration&) = delete;
  ClassEnumeration& operator=(const ClassEnumeration&) = delete;

  void append(const char* cls);  // copies; none is ignored
  void takeContents(ClassEnumeration* other);
  // As DirectoryEnumeration::next.
  bool next();
  void reset() { _cursor = kBeforeFirst; }
  // The current class name, or none.
  const char* getClass() const;

  int count() const { return static_cast<int>(_entries.size()); }
  const std::string& at(size_t i) const { return _entries[i].cls; }
  const EnumEntry& entry(size_t i) const { return _entries[i]; }

  int getObjectID() const override;

 private:
  static constexpr size_t kBeforeFirst = static_cast<size_t>(-1);

  std::vector<EnumEntry> _entries;
  size_t _cursor = kBeforeFirst;
};

// One container field 1 of type 1022, whose items are objects 1021 (field 1
// the class name). Types 1020, 1022, 1021.
int ClassEnumerationXlator(MessageBase* m, Translatable** obj, int mode);
int ClassEnumerationListXlator(MessageBase* m, Translatable** obj, int mode);
int ClassEnumerationEntryXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

#endif  // TESSARY_DIR_CLASS_ENUMERATION_H_
