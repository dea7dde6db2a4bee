/*
 * Gives the text of a directory error code and converts POSIX error numbers and libcurl result
 * numbers into directory codes. The texts are an array indexed directly by code, and a
 * compile-time check keeps its length at kLast + 1 so that each code from kFirst to kLast has a
 * slot. Both conversions scan a small from/to table front to back and fall back to kUndefined when
 * nothing matches. The conversions are many-to-one, so a directory code cannot be turned back into
 * the number it came from.
 */
#include "dir/dir_error.h"

#include <cerrno>
#include <iterator>

namespace tessary {

namespace {

// Indexed by code; code 57 has no text.
constexpr const char* kTexts[] = {
    /*   0 */ nullptr,
    /*   1 */ "Unmatched quote",
    /*   2 */ "Deliminer not found",
    /*   3 */ "Missing or buffer too small",
    /*   4 */ "Missing colon",
    /*   5 */ "Missing equal sign",
    /*   6 */ "Missing domain name",
    /*   7 */ "Missing host name",
    /*   8 */ "Unmatched '<'",
    /*   9 */ "No Service Provider",
    /*  10 */ "Illegal regular expression",
    /*  11 */ "Not connected",
    /*  12 */ "Illegal Root Classname",
    /*  13 */ "Timeout",
    /*  14 */ "Protocol Error",
    /*  15 */ "Object Not Found",
    /*  16 */ "Type Mismatch",
    /*  17 */ "No Java/Object Mapping",
    /*  18 */ "Marshall Error",
    /*  19 */ "Login Timeout",
    /*  20 */ "Login failure",
    /*  21 */ "Not Implemented",
    /*  22 */ "Write Failure",
    /*  23 */ "Permission Denied",
    /*  24 */ "Illegal Argument",
    /*  25 */ "Unexpected Java Exception",
    /*  26 */ "Java Object: No default constructor",
    /*  27 */ "No list type",
    /*  28 */ "Generic I/O Error",
    /*  29 */ "No Such Asset",
    /*  30 */ "Directory error looking up asset",
    /*  31 */ "Waiting for future result",
    /*  32 */ "Not configured as a server",
    /*  33 */ "Already exists",
    /*  34 */ "System Failed",
    /*  35 */ "Directory not empty",
    /*  36 */ "Path does not start with a windows filesystem",
    /*  37 */ "Security Violation (key on connect != expected key)",
    /*  38 */ "Host lookup failed",
    /*  39 */ "System resource not available",
    /*  40 */ "Connection refused",
    /*  41 */ "Connect timeout",
    /*  42 */ "Authentication Failure",
    /*  43 */ "Must Restart",
    /*  44 */ "Invalid Object",
    /*  45 */ "Unexpected or illegal member",
    /*  46 */ "Variable not defined",
    /*  47 */ "Illegal Array Operation",
    /*  48 */ "Missing Arguments",
    /*  49 */ "Object cannot be converted to a useful type",
    /*  50 */ "No such property",
    /*  51 */ "Class not found",
    /*  52 */ "No matching constructor",
    /*  53 */ "No matching member function",
    /*  54 */ "Unexpected exception",
    /*  55 */ "Unsupported array operation",
    /*  56 */ "Array index out of bounds",
    /*  57 */ nullptr,
    /*  58 */ "Not Manual Trigger",
    /*  59 */ "Object Is Disabled",
    /*  60 */ "Host is down or unreachable",
    /*  61 */ "Network is down or unreachable",
    /*  62 */ "Waiting on asset data",
    /*  63 */ "No lock",
    /*  64 */ "Lock timeout",
    /*  65 */ "Missing control info",
    /*  66 */ "No SSH Host Key",
    /*  67 */ "Unable to find password entry for user",
    /*  68 */ "Bad or missing RSA key",
    /*  69 */ "Authentication method not available",
    /*  70 */ "Unable to confirm.  Try again later",
    /*  71 */ "Busy.  Operation is still executing",
    /*  72 */ "Data Integrity Violation",
    /*  73 */ "No such endpoint",
    /*  74 */ "Security Object Decrypt Failure",
    /*  75 */ "No Module Implementing Endpoint",
    /*  76 */ "Module Failed or Failed to Load",
    /*  77 */ "File System Quota Exceeded",
    /*  78 */ "File Too Big for File System",
    /*  79 */ "Is a Directory",
    /*  80 */ "Links Create a Loop",
    /*  81 */ "Name Too Large for File System",
    /*  82 */ "Bad Link",
    /*  83 */ "Out of Space",
    /*  84 */ "A Component of the Specified Path was not a Directory",
    /*  85 */ "Read Only File System",
    /*  86 */ "Error but Not Defined",
    /*  87 */ "Too many redirects",
    /*  88 */ "Bad Certificate",
    /*  89 */ "Cannot Agree Or Request for Unsupported Cipher",
    /*  90 */ "Bad CA",
    /*  91 */ "Bad Content Encoding",
    /*  92 */ "Bad CRL",
    /*  93 */ "Unable to Verify Certificate Issuer",
    /*  94 */ "Unable to Verify Peer",
    /*  95 */ "Maximum File Size Exceeded",
    /*  96 */ "No Login; Logout was called",
    /*  97 */ "Expected boolean value",
    /*  98 */ "Expected assignable value",
    /*  99 */ "Operand illegal for math operation",
    /* 100 */ "Value cannot be dereferenced",
    /* 101 */ "Operand illegal for binary operation",
    /* 102 */ "Workflow Exception",
    /* 103 */ "Endpoint Exception",
    /* 104 */ "Not valid for proxy",
    /* 105 */ "Syntax Error",
    /* 106 */ "Unmatched ?> in string expand",
    /* 107 */ "Function call on null object",
    /* 108 */ "Function call failed",
    /* 109 */ "Prototype name was expected",
    /* 110 */ "Attempt to dereferenced null pointer",
    /* 111 */ "No such function",
    /* 112 */ "Group Exception",
    /* 113 */ "No proper stack frame",
    /* 114 */ "Unable to find native identity to login",
    /* 115 */ "Unable to check out password to perform native login",
    /* 116 */ "Unable to decrypt password from secure container",
    /* 117 */ "Incompatible product versions detected",
    /* 118 */ "User account is disabled or in an invalid state",
    /* 119 */
    "Login provider failure (AD cannot be contacted, network failure or other infrastructure "
    "problem)",
    /* 120 */ "CMDB Exception",
    /* 121 */ "Persistence Exception",
    /* 122 */ "Deprecated Exception",
    /* 123 */ "Cannot read property of undefined or null object",
};
// A code added to DirError without a text row, or a row added without raising kLast, stops the
// build here. Slot 0 is null because 0 means success and lies below kFirst.
static_assert(std::size(kTexts) == DirError::kLast + 1);

// One conversion row: an outside number and the directory code it becomes.
struct Mapping {
  int from;
  int to;
};

// Several numbers share a code: EPERM and EACCES both give 23 (Permission Denied), and ENOMEM,
// EMFILE, ENOLCK and EUSERS all give 39.
constexpr Mapping kPosix[] = {
    {EPERM, 23},   {ENOENT, 15},    {EIO, 28},      {ECHILD, 15},        {ENOMEM, 39},
    {EACCES, 23},  {EBUSY, 28},     {EEXIST, 33},   {EXDEV, 82},         {ENOTDIR, 84},
    {EISDIR, 79},  {EINVAL, 24},    {EMFILE, 39},   {EFBIG, 78},         {ENOSPC, 83},
    {EROFS, 85},   {EMLINK, 82},    {EPIPE, 28},    {ERANGE, 24},        {ENAMETOOLONG, 81},
    {ENOLCK, 39},  {ENOTEMPTY, 35}, {ELOOP, 80},    {EUSERS, 39},        {ENOTSUP, 21},
    {EINPROGRESS, 71}, {ESTALE, 28}, {EDQUOT, 77},
};

// libcurl result numbers.
constexpr Mapping kCurl[] = {
    {1, 24},  {3, 24},  {5, 38},  {6, 38},  {7, 40},  {8, 28},  {11, 28}, {13, 28}, {15, 28},
    {17, 28}, {19, 23}, {21, 28}, {22, 28}, {23, 28}, {25, 28}, {26, 28}, {27, 39}, {28, 13},
    {30, 28}, {31, 28}, {34, 28}, {35, 37}, {36, 28}, {47, 87}, {51, 94}, {52, 28}, {55, 28},
    {56, 28}, {58, 88}, {59, 89}, {60, 90}, {61, 91}, {63, 95}, {64, 69}, {67, 42}, {68, 15},
    {69, 23}, {70, 83}, {71, 28}, {72, 28}, {73, 33}, {77, 88}, {79, 42}, {82, 92}, {83, 93},
    {84, 28},
};

// Linear scan; the first row whose from matches wins. A number absent from the table, including 0,
// gives kUndefined (86, "Error but Not Defined"), so callers should convert only failures.
template <size_t N>
int mapped(const Mapping (&table)[N], int from) {
  for (const Mapping& m : table)
    if (m.from == from) return m.to;
  return DirError::kUndefined;
}

}  // namespace

const char* DirError::getErrorDescription(int code) {
  // The range test comes first so the array is never indexed outside its bounds. Examples: 13
  // gives "Timeout"; 0, 57 and 124 give "Unknown". The text is static and must not be freed.
  if (code < kFirst || code > kLast || kTexts[code] == nullptr) return "Unknown";
  return kTexts[code];
}

// ENOENT gives 15 (Object Not Found), EEXIST gives 33 (Already exists); an errno not in kPosix
// gives 86.
int DirError::fromPosix(int error) { return mapped(kPosix, error); }

// Result 28 gives 13 (Timeout) and 7 gives 40 (Connection refused); results not in kCurl give 86.
int DirError::fromCurl(int result) { return mapped(kCurl, result); }

}  // namespace tessary
