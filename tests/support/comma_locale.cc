#include "support/comma_locale.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tessary::testing {

namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "de_DE.UTF-8";

bool commaInForce() { return std::strcmp(localeconv()->decimal_point, ",") == 0; }

// Builds the locale under TESSARY_TEST_LOCALE_DIR unless an earlier run did.
// Test programs run side by side, so each builds into a directory of its own
// and renames it into place; the loser of a race removes its copy.
std::string buildLocale(const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target / "LC_NUMERIC", ec)) return "";
  fs::create_directories(target.parent_path(), ec);
  fs::path scratch = target.string() + ".build-" + std::to_string(getpid());
  fs::remove_all(scratch, ec);
  std::string command = "localedef -i de_DE -f UTF-8 '" + scratch.string() + "' >/dev/null 2>&1";
  int rc = std::system(command.c_str());
  if (rc != 0 || !fs::exists(scratch / "LC_NUMERIC", ec)) {
    fs::remove_all(scratch, ec);
    return "localedef -i de_DE -f UTF-8 failed (is the Debian package locales installed?)";
  }
  fs::rename(scratch, target, ec);
  fs::remove_all(scratch, ec);
  return fs::exists(target / "LC_NUMERIC", ec) ? "" : "cannot place the built locale";
}

// Loads the built locale; LOCPATH is set only while it loads, so that other
// locale names keep resolving as usual.
bool loadBuilt(const fs::path& dir) {
  const char* old = std::getenv("LOCPATH");
  std::string saved = old != nullptr ? old : "";
  setenv("LOCPATH", dir.c_str(), 1);
  bool ok = std::setlocale(LC_NUMERIC, kName) != nullptr;
  if (old != nullptr)
    setenv("LOCPATH", saved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  return ok;
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  _saved = current != nullptr ? current : "C";
  for (const char* name : {kName, "de_DE.utf8", "de_DE"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && commaInForce()) return;
  }
  fs::path dir = TESSARY_TEST_LOCALE_DIR;
  _error = buildLocale(dir / kName);
  if (!_error.empty()) return;
  if (!loadBuilt(dir) || !commaInForce()) _error = "the built locale has no decimal comma";
}

CommaDecimalLocale::~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, _saved.c_str()); }

}  // namespace tessary::testing
