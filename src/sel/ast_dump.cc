/*
 * Appends one dump line: four spaces per depth, the text, the location only when enabled and
 * known, then a newline.
 */
#include "sel/ast_dump.h"

#include <string>

#include "sel/location.h"

namespace tessary {

void AstDump::line(int depth, std::string_view text, const Location* location) {
  _text.append(static_cast<size_t>(depth) * 4, ' ');
  _text.append(text);
  if (_withLocations && location != nullptr) {
    _text += "  (line " + std::to_string(location->line()) + ", column " +
             std::to_string(location->column()) + ")";
  }
  _text += '\n';
}

}  // namespace tessary
