// DirectoryObject: the handle of one resolved object as its provider sees
// it — the provider domain the object lives in and the provider's own
// identifier of it there.
//
// Domain ids are keys such as "D" + domain, "H" + host:port or "E" +
// endpoint id. A missing domain id differs from an empty one. A missing id
// names the root of the domain.
#ifndef TESSARY_DIR_DIRECTORY_OBJECT_H_
#define TESSARY_DIR_DIRECTORY_OBJECT_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "mesg/message_base.h"
#include "mesg/translatable.h"

namespace tessary {

class Any;

class DirectoryObject : public Translatable {
 public:
  DirectoryObject();
  // Copies domainId (none: no domain) and takes id (none: the root).
  DirectoryObject(const char* domainId, Any* id);
  // Deep: the domain id and a copy of the id.
  DirectoryObject(const DirectoryObject& other);
  DirectoryObject& operator=(const DirectoryObject&) = delete;
  ~DirectoryObject() override;

  // The domain id, or none.
  const char* domainId() const { return _domainId ? _domainId->c_str() : nullptr; }
  // Replaces the domain id with a copy of domainId (none: no domain).
  void setDomainId(const char* domainId);
  // The id, or none for the root of the domain.
  const Any* id() const { return _id.get(); }
  // Takes id (none: the root), releasing the old one.
  void setId(Any* id);

  // Both domain ids missing or the same text, and both ids missing or equal
  // values.
  bool operator==(const DirectoryObject& other) const;
  bool operator!=(const DirectoryObject& other) const { return !(*this == other); }
  // The string hash of the domain id (that of "" when there is none), times
  // the id's hash when there is an id; wraps in 32 bits.
  int hashValue() const;

  int getObjectID() const override;
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  // Values are released, not deleted: a value may have other holders.
  struct ReleaseValue {
    void operator()(Any* value) const;
  };

  std::optional<std::string> _domainId;
  std::unique_ptr<Any, ReleaseValue> _id;
};

// Keys unordered containers by directory object.
struct DirectoryObjectHash {
  size_t operator()(const DirectoryObject& o) const {
    return static_cast<uint32_t>(o.hashValue());
  }
};

// Field 1 the domain id (a string, null when missing), field 2 the id (an
// object of type 1000, null for the root). Type 1013.
int DirectoryObjectXlator(MessageBase* m, Translatable** obj, int mode);

}  // namespace tessary

template <>
struct std::hash<tessary::DirectoryObject> : tessary::DirectoryObjectHash {};

#endif  // TESSARY_DIR_DIRECTORY_OBJECT_H_
