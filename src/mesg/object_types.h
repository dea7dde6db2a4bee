// The object type codes: every class that travels in messages, with the code
// its translator is registered under. Object codes are written as objects,
// container codes as containers.
#ifndef TESSARY_MESG_OBJECT_TYPES_H_
#define TESSARY_MESG_OBJECT_TYPES_H_

#include <span>

namespace tessary {

// Each code is the number sent on the wire for its type: writeObjectItem and writeContainerItem
// write it as a 4-byte value after the object or container tag, and findXlatorFn looks up the
// translator by the same number.
inline constexpr int OBJ_PRINCIPAL_ID = 7;
// Maps to the same class name "Principal" as OBJ_PRINCIPAL_ID in the table, so two codes identify
// one class.
inline constexpr int OBJ_PRINCIPAL_ALT_ID = 97;
inline constexpr int OBJ_SECURITY_OBJECT_ID = 99;
inline constexpr int OBJ_ANY_ID = 1000;
inline constexpr int OBJ_ATTRIBUTES_ID = 1001;
inline constexpr int OBJ_ATTRIBUTE_ID = 1002;
// Every code whose name ends in _LIST_ID, plus the two RULESET list codes, is entered in the table
// as a container; every other code is an object.
inline constexpr int OBJ_ATTRIBUTE_LIST_ID = 1003;
inline constexpr int OBJ_DIRNAMEENTRY_ID = 1004;
inline constexpr int OBJ_DIRNAMEENTRY_ATTRIBUTE_ID = 1005;
inline constexpr int OBJ_DIRNAMEENTRY_ATTRIBUTE_LIST_ID = 1006;
inline constexpr int OBJ_DIRNAME_ID = 1007;
inline constexpr int OBJ_DIRNAME_COMPONENT_ID = 1008;
inline constexpr int OBJ_DIRNAME_COMPONENT_LIST_ID = 1009;
inline constexpr int OBJ_DIRECTORYENUMERATION_ID = 1010;
inline constexpr int OBJ_DIRECTORYENUMERATION_ENTRY_ID = 1011;
inline constexpr int OBJ_DIRECTORYENUMERATION_LIST_ID = 1012;
inline constexpr int OBJ_DIRECTORYOBJECT_ID = 1013;
inline constexpr int OBJ_ACL_ID = 1014;
inline constexpr int OBJ_FUTURERESULT_ID = 1016;
inline constexpr int OBJ_EXECUTEUPDATE_ID = 1017;
inline constexpr int OBJ_CLASSENUMERATION_ID = 1020;
inline constexpr int OBJ_CLASSENUMERATION_ENTRY_ID = 1021;
inline constexpr int OBJ_CLASSENUMERATION_LIST_ID = 1022;
inline constexpr int OBJ_ANYARRAY_ID = 1030;
inline constexpr int OBJ_TASKDATA_ID = 2000;
inline constexpr int OBJ_UPTIMEDATA_ID = 2003;
inline constexpr int OBJ_STATSFILE_ID = 2055;
inline constexpr int OBJ_FTTRANSACTION_ID = 2101;
inline constexpr int OBJ_FTTRANSACTION_XACT1_ID = 2102;
inline constexpr int OBJ_FTTRANSACTION_XACT2_ID = 2103;
inline constexpr int OBJ_FTTRANSACTION_XACT3_ID = 2104;
inline constexpr int OBJ_FTTRANSACTION_XACT1_LIST_ID = 2105;
inline constexpr int OBJ_FTTRANSACTION_XACT2_LIST_ID = 2106;
inline constexpr int OBJ_FTTRANSACTION_XACT3_LIST_ID = 2107;
inline constexpr int OBJ_FTTRANSACTION_LIST_ID = 2108;
inline constexpr int OBJ_FT_ID = 2109;
inline constexpr int OBJ_FTSTATUS_ID = 2110;
inline constexpr int OBJ_FTTRANSACTION_FILTER_LIST_ID = 2111;
inline constexpr int OBJ_FTTRANSACTION_FILTER_ID = 2112;
inline constexpr int OBJ_EXPECTENTRY_ID = 2390;
inline constexpr int OBJ_EXPECTLIST_ID = 2391;
inline constexpr int OBJ_EXPECTLIST_LIST_ID = 2392;
inline constexpr int OBJ_EXPECTLIST_ELEMENT_ID = 2393;
inline constexpr int OBJ_USERPROMPT_ID = 2400;
inline constexpr int OBJ_USERPROMPT_LIST_ID = 2401;
inline constexpr int OBJ_USERPROMPT_ENTRY_ID = 2402;
inline constexpr int OBJ_AUDITLOGENTRY_ID = 2430;
inline constexpr int OBJ_JAVAOBJECT_ID = 2431;
inline constexpr int OBJ_RULE_ID = 2602;
inline constexpr int OBJ_RULESET_ID = 2605;
inline constexpr int OBJ_RULESET_LIST1_ID = 2606;
inline constexpr int OBJ_RULESET_LIST2_ID = 2607;
inline constexpr int OBJ_RULESET_ASSETLISTENTRY_ID = 2608;
inline constexpr int OBJ_FILEIO_ID = 2996;
inline constexpr int OBJ_ASSET_ID = 4000;
inline constexpr int OBJ_ENDPOINT_ID = 4001;
inline constexpr int OBJ_CI_ID = 4881;
inline constexpr int OBJ_CIUPDATE_ID = 4882;
inline constexpr int OBJ_CIUPDATE_LIST_ID = 4883;
inline constexpr int OBJ_ALERT_ID = 4980;
inline constexpr int OBJ_TESEVENT_ID = 4987;
// A new code must also get a row at its ascending position in the table in object_types.cc, or
// findObjectType will not find it.
inline constexpr int OBJ_EMBDEVICECHALLENGE_ID = 50501;

// The underlying char holds the letters 'O' and 'C', so casting a kind to char yields a printable
// letter.
enum class ObjectKind : char { kObject = 'O', kContainer = 'C' };

// One row of the type table; rows exist only in the constant array in object_types.cc, so pointers
// from objectTypes and findObjectType stay valid for the whole program.
struct ObjectTypeInfo {
  // Key for ordering and lookup; unique across the table.
  int code;
  ObjectKind kind;
  // Points to a string literal, which callers must not free.
  const char* carries;  // the class (or list) written under the code
};

// Every registered code, in ascending order.
std::span<const ObjectTypeInfo> objectTypes();
// The entry for a code, or none.
const ObjectTypeInfo* findObjectType(int code);

}  // namespace tessary

#endif  // TESSARY_MESG_OBJECT_TYPES_H_
