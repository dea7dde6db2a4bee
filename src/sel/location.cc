/*
 * Formats a Location as "(source:line:column)", cut to fit an 80-byte buffer.
 */
#include "sel/location.h"

#include <cstdio>

namespace tessary {

std::string Location::toText() const {
  char text[80];
  std::snprintf(text, sizeof text, "(%s:%d:%d)", _source->c_str(), _line, _column);
  return text;
}

}  // namespace tessary
