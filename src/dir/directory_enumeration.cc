/*
 * Holds the rows of a search result as owned EnumEntry objects in the order they were appended,
 * with a cursor that next() moves and that the three get accessors read through current(). The
 * constructor copies the search name and takes a reference on the session, and the destructor
 * drops it. Three translators nest: the outer one writes one container field, the list translator
 * writes each row as an entry object, and the entry translator writes the name, attributes and ACL
 * as fields 1 to 3. Reading rebuilds the same nesting and hands an object out through *obj only on
 * success.
 */
#include "dir/directory_enumeration.h"

#include "dir/directory.h"
#include "mesg/object_types.h"

namespace tessary {

int DirectoryEnumeration::EnumEntry::getObjectID() const {
  return OBJ_DIRECTORYENUMERATION_ENTRY_ID;
}

DirectoryEnumeration::DirectoryEnumeration(const DirName* searchName, Directory* directory)
    : _searchName(searchName != nullptr ? new DirName(*searchName) : nullptr),
      _directory(directory) {
  // This reference is dropped by the destructor; copying is deleted, so each enumeration takes
  // exactly one reference and drops exactly one.
  if (_directory != nullptr) _directory->ref();
}

DirectoryEnumeration::~DirectoryEnumeration() {
  if (_directory != nullptr) _directory->unref();
}

void DirectoryEnumeration::append(DirNameEntry* name, Attributes* attrs, Acl* acl) {
  _rows.push_back(std::make_unique<EnumEntry>(name, attrs, acl));
}

void DirectoryEnumeration::append(std::unique_ptr<EnumEntry> row) {
  _rows.push_back(std::move(row));
}

void DirectoryEnumeration::takeContents(DirectoryEnumeration* other) {
  if (other == this) return;
  // Reserving first means the loop below appends without regrowing the vector.
  _rows.reserve(_rows.size() + other->_rows.size());
  for (auto& row : other->_rows) _rows.push_back(std::move(row));
  // The moves leave null pointers behind in other; without the clear, other's count() would still
  // include them and row() would dereference null.
  other->_rows.clear();
  // The cursor goes back before the first row, so a later next() on other starts fresh instead of
  // pointing past its now empty end.
  other->reset();
}

bool DirectoryEnumeration::next() {
  // kBeforeFirst is the largest size_t, so it must be tested before the size comparison. With two
  // rows: the first call sets 0 (true), then 1 (true), then 2 (false), and later calls stay at 2
  // and keep returning false.
  if (_cursor == kBeforeFirst) {
    _cursor = 0;
  } else if (_cursor < _rows.size()) {
    ++_cursor;
  }
  return _cursor < _rows.size();
}

const DirectoryEnumeration::EnumEntry* DirectoryEnumeration::current() const {
  // kBeforeFirst is larger than any size, so this one test also covers the state before the first
  // next().
  return _cursor < _rows.size() ? _rows[_cursor].get() : nullptr;
}

const DirNameEntry* DirectoryEnumeration::getName() const {
  const EnumEntry* e = current();
  return e != nullptr ? e->name.get() : nullptr;
}

const Attributes* DirectoryEnumeration::getAttributes() const {
  const EnumEntry* e = current();
  return e != nullptr ? e->attrs.get() : nullptr;
}

const Acl* DirectoryEnumeration::getAcl() const {
  const EnumEntry* e = current();
  return e != nullptr ? e->acl.get() : nullptr;
}

int DirectoryEnumeration::getObjectID() const { return OBJ_DIRECTORYENUMERATION_ID; }

int DirectoryEnumerationXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    m->writeContainerField(1, OBJ_DIRECTORYENUMERATION_LIST_ID, *obj);
    return 0;
  }
  *obj = nullptr;
  Translatable* read = nullptr;
  // On a failed read any partly built object is deleted and *obj stays null.
  if (m->readContainerField(1, OBJ_DIRECTORYENUMERATION_LIST_ID, &read) != 0) {
    delete read;
    return -1;
  }
  // A null container is an empty result, not a missing one.
  *obj = read != nullptr ? read : new DirectoryEnumeration();
  return 0;
}

int DirectoryEnumerationListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const DirectoryEnumeration*>(*obj);
    for (int i = 0; i < e->count(); ++i)
      m->writeObject(OBJ_DIRECTORYENUMERATION_ENTRY_ID, &e->row(static_cast<size_t>(i)));
    return 0;
  }
  *obj = nullptr;
  // Held in a unique_ptr, so a failed read below frees the enumeration and every row already
  // appended.
  auto e = std::make_unique<DirectoryEnumeration>();
  while (m->hasNext()) {
    Translatable* read = nullptr;
    if (m->readObject(OBJ_DIRECTORYENUMERATION_ENTRY_ID, &read) != 0) return -1;
    // Skipping null rows means count() can be lower than the number of items in the message.
    if (read == nullptr) continue;  // a null row carries nothing
    e->append(std::unique_ptr<DirectoryEnumeration::EnumEntry>(
        static_cast<DirectoryEnumeration::EnumEntry*>(read)));
  }
  *obj = e.release();
  return 0;
}

int DirectoryEnumerationEntryXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* row = static_cast<const DirectoryEnumeration::EnumEntry*>(*obj);
    m->writeObjectField(1, OBJ_DIRNAMEENTRY_ID, row->name.get());
    m->writeObjectField(2, OBJ_ATTRIBUTES_ID, row->attrs.get());
    m->writeObjectField(3, OBJ_ACL_ID, row->acl.get());
    return 0;
  }
  *obj = nullptr;
  Translatable* name = nullptr;
  if (m->readObjectField(1, OBJ_DIRNAMEENTRY_ID, &name) != 0) return -1;
  // Held from here on, so an early return after a later field fails frees the name.
  std::unique_ptr<Translatable> heldName(name);
  Translatable* attrs = nullptr;
  if (m->readObjectField(2, OBJ_ATTRIBUTES_ID, &attrs) != 0) return -1;
  std::unique_ptr<Translatable> heldAttrs(attrs);
  Translatable* acl = nullptr;
  // If the ACL read fails, the holders free the name and attributes; the ACL needs no holder
  // because nothing can fail after it is read.
  if (m->readObjectField(3, OBJ_ACL_ID, &acl) != 0) return -1;
  *obj = new DirectoryEnumeration::EnumEntry(static_cast<DirNameEntry*>(heldName.release()),
                                             static_cast<Attributes*>(heldAttrs.release()),
                                             static_cast<Acl*>(acl));
  return 0;
}

}  // namespace tessary
