// What the host-facing directory classes answer, as text: the attributes of
// a named object ("name=value" joined by ", " in name order) and the name
// components a search finds.
#ifndef TESSARY_DIR_SESSION_TEXT_H_
#define TESSARY_DIR_SESSION_TEXT_H_

#include <string>
#include <vector>

namespace tessary {

class Directory;

std::string attributesText(Directory* session, const char* name, int* err);
std::vector<std::string> searchText(Directory* session, const char* name, int* err);

}  // namespace tessary

#endif  // TESSARY_DIR_SESSION_TEXT_H_
