// Location: where a piece of source sits (source name, line, column), and in
// tracebacks the function that was running there.
//
// Syntax-tree nodes, functions and errors carry one; the evaluator adds them
// to tracebacks. Nodes of one source share its name.
#ifndef TESSARY_SEL_LOCATION_H_
#define TESSARY_SEL_LOCATION_H_

#include <memory>
#include <string>

namespace tessary {

class Location {
 public:
  Location(std::shared_ptr<const std::string> source, int line, int column)
      : _source(std::move(source)), _line(line), _column(column) {}

  const std::string& source() const { return *_source; }
  int line() const { return _line; }
  int column() const { return _column; }

  // The function running at this place, or none.
  const std::string* functionName() const { return _function ? &*_function : nullptr; }
  Location withFunction(std::shared_ptr<const std::string> function) const {
    Location copy(*this);
    copy._function = std::move(function);
    return copy;
  }
  Location withPosition(int line, int column) const {
    Location copy(*this);
    copy._line = line;
    copy._column = column;
    return copy;
  }

  // "(source:line:column)", at most 79 characters.
  std::string toText() const;

 private:
  std::shared_ptr<const std::string> _source;
  std::shared_ptr<const std::string> _function;
  int _line;
  int _column;
};

}  // namespace tessary

#endif  // TESSARY_SEL_LOCATION_H_
