// A printf format checked at compile time against the types of its arguments.
//
// The log forms are inline templates, so that an entry below its threshold
// costs one integer compare at the call site; this keeps the compile-time
// format check that a variadic function would get from the compiler.
#ifndef TESSARY_CORE_LOG_FORMAT_H_
#define TESSARY_CORE_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tessary::log_format {

enum class Kind { kSigned, kUnsigned, kFloating, kText, kPointer, kNone };

struct Conversion {
  Kind kind = Kind::kNone;
  int size = 0;  // bytes the integer must have; 0: int or narrower (promoted)
  int starArgs = 0;  // '*' widths and precisions before it, each an int
};

// Reached only when a check fails: not constexpr, so the build stops here.
void invalidLogFormat(const char* why);

constexpr bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parses the conversion starting after '%' at fmt[i]; advances i past it.
constexpr Conversion parseConversion(const char* fmt, size_t& i) {
  Conversion conv;
  while (isFlag(fmt[i])) ++i;
  if (fmt[i] == '*') {
    ++conv.starArgs;
    ++i;
  }
  while (isDigit(fmt[i])) ++i;
  if (fmt[i] == '.') {
    ++i;
    if (fmt[i] == '*') {
      ++conv.starArgs;
      ++i;
    }
    while (isDigit(fmt[i])) ++i;
  }
  // The sizes of the types the modifiers name, which differ between data
  // models (long and size_t are 4 bytes on 32-bit targets).
  int size = 0;
  if (fmt[i] == 'h') {
    ++i;
    if (fmt[i] == 'h') ++i;
  } else if (fmt[i] == 'l') {
    ++i;
    size = static_cast<int>(sizeof(long));
    if (fmt[i] == 'l') {
      ++i;
      size = static_cast<int>(sizeof(long long));
    }
  } else if (fmt[i] == 'j') {
    ++i;
    size = static_cast<int>(sizeof(std::intmax_t));
  } else if (fmt[i] == 'z') {
    ++i;
    size = static_cast<int>(sizeof(size_t));
  } else if (fmt[i] == 't') {
    ++i;
    size = static_cast<int>(sizeof(std::ptrdiff_t));
  } else if (fmt[i] == 'L') {
    ++i;
  }
  char c = fmt[i];
  if (c == '\0') invalidLogFormat("format ends inside a conversion");
  ++i;
  switch (c) {
    case 'd': case 'i': case 'c':
      conv.kind = Kind::kSigned;
      break;
    case 'u': case 'o': case 'x': case 'X':
      conv.kind = Kind::kUnsigned;
      break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      conv.kind = Kind::kFloating;
      break;
    case 's':
      conv.kind = Kind::kText;
      break;
    case 'p':
      conv.kind = Kind::kPointer;
      break;
    default:
      invalidLogFormat("unsupported conversion (%n is never allowed)");
  }
  conv.size = size;
  return conv;
}

template <class T>
constexpr bool fits(const Conversion& conv) {
  using U = std::remove_cv_t<T>;
  switch (conv.kind) {
    case Kind::kSigned:
    case Kind::kUnsigned:
      if constexpr (std::is_enum_v<U>) {
        return conv.size == 0 && sizeof(U) <= 4;
      } else if constexpr (std::is_integral_v<U>) {
        return conv.size == 0 ? sizeof(U) <= 4 : sizeof(U) == static_cast<size_t>(conv.size);
      } else {
        return false;
      }
    case Kind::kFloating:
      return std::is_floating_point_v<U>;
    case Kind::kText:
      return std::is_same_v<U, const char*> || std::is_same_v<U, char*> ||
             std::is_same_v<U, std::nullptr_t>;
    case Kind::kPointer:
      return std::is_pointer_v<U> || std::is_same_v<U, std::nullptr_t>;
    case Kind::kNone:
      return false;
  }
  return false;
}

template <class T>
constexpr bool isIntArgument() {
  return std::is_integral_v<std::remove_cv_t<T>> && sizeof(T) <= 4;
}

template <class... Args>
constexpr void check(const char* fmt) {
  constexpr size_t count = sizeof...(Args);
  bool (*fitters[count + 1])(const Conversion&) = {&fits<Args>..., nullptr};
  bool intArgs[count + 1] = {isIntArgument<Args>()..., false};
  size_t next = 0;
  for (size_t i = 0; fmt[i] != '\0';) {
    if (fmt[i++] != '%') continue;
    if (fmt[i] == '%') {
      ++i;
      continue;
    }
    Conversion conv = parseConversion(fmt, i);
    for (int s = 0; s < conv.starArgs; ++s) {
      if (next >= count || !intArgs[next]) invalidLogFormat("'*' needs an int argument");
      ++next;
    }
    if (next >= count) invalidLogFormat("more conversions than arguments");
    if (!fitters[next](conv)) invalidLogFormat("argument type does not match its conversion");
    ++next;
  }
  if (next != count) invalidLogFormat("more arguments than conversions");
}

}  // namespace tessary::log_format

namespace tessary {

// A string-literal format whose conversions match Args.
template <class... Args>
class LogFormat {
 public:
  template <size_t N>
  consteval LogFormat(const char (&fmt)[N]) : _text(fmt) {  // NOLINT: implicit by design
    log_format::check<Args...>(fmt);
  }
  const char* text() const { return _text; }

 private:
  const char* _text;
};

}  // namespace tessary

#endif  // TESSARY_CORE_LOG_FORMAT_H_
