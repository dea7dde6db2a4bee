// JavaObject: the Java serialisation of a Java object that has no native
// counterpart. Native code only carries the bytes; they go back to Java as
// the object they were made from.
#ifndef TESSARY_VALUES_JAVA_OBJECT_H_
#define TESSARY_VALUES_JAVA_OBJECT_H_

#include "mesg/translatable.h"

namespace tessary {

class JavaObject : public Translatable {
 public:
  // Takes a malloc'd buffer of length bytes.
  JavaObject(char* bytes, unsigned length) : _bytes(bytes), _length(length) {}
  // Copies the bytes.
  static JavaObject* copyOf(const char* bytes, unsigned length);
  JavaObject(const JavaObject&) = delete;
  JavaObject& operator=(const JavaObject&) = delete;
  ~JavaObject() override;

  const char* bytes() const { return _bytes; }
  unsigned length() const { return _length; }

  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;
  // The bytes mean nothing here: an empty object.
  char* toString(Parser* parser) override;

 private:
  char* _bytes;
  unsigned _length;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_JAVA_OBJECT_H_
