#include "dir/dir_xlators.h"

#include "dir/asset.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "mesg/object_types.h"

namespace tessary {

std::span<const XlatorEntry> dirXlators() {
  static constexpr XlatorEntry kTable[] = {
      {OBJ_DIRECTORYOBJECT_ID, &DirectoryObjectXlator},
      {OBJ_ASSET_ID, &AssetXlator},
      {OBJ_ENDPOINT_ID, &EndpointXlator},
  };
  return kTable;
}

}  // namespace tessary
