// Reading primitive items, fields and skipping.
//
// A read checks the tag without consuming it, so a read that meets another
// kind of item leaves it in place. Items made of several parts are read on a
// copy of the position, committed only when the whole item was there: a
// failure never leaves the position inside an item, and lengths from the
// wire are checked against the bytes present before anything is allocated.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/error_codes.h"
#include "mesg/message_base.h"
#include "mesg/message_base_inl.h"
#include "mesg/wire.h"

namespace tessary {

// Reads a fixed-size item whose tag is `tag` (or `alt`, when not 0) into
// body; returns the tag found, or -1.
int MessageBase::readFixed(_BufferLocation* loc, uint8_t tag, uint8_t alt, void* body,
                           uint32_t n) {
  // The fast path needs the tag plus n body bytes in this buffer, which is why the test is "> n"
  // and not ">= n"; a wrong tag fails here without consuming anything, so the item stays in place.
  MessageBuffer* b = loc->buf;
  if (b != nullptr && b->used - loc->off > n) {
    const uint8_t* p = b->data() + loc->off;
    if (*p != tag && (alt == 0 || *p != alt)) return fail(kMesgBadType);
    std::memcpy(body, p + 1, n);
    loc->off += n + 1;
    return *p;
  }
  // Slow path for an item split across buffers or at a null buffer. The tag is checked before the
  // length, so a wrong kind reports kMesgBadType even when the item is also short.
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t != tag && (alt == 0 || t != alt)) return fail(kMesgBadType);
  // All n + 1 bytes must be present before the first take, so a short item leaves loc on its tag.
  if (!has(loc, n + 1)) return fail(kMesgIncomplete);
  take(loc, nullptr, 1);
  take(loc, body, n);
  // Returning the tag found lets a caller that passed alt tell which of the two kinds it read.
  return t;
}

// With widen set, an Int64 item is also accepted and cut to its low 32 bits.
int MessageBase::readInt32At(_BufferLocation* loc, int& v, bool widen) {
  uint8_t body[8];
  MessageBuffer* b = loc->buf;
  // Common case first: a 32-bit item within one buffer.
  if (b != nullptr && b->used - loc->off >= 5 && b->data()[loc->off] == wire::kInt32) {
    v = static_cast<int>(wire::get32(b->data() + loc->off + 1));
    loc->off += 5;
    return 0;
  }
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t == wire::kInt32) {
    if (readFixed(loc, wire::kInt32, 0, body, 4) < 0) return -1;
    v = static_cast<int>(wire::get32(body));
    return 0;
  }
  // Without widen, an Int64 item fails here with kMesgBadType, and loc is not moved.
  if (!widen || t != wire::kInt64) return fail(kMesgBadType);
  if (readFixed(loc, wire::kInt64, 0, body, 8) < 0) return -1;
  // Keeps only the low half: the 64-bit value 0x100000005 reads as 5, and 0xFFFFFFFF reads as -1.
  v = static_cast<int>(static_cast<uint32_t>(wire::get64(body)));  // the low 32 bits
  return 0;
}

int MessageBase::readInt64At(_BufferLocation* loc, long long& v, bool widen) {
  uint8_t body[8];
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  // With widen set, an Int32 item is also accepted and sign-extended: the body 0xFFFFFFFF gives
  // -1, not 4294967295.
  if (widen && t == wire::kInt32) {
    if (readFixed(loc, wire::kInt32, 0, body, 4) < 0) return -1;
    v = static_cast<int>(wire::get32(body));  // sign extension
    return 0;
  }
  // Any tag other than Int64 fails inside readFixed with kMesgBadType.
  if (readFixed(loc, wire::kInt64, 0, body, 8) < 0) return -1;
  v = static_cast<long long>(wire::get64(body));
  return 0;
}

int MessageBase::readBool(bool& v) {
  // Once an error is set, every sequential read returns -1 at once and leaves the position alone.
  if (_error != 0) return -1;
  uint8_t body;
  if (readFixed(seqLoc(), wire::kBool, 0, &body, 1) < 0) return -1;
  // Only the byte value 1 reads as true; 0, 2 or any other value reads as false.
  v = body == 1;
  return 0;
}

int MessageBase::readInt32(int& v) {
  if (_error != 0) return -1;
  return readInt32At(seqLoc(), v, false);
}

int MessageBase::readInt64(long long& v) {
  if (_error != 0) return -1;
  return readInt64At(seqLoc(), v, false);
}

int MessageBase::readFloat(float& v) {
  if (_error != 0) return -1;
  uint8_t body[4];
  if (readFixed(seqLoc(), wire::kFloat, 0, body, 4) < 0) return -1;
  uint32_t bits = wire::get32(body);
  // The wire bits are copied into the float, so the bit pattern is kept exactly.
  std::memcpy(&v, &bits, 4);
  return 0;
}

int MessageBase::readDouble(double& v) {
  if (_error != 0) return -1;
  uint8_t body[8];
  if (readFixed(seqLoc(), wire::kDouble, 0, body, 8) < 0) return -1;
  uint64_t bits = wire::get64(body);
  std::memcpy(&v, &bits, 8);
  return 0;
}

int MessageBase::readCmd(int& cmd) {
  if (_error != 0) return -1;
  uint8_t body[4];
  if (readFixed(seqLoc(), wire::kCmd, 0, body, 4) < 0) return -1;
  cmd = static_cast<int>(wire::get32(body));
  return 0;
}

int MessageBase::readString(char*& s) {
  if (_error != 0) return -1;
  return readStringAt(seqLoc(), s);
}

int MessageBase::readBytes(unsigned& len, char*& data) {
  if (_error != 0) return -1;
  return readBytesAt(seqLoc(), len, data);
}

int MessageBase::readStringArray(char**& list) {
  if (_error != 0) return -1;
  return readStringArrayAt(seqLoc(), list);
}

// ---- fields

int MessageBase::readBoolField(int code, bool& v) {
  _BufferLocation at;
  uint32_t entry;
  // fieldAt gives a private position at the field's item; the object's own position is not moved
  // by the read.
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  uint8_t body;
  if (readFixed(&at, wire::kBool, 0, &body, 1) < 0) return -1;
  v = body == 1;
  // Called only after a successful read, so the scan can go on from the end of this item instead
  // of skipping it again. After a failed read the scan still skips the item itself.
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readInt32Field(int code, int& v) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  // Field reads widen: an Int64 field can be read as int, and an Int32 field as long long.
  if (readInt32At(&at, v, true) < 0) return -1;
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readInt64Field(int code, long long& v) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  if (readInt64At(&at, v, true) < 0) return -1;
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readFloatField(int code, float& v) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  uint8_t body[4];
  if (readFixed(&at, wire::kFloat, 0, body, 4) < 0) return -1;
  uint32_t bits = wire::get32(body);
  std::memcpy(&v, &bits, 4);
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readDoubleField(int code, double& v) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  uint8_t body[8];
  if (readFixed(&at, wire::kDouble, 0, body, 8) < 0) return -1;
  uint64_t bits = wire::get64(body);
  std::memcpy(&v, &bits, 8);
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readStringField(int code, char*& s) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  if (readStringAt(&at, s) < 0) return -1;
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readBytesField(int code, unsigned& len, char*& data) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  if (readBytesAt(&at, len, data) < 0) return -1;
  fieldRead(entry, at);
  return 0;
}

int MessageBase::readStringArrayField(int code, char**& list) {
  _BufferLocation at;
  uint32_t entry;
  if (_error != 0 || fieldAt(code, &at, &entry) < 0) return -1;
  if (readStringArrayAt(&at, list) < 0) return -1;
  fieldRead(entry, at);
  return 0;
}

// ---- strings, byte strings, string arrays

// Reads a 4-byte length; negative lengths are refused.
int MessageBase::readLength(_BufferLocation* loc, uint32_t* n) {
  uint8_t bytes[4];
  if (!has(loc, 4)) return fail(kMesgIncomplete);
  take(loc, bytes, 4);
  uint32_t value = wire::get32(bytes);
  // Values above INT32_MAX are refused: a length of 0x80000000 fails with kMesgIncomplete before
  // anything is allocated.
  if (value > static_cast<uint32_t>(INT32_MAX)) return fail(kMesgIncomplete);
  *n = value;
  return 0;
}

// A fresh copy of the next n bytes, terminated when asked; allocated only
// once the bytes are known to be there.
int MessageBase::readBody(_BufferLocation* loc, uint32_t n, bool terminate, char** out) {
  // The bytes must all be present before the allocation, so a huge length on a short message never
  // reaches malloc.
  if (!has(loc, n)) return fail(kMesgIncomplete);
  size_t size = static_cast<size_t>(n) + (terminate ? 1 : 0);
  // An empty byte string still gets a 1-byte allocation, so a successful read always returns a
  // non-null pointer.
  auto* memory = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (memory == nullptr) {
    log(0, "Error: unable to allocate %zu bytes reading a message", size);
    return fail(kMesgIncomplete);
  }
  if (n > 0) take(loc, memory, n);
  if (terminate) memory[n] = '\0';
  *out = memory;
  return 0;
}

int MessageBase::readStringAt(_BufferLocation* loc, char*& s) {
  // Common case: the whole string in one buffer.
  MessageBuffer* b = loc->buf;
  // A string that fails any test here, or whose malloc fails, falls through to the slow path,
  // which reads it again and reports the fault.
  if (b != nullptr && b->used - loc->off >= 5 && b->data()[loc->off] == wire::kString) {
    const uint8_t* p = b->data() + loc->off;
    uint32_t n = wire::get32(p + 1);
    if (n <= static_cast<uint32_t>(INT32_MAX) && b->used - loc->off - 5 >= n) {
      auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
      if (text != nullptr) {
        std::memcpy(text, p + 5, n);
        text[n] = '\0';
        loc->off += 5 + n;
        s = text;
        return 0;
      }
    }
  }
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  // The Null tag reads as a null string and consumes its one byte.
  if (t == wire::kNull) {
    take(loc, nullptr, 1);
    s = nullptr;
    return 0;
  }
  if (t != wire::kString) return fail(kMesgBadType);
  // The length and body are read on a copy, and loc is set only once the whole string was read.
  _BufferLocation p = *loc;
  uint32_t n;
  char* text;
  take(&p, nullptr, 1);
  if (readLength(&p, &n) < 0 || readBody(&p, n, true, &text) < 0) return -1;
  assignLoc(loc, p);
  s = text;
  return 0;
}

// Unlike strings, there is no null form; a Null tag fails here with kMesgBadType.
int MessageBase::readBytesAt(_BufferLocation* loc, unsigned& len, char*& data) {
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t != wire::kBytes) return fail(kMesgBadType);
  _BufferLocation p = *loc;
  uint32_t n;
  char* bytes;
  take(&p, nullptr, 1);
  if (readLength(&p, &n) < 0 || readBody(&p, n, false, &bytes) < 0) return -1;
  assignLoc(loc, p);
  len = n;
  data = bytes;
  return 0;
}

int MessageBase::readStringArrayAt(_BufferLocation* loc, char**& list) {
  int t = peek(loc);
  if (t < 0) return failMissingTag();
  if (t == wire::kNull) {
    take(loc, nullptr, 1);
    list = nullptr;
    return 0;
  }
  if (t != wire::kStringArray) return fail(kMesgBadType);
  _BufferLocation p = *loc;
  uint32_t count;
  take(&p, nullptr, 1);
  if (readLength(&p, &count) < 0) return -1;
  // Every entry takes at least its 4-byte length: a count the bytes cannot
  // hold is refused before the list is allocated.
  if (!has(&p, 4ull * count)) return fail(kMesgIncomplete);
  // One slot more than count holds the null that ends the list.
  auto** entries = static_cast<char**>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(char*)));
  if (entries == nullptr) {
    log(0, "Error: unable to allocate a list of %u strings reading a message", count);
    return fail(kMesgIncomplete);
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n;
    if (readLength(&p, &n) < 0 || readBody(&p, n, true, &entries[i]) < 0) {
      // Puts the end marker at the failed entry, so the list holds only the strings already read
      // before freeStringArray gets it.
      entries[i] = nullptr;
      freeStringArray(entries);
      return -1;
    }
  }
  entries[count] = nullptr;
  // The position moves only when every entry was read; a failure leaves loc on the array's tag.
  assignLoc(loc, p);
  list = entries;
  return 0;
}

// ---- sequence

bool MessageBase::hasNext() {
  if (_error != 0) return false;
  int b = peek(seqLoc());
  // False when an error is set, at the end of the data, or at a container's trailer, so a loop
  // over a container's items stops before the trailer.
  return b >= 0 && b != wire::kEndContainer;
}

int MessageBase::skipObject() {
  if (_error != 0) return -1;
  _BufferLocation* loc = seqLoc();
  // An empty position reports a missing tag, not a skipItem error.
  if (peek(loc) < 0) return failMissingTag();
  _BufferLocation p = *loc;
  if (skipItem(&p) < 0) return -1;
  assignLoc(loc, p);
  return 0;
}

int MessageBase::skipToCmd() {
  if (_error != 0) return -1;
  for (;;) {
    // Stops on a command item without consuming it, so readCmd reads it next; every other item is
    // skipped whole.
    int b = peek(seqLoc());
    if (b < 0) return failMissingTag();
    if (b == wire::kCmd) return 0;
    if (skipObject() < 0) return -1;
  }
}

// Skips the item at loc, nested objects and containers included. The
// nesting is followed with a small explicit stack, never by recursion.
int MessageBase::skipItem(_BufferLocation* loc) {
  // kinds[depth - 1] is the innermost open item. Inside an object each step reads a field tag and
  // code, or the end-object tag; inside a container each step reads an item, or the end-container
  // tag.
  uint8_t kinds[kMaxNesting];  // wire::kObject or wire::kContainer
  int depth = 0;
  for (;;) {
    int t = peek(loc);
    // Inside an object the field tag and field code byte are consumed here, and t becomes the tag
    // of the field's item for skipBody.
    if (depth > 0 && kinds[depth - 1] == wire::kObject) {
      if (t < 0) return fail(kMesgMissingFieldCode);
      take(loc, nullptr, 1);
      if (t == wire::kEndObject) {
        if (--depth == 0) return 0;
        continue;
      }
      if (t != wire::kField) return fail(kMesgBadFieldCode);
      if (!has(loc, 1)) return fail(kMesgMissingFieldCode);
      take(loc, nullptr, 1);
      t = peek(loc);
      if (t < 0) return fail(kMesgMissingType);
    } else if (depth > 0) {
      // Inside a container, running out of data reports kMesgIncomplete.
      if (t < 0) return fail(kMesgIncomplete);
      if (t == wire::kEndContainer) {
        take(loc, nullptr, 1);
        if (--depth == 0) return 0;
        continue;
      }
    } else if (t < 0) {
      return failMissingTag();
    }
    // skipBody skips a whole item of a fixed or length-given kind, or opens an object or container
    // by adding to kinds.
    if (skipBody(loc, static_cast<uint8_t>(t), kinds, &depth) < 0) return -1;
    // If depth is still 0, the item was not an object or container and is now fully skipped.
    if (depth == 0) return 0;
  }
}

// Skips the item whose tag is at loc; an object or container is opened on
// the stack instead, its contents left to skipItem.
int MessageBase::skipBody(_BufferLocation* loc, uint8_t tag, uint8_t* kinds, int* depth) {
  // n counts the body bytes after the tag for the fixed-size kinds; Null and NullObject keep n = 0
  // and take only their tag.
  uint64_t n = 0;
  uint32_t length;
  switch (tag) {
    case wire::kBool:
      n = 1;
      break;
    case wire::kInt32:
    case wire::kFloat:
    case wire::kCmd:
      n = 4;
      break;
    case wire::kInt64:
    case wire::kDouble:
      n = 8;
      break;
    case wire::kNull:
    case wire::kNullObject:
      break;
    case wire::kString:
    case wire::kBytes:
      // The tag is known to be there because skipItem peeked it.
      take(loc, nullptr, 1);
      if (readLength(loc, &length) < 0) return -1;
      if (!has(loc, length)) return fail(kMesgIncomplete);
      if (length > 0) take(loc, nullptr, length);
      return 0;
    case wire::kStringArray: {
      take(loc, nullptr, 1);
      uint32_t count;
      if (readLength(loc, &count) < 0) return -1;
      // Each entry's bytes are checked just before they are skipped, so a count larger than the
      // data fails with kMesgIncomplete.
      for (uint32_t i = 0; i < count; ++i) {
        if (readLength(loc, &length) < 0) return -1;
        if (!has(loc, length)) return fail(kMesgIncomplete);
        if (length > 0) take(loc, nullptr, length);
      }
      return 0;
    }
    case wire::kObject:
    case wire::kContainer:
      // Counts the items already open on the reader plus those opened by this skip, which also
      // keeps each write to kinds inside its kMaxNesting slots.
      if (_depth + *depth >= kMaxNesting) return failTooDeep();
      if (!has(loc, 5)) return fail(kMesgIncomplete);
      // Takes the tag and the 4-byte type code; the contents are then skipped by skipItem's loop.
      take(loc, nullptr, 5);
      kinds[(*depth)++] = tag;
      return 0;
    default:
      log(0, "Error: Missing type descriptor in message: %d", static_cast<int>(tag));
      return fail(kMesgMissingType);
  }
  // Tag and body are checked together, so a short fixed item leaves loc on its tag.
  if (!has(loc, n + 1)) return fail(kMesgIncomplete);
  take(loc, nullptr, static_cast<uint32_t>(n + 1));
  return 0;
}

}  // namespace tessary
