// Endpoint: a service through which an asset is reached (file transfer, a
// web service, a shell), with the attributes that service needs.
#ifndef TESSARY_DIR_ENDPOINT_H_
#define TESSARY_DIR_ENDPOINT_H_

#include <memory>
#include <optional>
#include <string>

#include "mesg/message_base.h"
#include "mesg/translatable.h"
#include "values/attributes.h"

namespace tessary {

class Endpoint : public Translatable {
 public:
  using Text = std::optional<std::string>;

  // The message field numbers.
  enum Field {
    kName = 1,
    kDescription = 2,
    kAsset = 3,       // the identifier of the asset it belongs to
    kType = 4,        // int32, see endpointForType
    kAttributes = 5,  // an Attributes object (1001)
    kId = 6,          // optional when reading
  };

  Endpoint() = default;
  // A deep copy; the attributes keep their order.
  Endpoint(const Endpoint& other);
  Endpoint& operator=(const Endpoint&) = delete;
  ~Endpoint() override = default;

  const Text& name() const { return _name; }
  void setName(Text v) { _name = std::move(v); }
  const Text& description() const { return _description; }
  void setDescription(Text v) { _description = std::move(v); }
  const Text& asset() const { return _asset; }
  void setAsset(Text v) { _asset = std::move(v); }
  int type() const { return _type; }
  void setType(int type) { _type = type; }
  const Text& id() const { return _id; }
  void setId(Text v) { _id = std::move(v); }
  // None when the endpoint carries no attributes object.
  const Attributes* attributes() const { return _attributes.get(); }
  Attributes* attributes() { return _attributes.get(); }
  void setAttributes(std::unique_ptr<Attributes> attributes) {
    _attributes = std::move(attributes);
  }

  // The name of an endpoint type: 1 "FTP", 4 "WEBSVC", 5 "SSH"; none for
  // any other.
  static const char* endpointForType(int type);

  bool operator==(const Endpoint& other) const;

  // The JSON object id, name, description, asset, type, attributes.
  char* toString(Parser* parser) override;
  int getObjectID() const override;
  const char* getObjectType() const { return "Endpoint"; }
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  Text _name;
  Text _description;
  Text _asset;
  int _type = 0;
  std::unique_ptr<Attributes> _attributes;
  Text _id;
};

// Fields 1 to 5 must be there; 6 may be missing.
int EndpointXlator(MessageBase* m, Translatable** obj, int mode);  // 4001

}  // namespace tessary

#endif  // TESSARY_DIR_ENDPOINT_H_
