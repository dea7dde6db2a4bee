// Reading objects and containers.
//
// An object's fields are indexed (code and position of each, in order of
// appearance) as its translator asks for them by code. The index of every
// open object lives in one shared list, innermost object last, so reading
// objects costs no allocation once the list has grown to the message's
// shape.
#include <cstdlib>

#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/message_base.h"
#include "mesg/message_base_inl.h"
#include "mesg/translatable.h"
#include "mesg/wire.h"

namespace tessary {

namespace {

// Reads the type code of an object or container header at p (after its tag).
int typeCode(const uint8_t* header) { return static_cast<int>(wire::get32(header + 1)); }

}  // namespace

// Opens the object at loc for reading its fields; loc stays where it is
// until the object has been read (finishScan gives its end). Returns 0,
// kMesgNullObject (the null object is consumed, no error set) or -1.
int MessageBase::openObject(_BufferLocation* loc, int type, bool anyType, int* typeOut) {
  _BufferLocation p = *loc;
  int code;
  if (p.buf != nullptr && p.buf->used - p.off >= 5 && p.buf->data()[p.off] == wire::kObject) {
    code = typeCode(p.buf->data() + p.off);  // common case: the header in one buffer
    p.off += 5;
  } else {
    int t = peek(loc);
    if (t < 0) return failMissingTag();
    if (t == wire::kNullObject) {
      take(loc, nullptr, 1);
      return kMesgNullObject;
    }
    if (t != wire::kObject) return fail(kMesgBadType);
    p = *loc;
    if (!has(&p, 5)) return fail(kMesgIncomplete);
    uint8_t header[5];
    take(&p, header, 5);
    code = typeCode(header);
  }
  if (!anyType && code != type) return fail(kMesgBadType);
  OpenItem* it = push(true);
  if (it == nullptr) return failTooDeep();
  it->pending = false;
  it->complete = false;
  it->firstField = _fields.size();
  it->base = p;
  it->baseOffset = offsetOf(p);
  it->frontier = p;
  it->cursor = p.buf;
  it->origin = loc;
  ++p.buf->refs;  // the fields must outlive the reads that move on
  if (typeOut != nullptr) *typeOut = code;
  return 0;
}

// Scans one more field of the object. Returns 1 when a field was added to
// the index, 0 at the trailer, -1 for a malformed object. A failed scan
// leaves the scan where it was, so that scanning again finds the same fault.
int MessageBase::scanField(OpenItem* it) {
  // Common cases: the trailer, or a field header whose item starts in the
  // same buffer.
  MessageBuffer* fb = it->frontier.buf;
  uint32_t foff = it->frontier.off;
  if (!it->pending && fb->used - foff >= 1 && fb->data()[foff] == wire::kEndObject) {
    it->frontier.off = foff + 1;
    it->complete = true;
    return 0;
  }
  if (!it->pending && fb->used - foff >= 3 && fb->data()[foff] == wire::kField) {
    uint64_t rel = fb->start + foff + 2 - it->baseOffset;
    if (rel <= UINT32_MAX &&
        _fields.push_back(FieldEntry{static_cast<uint32_t>(rel), fb->data()[foff + 1]})) {
      it->frontier.off = foff + 2;
      it->pending = true;
      return 1;
    }
  }
  _BufferLocation p = it->frontier;
  if (it->pending) {
    if (skipItem(&p) < 0) return -1;
    it->frontier = p;
    it->pending = false;
  }
  uint8_t code;
  {
    int t = peek(&p);
    if (t < 0) return fail(kMesgMissingFieldCode);
    take(&p, nullptr, 1);
    if (t == wire::kEndObject) {
      it->frontier = p;
      it->complete = true;
      return 0;
    }
    if (t != wire::kField) return fail(kMesgBadFieldCode);
    if (!has(&p, 1)) return fail(kMesgMissingFieldCode);
    take(&p, &code, 1);
    if (peek(&p) < 0) return fail(kMesgMissingType);
  }
  uint64_t rel = offsetOf(p) - it->baseOffset;
  if (rel > UINT32_MAX || !_fields.push_back(FieldEntry{static_cast<uint32_t>(rel), code})) {
    log(0, "Error: unable to index an object of a message");
    return fail(kMesgIncomplete);
  }
  it->frontier = p;
  it->pending = true;
  return 1;
}

// Scans the rest of the object; its end is then it->frontier.
int MessageBase::finishScan(OpenItem* it) {
  while (!it->complete) {
    if (scanField(it) < 0) return -1;
  }
  return 0;
}

int MessageBase::fieldAt(int code, _BufferLocation* out, uint32_t* entry) {
  if (_object < 0) return fail(kMesgMissingField);
  OpenItem* it = item(_object);
  uint32_t first = it->firstField;
  uint32_t i;
  if (code >= kFieldInOrder) {
    uint32_t n = static_cast<uint32_t>(code - kFieldInOrder);
    while (_fields.size() - first < n && !it->complete) {
      if (scanField(it) < 0) return -1;
    }
    if (n < 1 || n > _fields.size() - first) return fail(kMesgMissingField);
    i = first + n - 1;
  } else {
    if (code < 0 || code > 0xFF) return fail(kMesgMissingField);
    for (i = first; i < _fields.size() && _fields[i].code != code; ++i) {
    }
    while (i == _fields.size() && !it->complete) {
      int r = scanField(it);
      if (r < 0) return -1;
      if (r == 0 || _fields[i].code != code) i = _fields.size();
    }
    if (i == _fields.size()) return fail(kMesgMissingField);
  }
  if (entry != nullptr) *entry = i;
  // The newest field starts where the scan stands; others lie in the buffer
  // of the last field found or after the object's start.
  if (it->pending && i + 1 == _fields.size()) {
    *out = it->frontier;
    return 0;
  }
  uint64_t at = it->baseOffset + _fields[i].rel;
  MessageBuffer* b = it->cursor->start <= at ? it->cursor : it->base.buf;
  while (at >= b->start + b->used) b = b->next;
  it->cursor = b;
  out->buf = b;
  out->off = static_cast<uint32_t>(at - b->start);
  return 0;
}

// A field read whole: when it is the newest, the scan goes on after it
// instead of skipping it again.
void MessageBase::fieldRead(uint32_t entry, const _BufferLocation& end) {
  OpenItem* it = item(_object);
  if (it->pending && entry + 1 == _fields.size()) {
    it->frontier = end;
    it->pending = false;
  }
}

int MessageBase::fieldCount() {
  if (_object < 0) return -1;
  OpenItem* it = item(_object);
  if (finishScan(it) < 0) return -1;
  return static_cast<int>(_fields.size() - it->firstField);
}

int MessageBase::findField(int code, _BufferLocation* out) {
  if (_error != 0) return -1;
  return fieldAt(code, out);
}

// Indexed whole at once: the caller's position moves past the object now.
int MessageBase::indexObject(_BufferLocation* at, int* type) {
  if (_error != 0) return -1;
  _BufferLocation* loc = at != nullptr ? at : seqLoc();
  int depth = _depth;
  int r = openObject(loc, 0, true, type);
  if (r != 0) return r;
  OpenItem* it = item(depth);
  it->origin = nullptr;
  if (finishScan(it) < 0) {
    unwindTo(depth);
    return -1;
  }
  assignLoc(loc, it->frontier);
  return 0;
}

void MessageBase::freeObjectIndex() {
  if (_object >= 0) unwindTo(_object);
}

// ---- objects

// The object's structure is checked to its trailer even when its translator
// had what it needed: a malformed object never reads as a good one.
int MessageBase::readObjectAt(_BufferLocation* loc, int type, Translatable** out) {
  *out = nullptr;
  XlatorFn fn = findXlatorFn(type);
  if (fn == nullptr) return fail(kMesgNoTranslator);
  int depth = _depth;
  int r = openObject(loc, type, false, nullptr);
  if (r == kMesgNullObject) return 0;
  if (r < 0) return -1;
  int result = fn(this, out, kModeRead);
  unwindTo(depth + 1);  // what the translator left open
  if (_depth != depth + 1) {  // the translator released the object itself
    delete *out;
    *out = nullptr;
    return fail(kMesgBadType);
  }
  // A malformed object reports what is wrong with it, as if it had been
  // indexed whole before its translator ran; a well-formed one keeps the
  // translator's error.
  OpenItem* it = item(depth);
  int translatorError = _error;
  _error = 0;
  int scanned = finishScan(it);
  if (scanned == 0) _error = translatorError;
  _BufferLocation end = it->frontier;
  bool moved = it->origin == nullptr;  // by a sequential read in the translator
  unwindTo(depth);
  if (scanned < 0) {
    delete *out;
    *out = nullptr;
    return -1;
  }
  if (!moved) assignLoc(loc, end);
  if (result != 0) log(0, "Warning: object translator failed for ObjectId: %d", type);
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
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  int r = readObjectAt(&at, type, out);
  if (r == 0) fieldRead(entry, at);
  return r;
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
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  int r = readContainerAt(&at, type, out, kMesgEndOfFile);
  if (r == 0) fieldRead(entry, at);
  return r;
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
  uint32_t entry;
  if (fieldAt(code, &at, &entry) < 0) return -1;
  int r = readOpaqueAt(&at, data, len);
  if (r == 0 || r == kMesgNullObject) fieldRead(entry, at);
  return r;
}

}  // namespace tessary
