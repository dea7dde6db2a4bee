// Assignables: what an expression evaluates to when it names a place that
// can be read and written (a variable, a member, an element).
//
// An expression node yields either a plain value or a reference value to one
// of these; readers call get, assignments call set.
#ifndef TESSARY_SEL_ASSIGNABLE_H_
#define TESSARY_SEL_ASSIGNABLE_H_

#include <string>

#include "mesg/translatable.h"
#include "sel/value_ptr.h"

namespace tessary {

class ObjRef;

class Assignable : public Translatable {
 public:
  bool isAssignable() const override { return true; }
  // Takes the value; 0 on success, else the error code.
  virtual int set(Parser& parser, Any* value) = 0;
  // A new value; 0 on success, else the error code and no value.
  virtual int get(Parser& parser, Any** out) = 0;
  // The object the place belongs to (no count taken), or none.
  virtual Translatable* object() const { return nullptr; }
  // The member name of a member place, or none.
  virtual const std::string* memberName() const { return nullptr; }

  static Assignable* fromObject(Translatable* object);
  // The value the assignable designates, put into ref; false when it cannot
  // be read (or there is no parser to read it with).
  static bool resolveInto(Parser* parser, Translatable* assignable, ObjRef* ref);
  // The assignable a value refers to, or none.
  static Assignable* fromValue(const Any* value);
};

// A named member of an object; on a scope, a variable (name resolution).
class MemberAssignable : public Assignable {
 public:
  MemberAssignable(Translatable* object, std::string name);  // holds a count
  ~MemberAssignable() override;
  int set(Parser& parser, Any* value) override;
  int get(Parser& parser, Any** out) override;
  Translatable* object() const override { return _object; }
  const std::string* memberName() const override { return &_name; }
  char* toString(Parser* parser) override;

 private:
  Translatable* _object;
  std::string _name;
};

// An element of a container by index (position or member name).
class ArrayAssignable : public Assignable {
 public:
  ArrayAssignable(Translatable* object, ValuePtr index);  // holds a count
  ~ArrayAssignable() override;
  int set(Parser& parser, Any* value) override;
  int get(Parser& parser, Any** out) override;
  Translatable* object() const override { return _object; }
  char* toString(Parser* parser) override;

 private:
  // The index as a plain value: an index that is itself a reference is read.
  int resolveIndex(Parser& parser, ValuePtr& holder, const Any*& index) const;

  Translatable* _object;
  ValuePtr _index;
};

// A freshly built object (a literal, a function): reads give a reference.
class ObjectAssignable : public Assignable {
 public:
  explicit ObjectAssignable(Translatable* object);  // holds a count
  ~ObjectAssignable() override;
  int set(Parser& parser, Any* value) override;  // 100
  int get(Parser& parser, Any** out) override;
  Translatable* object() const override { return _object; }
  char* toString(Parser* parser) override;

 private:
  Translatable* _object;
};

// A new reference value to object (a count is taken).
Any* newReferenceTo(Translatable* object);
// A new reference value to a new assignable, owned by the value.
Any* newAssignableValue(Assignable* assignable);

}  // namespace tessary

#endif  // TESSARY_SEL_ASSIGNABLE_H_
