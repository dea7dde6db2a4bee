// The unsolicited messages of --push FILE: a JSON array of objects, sent in
// order to every client.
//
//   [ { "message": "M_ALERT_CLEAR", "alertId": "alert-1", "afterMs": 100 },
//     { "message": "M_MARK_START_ALERT_SYNC" },
//     { "message": "M_MARK_END_ALERT_SYNC", "afterDomainAttributes": true },
//     { "message": "M_DOMAIN_ATTRIBUTES", "attributes": { "ftPort": "15001" } } ]
//
// "message" is the name or number of one of the four messages above.
// "afterMs" (default 0) counts from the connection's completion, or, with
// "afterDomainAttributes", from the answer to the client's request for the
// domain attributes.
#ifndef TESSARY_TOOLS_DIRSERVER_PUSH_SCRIPT_H_
#define TESSARY_TOOLS_DIRSERVER_PUSH_SCRIPT_H_

#include <string>
#include <string_view>
#include <vector>

#include "behaviour.h"

namespace tessary::dirserver {

class PushScript {
 public:
  // False with *error set when the text is not such an array.
  static bool parse(std::string_view json, const std::string& sourceName, std::vector<Push>* out,
                    std::string* error);
  static bool load(const std::string& path, std::vector<Push>* out, std::string* error);
};

}  // namespace tessary::dirserver

#endif  // TESSARY_TOOLS_DIRSERVER_PUSH_SCRIPT_H_
