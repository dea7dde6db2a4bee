// Runs a piece of a test as the unprivileged user nobody, in a child process:
// the permission cases of tests that run as root.
#ifndef TESSARY_TESTS_SUPPORT_AS_NOBODY_H_
#define TESSARY_TESTS_SUPPORT_AS_NOBODY_H_

#include <sys/types.h>

#include <functional>

namespace tessary::testing {

inline constexpr uid_t kNobody = 65534;

// `body`'s result is the child's exit status (200: the child could not
// become nobody; 255: it did not exit normally).
int asNobody(const std::function<int()>& body);

}  // namespace tessary::testing

#endif  // TESSARY_TESTS_SUPPORT_AS_NOBODY_H_
