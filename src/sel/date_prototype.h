// The Date prototype: dates of the expression language and their members.
#ifndef TESSARY_SEL_DATE_PROTOTYPE_H_
#define TESSARY_SEL_DATE_PROTOTYPE_H_

namespace tessary {

class PrototypeRegistry;

// Registers "Date" (object id 9300) and its member functions.
void registerDatePrototype(PrototypeRegistry& registry);

}  // namespace tessary

#endif  // TESSARY_SEL_DATE_PROTOTYPE_H_
