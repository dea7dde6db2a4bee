// Compiled, not run: each FORMAT_CASE must fail to build except case 0.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"

void formats(const char* text, int n, long long big, double d, std::string s) {
  using namespace tessary;
#if FORMAT_CASE == 0
  log(0, "%s %d %lld %5.2f %p %% %*d %c %u %zu", text, n, big, d, static_cast<void*>(nullptr), 3,
      n, 'x', 7u, sizeof(n));
  log(_debug_java, 5, 0, 0, "Unexpected Java exception at %s, line %d", text, n);
  log(3, 0, 0LL, "no arguments");
  // Each modifier with the type it names, whatever that type's size here.
  log(0, "%ld %lu %zu %jd %td", 1L, 2UL, sizeof(n), intmax_t{3}, ptrdiff_t{4});
#elif FORMAT_CASE == 1
  log(0, "%d", text);  // text for an integer
#elif FORMAT_CASE == 2
  log(0, "%s", s);  // a std::string is not text for printf
#elif FORMAT_CASE == 3
  log(0, "%d %d", n);  // too few arguments
#elif FORMAT_CASE == 4
  log(0, "%d", n, n);  // too many arguments
#elif FORMAT_CASE == 5
  log(0, "%d", big);  // 64-bit integer without 'll'
#elif FORMAT_CASE == 6
  log(0, "%n", &n);  // never allowed
#elif FORMAT_CASE == 7
  const char* runtime = text;
  log(0, runtime);  // formats are literals
#endif
  (void)text, (void)n, (void)big, (void)d, (void)s;
}
