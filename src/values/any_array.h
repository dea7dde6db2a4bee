// AnyArray: an array of values, each owned by the array (or none).
#ifndef TESSARY_VALUES_ANY_ARRAY_H_
#define TESSARY_VALUES_ANY_ARRAY_H_

#include "mesg/translatable.h"

namespace tessary {

class Any;
class TextSink;

class AnyArray : public Translatable {
 public:
  // n empty slots; none for n <= 0.
  explicit AnyArray(int n = 0);
  // Deep copy; missing elements stay missing.
  AnyArray(const AnyArray& other);
  AnyArray& operator=(const AnyArray&) = delete;
  ~AnyArray() override;

  int count() const { return _count; }
  // Element i (none when missing or outside the array); still owned by the array.
  Any* get(int i) const { return i >= 0 && i < _count ? _elements[i] : nullptr; }
  // Takes the value (none allowed) and grows by one.
  void append(Any* value);
  // Puts value into slot i (inside the array) and hands the old element to
  // the caller, who now owns it.
  Any* replace(int i, Any* value);
  // Releases every element and leaves the array empty.
  void clear();

  bool operator==(const AnyArray& other) const;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;
  int clone(const Principal* principal, Translatable** out) const override;

  // Index: an int32 or int64 (low 32 bits), else 24. Outside the array or a
  // missing element: a new undefined value. Otherwise a reference to the
  // element as an expression sees it.
  int getArrayElement(Parser* parser, Any** out, const Any* index) const override;
  // Index: an int32 (else 24) inside the array (else 56); the old element is
  // released and the array takes value. value is released on failure.
  int setArrayElement(Parser* parser, const Any* index, Any* value) override;
  // "length": the count.
  int getField(Parser* parser, Any** out, const char* name) const override;

  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;
  // The text form, or with json the JSON form, of the whole container.
  void appendText(TextSink& sink, Parser* parser, bool json = false);
  int getObjectID() const override;

  static int liveArrays();

 private:
  int _count = 0;
  int _capacity = 0;
  Any** _elements = nullptr;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_ANY_ARRAY_H_
