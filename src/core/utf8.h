// UTF-8 helpers. Texts are byte strings; a "character" is one
// UTF-8 sequence: a lead byte and the continuation bytes (0x80-0xBF) after
// it, six bytes at most. Nothing here validates: malformed sequences decode
// to some code point, never read past a terminator or a given length, and
// never write past a given size.
#ifndef TESSARY_CORE_UTF8_H_
#define TESSARY_CORE_UTF8_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tessary {

// Length of the sequence from its lead byte alone: 1 for 0x00-0xBF, 2 for
// 0xC0-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF7, 5 for 0xF8-0xFB, 6 for
// 0xFC-0xFF.
int u8_seqlen(const char* s);

// Decodes the character at byte index *i and advances *i past it.
uint32_t u8_nextchar(const char* s, int* i);

// Characters up to the terminator (counting also stops at a character that
// decodes to 0).
int u8_strlen(const char* s);

// Byte offset of character n (0-based), stopping at the terminator.
int u8_offset(const char* s, int n);

// Characters that start before byte `offset`.
int u8_charnum(const char* s, int offset);

// Moves *i to the next character start (not past the terminator) or to the
// previous one (not before 0).
void u8_inc(const char* s, int* i);
void u8_dec(const char* s, int* i);

// Decodes into at most size − 1 code points and a terminating 0; a length of
// −1 means up to the terminator. A sequence that would run past the length
// (or, for −1, over the terminator) ends the decoding. Returns the count.
int u8_toucs(uint32_t* dst, int size, const char* src, int length);

// Encodes code points (a count of −1: up to a 0) into at most `size` bytes,
// terminated when room is left; code points above 0x10FFFF are skipped; stops
// before a sequence that does not fit. Returns the code points consumed.
int u8_toutf8(char* dst, int size, const uint32_t* src, int count);

// 1 to 4 bytes written; 0 for code points above 0x10FFFF.
int u8_wc_toutf8(char* dst, uint32_t cp);

// First occurrence of `cp` in the terminated text, or in its first `size`
// bytes; its character index goes to *index.
const char* u8_strchr(const char* s, uint32_t cp, int* index);
const char* u8_memchr(const char* s, uint32_t cp, size_t size, int* index);

// One code point as escaped text, as in a C string literal: \a \b \t \n \v \f
// \r and "\\\\"; 0-6, 14-31 and 127 as "\\x%hhX"; other ASCII as itself; up to
// 0xFFFF as "\\u%.4hX"; above as "\\U%.8X". Returns snprintf's result.
int u8_escape_wchar(char* buf, int size, uint32_t cp);

// Every character of `src` through u8_escape_wchar (a double quote as "\\\""
// when `quotes` is nonzero); stops before an escape that does not fit whole;
// terminated when room is left. Returns the bytes written.
int u8_escape(char* buf, int size, const char* src, int quotes);

// Reads the escape after a backslash: a b f n r t v; up to three octal
// digits; 'x' with up to two, 'u' up to four, 'U' up to eight hex digits; any
// other character (or such a letter without digits) stands for itself.
// Returns the bytes consumed.
int u8_read_escape_sequence(const char* s, uint32_t* cp);

// Decodes backslash escapes into UTF-8 (other bytes are copied as they are),
// stopping when the next character does not fit; terminated when room is
// left. Returns the bytes written. A backslash at the very end stands for
// itself.
int u8_unescape(char* buf, int size, const char* src);

// Formats like printf and writes the result to standard output as narrow
// UTF-8 bytes (never as wide characters, which would fix stdout's orientation
// against the log's byte writes). Returns the number of characters.
int u8_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int u8_vprintf(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// True when the codeset of a locale name (after the first '.', up to the end
// or '@', '+' or ',') is exactly "UTF-8" or "utf8".
bool u8_is_locale_utf8(const char* locale);

bool octal_digit(char c);
bool hex_digit(char c);

// The code point of the sequence at `p`, or −1: below 0x80 the byte; a lead
// byte 0xC0-0xDF, 0xE0-0xEF or 0xF0-0xF7 with the low six bits of the next 1,
// 2 or 3 bytes (not checked to be continuation bytes); any other lead byte, or
// a terminator inside the sequence, gives −1.
int codePoint(const unsigned char* p);

}  // namespace tessary

#endif  // TESSARY_CORE_UTF8_H_
