/*
 * Builds compile-time text tables, indexed by code, for the directory and communications codes
 * from the rows in error_codes.h. Maps POSIX errno values and libcurl result numbers to directory
 * codes by a linear search of small tables. Code without a text gets "Unknown" from the directory
 * lookup and "" from the communications lookup. A number not listed maps to kUndefined.
 */
#include "core/error_codes.h"

#include <array>
#include <cerrno>
#include <cstddef>

namespace tessary {

namespace {

// Texts indexed by code, built from the rows at compile time. A row whose
// code is out of range or repeated stops the build (a throw is not constant).
template <size_t N>
struct TextTable {
  std::array<const char*, N> texts{};
  int offset = 0;

  constexpr void add(int code, const char* text) {
    // offset moves a code to its slot; it is 0 for directory codes.
    int at = code + offset;
    // The duplicate test relies on texts starting all null from its value-initialisation. Because
    // the tables are built in constant expressions, reaching the throw makes the build fail.
    if (at < 0 || at >= static_cast<int>(N) || texts[static_cast<size_t>(at)] != nullptr)
      throw "error code out of range or defined twice";
    texts[static_cast<size_t>(at)] = text;
  }
  constexpr const char* find(int code) const {
    int at = code + offset;
    if (at < 0 || at >= static_cast<int>(N)) return nullptr;
    return texts[static_cast<size_t>(at)];
  }
};

#define TESSARY_ADD_ERROR_TEXT(code, name, text) t.add(code, text);

constexpr auto kDirTexts = [] {
  // The size kLast + 1 makes the index equal the code; slots 0 and 57 stay null and read as
  // "Unknown".
  TextTable<DirError::kLast + 1> t;
  TESSARY_DIR_ERROR_CODES(TESSARY_ADD_ERROR_TEXT)
  return t;
}();

constexpr int kComsLowest = -23;
constexpr auto kComsTexts = [] {
  // 23 slots, offset 23: code -23 lands at 0 and -1 at 22.
  TextTable<-kComsLowest> t;
  t.offset = -kComsLowest;  // -23 at 0, -1 at 22
  TESSARY_COMS_ERROR_CODES(TESSARY_ADD_ERROR_TEXT)
  return t;
}();

#undef TESSARY_ADD_ERROR_TEXT

struct Mapping {
  int from;
  int to;
};

// Several errno values share one code, e.g. EPERM and EACCES both give kErrPermissionDenied.
constexpr Mapping kPosix[] = {
    {EPERM, kErrPermissionDenied}, {ENOENT, kErrObjectNotFound}, {EIO, kErrGenericIo},
    {ECHILD, kErrObjectNotFound}, {ENOMEM, kErrNoResource}, {EACCES, kErrPermissionDenied},
    {EBUSY, kErrGenericIo}, {EEXIST, kErrAlreadyExists}, {EXDEV, kErrBadLink},
    {ENOTDIR, kErrNotDirectory}, {EISDIR, kErrIsDirectory}, {EINVAL, kErrIllegalArgument},
    {EMFILE, kErrNoResource}, {EFBIG, kErrFileTooBig}, {ENOSPC, kErrOutOfSpace},
    {EROFS, kErrReadOnlyFileSystem}, {EMLINK, kErrBadLink}, {EPIPE, kErrGenericIo},
    {ERANGE, kErrIllegalArgument}, {ENAMETOOLONG, kErrNameTooLong}, {ENOLCK, kErrNoResource},
    {ENOTEMPTY, kErrDirectoryNotEmpty}, {ELOOP, kErrLinkLoop}, {EUSERS, kErrNoResource},
    {ENOTSUP, kErrNotImplemented}, {EINPROGRESS, kErrBusy}, {ESTALE, kErrGenericIo},
    {EDQUOT, kErrQuotaExceeded},
};

// libcurl result numbers.
constexpr Mapping kCurl[] = {
    {1, kErrIllegalArgument}, {3, kErrIllegalArgument}, {5, kErrHostLookupFailed},
    {6, kErrHostLookupFailed}, {7, kErrConnectionRefused}, {8, kErrGenericIo}, {11, kErrGenericIo},
    {13, kErrGenericIo}, {15, kErrGenericIo}, {17, kErrGenericIo}, {19, kErrPermissionDenied},
    {21, kErrGenericIo}, {22, kErrGenericIo}, {23, kErrGenericIo}, {25, kErrGenericIo},
    {26, kErrGenericIo}, {27, kErrNoResource}, {28, kErrTimeout}, {30, kErrGenericIo},
    {31, kErrGenericIo}, {34, kErrGenericIo}, {35, kErrSecurityViolation}, {36, kErrGenericIo},
    {47, kErrTooManyRedirects}, {51, kErrUnverifiedPeer}, {52, kErrGenericIo}, {55, kErrGenericIo},
    {56, kErrGenericIo}, {58, kErrBadCertificate}, {59, kErrUnsupportedCipher}, {60, kErrBadCa},
    {61, kErrBadContentEncoding}, {63, kErrMaxFileSize}, {64, kErrAuthMethodUnavailable},
    {67, kErrAuthenticationFailure}, {68, kErrObjectNotFound}, {69, kErrPermissionDenied},
    {70, kErrOutOfSpace}, {71, kErrGenericIo}, {72, kErrGenericIo}, {73, kErrAlreadyExists},
    {77, kErrBadCertificate}, {79, kErrAuthenticationFailure}, {82, kErrBadCrl},
    {83, kErrUnverifiedIssuer}, {84, kErrGenericIo},
};

template <size_t N>
int mapped(const Mapping (&table)[N], int from) {
  // Returns the first row whose from matches.
  for (const Mapping& m : table)
    if (m.from == from) return m.to;
  // Numbers not listed map to kErrUndefined, which is 86.
  return DirError::kUndefined;
}

}  // namespace

const char* DirError::getErrorDescription(int code) {
  const char* text = kDirTexts.find(code);
  return text != nullptr ? text : "Unknown";
}

int DirError::fromPosix(int error) { return mapped(kPosix, error); }

int DirError::fromCurl(int result) { return mapped(kCurl, result); }

const char* messageFromError(int code) {
  // Zero and positive numbers land at index 23 or above, past the table, so they give "".
  const char* text = kComsTexts.find(code);
  return text != nullptr ? text : "";
}

}  // namespace tessary
