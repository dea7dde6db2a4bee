/*
 * Parses a slash-separated distinguished name into a new X509_NAME. parse_name walks the text;
 * readElement cuts out one type=value element, applying backslash escapes and stopping at '/' (or
 * at '+' with multi); addElement adds it as an entry by NID. The separator that ended one element
 * decides whether the next one joins the same multi-valued part. The name is held in a unique_ptr
 * with NameFree, so each early return frees it and only success releases it to the caller.
 */
#include "coms/parse_name.h"

#include <memory>
#include <string>

#include "core/log.h"

namespace tessary {
namespace {

struct NameFree {
  void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};

struct Element {
  std::string type;
  std::string value;
  bool joinsPrevious = false;  // introduced by '+': same multi-valued part
};

// Reads the element starting at text[at] (just after its '/' or '+').
// False, with the reason logged, when the text ends inside it.
bool readElement(const std::string& text, size_t& at, int index, bool multi, Element& element) {
  const size_t equals = text.find('=', at);
  if (equals == std::string::npos) {
    log(_debug_coms, kError, 0, 0,
        "end of string encountered while processing type of subject name element #%d\n", index);
    return false;
  }
  // The type is the text between the element start and the first '='; for "CN=host" it is "CN" and
  // the value is "host".
  element.type.assign(text, at, equals - at);
  element.value.clear();
  // Leaves at on the separator that ended the value, or at the end of the text, for parse_name to
  // step past.
  for (at = equals + 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\') {
      if (++at == text.size()) {
        log(_debug_coms, kError, 0, 0, "escape character at end of string\n");
        return false;
      }
      element.value.push_back(text[at]);
    } else if (c == '/' || (multi && c == '+')) {
      break;
    } else {
      element.value.push_back(c);
    }
  }
  return true;
}

bool addElement(X509_NAME* name, const Element& element, long type) {
  const int nid = OBJ_txt2nid(element.type.c_str());
  if (nid == NID_undef) {
    log(_debug_coms, kWarning, 0, 0, "Subject Attribute %s has no known NID, skipped\n",
        element.type.c_str());
    return true;
  }
  if (element.value.empty()) {
    log(_debug_coms, kWarning, 0, 0, "No value provided for Subject Attribute %s, skipped\n",
        element.type.c_str());
    return true;
  }
  // A joining element goes into the part before it (set -1); others start one.
  const bool join = element.joinsPrevious && X509_NAME_entry_count(name) > 0;
  return X509_NAME_add_entry_by_NID(
             name, nid, static_cast<int>(type),
             reinterpret_cast<const unsigned char*>(element.value.data()),
             static_cast<int>(element.value.size()), -1, join ? -1 : 0) == 1;
}

}  // namespace

X509_NAME* parse_name(const char* text, long type, int multi) {
  if (text == nullptr) return nullptr;
  const std::string input(text);
  std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
  if (!name) return nullptr;
  // The leading '/' is optional: "C=US/O=x" parses like "/C=US/O=x".
  size_t at = input.empty() || input[0] != '/' ? 0 : 1;
  bool joins = false;
  for (int index = 1; at < input.size(); ++index) {
    Element element;
    element.joinsPrevious = joins;
    if (!readElement(input, at, index, multi != 0, element)) return nullptr;
    if (!addElement(name.get(), element, type)) return nullptr;
    if (at < input.size()) {
      // readElement stops at '+' only when multi is set, so without multi every later element
      // starts its own part.
      joins = input[at] == '+';
      ++at;  // past the '/' or '+' that ended the element
    }
  }
  return name.release();
}

}  // namespace tessary
