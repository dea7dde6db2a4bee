// The process-wide settings of Oniguruma, made once before the first pattern
// is compiled.
//
// Patterns come from scripts and from search filters sent by peers, so the
// work and memory one pattern may take are bounded: a pattern nested deeper
// than kParseDepthLimit does not compile, and a search that passes the retry
// or backtrack-stack limits ends with an error that the callers treat as no
// match.
#ifndef TESSARY_SEL_ONIG_SETUP_H_
#define TESSARY_SEL_ONIG_SETUP_H_

namespace tessary {

// Nesting depth of groups and quantifiers in a pattern. Parsing recurses per
// level, and patterns are compiled on Java threads with small stacks.
inline constexpr unsigned kParseDepthLimit = 200;
// Backtracking retries in one match attempt, and in one whole search.
inline constexpr unsigned long kRetryLimitInMatch = 1'000'000;
inline constexpr unsigned long kRetryLimitInSearch = 5'000'000;
// Entries of the backtrack stack (a few dozen bytes each).
inline constexpr unsigned kMatchStackLimit = 500'000;

// Initialises Oniguruma with UTF-8 and sets the limits above; later calls do
// nothing. Thread-safe.
void ensureOnigSetUp();

}  // namespace tessary

#endif  // TESSARY_SEL_ONIG_SETUP_H_
