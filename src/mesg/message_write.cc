// Writing items. Each item goes out with its field header in as few
// appendBytes calls as practical: field, tag and value together.
#include <climits>
#include <cstring>

#include "core/assert.h"
#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/message_base.h"
#include "mesg/translatable.h"
#include "mesg/wire.h"

namespace tessary {

namespace {

// Items up to this size are assembled on the stack and appended at once.
constexpr unsigned kBatch = 256;

// Longer items cannot be described by the signed lengths of the format.
constexpr size_t kMaxItemLength = INT32_MAX;

// Field codes are one byte on the wire.
int fieldByte(int code) { return code & 0xFF; }

// The field header, if any, at the start of a batch; returns its size.
unsigned putField(uint8_t* batch, int field) {
  if (field < 0) return 0;
  batch[0] = wire::kField;
  batch[1] = static_cast<uint8_t>(field);
  return 2;
}

}  // namespace

void MessageBase::writeItem(int field, const uint8_t* head, unsigned headLen, const void* body,
                            unsigned bodyLen) {
  unsigned total = (field < 0 ? 0 : 2) + headLen + bodyLen;
  uint8_t* direct = total <= kBatch ? reserve(total) : nullptr;
  uint8_t batch[kBatch];
  uint8_t* out = direct != nullptr ? direct : batch;
  unsigned n = putField(out, field);
  if (headLen > 0) std::memcpy(out + n, head, headLen);
  n += headLen;
  if (direct != nullptr) {
    if (bodyLen > 0) std::memcpy(out + n, body, bodyLen);
    commit(total);
    return;
  }
  if (bodyLen <= kBatch - n) {
    if (bodyLen > 0) std::memcpy(out + n, body, bodyLen);
    put(out, n + bodyLen);
    return;
  }
  if (n > 0) put(out, n);
  put(body, bodyLen);
}

// The common items: field header, tag and a value of 1, 4 or 8 bytes.
void MessageBase::writeScalar(int field, uint8_t tag, uint64_t bits, unsigned size) {
  unsigned total = (field < 0 ? 0 : 2) + 1 + size;
  uint8_t* direct = reserve(total);
  uint8_t batch[11];
  uint8_t* out = direct != nullptr ? direct : batch;
  unsigned n = putField(out, field);
  out[n++] = tag;
  if (size == 1) {
    out[n] = static_cast<uint8_t>(bits);
  } else if (size == 4) {
    wire::put32(out + n, static_cast<uint32_t>(bits));
  } else {
    wire::put64(out + n, bits);
  }
  if (direct != nullptr) {
    commit(total);
  } else {
    put(batch, total);
  }
}

void MessageBase::writeLengthItem(int field, uint8_t tag, const void* body, unsigned len) {
  uint8_t head[5] = {tag};
  wire::put32(head + 1, len);
  writeItem(field, head, 5, body, len);
}

namespace {
uint32_t floatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
uint64_t doubleBits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits;
}
}  // namespace

void MessageBase::writeBool(bool v) { writeScalar(kNoField, wire::kBool, v ? 1 : 0, 1); }
void MessageBase::writeInt32(int v) {
  writeScalar(kNoField, wire::kInt32, static_cast<uint32_t>(v), 4);
}
void MessageBase::writeInt64(long long v) {
  writeScalar(kNoField, wire::kInt64, static_cast<uint64_t>(v), 8);
}
void MessageBase::writeFloat(float v) { writeScalar(kNoField, wire::kFloat, floatBits(v), 4); }
void MessageBase::writeDouble(double v) { writeScalar(kNoField, wire::kDouble, doubleBits(v), 8); }
void MessageBase::writeString(const char* s) { writeStringItem(kNoField, s); }
void MessageBase::writeBytes(unsigned len, const char* data) { writeBytesItem(kNoField, len, data); }
void MessageBase::writeStringArray(const char* const* list) { writeStringArrayItem(kNoField, list); }
void MessageBase::writeCmd(int cmd) {
  writeScalar(kNoField, wire::kCmd, static_cast<uint32_t>(cmd), 4);
}
void MessageBase::writeObject(int type, const Translatable* obj) {
  writeObjectItem(kNoField, type, obj);
}
void MessageBase::writeContainer(int type, const Translatable* obj) {
  writeContainerItem(kNoField, type, obj);
}
void MessageBase::writeOpaqueObject(int, const char* data, unsigned len) {
  // Appended as it is: it already carries its tag and trailer.
  if (data != nullptr && len > 0) put(data, len);
}

void MessageBase::writeBoolField(int code, bool v) {
  writeScalar(fieldByte(code), wire::kBool, v ? 1 : 0, 1);
}
void MessageBase::writeInt32Field(int code, int v) {
  writeScalar(fieldByte(code), wire::kInt32, static_cast<uint32_t>(v), 4);
}
void MessageBase::writeInt64Field(int code, long long v) {
  writeScalar(fieldByte(code), wire::kInt64, static_cast<uint64_t>(v), 8);
}
void MessageBase::writeFloatField(int code, float v) {
  writeScalar(fieldByte(code), wire::kFloat, floatBits(v), 4);
}
void MessageBase::writeDoubleField(int code, double v) {
  writeScalar(fieldByte(code), wire::kDouble, doubleBits(v), 8);
}
void MessageBase::writeStringField(int code, const char* s) { writeStringItem(fieldByte(code), s); }
void MessageBase::writeBytesField(int code, unsigned len, const char* data) {
  writeBytesItem(fieldByte(code), len, data);
}
void MessageBase::writeStringArrayField(int code, const char* const* list) {
  writeStringArrayItem(fieldByte(code), list);
}
void MessageBase::writeObjectField(int code, int type, const Translatable* obj) {
  writeObjectItem(fieldByte(code), type, obj);
}
void MessageBase::writeContainerField(int code, int type, const Translatable* obj) {
  writeContainerItem(fieldByte(code), type, obj);
}
void MessageBase::writeOpaqueObjectField(int code, int, const char* data, unsigned len) {
  writeOpaqueItem(fieldByte(code), data, len);
}

void MessageBase::writeStringItem(int field, const char* s) {
  size_t len = s == nullptr ? 0 : std::strlen(s);
  if (s != nullptr && len > kMaxItemLength) {
    log(0, "Error: string of %zu bytes is too long for a message", len);
    fail(kMesgIncomplete);
    s = nullptr;
  }
  if (s == nullptr) {
    uint8_t tag = wire::kNull;
    writeItem(field, &tag, 1, nullptr, 0);
    return;
  }
  writeLengthItem(field, wire::kString, s, static_cast<unsigned>(len));
}

void MessageBase::writeBytesItem(int field, unsigned len, const char* data) {
  if (data == nullptr) len = 0;
  if (len > kMaxItemLength) {
    log(0, "Error: byte string of %u bytes is too long for a message", len);
    fail(kMesgIncomplete);
    len = 0;
  }
  writeLengthItem(field, wire::kBytes, data, len);
}

void MessageBase::writeStringArrayItem(int field, const char* const* list) {
  if (list == nullptr) {
    uint8_t tag = wire::kNull;
    writeItem(field, &tag, 1, nullptr, 0);
    return;
  }
  uint32_t count = 0;
  while (list[count] != nullptr && count < kMaxItemLength) ++count;
  uint8_t batch[kBatch];
  unsigned n = putField(batch, field);
  batch[n] = wire::kStringArray;
  wire::put32(batch + n + 1, count);
  n += 5;
  for (uint32_t i = 0; i < count; ++i) {
    const char* entry = list[i];
    size_t len = std::strlen(entry);
    if (len > kMaxItemLength) {
      log(0, "Error: string of %zu bytes is too long for a message", len);
      fail(kMesgIncomplete);
      len = 0;
    }
    if (n + 4 > kBatch) {
      put(batch, n);
      n = 0;
    }
    wire::put32(batch + n, static_cast<uint32_t>(len));
    n += 4;
    if (len <= kBatch - n) {
      std::memcpy(batch + n, entry, len);
      n += static_cast<unsigned>(len);
    } else {
      put(batch, n);
      n = 0;
      put(entry, static_cast<unsigned>(len));
    }
  }
  if (n > 0) put(batch, n);
}

void MessageBase::writeObjectHeader(int type) {
  writeScalar(kNoField, wire::kObject, static_cast<uint32_t>(type), 4);
}

void MessageBase::writeObjectTrailer() {
  uint8_t tag = wire::kEndObject;
  writeItem(kNoField, &tag, 1, nullptr, 0);
}

void MessageBase::writeContainerHeader(int type) {
  writeScalar(kNoField, wire::kContainer, static_cast<uint32_t>(type), 4);
}

void MessageBase::writeContainerTrailer() {
  uint8_t tag = wire::kEndContainer;
  writeItem(kNoField, &tag, 1, nullptr, 0);
}

// Without a translator the object cannot be written; a null object keeps the
// message readable (a field header with nothing after it would corrupt
// everything that follows).
void MessageBase::writeObjectItem(int field, int type, const Translatable* obj) {
  XlatorFn fn = obj == nullptr ? nullptr : findXlatorFn(type);
  if (obj != nullptr && fn == nullptr) {
    log(0, "Fatal error: unable to find translator for object id: %d", type);
    _tessary_assert("1 == 0", __FILE__, __LINE__);
  }
  if (fn == nullptr) {
    uint8_t tag = wire::kNullObject;
    writeItem(field, &tag, 1, nullptr, 0);
    return;
  }
  writeScalar(field, wire::kObject, static_cast<uint32_t>(type), 4);
  auto* target = const_cast<Translatable*>(obj);
  if (fn(this, &target, kModeWrite) != 0)
    log(_log_level, kWarning, 0, 0, "Warning: object translator failed writing ObjectId: %d", type);
  writeObjectTrailer();
}

// Without a translator nothing is written, not even the field header. A
// missing list is written as an empty container, which every reader of the
// type accepts.
void MessageBase::writeContainerItem(int field, int type, const Translatable* obj) {
  XlatorFn fn = findXlatorFn(type);
  if (fn == nullptr) {
    log(0, "Fatal error encoding object of type: %d", type);
    return;
  }
  writeScalar(field, wire::kContainer, static_cast<uint32_t>(type), 4);
  auto* target = const_cast<Translatable*>(obj);
  if (target != nullptr && fn(this, &target, kModeWrite) != 0)
    log(_log_level, kWarning, 0, 0, "Warning: container translator failed writing ObjectId: %d",
        type);
  writeContainerTrailer();
}

// An empty or missing opaque object is written as a null object, so that the
// field is never left without an item.
void MessageBase::writeOpaqueItem(int field, const char* data, unsigned len) {
  if (data == nullptr || len == 0) {
    uint8_t tag = wire::kNullObject;
    writeItem(field, &tag, 1, nullptr, 0);
    return;
  }
  writeItem(field, nullptr, 0, data, len);
}

}  // namespace tessary
