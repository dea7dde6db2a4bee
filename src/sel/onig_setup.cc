/*
 * Configures Oniguruma once per process with UTF-8 and the header's parse-depth, retry and stack
 * limits.
 */
#include "sel/onig_setup.h"

#include <oniguruma.h>

#include <mutex>

namespace tessary {

namespace {

void setUp() {
  OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
  onig_initialize(encodings, 1);
  onig_set_parse_depth_limit(kParseDepthLimit);
  onig_set_retry_limit_in_match(kRetryLimitInMatch);
  onig_set_retry_limit_in_search(kRetryLimitInSearch);
  onig_set_match_stack_limit_size(kMatchStackLimit);
}

}  // namespace

void ensureOnigSetUp() {
  static std::once_flag once;
  // call_once runs setUp a single time, even when threads race here.
  std::call_once(once, setUp);
}

}  // namespace tessary
