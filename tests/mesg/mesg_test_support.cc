/*
 * Builds and inspects message bytes for the tests, and supplies translators for the test types.
 * hex and toHex convert between spaced hex text and bytes. allBytes walks the chain of buffers,
 * payload strips the header from those bytes, and readable wraps bytes in a Message for reading.
 * Each translator writes an object's fields in write mode. Otherwise it builds a fresh object,
 * reads into it, and hands ownership out through obj only when every read succeeded. Tests call
 * registerTestXlators before using these types, and it registers them once per process.
 */
#include "mesg/mesg_test_support.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "core/error_codes.h"

namespace tessary::testing {

// Pairs hex digits into bytes and skips whitespace, so "1 2 ab" gives {0x12, 0xAB}. A trailing odd
// digit is dropped: "0A f" gives only {0x0A}.
Bytes hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

std::string toHex(const Bytes& bytes) {
  std::string out;
  char piece[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Only the first byte goes without a leading space, so {1, 0xAB} prints as "01 AB". piece fits
    // a space, two digits and the terminator.
    std::snprintf(piece, sizeof piece, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += piece;
  }
  return out;
}

Bytes allBytes(const Message& m) {
  Bytes out;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  return out;
}

Bytes payload(const Message& m) {
  Bytes out = allBytes(m);
  // Drops the first 9 bytes, or every byte when the message is shorter, so a message too short for
  // its header gives an empty payload.
  out.erase(out.begin(), out.begin() + std::min<size_t>(9, out.size()));
  return out;
}

std::unique_ptr<Message> readable(const Bytes& bytes) {
  return std::make_unique<Message>(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()));
}

namespace {

int pointXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* p = static_cast<Point*>(*obj);
    m->writeInt32Field(1, p->x);
    m->writeInt32Field(2, p->y);
    return 0;
  }
  // The point lives in a unique_ptr while its fields are read, so a failed read frees it. It is
  // released into obj only on success.
  auto p = std::make_unique<Point>();
  if (m->readInt32Field(1, p->x) != 0 || m->readInt32Field(2, p->y) != 0) return -1;
  *obj = p.release();
  return 0;
}

int treeListXlator(MessageBase* m, Translatable** obj, int mode);

// Writes value, then the child (a null child is written as a null object), then the list only when
// it is not empty. On read, a missing field 3 means an empty list, but any other failure fails the
// tree.
int treeXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* t = static_cast<Tree*>(*obj);
    m->writeInt32Field(1, t->value);
    m->writeObjectField(2, kTreeType, t->child.get());
    if (!t->list.items.empty()) m->writeContainerField(3, kTreeListType, &t->list);
    return 0;
  }
  auto t = std::make_unique<Tree>();
  if (m->readInt32Field(1, t->value) != 0) return -1;
  Translatable* child = nullptr;
  if (m->readObjectField(2, kTreeType, &child) != 0) return -1;
  t->child.reset(static_cast<Tree*>(child));
  Translatable* list = nullptr;
  // On success the container arrives as a new TreeList. Its items are moved into the tree's own
  // list and the temporary is freed.
  if (m->readContainerField(3, kTreeListType, &list) == 0) {
    std::unique_ptr<TreeList> owned(static_cast<TreeList*>(list));
    t->list.items = std::move(owned->items);
  } else if (m->getError() == kMesgMissingField) {
    // recover clears the missing-field error, which would otherwise make every later read of this
    // message fail.
    m->recover();  // the list is optional
  } else {
    return -1;
  }
  *obj = t.release();
  return 0;
}

int treeListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    // Trees are written as plain items, not fields; the reader takes items until hasNext reports
    // none are left.
    for (auto& item : static_cast<TreeList*>(*obj)->items) m->writeObject(kTreeType, item.get());
    return 0;
  }
  auto list = std::make_unique<TreeList>();
  while (m->hasNext()) {
    Translatable* item = nullptr;
    if (m->readObject(kTreeType, &item) != 0) return -1;
    list->items.emplace_back(static_cast<Tree*>(item));
  }
  *obj = list.release();
  return 0;
}

// Elements are fields 2..n+1; codes wrap past 255, so long arrays are read
// by order of appearance.
int intArrayXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* a = static_cast<IntArray*>(*obj);
    int n = static_cast<int>(a->values.size());
    m->writeInt32Field(1, n);
    for (int i = 0; i < n; ++i) m->writeInt32Field(i + 2, a->values[static_cast<size_t>(i)]);
    return 0;
  }
  auto a = std::make_unique<IntArray>();
  int n;
  // n is checked against fieldCount before resize, so a count larger than the number of fields
  // actually present fails here and never drives an allocation.
  if (m->readInt32Field(1, n) != 0 || n < 0 || n > m->fieldCount()) return -1;
  a->values.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // With up to 254 elements the codes 2..n+1 stay at or below 255 and are read directly. Longer
    // arrays wrap their codes, so fieldInOrder picks the field at position i+2 by appearance
    // instead. Example: n = 254 ends at code 255, while n = 255 would reach 256.
    int code = n > 254 ? MessageBase::fieldInOrder(i + 2) : i + 2;
    if (m->readInt32Field(code, a->values[static_cast<size_t>(i)]) != 0) return -1;
  }
  *obj = a.release();
  return 0;
}

int failingXlator(MessageBase*, Translatable** obj, int mode) {
  // Writes nothing; every read returns 1 and leaves obj null.
  if (mode == MessageBase::kModeWrite) return 0;
  *obj = nullptr;
  return 1;
}

int intListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    for (int v : static_cast<IntList*>(*obj)->values) m->writeInt32(v);
    return 0;
  }
  auto list = std::make_unique<IntList>();
  // Reads int32 items until hasNext is false. A failed item returns early, and the unique_ptr
  // frees the list built so far.
  while (m->hasNext()) {
    int v;
    if (m->readInt32(v) != 0) return -1;
    list->values.push_back(v);
  }
  *obj = list.release();
  return 0;
}

// Reads one item, then gives up: a list reader that fails half-way.
int failingListXlator(MessageBase* m, Translatable** obj, int mode) {
  // Writes like intListXlator, so a well-formed list is on the wire. The read takes one item,
  // ignores its result and leaves the rest unread.
  if (mode == MessageBase::kModeWrite) return intListXlator(m, obj, mode);
  int v;
  m->readInt32(v);
  *obj = nullptr;
  return 1;
}

}  // namespace

void registerTestXlators() {
  static std::once_flag once;
  // call_once makes the repeated calls from each fixture's SetUp harmless, and it also covers
  // concurrent first calls.
  std::call_once(once, [] {
    MessageBase::registerObjectXlator(kPointType, pointXlator);
    MessageBase::registerObjectXlator(kTreeType, treeXlator);
    MessageBase::registerObjectXlator(kTreeListType, treeListXlator);
    MessageBase::registerObjectXlator(kIntArrayType, intArrayXlator);
    MessageBase::registerObjectXlator(kFailingType, failingXlator);
    MessageBase::registerObjectXlator(kIntListType, intListXlator);
    MessageBase::registerObjectXlator(kFailingListType, failingListXlator);
  });
}

// Builds from the innermost tree outward, so the root has value 1 and the deepest tree has value
// depth. A depth of 0 or less returns null.
std::unique_ptr<Tree> chainOfTrees(int depth) {
  std::unique_ptr<Tree> root;
  for (int i = depth; i > 0; --i) {
    auto t = std::make_unique<Tree>();
    t->value = i;
    t->child = std::move(root);
    root = std::move(t);
  }
  return root;
}

}  // namespace tessary::testing
