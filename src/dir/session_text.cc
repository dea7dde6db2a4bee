/*
 * Parses a name string, asks the session, and flattens the answer to text. Each function reports
 * the parse code, or else the session's code, through err. It returns empty output when parsing or
 * the request fails.
 */
#include "dir/session_text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "dir/directory.h"
#include "dir/directory_enumeration.h"
#include "values/any.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "values/string_builder.h"

namespace tessary {

std::string attributesText(Directory* session, const char* name, int* err) {
  int code = 0;
  // A null name is parsed as the empty string.
  std::unique_ptr<DirName> parsed(DirName::createFromString(name != nullptr ? name : "", &code));
  std::unique_ptr<Attributes> attrs;
  // When parsing fails the request is skipped, so err carries the parse code.
  if (parsed) attrs.reset(session->getAttributes(*parsed, &code));
  if (err != nullptr) *err = code;
  if (!attrs) return "";
  std::vector<std::string> items;
  for (const Attributes::AttrList* a = attrs->head(); a != nullptr; a = a->next()) {
    std::string value;
    if (a->value() != nullptr && a->value()->getText() != nullptr) {
      value = a->value()->getText();  // a string as it is, unquoted
    } else if (a->value() != nullptr) {
      // Values without text are rendered by toString, whose result is released here with
      // std::free.
      char* text = a->value()->toString(nullptr);
      if (text != nullptr) value = text;
      std::free(text);
    }
    items.push_back(std::string(a->name()) + "=" + value);
  }
  // Whole "name=value" items are sorted, so "os=linux" and "cpu=x86" come out as "cpu=x86,
  // os=linux".
  std::sort(items.begin(), items.end());
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::vector<std::string> searchText(Directory* session, const char* name, int* err) {
  int code = 0;
  std::unique_ptr<DirName> parsed(DirName::createFromString(name != nullptr ? name : "", &code));
  std::unique_ptr<DirectoryEnumeration> rows;
  if (parsed) rows.reset(session->search(*parsed, nullptr, &code));
  if (err != nullptr) *err = code;
  std::vector<std::string> found;
  if (!rows) return found;
  StringBuilder text;
  while (rows->next()) {
    // Rows without a name are skipped.
    if (rows->getName() == nullptr) continue;
    // One builder serves every row, so it is cleared before each name is written.
    text.clear();
    rows->getName()->appendText(text);
    found.emplace_back(text.get(), static_cast<size_t>(text.length()));
  }
  return found;
}

}  // namespace tessary
