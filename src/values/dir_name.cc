/*
 * Stores a directory name as a singly linked list of NameList nodes, each owning one DirNameEntry,
 * together with two flags that setRooted and setDomainReference keep from both being set.
 * createFromString turns a leading "//" or "/" into a flag, then cuts the rest at each '/' with
 * DirNameEntry::parseNextString and parses each piece into an entry appended at the tail. Copying,
 * equality, hashing and the text forms all walk the list from the head in that order.
 */
#include "values/dir_name.h"

#include <cstdint>
#include <memory>
#include <string>

#include "mesg/object_types.h"
#include "values/string_builder.h"
#include "values/text_sink.h"

namespace tessary {

// Deleting a node deletes its entry; after takeEntry the entry is none and nothing is deleted.
DirName::NameList::~NameList() { delete _entry; }

int DirName::NameList::getObjectID() const { return OBJ_DIRNAME_COMPONENT_ID; }

DirName::DirName(const DirName& other)
    : Translatable(other), _rooted(other._rooted), _domainReference(other._domainReference) {
  // Each entry is copied with DirNameEntry's copy constructor, and append keeps the source's
  // order.
  for (const NameList* n = other._head; n != nullptr; n = n->_next)
    append(new DirNameEntry(*n->_entry));
}

DirName::~DirName() {
  while (_head != nullptr) {
    NameList* next = _head->_next;
    delete _head;
    _head = next;
  }
}

DirName* DirName::createFromString(const char* text, int* err) {
  return createFromString(std::string_view(text != nullptr ? text : ""), err);
}

DirName* DirName::createFromString(std::string_view text, int* err) {
  std::unique_ptr<DirName> name(new DirName());
  size_t pos = 0;
  // "//" must be tested before "/", which also prefixes it: "//a/b" becomes a domain reference
  // with the components a and b.
  if (text.starts_with("//")) {
    name->_domainReference = true;
    pos = 2;
  } else if (text.starts_with("/")) {
    name->_rooted = true;
    pos = 1;
  }
  int code = 0;
  std::string component;
  while (code == 0 && pos < text.size()) {
    // The component keeps its quotes: its parser decides what they hide.
    int r = DirNameEntry::parseNextString(text, &pos, "/", &component,
                                          DirNameEntry::Quotes::kKeep);
    // Any scan result other than a delimiter or the end stops parsing, and that result becomes the
    // error code.
    if (r != kScanDelimiter && r != kScanEnd) {
      code = r;
      break;
    }
    DirNameEntry* entry = DirNameEntry::createFromString(std::string_view(component), &code);
    // A component whose parse fails sets code and ends the loop; a none entry with code still 0 is
    // skipped.
    if (entry != nullptr) name->append(entry);
  }
  if (err != nullptr) *err = code;
  // On failure the unique_ptr deletes the name built so far.
  return code == 0 ? name.release() : nullptr;
}

void DirName::append(DirNameEntry* entry) {
  if (entry == nullptr) return;
  auto* node = new NameList(entry);
  if (_tail != nullptr)
    _tail->_next = node;
  else
    _head = node;
  _tail = node;
  ++_count;
}

void DirName::prepend(DirNameEntry* entry) {
  if (entry == nullptr) return;
  auto* node = new NameList(entry);
  node->_next = _head;
  _head = node;
  if (_tail == nullptr) _tail = node;
  ++_count;
}

DirNameEntry* DirName::get(int i) const {
  if (i < 0 || i >= _count) return nullptr;
  const NameList* n = _head;
  // Lookup walks from the head, so get costs i steps.
  for (; i > 0; --i) n = n->_next;
  return n->_entry;
}

void DirName::setRooted(bool rooted) {
  _rooted = rooted;
  if (rooted) _domainReference = false;
}

void DirName::setDomainReference(bool domainReference) {
  _domainReference = domainReference;
  if (domainReference) _rooted = false;
}

bool DirName::operator==(const DirName& other) const {
  if (_rooted != other._rooted || _domainReference != other._domainReference ||
      _count != other._count)
    return false;
  // The counts are equal, so b reaches the end exactly when a does.
  for (const NameList *a = _head, *b = other._head; a != nullptr; a = a->_next, b = b->_next)
    if (!(*a->_entry == *b->_entry)) return false;
  return true;
}

int DirName::hashValue() const {
  uint32_t h = 0;
  for (const NameList* n = _head; n != nullptr; n = n->_next)
    h = h * 33 + static_cast<uint32_t>(n->_entry->hashValue());
  return static_cast<int>(h);
}

char* DirName::toString(Parser*) {
  StringBuilder out;
  if (_domainReference)
    out.append("//", 2);
  else if (_rooted)
    out.append("/", 1);
  for (const NameList* n = _head; n != nullptr; n = n->_next) {
    if (n != _head) out.append("/", 1);
    n->_entry->appendText(out);
  }
  return out.take();
}

// The text form is handed to quotedText to become the JSON string.
char* DirName::toJSON(Parser* parser) { return quotedText(toString(parser)); }

int DirName::getObjectID() const { return OBJ_DIRNAME_ID; }

int DirName::clone(const Principal*, Translatable** out) const {
  *out = new DirName(*this);
  return 0;
}

int DirName::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_DIRNAME_ID &&
         *this == *static_cast<const DirName*>(other);
  return 0;
}

}  // namespace tessary
