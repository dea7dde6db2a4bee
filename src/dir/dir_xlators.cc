/*
 * Hands the message layer the directory layer's object translators as one fixed table, pairing
 * each object type code with the translator registered for it.
 */
#include "dir/dir_xlators.h"

#include "dir/asset.h"
#include "dir/class_enumeration.h"
#include "dir/directory_enumeration.h"
#include "dir/directory_object.h"
#include "dir/endpoint.h"
#include "dir/execute_update.h"
#include "dir/future_result.h"
#include "mesg/object_types.h"

namespace tessary {

std::span<const XlatorEntry> dirXlators() {
  // A function-local static constexpr array is built at compile time and lives for the whole
  // process, so the returned span never dangles and every call sees the same entries.
  static constexpr XlatorEntry kTable[] = {
      {OBJ_DIRECTORYOBJECT_ID, &DirectoryObjectXlator},
      {OBJ_DIRECTORYENUMERATION_ID, &DirectoryEnumerationXlator},
      {OBJ_DIRECTORYENUMERATION_ENTRY_ID, &DirectoryEnumerationEntryXlator},
      {OBJ_DIRECTORYENUMERATION_LIST_ID, &DirectoryEnumerationListXlator},
      {OBJ_CLASSENUMERATION_ID, &ClassEnumerationXlator},
      {OBJ_CLASSENUMERATION_ENTRY_ID, &ClassEnumerationEntryXlator},
      {OBJ_CLASSENUMERATION_LIST_ID, &ClassEnumerationListXlator},
      {OBJ_FUTURERESULT_ID, &FutureResultXlator},
      {OBJ_EXECUTEUPDATE_ID, &ExecuteUpdateXlator},
      {OBJ_ASSET_ID, &AssetXlator},
      {OBJ_ENDPOINT_ID, &EndpointXlator},
  };
  return kTable;
}

}  // namespace tessary
