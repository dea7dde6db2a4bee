// Registry: named objects of the host program, looked up by name (the
// directory finds providers here). The library itself registers none.
#ifndef TESSARY_MESG_REGISTRY_H_
#define TESSARY_MESG_REGISTRY_H_

namespace tessary {

class Registry {
 public:
  Registry() = delete;

  // Adds an entry with a copy of name; a name registered again is answered
  // by its newest entry.
  static void registerObject(const char* name, void* obj);
  // The newest object registered under exactly this name, or none.
  static void* getObject(const char* name);
  // Removes every entry holding obj.
  static void unregisterObject(void* obj);
};

}  // namespace tessary

#endif  // TESSARY_MESG_REGISTRY_H_
