// Any: the tagged value of the system.
//
// A value holds nothing (null, undefined), a boolean, a number, a text, a
// counted reference to a shared object, an array or another object held
// directly, or the encoded bytes of an object read from a message and not
// decoded yet. Its subtype (the "mts type") refines the type and travels
// with it. A value owns what it holds; objects held directly carry one count
// for the value, so a Java peer may share them.
#ifndef TESSARY_VALUES_ANY_H_
#define TESSARY_VALUES_ANY_H_

#include <cstdint>

#include "core/small_object_pool.h"
#include "mesg/translatable.h"
#include "values/value_types.h"

namespace tessary {

class AnyArray;
class Attributes;
class Function;
class ObjRef;
class TextSink;

class Any : public Translatable {
 public:
  Any();  // null
  explicit Any(bool v);
  explicit Any(int v);
  explicit Any(long long v);
  explicit Any(float v);
  explicit Any(double v);
  // Copies the text; subtype 1. A null pointer gives a string without text.
  explicit Any(const char* text);
  // Type 8; takes the handle.
  explicit Any(ObjRef* ref);
  // Holds obj under the type code: 1030 an AnyArray, 8 a new reference to
  // obj, any code above 10 an object held directly (one count taken).
  Any(int type, Translatable* obj);
  // Deep copy: texts, arrays and objects are copied, references share.
  Any(const Any& other);
  Any& operator=(const Any&) = delete;
  ~Any() override;
  TESSARY_POOLED_ALLOCATION(Any)

  static Any* createUndefined();
  // A string value (subtype 1) that takes the malloc'd buffer.
  static Any* buildFromString(char* text);
  // A char value holding a copy of one character's text.
  static Any* createChar(const char* text);
  // A value holding an object's encoded bytes (tag through trailer); copies them.
  static Any* createEncoded(int type, const char* bytes, unsigned length, int subtype = 0);

  // Frees what the value owns; null with subtype 0.
  void clear();
  void set(int v);
  void set(long long v);
  void set(bool v);
  void set(double v);
  // Moves a value: this takes the other's scalar, text or handle; the other
  // keeps its type but owns nothing any more.
  void takeFrom(Any& other);
  // Appends to the text of a string value in place (growing its buffer);
  // false, and nothing done, for any other value.
  bool appendToString(const char* text, size_t n);

  int getType() const { return _type; }
  int getSubtype() const { return _subtype; }
  // Subtypes of 65535 and above are refused (assertion); returns false then.
  bool setSubtype(int subtype);
  bool isEncoded() const { return _encoded; }
  bool isNumber() const;

  bool getBool() const { return _v.b; }
  int getInt32() const { return _v.i; }
  long long getInt64() const { return _v.l; }
  float getFloat() const { return _v.f; }
  double getDouble() const { return _v.d; }
  // The text of a string or char value, or none.
  const char* getText() const { return isText() ? _v.s : nullptr; }
  // The text of a plain string (subtype 1, not encoded); none for any other
  // value, typed text included.
  const char* getPlainText() const {
    return !_encoded && _type == kAnyString && _subtype == kMtsPlainString ? _v.s : nullptr;
  }
  // The handle of a reference, or none.
  ObjRef* getRef() const { return _type == kAnyReference && !_encoded ? _v.ref : nullptr; }
  // The target of a reference, or none (does not decode).
  Translatable* getRefTarget() const;
  // The array held directly, or none.
  AnyArray* getArray() const;
  // The encoded bytes, or none.
  const char* getEncodedBytes() const { return _encoded ? _v.bytes : nullptr; }
  unsigned getEncodedLength() const { return _encoded ? _encodedLength : 0; }

  // The object of a reference, array or object value, decoding encoded bytes
  // first; false for every other value and when decoding fails.
  bool getObject(Translatable** out) const;
  // The same, but the object leaves the value: encoded bytes are decoded into
  // the caller's hands (the bytes stay); a held object is taken out when the
  // value is its only holder.
  bool takeObject(Translatable** out);
  // The object of the given object id that the value holds directly or
  // behind a reference (decoded first); none for every other value.
  Translatable* getObjectOf(int objectId) const;

  // Text forms (fresh heap text, or none).
  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;
  // How a value is written: alone in the text form; as a member or element
  // in a container's text form (non-finite numbers as null); in the JSON
  // form, alone or inside a container.
  enum class TextForm { kText, kJson, kMember };
  // Appends the value's text to sink; false when the value has none.
  bool appendText(TextSink& sink, Parser* parser, TextForm form);

  bool operator==(const Any& other) const;
  bool operator!=(const Any& other) const { return !(*this == other); }
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;
  int hashValue() const;
  int clone(const Principal* principal, Translatable** out) const override;

  int getObjectID() const override;
  const char* getTypeOf(Parser* parser) const override;
  const char* getClassOf(Parser* parser) const override;

  // Expression-language support.
  // The value an expression sees of a variable, member or element: a copy of
  // scalars and texts, a shared reference, a copy of encoded bytes. Arrays and
  // objects held directly are refused (logged); they give a new undefined value.
  Any* createReference() const;
  // The value an assignment stores: none for types above 10 (the caller then
  // handles the object), otherwise a copy without subtype (texts become plain
  // strings, undefined becomes null).
  static Any* createForVariableAssign(const Any* v);
  // For a reference whose target is assignable: the object it designates, put
  // into ref.
  bool purifyAssignable(Parser* parser, ObjRef* ref) const;
  void setSign(int s);
  int getField(Parser* parser, Any** out, const char* name) const override;

  // Typed conversions of values whose text came with a declared subtype.
  bool convertToString(char*& out) const;
  bool convertToInt32(int& out) const;
  bool convertToInt64(long long& out) const;
  bool convertToDouble(double& out) const;
  bool convertToBool(bool& out) const;
  bool convertToEnum(int& out) const;
  bool convertToArray(AnyArray** out) const;
  bool convertToAttributes(Attributes** out) const;
  bool convertToFunction(Function** out) const;
  // The same after resolving a reference to an assignable.
  bool convertToString(Parser* parser, char*& out) const;
  bool convertToInt32(Parser* parser, int& out) const;
  bool convertToInt64(Parser* parser, long long& out) const;
  bool convertToDouble(Parser* parser, double& out) const;
  bool convertToBool(Parser* parser, bool& out) const;
  bool convertToEnum(Parser* parser, int& out) const;

  // Values alive in the process.
  static int liveValues();

 private:
  friend class AnyTranslator;

  bool isText() const { return _type == kAnyString || _type == kAnyChar; }
  bool holdsObject() const;  // an array or an object held directly
  void copyFrom(const Any& other);
  bool decode() const;
  Translatable* decodeBytes(int* type) const;
  Translatable* objectPtr() const;
  
  const Any* designated(Parser* parser, ObjRef* holder) const;
  const char* subtypeText(int subtype) const;

  // Encoded bytes are decoded in place on first use: the form changes, the
  // meaning does not, so const readers may do it. What decoding rewrites is
  // mutable; a value several threads read at once is decoded first.
  mutable bool _encoded = false;
  mutable uint32_t _encodedLength = 0;
  uint16_t _type = kAnyNull;
  mutable uint16_t _subtype = 0;
  // The widest member first: an empty initializer sets only the first one.
  union Value {
    int64_t l;
    bool b;
    int32_t i;
    float f;
    double d;
    char* s;
    ObjRef* ref;
    Translatable* obj;
    char* bytes;
  };
  mutable Value _v{0};
};

}  // namespace tessary

#endif  // TESSARY_VALUES_ANY_H_
