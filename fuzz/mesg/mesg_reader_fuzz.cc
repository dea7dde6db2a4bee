// Bytes from a peer reach the object reader and the skipper: any input must
// fail or succeed cleanly, and what reads must be consistent.
//
// The first input byte cuts the rest into buffers of a few bytes, so that
// items straddle buffer boundaries as they do in received messages.
//
// Properties checked:
// - an object that decodes re-encodes to bytes that decode and re-encode to
//   the same bytes;
// - an opaque copy of an object is itself exactly one well-formed item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/message.h"
#include "mesg/translatable.h"

namespace {

using tessary::Message;
using tessary::MessageBase;
using tessary::MessageBuffer;
using tessary::Translatable;

constexpr int kNodeType = 7001;
constexpr int kNodeListType = 7002;

struct Node;

struct NodeList : Translatable {
  std::vector<std::unique_ptr<Node>> items;
};

// A node holds a little of every kind of item.
struct Node : Translatable {
  int i32 = 0;
  long long i64 = 0;
  double d = 0;
  std::vector<char> text;
  bool hasText = false;
  std::vector<char> bytes;
  std::vector<std::vector<char>> strings;
  bool hasStrings = false;
  std::unique_ptr<Node> child;
  NodeList list;
  bool hasList = false;
  std::vector<char> opaque;
  std::vector<int> tail;  // elements read by order of appearance, not written back
};

// After a failed field read: true (and recovered) when the field is simply
// absent, of another kind, or a null object; false when the message is bad.
bool absent(MessageBase* m) {
  int error = m->getError();
  if (error != 0 && error != tessary::kMesgMissingField && error != tessary::kMesgBadType)
    return false;
  m->recover();
  return true;
}

int nodeXlator(MessageBase* m, Translatable** obj, int mode);

int nodeListXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    for (auto& n : static_cast<NodeList*>(*obj)->items) m->writeObject(kNodeType, n.get());
    return 0;
  }
  auto list = std::make_unique<NodeList>();
  while (m->hasNext()) {
    Translatable* item = nullptr;
    if (m->readObject(kNodeType, &item) != 0) return -1;
    list->items.emplace_back(static_cast<Node*>(item));
  }
  *obj = list.release();
  return 0;
}

int nodeXlator(MessageBase* m, Translatable** obj, int mode) {
  if (mode == MessageBase::kModeWrite) {
    auto* n = static_cast<Node*>(*obj);
    m->writeInt32Field(1, n->i32);
    m->writeInt64Field(2, n->i64);
    m->writeDoubleField(3, n->d);
    if (n->hasText) {
      std::string s(n->text.begin(), n->text.end());
      m->writeStringField(4, s.c_str());
    }
    m->writeBytesField(5, static_cast<unsigned>(n->bytes.size()), n->bytes.data());
    if (n->hasStrings) {
      std::vector<std::string> owned;
      std::vector<const char*> ptrs;
      for (auto& s : n->strings) owned.emplace_back(s.begin(), s.end());
      for (auto& s : owned) ptrs.push_back(s.c_str());
      ptrs.push_back(nullptr);
      m->writeStringArrayField(6, ptrs.data());
    }
    m->writeObjectField(7, kNodeType, n->child.get());
    if (n->hasList) m->writeContainerField(8, kNodeListType, &n->list);
    if (!n->opaque.empty())
      m->writeOpaqueObjectField(9, 0, n->opaque.data(), static_cast<unsigned>(n->opaque.size()));
    return 0;
  }
  auto n = std::make_unique<Node>();
  char* s = nullptr;
  char** strs = nullptr;
  unsigned len = 0;
  if (m->readInt32Field(1, n->i32) != 0 && !absent(m)) return -1;
  if (m->readInt64Field(2, n->i64) != 0 && !absent(m)) return -1;
  if (m->readDoubleField(3, n->d) != 0 && !absent(m)) return -1;
  if (m->readStringField(4, s) == 0) {
    n->hasText = s != nullptr;
    if (s != nullptr) n->text.assign(s, s + std::strlen(s));
    MessageBase::freeString(s);
  } else if (!absent(m)) {
    return -1;
  }
  if (m->readBytesField(5, len, s) == 0) {
    n->bytes.assign(s, s + len);
    MessageBase::freeBytes(s);
  } else if (!absent(m)) {
    return -1;
  }
  if (m->readStringArrayField(6, strs) == 0) {
    n->hasStrings = strs != nullptr;
    for (char** e = strs; e != nullptr && *e != nullptr; ++e)
      n->strings.emplace_back(*e, *e + std::strlen(*e));
    MessageBase::freeStringArray(strs);
  } else if (!absent(m)) {
    return -1;
  }
  Translatable* child = nullptr;
  if (m->readObjectField(7, kNodeType, &child) != 0 && !absent(m)) return -1;
  n->child.reset(static_cast<Node*>(child));
  Translatable* list = nullptr;
  if (m->readContainerField(8, kNodeListType, &list) == 0) {
    std::unique_ptr<NodeList> owned(static_cast<NodeList*>(list));
    n->hasList = true;
    n->list.items = std::move(owned->items);
  } else if (!absent(m)) {
    return -1;
  }
  if (m->readOpaqueObjectField(9, nullptr, &s, &len) == 0) {
    n->opaque.assign(s, s + len);
    MessageBase::freeOpaqueObjectBuffer(s);
  } else if (!absent(m)) {
    return -1;
  }
  // Long field lists are read by order; the values are only exercised.
  int count = m->fieldCount();
  for (int i = 256; i <= count && i < 300; ++i) {
    int v;
    if (m->readInt32Field(MessageBase::fieldInOrder(i), v) == 0) n->tail.push_back(v);
    m->recover();
  }
  *obj = n.release();
  return 0;
}

// A readable message whose bytes are cut into buffers of 1 to 8 bytes.
class SplitMessage : public MessageBase {
 public:
  SplitMessage(const uint8_t* data, size_t size, uint8_t pattern) : MessageBase(kModeRead, -1) {
    size_t at = 0;
    for (unsigned i = 0; at < size; ++i) {
      uint32_t n = 1 + ((pattern >> (i % 8)) & 7u);
      if (n > size - at) n = static_cast<uint32_t>(size - at);
      MessageBuffer* b = chain().addBuffer(n);
      if (b == nullptr) abort();
      std::memcpy(b->data(), data + at, n);
      b->used = n;
      at += n;
    }
    startReading(0);
  }
  void appendBytes(const void*, unsigned) override { abort(); }
};

std::vector<uint8_t> encode(const Node& node) {
  Message m(1);
  m.writeObject(kNodeType, &node);
  std::vector<uint8_t> out;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  out.erase(out.begin(), out.begin() + 9);
  return out;
}

void checkReencoding(const Node& node) {
  std::vector<uint8_t> first = encode(node);
  Message again(reinterpret_cast<const char*>(first.data()), static_cast<unsigned>(first.size()));
  Translatable* back = nullptr;
  if (again.readObject(kNodeType, &back) != 0 || back == nullptr) abort();
  std::unique_ptr<Node> owned(static_cast<Node*>(back));
  if (encode(*owned) != first) abort();
}

void checkOpaque(MessageBase& m) {
  char* data = nullptr;
  unsigned len = 0;
  if (m.readOpaqueObjectField(-1, nullptr, &data, &len) != 0) {
    m.recover();
    return;
  }
  Message copy(data, len);
  MessageBase::freeOpaqueObjectBuffer(data);
  if (copy.skipObject() != 0 || copy.hasNext() || copy.getError() != 0) abort();
}

// Reads items until the input ends or nothing reads.
void readAll(MessageBase& m) {
  for (int items = 0; items < 10000 && m.hasNext(); ++items) {
    Translatable* out = nullptr;
    if (m.readObject(kNodeType, &out) == 0) {
      if (out != nullptr) checkReencoding(*static_cast<Node*>(out));
      delete out;
      continue;
    }
    m.recover();
    if (m.readContainer(kNodeListType, &out) == 0) {
      delete out;
      continue;
    }
    m.recover();
    if (m.skipObject() != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    tessary::setLog("/dev/null");  // malformed input is logged at every turn
    MessageBase::registerObjectXlator(kNodeType, nodeXlator);
    MessageBase::registerObjectXlator(kNodeListType, nodeListXlator);
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  ++data;
  --size;

  SplitMessage reader(data, size, pattern);
  readAll(reader);

  SplitMessage skipper(data, size, static_cast<uint8_t>(pattern * 37));
  while (skipper.hasNext() && skipper.skipObject() == 0) {
  }

  SplitMessage opaque(data, size, static_cast<uint8_t>(pattern ^ 0x5A));
  for (int items = 0; items < 10000 && opaque.hasNext(); ++items) {
    checkOpaque(opaque);
    if (opaque.skipObject() != 0) break;
  }
  return 0;
}
