/*
 * Holds the fixed table that maps each object type code to whether it travels as an object or a
 * container, and to the class it carries. The table is checked at compile time to be strictly
 * ascending by code. objectTypes hands out the whole table as a span, and findObjectType
 * binary-searches it, so lookup is only correct because of that sort order.
 */
#include "mesg/object_types.h"

#include <algorithm>

namespace tessary {

namespace {

// One-letter aliases keep each table row on a single line; O marks codes written as objects and C
// marks codes written as containers.
constexpr ObjectKind O = ObjectKind::kObject;
constexpr ObjectKind C = ObjectKind::kContainer;

// Rows must stay strictly ascending by code with no duplicates, so a new type is inserted at its
// numeric position, not appended; OBJ_PRINCIPAL_ID and OBJ_PRINCIPAL_ALT_ID carry the same class
// name.
constexpr ObjectTypeInfo kTypes[] = {
    {OBJ_PRINCIPAL_ID, O, "Principal"},
    {OBJ_PRINCIPAL_ALT_ID, O, "Principal"},
    {OBJ_SECURITY_OBJECT_ID, O, "SecurityObject"},
    {OBJ_ANY_ID, O, "Any"},
    {OBJ_ATTRIBUTES_ID, O, "Attributes"},
    {OBJ_ATTRIBUTE_ID, O, "Attributes::AttrList"},
    {OBJ_ATTRIBUTE_LIST_ID, C, "list of Attributes::AttrList"},
    {OBJ_DIRNAMEENTRY_ID, O, "DirNameEntry"},
    {OBJ_DIRNAMEENTRY_ATTRIBUTE_ID, O, "DirNameEntry attribute"},
    {OBJ_DIRNAMEENTRY_ATTRIBUTE_LIST_ID, C, "list of DirNameEntry attributes"},
    {OBJ_DIRNAME_ID, O, "DirName"},
    {OBJ_DIRNAME_COMPONENT_ID, O, "DirName component"},
    {OBJ_DIRNAME_COMPONENT_LIST_ID, C, "list of DirName components"},
    {OBJ_DIRECTORYENUMERATION_ID, O, "DirectoryEnumeration"},
    {OBJ_DIRECTORYENUMERATION_ENTRY_ID, O, "DirectoryEnumeration::EnumEntry"},
    {OBJ_DIRECTORYENUMERATION_LIST_ID, C, "list of DirectoryEnumeration::EnumEntry"},
    {OBJ_DIRECTORYOBJECT_ID, O, "DirectoryObject"},
    {OBJ_ACL_ID, O, "Acl"},
    {OBJ_FUTURERESULT_ID, O, "FutureResult"},
    {OBJ_EXECUTEUPDATE_ID, O, "ExecuteUpdate"},
    {OBJ_CLASSENUMERATION_ID, O, "ClassEnumeration"},
    {OBJ_CLASSENUMERATION_ENTRY_ID, O, "ClassEnumeration::EnumEntry"},
    {OBJ_CLASSENUMERATION_LIST_ID, C, "list of ClassEnumeration::EnumEntry"},
    {OBJ_ANYARRAY_ID, O, "AnyArray"},
    {OBJ_TASKDATA_ID, O, "TaskData"},
    {OBJ_UPTIMEDATA_ID, O, "UptimeData"},
    {OBJ_STATSFILE_ID, O, "StatsFile"},
    {OBJ_FTTRANSACTION_ID, O, "FtTransaction"},
    {OBJ_FTTRANSACTION_XACT1_ID, O, "FtTransaction::Xact, first form"},
    {OBJ_FTTRANSACTION_XACT2_ID, O, "FtTransaction::Xact, second form"},
    {OBJ_FTTRANSACTION_XACT3_ID, O, "FtTransaction::Xact, third form"},
    {OBJ_FTTRANSACTION_XACT1_LIST_ID, C, "list of FtTransaction::Xact, first form"},
    {OBJ_FTTRANSACTION_XACT2_LIST_ID, C, "list of FtTransaction::Xact, second form"},
    {OBJ_FTTRANSACTION_XACT3_LIST_ID, C, "list of FtTransaction::Xact, third form"},
    {OBJ_FTTRANSACTION_LIST_ID, C, "list of FtTransaction"},
    {OBJ_FT_ID, O, "Ft"},
    {OBJ_FTSTATUS_ID, O, "FtStatus"},
    {OBJ_FTTRANSACTION_FILTER_LIST_ID, C, "list of FtTransaction::FilterEntry"},
    {OBJ_FTTRANSACTION_FILTER_ID, O, "FtTransaction::FilterEntry"},
    {OBJ_EXPECTENTRY_ID, O, "ExpectEntry"},
    {OBJ_EXPECTLIST_ID, O, "ExpectList"},
    {OBJ_EXPECTLIST_LIST_ID, C, "list of ExpectList::ExpectEntryList"},
    {OBJ_EXPECTLIST_ELEMENT_ID, O, "ExpectList::ExpectEntryList"},
    {OBJ_USERPROMPT_ID, O, "UserPrompt"},
    {OBJ_USERPROMPT_LIST_ID, C, "list of UserPrompt::UserPromptEntry"},
    {OBJ_USERPROMPT_ENTRY_ID, O, "UserPrompt::UserPromptEntry"},
    {OBJ_AUDITLOGENTRY_ID, O, "AuditLogEntry"},
    {OBJ_JAVAOBJECT_ID, O, "JavaObject"},
    {OBJ_RULE_ID, O, "Rule"},
    {OBJ_RULESET_ID, O, "RuleSet"},
    {OBJ_RULESET_LIST1_ID, C, "first rule list of RuleSet"},
    {OBJ_RULESET_LIST2_ID, C, "second rule list of RuleSet"},
    {OBJ_RULESET_ASSETLISTENTRY_ID, O, "RuleSet::AssetListEntry"},
    {OBJ_FILEIO_ID, O, "FileIo"},
    {OBJ_ASSET_ID, O, "Asset"},
    {OBJ_ENDPOINT_ID, O, "Endpoint"},
    {OBJ_CI_ID, O, "Ci"},
    {OBJ_CIUPDATE_ID, O, "CiUpdate"},
    {OBJ_CIUPDATE_LIST_ID, C, "list of CiUpdate::Entry"},
    {OBJ_ALERT_ID, O, "Alert"},
    {OBJ_TESEVENT_ID, O, "TesEvent"},
    {OBJ_EMBDEVICECHALLENGE_ID, O, "EmbDeviceChallenge"},
};

// Runs at compile time and compares each neighbouring pair; using >= rather than > also rejects a
// code listed twice, such as 1001 followed by 1001.
constexpr bool ascending() {
  for (size_t i = 1; i < std::size(kTypes); ++i)
    if (kTypes[i - 1].code >= kTypes[i].code) return false;
  return true;
}
// A misplaced row stops the build here instead of making findObjectType silently miss entries.
static_assert(ascending(), "object types must stay sorted for lookup");

}  // namespace

std::span<const ObjectTypeInfo> objectTypes() { return kTypes; }

// lower_bound returns the first row whose code is not less than the one asked for; for the absent
// code 1015 that is the row for 1016, so the equality test turns it into nullptr.
const ObjectTypeInfo* findObjectType(int code) {
  const ObjectTypeInfo* end = std::end(kTypes);
  const ObjectTypeInfo* it = std::lower_bound(
      std::begin(kTypes), end, code, [](const ObjectTypeInfo& t, int c) { return t.code < c; });
  // The end check covers a code above every entry, such as 60000, where lower_bound returns end.
  return it != end && it->code == code ? it : nullptr;
}

}  // namespace tessary
