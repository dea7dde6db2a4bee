// Text helpers: number trimming and reading, URL encoding, hexadecimal
// dumps, MD5 digest text and ASCII character classes. None of them depends
// on the process locale.
#ifndef TESSARY_CORE_TEXT_UTILS_H_
#define TESSARY_CORE_TEXT_UTILS_H_

#include <cstdio>
#include <string_view>

namespace tessary {

// Trims a "%f" number in place: after the first '.', trailing '0's are removed
// while more than one character follows the '.'. "1.000000" → "1.0",
// "2.500000" → "2.5"; a text without '.' is left alone.
void trimNumeric(char* text);

// strtod and base-10 strtol as they read in the C locale, whatever locale the
// process (or the Java VM hosting it) has set: "1.5" is one and a half under
// a decimal comma too. Same syntax otherwise: leading white space, a sign,
// hexadecimal, "inf" and "nan" for doubles, and *end after the longest
// prefix that forms a number (at text when none does).
double strtodC(const char* text, char** end);
long strtolC(const char* text, char** end);

// ASCII white space (space and \t through \r), digits, letters and lower
// case: no locale turns another byte into a space or 'I' into a dotless i.
inline bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiOctalDigit(char c) { return c >= '0' && c <= '7'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A new text (released with free): ASCII letters, digits and "-._~" copied, a
// space as '+', every other byte as '%' and two lower-case hex digits.
char* urlEncode(const char* text);

// Dumps in rows of 32 bytes: per byte two lower-case hex digits and a space,
// three spaces per position missing from a short last row, then the bytes as
// characters ('.' for an unprintable one).
// hex: each row and a line break to standard output, then "%d bytes...\n".
void hex(const unsigned char* data, int n);
// The same to a stream (hex uses stdout).
void hexTo(FILE* out, const unsigned char* data, int n);
// logHex: "--- %d bytes...", one always-written log entry per row, then "---".
void logHex(const unsigned char* data, int n);

// Writes the 16 bytes of `digest` as 32 lower-case hex digits and a terminator
// (33 bytes).
void md5_digestToString(const unsigned char* digest, char* out);

// Equal length and equal bytes once ASCII letters are folded to lower case;
// other bytes (UTF-8 included) compare as they are, whatever the locale.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

namespace text_detail {
// One dump row of `n` (1-32) bytes, terminated; `row` needs 129 bytes.
void dumpRow(const unsigned char* data, int n, char* row);
}  // namespace text_detail

}  // namespace tessary

#endif  // TESSARY_CORE_TEXT_UTILS_H_
