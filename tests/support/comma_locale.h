// A decimal-comma locale for tests of number text: the library must read and
// write "1.5" the same whatever locale the process (or a Java VM started
// under a German locale) has set.
#ifndef TESSARY_TESTS_SUPPORT_COMMA_LOCALE_H_
#define TESSARY_TESTS_SUPPORT_COMMA_LOCALE_H_

#include <string>

namespace tessary::testing {

// Switches LC_NUMERIC to German (decimal comma) for the holder's life and
// restores the previous setting after. A machine that has no German locale
// gets one built with localedef into the build tree on first use.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale();
  ~CommaDecimalLocale();
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Empty when the comma locale is in force; otherwise what went wrong.
  const std::string& error() const { return _error; }

 private:
  std::string _saved;
  std::string _error;
};

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_COMMA_LOCALE_H_
