/*
 * Writes directory names to messages and reads them back, with one translator per object ID, each
 * choosing its work by mode. A DirName carries a container of components, each component holds one
 * DirNameEntry, and each entry holds a container of attributes with Any values. On reading, the
 * container translator creates the owning object, and the enclosing translator then sets its own
 * fields on it. A failed read returns -1 and leaves *obj null.
 */
#include "values/name_xlators.h"

#include <memory>

#include "core/error_codes.h"
#include "mesg/object_types.h"
#include "values/any.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"

namespace tessary {

namespace {

// The message keeps the error code, and the -1 is what the read paths return on failure.
int failWith(MessageBase* m, int error) {
  m->setError(error);
  return -1;
}

using HeldString = std::unique_ptr<char, decltype(&MessageBase::freeString)>;

}  // namespace

// The container read builds the entry with its attributes; the object's
// own fields then set the class.
int DirNameEntryXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const DirNameEntry*>(*obj);
    // getClassName gives none for a missing class; when read back, a null cls leaves the entry
    // with no class.
    m->writeStringField(1, e->getClassName());
    m->writeInt32Field(2, e->classIsExpression() ? 1 : 0);
    // The entry itself is handed to the container, and the container's translator writes its
    // attributes.
    m->writeContainerField(3, OBJ_DIRNAMEENTRY_ATTRIBUTE_LIST_ID, e);
    return 0;
  }
  *obj = nullptr;
  char* cls = nullptr;
  if (m->readStringField(1, cls) != 0) return -1;
  // held frees cls on every later return; setClassName has copied the text into the entry by then.
  HeldString held(cls, &MessageBase::freeString);
  int isExpression;
  if (m->readInt32Field(2, isExpression) != 0) return -1;
  Translatable* read = nullptr;
  if (m->readContainerField(3, OBJ_DIRNAMEENTRY_ATTRIBUTE_LIST_ID, &read) != 0) {
    // Whatever the failed container read built is deleted; read is still null when nothing was
    // built.
    delete read;
    return -1;
  }
  auto* entry = static_cast<DirNameEntry*>(read);
  entry->setClassName(cls, isExpression != 0);
  *obj = entry;
  return 0;
}

int DirNameEntryAttributesXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* e = static_cast<const DirNameEntry*>(*obj);
    // Each attribute goes out as its own object in list order, so appendAttribute on the read side
    // rebuilds the same order.
    for (const DirNameEntry::AttrList* a = e->head(); a != nullptr; a = a->next())
      m->writeObject(OBJ_DIRNAMEENTRY_ATTRIBUTE_ID, a);
    return 0;
  }
  *obj = nullptr;
  // The unique_ptr frees the entry and every attribute appended so far when a later read fails.
  std::unique_ptr<DirNameEntry> entry(new DirNameEntry());
  while (m->hasNext()) {
    Translatable* read = nullptr;
    if (m->readObject(OBJ_DIRNAMEENTRY_ATTRIBUTE_ID, &read) != 0) return -1;
    if (read == nullptr) continue;  // a null attribute carries nothing
    entry->appendAttribute(static_cast<DirNameEntry::AttrList*>(read));
  }
  *obj = entry.release();
  return 0;
}

int DirNameEntryAttributeXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* a = static_cast<const DirNameEntry::AttrList*>(*obj);
    m->writeStringField(1, a->name());
    m->writeInt32Field(2, a->isExpression() ? 1 : 0);
    // The value may be none; the read side passes a null value to AttrList unchanged.
    m->writeObjectField(3, OBJ_ANY_ID, a->value());
    return 0;
  }
  *obj = nullptr;
  char* name = nullptr;
  if (m->readStringField(1, name) != 0) return -1;
  HeldString held(name, &MessageBase::freeString);
  if (name == nullptr) return failWith(m, kMesgBadType);  // an attribute needs a name
  int isExpression;
  Translatable* value = nullptr;
  if (m->readInt32Field(2, isExpression) != 0 || m->readObjectField(3, OBJ_ANY_ID, &value) != 0)
    return -1;
  *obj = new DirNameEntry::AttrList(name, static_cast<Any*>(value), isExpression != 0);
  return 0;
}

int DirNameXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* n = static_cast<const DirName*>(*obj);
    m->writeInt32Field(1, n->isRooted() ? 1 : 0);
    m->writeInt32Field(2, n->isDomainReference() ? 1 : 0);
    m->writeContainerField(3, OBJ_DIRNAME_COMPONENT_LIST_ID, n);
    return 0;
  }
  *obj = nullptr;
  int rooted;
  int domainReference;
  if (m->readInt32Field(1, rooted) != 0 || m->readInt32Field(2, domainReference) != 0) return -1;
  Translatable* read = nullptr;
  if (m->readContainerField(3, OBJ_DIRNAME_COMPONENT_LIST_ID, &read) != 0) {
    delete read;
    return -1;
  }
  auto* name = static_cast<DirName*>(read);
  // A peer that sets both flags gets the domain reference, the stronger form.
  name->setRooted(rooted != 0);
  name->setDomainReference(domainReference != 0);
  *obj = name;
  return 0;
}

int DirNameComponentsXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* n = static_cast<const DirName*>(*obj);
    for (const DirName::NameList* c = n->head(); c != nullptr; c = c->next())
      m->writeObject(OBJ_DIRNAME_COMPONENT_ID, c);
    return 0;
  }
  *obj = nullptr;
  // As with entries, the unique_ptr frees the partial name if a component read fails.
  std::unique_ptr<DirName> name(new DirName());
  while (m->hasNext()) {
    Translatable* read = nullptr;
    if (m->readObject(OBJ_DIRNAME_COMPONENT_ID, &read) != 0) return -1;
    if (read == nullptr) continue;  // a null component names nothing
    std::unique_ptr<DirName::NameList> component(static_cast<DirName::NameList*>(read));
    // The entry from takeEntry goes to the name, and the wrapper is deleted by component at the
    // end of the iteration.
    name->append(component->takeEntry());
  }
  *obj = name.release();
  return 0;
}

int DirNameComponentXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    const auto* c = static_cast<const DirName::NameList*>(*obj);
    // The entry is written as a DirNameEntry object, so the entry translator handles it with its
    // own fields and attribute container.
    m->writeObjectField(1, OBJ_DIRNAMEENTRY_ID, c->entry());
    return 0;
  }
  *obj = nullptr;
  Translatable* entry = nullptr;
  if (m->readObjectField(1, OBJ_DIRNAMEENTRY_ID, &entry) != 0) return -1;
  if (entry == nullptr) return failWith(m, kMesgBadType);  // a component needs its entry
  *obj = new DirName::NameList(static_cast<DirNameEntry*>(entry));
  return 0;
}

}  // namespace tessary
