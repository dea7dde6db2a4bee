// Location: where a piece of source sits (source name, line, column).
//
// Syntax-tree nodes, functions and syntax errors carry one; the evaluator
// adds them to tracebacks. Nodes of one source share its name.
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

 private:
  std::shared_ptr<const std::string> _source;
  int _line;
  int _column;
};

}  // namespace tessary

#endif  // TESSARY_SEL_LOCATION_H_
