// Function: a script function (parameter names, body, where it was
// defined). Values refer to it by object id 9224; fromObject checks the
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
           std::unique_ptr<StmtListAstNode> body, Location location)
      : _name(std::move(name)),
        _params(std::move(params)),
        _body(std::move(body)),
        _location(std::move(location)) {}

  // The function object is, or none (also for other objects of id 9224).
  static Function* fromObject(Translatable* object);

  int getObjectID() const override;
  const char* getTypeOf(Parser* parser) const override;

  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }
  const std::vector<std::string>& params() const { return _params; }
  const StmtListAstNode& body() const { return *_body; }
  const Location& location() const { return _location; }

 private:
  std::string _name;
  std::vector<std::string> _params;
  std::unique_ptr<StmtListAstNode> _body;
  Location _location;
};

}  // namespace tessary

#endif  // TESSARY_SEL_FUNCTION_H_
