/*
 * Holds a list of class names with a forward cursor and translates it to and from messages. The
 * enumeration travels as container field 1 of the list type, whose items are entry objects, each
 * with the class name as string field 1. Every reader first sets the output to null and fills it
 * only on success, so a failed read hands the caller nothing. The cursor starts before the first
 * name, so next() must return true before getClass() gives a name.
 */
#include "dir/class_enumeration.h"

#include <memory>

#include "mesg/object_types.h"

namespace tessary {

int ClassEnumeration::EnumEntry::getObjectID() const { return OBJ_CLASSENUMERATION_ENTRY_ID; }

void ClassEnumeration::append(const char* cls) {
  if (cls != nullptr) _entries.emplace_back(cls);
}

// Appends all of other's names after this one's and leaves other empty with its cursor reset; this
// cursor is not moved. Taking from itself returns at once, because appending to the vector being
// iterated would invalidate the loop.
void ClassEnumeration::takeContents(ClassEnumeration* other) {
  if (other == this) return;
  for (EnumEntry& e : other->_entries) _entries.emplace_back(std::move(e.cls));
  other->_entries.clear();
  other->reset();
}

// The first call moves to index 0; later calls advance until the cursor equals the size and then
// stay there. With two names: true (0), true (1), false (2), false (2).
bool ClassEnumeration::next() {
  if (_cursor == kBeforeFirst) {
    _cursor = 0;
  } else if (_cursor < _entries.size()) {
    ++_cursor;
  }
  return _cursor < _entries.size();
}

// kBeforeFirst is the largest size_t and so fails the bound like an index past the end: null
// before the first next() and after the last. The pointer lives only until the names change.
const char* ClassEnumeration::getClass() const {
  return _cursor < _entries.size() ? _entries[_cursor].cls.c_str() : nullptr;
}

int ClassEnumeration::getObjectID() const { return OBJ_CLASSENUMERATION_ID; }

// On a failed read the partly read object is freed and -1 returned with *obj null; a successful
// read of a null list still yields an empty enumeration, so success never gives null.
int ClassEnumerationXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    m->writeContainerField(1, OBJ_CLASSENUMERATION_LIST_ID, *obj);
    return 0;
  }
  *obj = nullptr;
  Translatable* read = nullptr;
  if (m->readContainerField(1, OBJ_CLASSENUMERATION_LIST_ID, &read) != 0) {
    delete read;
    return -1;
  }
  *obj = read != nullptr ? read : new ClassEnumeration();
  return 0;
}

// Reads entries until the message has none left; each entry is freed once its name is copied, and
// null entries are skipped. On failure the half-built list is freed by its unique_ptr and *obj
// stays null.
int ClassEnumerationListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const ClassEnumeration*>(*obj);
    for (int i = 0; i < e->count(); ++i)
      m->writeObject(OBJ_CLASSENUMERATION_ENTRY_ID, &e->entry(static_cast<size_t>(i)));
    return 0;
  }
  *obj = nullptr;
  auto e = std::make_unique<ClassEnumeration>();
  while (m->hasNext()) {
    Translatable* read = nullptr;
    if (m->readObject(OBJ_CLASSENUMERATION_ENTRY_ID, &read) != 0) return -1;
    std::unique_ptr<Translatable> held(read);
    if (read != nullptr) e->append(static_cast<ClassEnumeration::EnumEntry*>(read)->cls.c_str());
  }
  *obj = e.release();
  return 0;
}

int ClassEnumerationEntryXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    m->writeStringField(1, static_cast<const ClassEnumeration::EnumEntry*>(*obj)->cls.c_str());
    return 0;
  }
  *obj = nullptr;
  char* cls = nullptr;
  if (m->readStringField(1, cls) != 0) return -1;
  // The guard releases the string with the message's own free function after the entry has copied
  // it.
  std::unique_ptr<char, decltype(&MessageBase::freeString)> held(cls, &MessageBase::freeString);
  // A null class name carries nothing: the list reader skips it.
  if (cls != nullptr) *obj = new ClassEnumeration::EnumEntry(cls);
  return 0;
}

}  // namespace tessary
