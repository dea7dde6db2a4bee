#include "values/properties_attributes.h"

#include "core/properties.h"
#include "values/any.h"
#include "values/attributes.h"

namespace tessary {

Attributes* getProperties(const Properties& properties) {
  auto* map = new Attributes();
  // Oldest first, each at the map's head: the newest entry of a key ends up
  // in front and answers for it, as it does in the set.
  for (const Properties::Entry& e : properties.entriesOldestFirst())
    map->addAttribute(e.key.c_str(), new Any(e.value.c_str()), 0);
  return map;
}

}  // namespace tessary
