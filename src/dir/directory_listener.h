// DirectoryListener: told of changes among the children of a watched
// object, and of the watch being lost and restored. Callbacks run with the
// listener registry's lock held: they must not add or remove listeners on
// the same thread, and must copy what they keep (the objects are not
// theirs).
#ifndef TESSARY_DIR_DIRECTORY_LISTENER_H_
#define TESSARY_DIR_DIRECTORY_LISTENER_H_

namespace tessary {

class Acl;
class Attributes;
class DirNameEntry;

// The kinds of change a provider reports.
enum DirectoryChange : int { kObjectAdded = 0, kObjectModified = 1, kObjectDeleted = 2 };

class DirectoryListener {
 public:
  virtual ~DirectoryListener() = default;
  virtual void onObjectAdded(const DirNameEntry* e, const Attributes* a, const Acl* acl) = 0;
  virtual void onObjectDeleted(const DirNameEntry* e, const Attributes* a) = 0;
  virtual void onObjectModified(const DirNameEntry* e, const Attributes* a, const Acl* acl) = 0;
  virtual void onLostConnection() = 0;
  virtual void onConnected() = 0;
};

}  // namespace tessary

#endif  // TESSARY_DIR_DIRECTORY_LISTENER_H_
