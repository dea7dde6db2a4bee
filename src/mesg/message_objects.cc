// Reading objects and containers.
//
// An object is read in two steps: its fields are indexed (code and position
// of each, in order of appearance), then its translator asks for fields by
// code. The index of every open object lives in one shared list, innermost
// object last, so reading objects costs no allocation once the list has
// grown to the message's shape.
#include <cstdlib>

#include "core/log.h"
#include "mesg/mesg_errors.h"
#include "mesg/message_base.h"
#include "mesg/message_base_inl.h"
#include "mesg/translatable.h"
#include "mesg/wire.h"

namespace tessary {

namespace {

// Reads the type code of an object or container header at p (after its tag).
int typeCode(const uint8_t* header) { return static_cast<int>(wire::get32(header + 1)); }

}  // namespace

// Indexes the object at loc and moves loc past it. Returns 0,
// kMesgNullObject (the null object is consumed, no error set) or -1.
int MessageBase::openObject(_BufferLocation* loc, int type, bool anyType, int* typeOut) {
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t == wire::kNullObject) {
    take(loc, nullptr, 1);
    return kMesgNullObject;
  }
  if (t != wire::kObject) return fail(kMesgBadType);
  _BufferLocation p = *loc;
  if (!has(&p, 5)) return fail(kMesgIncomplete);
  uint8_t header[5];
  take(&p, header, 5);
  int code = typeCode(header);
  if (!anyType && code != type) return fail(kMesgBadType);
  OpenItem* it = push(true);
  if (it == nullptr) return failTooDeep();
  it->firstField = _fields.size();
  it->base = p;
  it->cursor = p.buf;
  ++p.buf->refs;  // the fields must outlive the reads that move on
  uint64_t base = offsetOf(p);
  int error = 0;
  for (;;) {
    int b = peek(&p);
    if (b < 0) {
      error = kMesgMissingFieldCode;
      break;
    }
    take(&p, nullptr, 1);
    if (b == wire::kEndObject) break;
    if (b != wire::kField) {
      error = kMesgBadFieldCode;
      break;
    }
    uint8_t field;
    if (!has(&p, 1)) {
      error = kMesgMissingFieldCode;
      break;
    }
    take(&p, &field, 1);
    if (peek(&p) < 0) {
      error = kMesgMissingType;
      break;
    }
    uint64_t rel = offsetOf(p) - base;
    if (rel > UINT32_MAX || !_fields.push_back(FieldEntry{static_cast<uint32_t>(rel), field})) {
      log(0, "Error: unable to index object of type %d", code);
      error = kMesgIncomplete;
      break;
    }
    if (skipItem(&p) < 0) {
      error = _error;
      break;
    }
  }
  if (error != 0) {
    pop();
    return fail(error);
  }
  if (typeOut != nullptr) *typeOut = code;
  assignLoc(loc, p);
  return 0;
}

int MessageBase::fieldAt(int code, _BufferLocation* out) {
  if (_object < 0) return fail(kMesgMissingField);
  OpenItem* it = item(_object);
  uint32_t first = it->firstField;
  uint32_t end = _fields.size();
  uint32_t i;
  if (code >= kFieldInOrder) {
    uint32_t n = static_cast<uint32_t>(code - kFieldInOrder);
    if (n < 1 || n > end - first) return fail(kMesgMissingField);
    i = first + n - 1;
  } else {
    if (code < 0 || code > 0xFF) return fail(kMesgMissingField);
    for (i = first; i < end && _fields[i].code != code; ++i) {
    }
    if (i == end) return fail(kMesgMissingField);
  }
  // The field lies in the buffer of the last field found or after the
  // object's start; reading fields in order walks the chain once.
  uint64_t at = offsetOf(it->base) + _fields[i].rel;
  MessageBuffer* b = it->cursor->start <= at ? it->cursor : it->base.buf;
  while (at >= b->start + b->used) b = b->next;
  it->cursor = b;
  out->buf = b;
  out->off = static_cast<uint32_t>(at - b->start);
  return 0;
}

int MessageBase::fieldCount() {
  if (_object < 0) return -1;
  return static_cast<int>(_fields.size() - item(_object)->firstField);
}

int MessageBase::findField(int code, _BufferLocation* out) {
  if (_error != 0) return -1;
  return fieldAt(code, out);
}

int MessageBase::indexObject(_BufferLocation* at, int* type) {
  if (_error != 0) return -1;
  return openObject(at != nullptr ? at : seqLoc(), 0, true, type);
}

void MessageBase::freeObjectIndex() {
  if (_object >= 0) unwindTo(_object);
}

// ---- objects

int MessageBase::readObjectAt(_BufferLocation* loc, int type, Translatable** out) {
  *out = nullptr;
  XlatorFn fn = findXlatorFn(type);
  if (fn == nullptr) return fail(kMesgNoTranslator);
  int depth = _depth;
  int r = openObject(loc, type, false, nullptr);
  if (r == kMesgNullObject) return 0;
  if (r < 0) return -1;
  int result = fn(this, out, kModeRead);
  unwindTo(depth);  // also what the translator left open
  if (result != 0)
    log(0, "Warning: object translator failed for ObjectId: %d", type);
  return result;
}

int MessageBase::readObject(int type, Translatable** out) {
  if (_error != 0) {
    *out = nullptr;
    return -1;
  }
  return readObjectAt(seqLoc(), type, out);
}

int MessageBase::readObjectField(int code, int type, Translatable** out) {
  *out = nullptr;
  _BufferLocation at;
  if (_error != 0 || fieldAt(code, &at) < 0) return -1;
  return readObjectAt(&at, type, out);
}

// ---- containers

// Reads the container at loc with its translator. A translator that fails
// fails the read (a shortened list must not pass for the whole one); the
// position then moves past the container when it is well formed, so that a
// reader that recovers goes on after it.
int MessageBase::readContainerAt(_BufferLocation* loc, int type, Translatable** out,
                                 int missingTrailer) {
  *out = nullptr;
  XlatorFn fn = findXlatorFn(type);
  if (fn == nullptr) return fail(kMesgNoTranslator);
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t != wire::kContainer) return fail(kMesgBadType);
  _BufferLocation p = *loc;
  if (!has(&p, 5)) return fail(kMesgEndOfFile);
  uint8_t header[5];
  take(&p, header, 5);
  if (typeCode(header) != type) return fail(kMesgBadType);
  int depth = _depth;
  OpenItem* it = push(false);
  if (it == nullptr) return failTooDeep();
  it->pos = p;
  int result = fn(this, out, kModeRead);
  p = it->pos;
  unwindTo(depth);
  if (result != 0) {
    log(0, "Warning: container translator failed for ObjectId: %d", type);
    _BufferLocation q = *loc;
    if (skipItem(&q) == 0) assignLoc(loc, q);
    return result;
  }
  int b = peek(&p);
  if (b != wire::kEndContainer) {
    delete *out;
    *out = nullptr;
    return fail(b < 0 ? missingTrailer : kMesgBadType);
  }
  take(&p, nullptr, 1);
  assignLoc(loc, p);
  return 0;
}

int MessageBase::readContainer(int type, Translatable** out) {
  if (_error != 0) {
    *out = nullptr;
    return -1;
  }
  return readContainerAt(seqLoc(), type, out, kMesgIncomplete);
}

int MessageBase::readContainerField(int code, int type, Translatable** out) {
  *out = nullptr;
  _BufferLocation at;
  if (_error != 0 || fieldAt(code, &at) < 0) return -1;
  return readContainerAt(&at, type, out, kMesgEndOfFile);
}

int MessageBase::readContainerHeader(_BufferLocation* at, int* type) {
  if (_error != 0) return -1;
  _BufferLocation* loc = at != nullptr ? at : seqLoc();
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t != wire::kContainer) return fail(kMesgBadType);
  _BufferLocation p = *loc;
  if (!has(&p, 5)) return fail(kMesgEndOfFile);
  uint8_t header[5];
  take(&p, header, 5);
  OpenItem* it = push(false);
  if (it == nullptr) return failTooDeep();
  it->pos = p;
  it->writeBack = loc;
  if (type != nullptr) *type = typeCode(header);
  return 0;
}

int MessageBase::readContainerTrailer(_BufferLocation* at) {
  if (_error != 0) return -1;
  if (_container < 0 || item(_container)->writeBack == nullptr) return fail(kMesgEndOfFile);
  OpenItem* it = item(_container);
  _BufferLocation p = it->pos;
  int b = peek(&p);
  if (b < 0) return fail(kMesgEndOfFile);
  if (b != wire::kEndContainer) return fail(kMesgBadType);
  take(&p, nullptr, 1);
  _BufferLocation* target = at != nullptr ? at : it->writeBack;
  unwindTo(_container);
  assignLoc(target, p);
  return 0;
}

// ---- opaque objects

int MessageBase::readOpaqueAt(_BufferLocation* loc, char** data, unsigned* len) {
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t == wire::kNullObject) {
    take(loc, nullptr, 1);
    return kMesgNullObject;
  }
  if (t != wire::kObject) return fail(kMesgBadType);
  _BufferLocation end = *loc;
  if (skipItem(&end) < 0) return -1;
  // Items of a message in memory are never longer than 4 GiB; a chain that
  // says otherwise is refused rather than truncated.
  uint64_t size = offsetOf(end) - offsetOf(*loc);
  if (size > UINT32_MAX) return fail(kMesgIncomplete);
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy == nullptr) {
    log(0, "Error: unable to allocate %llu bytes reading a message",
        static_cast<unsigned long long>(size));
    return fail(kMesgIncomplete);
  }
  _BufferLocation p = *loc;
  take(&p, copy, static_cast<uint32_t>(size));
  assignLoc(loc, end);
  *data = copy;
  *len = static_cast<unsigned>(size);
  return 0;
}

int MessageBase::readOpaqueObjectField(int code, int*, char** data, unsigned* len) {
  *data = nullptr;
  *len = 0;
  if (_error != 0) return -1;
  if (code == -1) return readOpaqueAt(seqLoc(), data, len);
  _BufferLocation at;
  if (fieldAt(code, &at) < 0) return -1;
  return readOpaqueAt(&at, data, len);
}

}  // namespace tessary
