// The small file interface the expression language reads scripts through:
// what a path is, a file's whole text, a directory's entries.
#ifndef TESSARY_SEL_SCRIPT_FILES_H_
#define TESSARY_SEL_SCRIPT_FILES_H_

#include <string>
#include <vector>

namespace tessary {

enum class ScriptPathKind { kFile, kDirectory, kOther };

// Scripts larger than this are refused (95, "Maximum File Size Exceeded").
inline constexpr long long kMaxScriptFileSize = 64LL << 20;

// What names a file whatever the path it is reached by.
struct ScriptFileId {
  unsigned long long device;
  unsigned long long inode;
  auto operator<=>(const ScriptFileId&) const = default;
};

// 0 and the kind of path, else an errno value.
int examineScriptPath(const std::string& path, ScriptPathKind* kind, ScriptFileId* fileId);
// 0 and the file's bytes, else an error number.
int readScriptFile(const std::string& path, std::string* text);
// 0 and the entry names (without "." and ".."), sorted, else an errno value.
int listScriptDirectory(const std::string& path, std::vector<std::string>* names);

// Where the three functions above read. The composition root points them at
// the file store; until then (or after null) they use the OS layer.
struct ScriptFileSource {
  int (*examine)(const std::string& path, ScriptPathKind* kind, ScriptFileId* fileId);
  int (*read)(const std::string& path, std::string* text);
  int (*list)(const std::string& path, std::vector<std::string>* names);
};
void setScriptFileSource(const ScriptFileSource* source);

}  // namespace tessary

#endif  // TESSARY_SEL_SCRIPT_FILES_H_
