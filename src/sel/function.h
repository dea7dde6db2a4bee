// Function objects of the expression language.
//
// Function: a script function (parameter names, body, where it was defined).
// ShadowFunction: a member function bound to its object (a.m taken as a
// value). NativeFunction: the base of built-in callables (eval, isset).
// Function and ShadowFunction share object id 9224; fromObject checks the
// dynamic type before treating an object as one.
#ifndef TESSARY_SEL_FUNCTION_H_
#define TESSARY_SEL_FUNCTION_H_

#include <memory>
#include <string>
#include <vector>

#include "mesg/translatable.h"
#include "sel/ast_stmt.h"
#include "sel/location.h"

namespace tessary {

class Function : public Translatable {
 public:
  Function(std::string name, std::vector<std::string> params,
           std::unique_ptr<StmtListAstNode> body, Location location);

  // The function object is, or none (also for other objects of id 9224).
  static Function* fromObject(Translatable* object);

  // Runs the body in a new function scope on top of the caller's current
  // scope; the result is the returned value or null. A failing body gives 108.
  int call(Parser* parser, const Location* location, Any** args, Any** out) override;
  // name (or "<anonymous>"), length (the parameter count).
  int getField(Parser* parser, Any** out, const char* name) const override;
  // The name and where it was defined.
  char* toString(Parser* parser) override;
  int getObjectID() const override;
  const char* getTypeOf(Parser* parser) const override;

  // The name, empty for an anonymous function.
  const std::string& name() const { return _name; }
  void setName(std::string name);
  // The name tracebacks show: the name or "<anonymous>".
  const std::shared_ptr<const std::string>& displayName() const { return _displayName; }
  const std::vector<std::string>& params() const { return _params; }
  const StmtListAstNode& body() const { return *_body; }
  const Location& location() const { return _location; }

 private:
  std::string _name;
  std::shared_ptr<const std::string> _displayName;  // shared with the scopes it runs in
  std::vector<std::string> _params;
  std::unique_ptr<StmtListAstNode> _body;
  Location _location;
};

class ShadowFunction : public Translatable {
 public:
  // Holds counts on the prototype and the target.
  ShadowFunction(Translatable* prototype, Translatable* target, std::string name);
  ~ShadowFunction() override;

  static ShadowFunction* fromObject(Translatable* object);

  // The prototype's member function on the target.
  int call(Parser* parser, const Location* location, Any** args, Any** out) override;
  // Every name gives the member name.
  int getField(Parser* parser, Any** out, const char* name) const override;
  char* toString(Parser* parser) override;
  int getObjectID() const override;
  const char* getTypeOf(Parser* parser) const override;

  Translatable* prototype() const { return _prototype; }
  Translatable* target() const { return _target; }
  const std::string& name() const { return _name; }

 private:
  Translatable* _prototype;
  Translatable* _target;
  std::string _name;
};

class NativeFunction : public Translatable {
 public:
  // 86 ("Error but Not Defined") unless a subclass answers.
  int call(Parser* parser, const Location* location, Any** args, Any** out) override;
  // prototype → undefined.
  int getField(Parser* parser, Any** out, const char* name) const override;
  char* toString(Parser* parser) override;
};

}  // namespace tessary

#endif  // TESSARY_SEL_FUNCTION_H_
