// AstDump: collects the text of a syntax-tree dump, one line per node,
// indented four spaces per depth, each followed by the node's location
// unless the dump leaves locations out (tests compare shapes that way).
#ifndef TESSARY_SEL_AST_DUMP_H_
#define TESSARY_SEL_AST_DUMP_H_

#include <string>
#include <string_view>

namespace tessary {

class Location;

class AstDump {
 public:
  explicit AstDump(bool withLocations) : _withLocations(withLocations) {}

  void line(int depth, std::string_view text, const Location* location);
  // A label line with no node of its own (e.g. "init: "), no location.
  void label(int depth, std::string_view text) { line(depth, text, nullptr); }

  const std::string& text() const { return _text; }

 private:
  bool _withLocations;
  std::string _text;
};

}  // namespace tessary

#endif  // TESSARY_SEL_AST_DUMP_H_
