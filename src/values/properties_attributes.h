// The properties file's entries as a value map, for callers that hand them on
// as values (the Java side's property natives).
#ifndef TESSARY_VALUES_PROPERTIES_ATTRIBUTES_H_
#define TESSARY_VALUES_PROPERTIES_ATTRIBUTES_H_

namespace tessary {

class Attributes;
class Properties;

// A new map with one string value (hint 0) per entry of `properties`, newest
// at its head, so that the map answers every key as the set does.
Attributes* getProperties(const Properties& properties);

}  // namespace tessary

#endif  // TESSARY_VALUES_PROPERTIES_ATTRIBUTES_H_
