/*
 * Turns JSON text into Push entries for the behaviour's pushes. parse requires an array whose
 * elements are objects, and readPush checks each element's members. The first bad element stops
 * parsing with an error naming source[index], while the entries appended before it stay in out.
 * load reads the file whole and then parses it. Push::build makes a new message from an entry each
 * time it is called.
 */
#include "push_script.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "dir/dir_protocol.h"
#include "sel/parser.h"
#include "values/any.h"
#include "values/any_array.h"

namespace tessary::dirserver {

namespace {

// messageId accepts only these ids.
constexpr int kPushable[] = {M_DOMAIN_ATTRIBUTES, M_ALERT_CLEAR, M_MARK_START_ALERT_SYNC,
                             M_MARK_END_ALERT_SYNC};
// The upper bound for afterMs is one day in milliseconds: 86,400,000.
constexpr int kMaxAfterMs = 24 * 3600 * 1000;

// The message id a "message" member names, or 0.
int messageId(const Any* value) {
  long long number = 0;
  if (value == nullptr) return 0;
  for (int id : kPushable) {
    // A text value matches by protocol name, and anything else by number, so "M_ALERT_CLEAR" and
    // its numeric id both match; a number outside the list gives 0.
    if (value->getText() != nullptr ? std::strcmp(value->getText(), DirProtocol::name(id)) == 0
                                    : value->convertToInt64(number) && number == id)
      return id;
  }
  return 0;
}

bool readPush(const Attributes& json, const std::string& where, Push* out, std::string* error) {
  out->id = messageId(json.getAttribute("message"));
  if (out->id == 0) {
    *error = where + ": \"message\" is none of the messages that can be pushed";
    return false;
  }
  if (const Any* after = json.getAttribute("afterMs")) {
    long long ms = 0;
    // Negative values, values over one day, and anything that is not a number are all rejected.
    if (!after->convertToInt64(ms) || ms < 0 || ms > kMaxAfterMs) {
      *error = where + ": \"afterMs\" is not a number of milliseconds";
      return false;
    }
    out->afterMs = static_cast<int>(ms);
  }
  if (const Any* trigger = json.getAttribute("afterDomainAttributes")) {
    if (!trigger->convertToBool(out->afterDomainAttributes)) {
      *error = where + ": \"afterDomainAttributes\" is not true or false";
      return false;
    }
  }
  // alertId is required only for M_ALERT_CLEAR; members that do not apply to a message are not
  // read.
  if (out->id == M_ALERT_CLEAR) {
    const char* alertId = json.getStringAttribute("alertId");
    if (alertId == nullptr) {
      *error = where + ": M_ALERT_CLEAR needs an \"alertId\" text";
      return false;
    }
    out->text = alertId;
  }
  if (out->id == M_DOMAIN_ATTRIBUTES) {
    Attributes* attrs = nullptr;
    const Any* value = json.getAttribute("attributes");
    if (value == nullptr || !value->convertToAttributes(&attrs)) {
      *error = where + ": M_DOMAIN_ATTRIBUTES needs an \"attributes\" object";
      return false;
    }
    // The attributes are copied into a shared object, so copies of the Push share one copy of
    // them.
    out->attributes = std::make_shared<Attributes>(*attrs);
  }
  return true;
}

}  // namespace

std::unique_ptr<Message> Push::build() const {
  switch (id) {
    case M_DOMAIN_ATTRIBUTES:
      return DirProtocol::domainAttributes(attributes.get());
    case M_ALERT_CLEAR:
      return DirProtocol::alertClear(text.c_str());
    default:
      // The two alert synchronisation marks carry only their id.
      return DirProtocol::push(id);
  }
}

bool PushScript::parse(std::string_view json, const std::string& sourceName, std::vector<Push>* out,
                       std::string* error) {
  Parser parser(sourceName, json, 1, 1, false);
  ValuePtr value = parser.parseJSON();
  AnyArray* array = nullptr;
  if (!value || !value->convertToArray(&array)) {
    *error = sourceName + ": not a JSON array of messages";
    return false;
  }
  for (int i = 0; i < array->count(); ++i) {
    const std::string where = sourceName + "[" + std::to_string(i) + "]";
    Attributes* object = nullptr;
    Push push;
    if (!array->get(i)->convertToAttributes(&object)) {
      *error = where + ": not an object";
      return false;
    }
    if (!readPush(*object, where, &push, error)) return false;
    out->push_back(std::move(push));
  }
  return true;
}

bool PushScript::load(const std::string& path, std::vector<Push>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf())) {
    *error = path + ": cannot be read";
    return false;
  }
  return parse(text.str(), path, out, error);
}

}  // namespace tessary::dirserver
