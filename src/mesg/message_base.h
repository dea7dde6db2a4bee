// MessageBase: the tagged, big-endian binary encoding of everything that
// leaves the process.
//
// A message is a sequence of typed items: primitives, commands, objects (a
// type code and numbered fields) and containers (a type code and unnamed
// items). Objects and containers are written and read by translators
// registered per type code. Subclasses decide where the bytes live: in memory
// (Message), on a connection, in a file; they implement appendBytes and, when
// bytes arrive while reading, fetchMore.
//
// Reads return 0 on success and -1 on failure. A failure leaves an error code
// (mesg_errors.h) in the message; every later read fails at once until
// recover(). A read that fails because another item stands there leaves that
// item unread, so a reader may recover() and try another kind.
//
// Strings, byte strings, string arrays and opaque copies handed out are fresh
// heap memory owned by the caller: release them with the free* functions.
//
// A message is used by one thread at a time.
#ifndef TESSARY_MESG_MESSAGE_BASE_H_
#define TESSARY_MESG_MESSAGE_BASE_H_

#include <atomic>
#include <cstdint>

#include "mesg/buffer_chain.h"
#include "mesg/inline_vector.h"

namespace tessary {

class MessageBase;
class Translatable;

// Mode 1: write the fields (or container items) of *obj. Mode 2: build a new
// object, store it in *obj and read its fields or items. Returns 0 on
// success; on failure leaves *obj none, having freed what it built.
using XlatorFn = int (*)(MessageBase* m, Translatable** obj, int mode);

// One row of a layer's table of translators: the object type code it serves.
struct XlatorEntry {
  int type;
  XlatorFn fn;
};

class MessageBase {
 public:
  static constexpr int kModeWrite = 1;
  static constexpr int kModeRead = 2;
  // Objects and containers nested deeper than this are a malformed message:
  // a peer must not be able to drive recursion or memory by nesting.
  static constexpr int kMaxNesting = 256;
  static constexpr uint32_t kDefaultMaxMessageSize = 256u << 20;
  // Field codes from this value on select fields by their order of
  // appearance, see fieldInOrder.
  static constexpr int kFieldInOrder = 1 << 16;

  // A read position: a buffer of the chain and an offset within it.
  struct _BufferLocation {
    MessageBuffer* buf = nullptr;
    uint32_t off = 0;
  };

  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;
  virtual ~MessageBase();

  // Byte layer.
  virtual void appendBytes(const void* src, unsigned len) = 0;
  // Reads len bytes at loc and moves it past them; a missing dst skips them.
  // All or nothing: returns -1, with loc unchanged, when they are not there.
  virtual int readLocBytes(_BufferLocation* loc, void* dst, unsigned len);
  // Steps the top-level position back over the byte just read, so that the
  // next read returns b first. -1 when nothing was read there.
  virtual int returnByte(unsigned char b);

  // Resets the message to an empty one of the given mode.
  void init(int mode);
  int getMode() const { return _mode; }
  // The message type, -1 until known.
  int getType() const { return _type; }
  int getError() const { return _error; }
  void setError(int error) { _error = error; }
  void recover() { _error = 0; }
  // The position that sequential reads use: the innermost open container's,
  // else the top-level one.
  _BufferLocation* getLocation();
  // Makes a message that was written readable from its first item.
  virtual void switchToRead();

  // Writing: items are appended at the end.
  void writeBool(bool v);
  void writeInt32(int v);
  void writeInt64(long long v);
  void writeFloat(float v);
  void writeDouble(double v);
  void writeString(const char* s);  // none: the null item
  void writeBytes(unsigned len, const char* data);
  void writeStringArray(const char* const* list);  // ended by none; none: the null item
  void writeCmd(int cmd);
  // None: a null object. Without a translator for type: logged, reported as
  // an assertion, and a null object is written so the message stays whole.
  void writeObject(int type, const Translatable* obj);
  // Without a translator for type: logged and nothing written.
  void writeContainer(int type, const Translatable* obj);
  void writeObjectHeader(int type);
  void writeObjectTrailer();
  void writeContainerHeader(int type);
  void writeContainerTrailer();
  // Appends an already encoded object (tag through trailer) unchanged.
  void writeOpaqueObject(int type, const char* data, unsigned len);

  // Field forms: the field tag, the code's low byte, then the item.
  void writeBoolField(int code, bool v);
  void writeInt32Field(int code, int v);
  void writeInt64Field(int code, long long v);
  void writeFloatField(int code, float v);
  void writeDoubleField(int code, double v);
  void writeStringField(int code, const char* s);
  void writeBytesField(int code, unsigned len, const char* data);
  void writeStringArrayField(int code, const char* const* list);
  void writeObjectField(int code, int type, const Translatable* obj);
  void writeContainerField(int code, int type, const Translatable* obj);
  void writeOpaqueObjectField(int code, int type, const char* data, unsigned len);

  // Reading at the sequential position.
  int readBool(bool& v);
  int readInt32(int& v);
  int readInt64(long long& v);
  int readFloat(float& v);
  int readDouble(double& v);
  int readString(char*& s);  // the null item gives none
  int readBytes(unsigned& len, char*& data);
  int readStringArray(char**& list);  // ended by none; the null item gives none
  int readCmd(int& cmd);
  // A null object gives *out = none and success.
  int readObject(int type, Translatable** out);
  // Fails when the translator fails or the trailer does not follow.
  int readContainer(int type, Translatable** out);
  // True when the open container (or the message) has another item. False at
  // its end and at the end of the bytes; never sets an error.
  bool hasNext();
  // Skips one item of any kind.
  int skipObject();
  // Skips items until the next one is a command, which stays unread.
  int skipToCmd();
  // Appends the unread bytes at the sequential position to `out` as they
  // are and consumes them: the rest of a message forwarded unchanged.
  void appendUnreadTo(MessageBase* out);
  // Opens the container at `at` (none: the sequential position): sequential
  // reads then read its items until readContainerTrailer(at), which moves
  // `at` past it.
  int readContainerHeader(_BufferLocation* at, int* type);
  int readContainerTrailer(_BufferLocation* at);

  // Reading the fields of the object being read (inside its translator). The
  // first field with the code counts; the int32 and int64 forms also accept
  // the other width (low 32 bits, or sign extension).
  int readBoolField(int code, bool& v);
  int readInt32Field(int code, int& v);
  int readInt64Field(int code, long long& v);
  int readFloatField(int code, float& v);
  int readDoubleField(int code, double& v);
  int readStringField(int code, char*& s);
  int readBytesField(int code, unsigned& len, char*& data);
  int readStringArrayField(int code, char**& list);
  int readObjectField(int code, int type, Translatable** out);
  int readContainerField(int code, int type, Translatable** out);
  // A fresh copy of the encoded object at the field (code -1: at the
  // sequential position), whatever its type. A null object returns
  // kMesgNullObject without setting the error. `type` is neither read nor
  // written.
  int readOpaqueObjectField(int code, int* type, char** data, unsigned* len);

  // Field codes are one byte on the wire, so a list of more than 254 elements
  // wraps them; such lists are read by order of appearance: the n-th field
  // (from 1) of the object being read.
  static int fieldInOrder(int n) { return kFieldInOrder + n; }
  // Fields of the object being read, or -1 outside an object.
  int fieldCount();
  // Copies the position of a field of the object being read into *out.
  int findField(int code, _BufferLocation* out);

  // Reading an object without a translator: indexes the object at `at` (none:
  // the sequential position), moving it past the object, and sets *type.
  // Returns 0, kMesgNullObject (error not set) or -1. The field reads then
  // apply to it until freeObjectIndex().
  int indexObject(_BufferLocation* at, int* type);
  void freeObjectIndex();

  static void freeString(char* s);
  static void freeBytes(char* data);
  static void freeStringArray(char** list);
  static void freeOpaqueObjectBuffer(char* data);
  static char* dupOpaqueObjectBuffer(const char* data, unsigned len);

  // The translators, registered once while the library starts and read by
  // every thread afterwards. A newer registration of a code wins.
  static void registerObjectXlator(int type, XlatorFn fn);
  static XlatorFn findXlatorFn(int type);
  static void unregisterAll();
  // The principal record's translator: code 7 always resolves to it, and it
  // is registered under code 97, which carries the same record.
  static void setPrincipalXlator(XlatorFn fn);

  // The largest frame or wire length a reader accepts (kDefaultMaxMessageSize
  // until the properties file sets kMaxMessageSizeKey, in bytes).
  static constexpr const char* kMaxMessageSizeKey = "max_message_size";
  static void setMaxMessageSize(uint32_t bytes);
  static uint32_t maxMessageSize();

  // Live messages in the process.
  static int liveMessages();

 protected:
  MessageBase(int mode, int type);

  BufferChain& chain() { return _chain; }
  void setType(int type) { _type = type; }
  // Asks for at least `wanted` more bytes at the end of the chain while
  // reading. Returns how many arrived; the default has nothing to add.
  virtual int fetchMore(unsigned wanted);
  // For a fetchMore that reads from a source: the last buffer when at least
  // minRoom bytes are free in it, else a new one of `size` bytes; null, with
  // the message failed, when none can be had.
  MessageBuffer* tailWithRoom(uint32_t size, uint32_t minRoom);
  // Sets the top-level position `skip` bytes into the chain and switches to
  // reading.
  void startReading(uint32_t skip);
  // For subclasses whose appendBytes adds the bytes to the end of the chain
  // (and nothing else): writers then put small items straight into the last
  // buffer while it has room.
  void setDirectAppend(bool direct) { _directAppend = direct; }

 private:
  // An object or container being read. Items live at fixed addresses while
  // open, so positions inside them can be handed out.
  //
  // An object's fields are indexed lazily: a lookup scans only as far as it
  // must, and a field that was just read moves the scan past its item, so
  // that reading fields in order walks the object's bytes once.
  struct OpenItem {
    bool isObject;
    bool pending;                 // object: the last field's item is not yet passed
    bool complete;                // object: the trailer was reached
    int outerContainer;           // index of the next container out, -1: none
    int outerObject;              // index of the next object out, -1: none
    uint32_t firstField;          // object: its fields are _fields[firstField..]
    _BufferLocation base;         // object: where its fields begin; referenced
    uint64_t baseOffset;          // object: offset of base within the message
    _BufferLocation frontier;     // object: where the scan goes on
    MessageBuffer* cursor;        // object: the buffer of the last field found
    _BufferLocation* origin;      // object: the position it is read from, moved past
                                  // it when read; none once moved
    _BufferLocation pos;          // container: where its next item is
    _BufferLocation* writeBack;   // container opened by readContainerHeader
  };
  struct FieldEntry {
    uint32_t rel;  // offset of the field's item from base
    uint8_t code;
  };

  // Positions and bytes.
  _BufferLocation* seqLoc() {
    if (_object > _container) settleSequence();
    return _container < 0 ? &_location : &item(_container)->pos;
  }
  void settleSequence();
  bool resolve(_BufferLocation* loc);
  void moveTo(_BufferLocation* loc, MessageBuffer* buf, uint32_t off);
  void assignLoc(_BufferLocation* dst, const _BufferLocation& src);
  // The byte at loc, or -1 at the end of the bytes.
  inline int peek(_BufferLocation* loc);
  int peekSlow(_BufferLocation* loc);
  // Whether n bytes can be read at loc (asking for more when needed).
  inline bool has(_BufferLocation* loc, uint64_t n);
  bool hasSlow(_BufferLocation* loc, uint64_t n);
  // Reads n bytes that has() found (dst none: skips them).
  inline void take(_BufferLocation* loc, void* dst, uint32_t n);
  void takeSlow(_BufferLocation* loc, void* dst, uint32_t n);
  static uint64_t offsetOf(const _BufferLocation& loc) { return loc.buf->start + loc.off; }
  void releaseRef(MessageBuffer* buf);
  int fail(int code);
  int failTooDeep();
  int failMissingTag();
  void put(const void* bytes, unsigned len) { appendBytes(bytes, len); }
  // Room for n bytes at the end of the last buffer, when writers may fill it
  // directly; none otherwise. commit() adds what was written.
  uint8_t* reserve(unsigned n) {
    MessageBuffer* tail = _chain.tail();
    return _directAppend && tail != nullptr && tail->room() >= n ? tail->data() + tail->used
                                                                 : nullptr;
  }
  void commit(unsigned n) { _chain.tail()->used += n; }

  // Item readers at a position.
  int readFixed(_BufferLocation* loc, uint8_t tag, uint8_t alt, void* body, uint32_t n);
  int readInt32At(_BufferLocation* loc, int& v, bool widen);
  int readInt64At(_BufferLocation* loc, long long& v, bool widen);
  int readStringAt(_BufferLocation* loc, char*& s);
  int readBytesAt(_BufferLocation* loc, unsigned& len, char*& data);
  int readStringArrayAt(_BufferLocation* loc, char**& list);
  int readLength(_BufferLocation* loc, uint32_t* n);
  int readBody(_BufferLocation* loc, uint32_t n, bool terminate, char** out);
  int readObjectAt(_BufferLocation* loc, int type, Translatable** out);
  int readContainerAt(_BufferLocation* loc, int type, Translatable** out, int missingTrailer);
  int readOpaqueAt(_BufferLocation* loc, char** data, unsigned* len);
  int skipItem(_BufferLocation* loc);
  int skipBody(_BufferLocation* loc, uint8_t tag, uint8_t* kinds, int* depth);

  // Objects and containers being read.
  OpenItem* item(int index) {
    if (index < kInlineItems) return &_inlineItems[index];
    return &_blocks[index / kInlineItems][index % kInlineItems];  // allocated by push
  }
  OpenItem* push(bool isObject);  // none beyond kMaxNesting
  void pop();
  void unwindTo(int depth);
  int openObject(_BufferLocation* loc, int type, bool anyType, int* typeOut);
  int scanField(OpenItem* it);
  int finishScan(OpenItem* it);
  int fieldAt(int code, _BufferLocation* out, uint32_t* entry = nullptr);
  void fieldRead(uint32_t entry, const _BufferLocation& end);

  // Writers of one item; field is the field code byte, or kNoField.
  static constexpr int kNoField = -1;
  void writeItem(int field, const uint8_t* head, unsigned headLen, const void* body,
                 unsigned bodyLen);
  void writeScalar(int field, uint8_t tag, uint64_t bits, unsigned size);
  void writeLengthItem(int field, uint8_t tag, const void* body, unsigned len);
  void writeStringItem(int field, const char* s);
  void writeBytesItem(int field, unsigned len, const char* data);
  void writeStringArrayItem(int field, const char* const* list);
  void writeObjectItem(int field, int type, const Translatable* obj);
  void writeContainerItem(int field, int type, const Translatable* obj);
  void writeOpaqueItem(int field, const char* data, unsigned len);

  static constexpr int kInlineItems = 8;

  BufferChain _chain;
  int _mode;
  int _type;
  int _error = 0;
  bool _directAppend = false;
  _BufferLocation _location;  // top level; holds a reference on its buffer
  int _depth = 0;             // open objects and containers
  int _container = -1;        // innermost open container, -1: none
  int _object = -1;           // innermost open object, -1: none
  OpenItem _inlineItems[kInlineItems];
  OpenItem** _blocks = nullptr;  // further items, kInlineItems a block; [0] unused
  InlineVector<FieldEntry, 32> _fields;  // of every open object, innermost last

  static std::atomic<int> _n_messages;
};

}  // namespace tessary

#endif  // TESSARY_MESG_MESSAGE_BASE_H_
