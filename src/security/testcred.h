// The credential helper's side: answers one request read from standard
// input on standard output, then returns the process's exit status.
//
// Arguments: "-testcred" (required), "-nss_workaround", "-debug_creds"
// with "-trace_dir <dir>" (a trace file, "tessary-testcred.out", in that
// directory), "-bufsize <n>" (the account-lookup buffer; 0 for the system's
// suggestion). Exit status: 0 after a complete reply, 1 when the reply
// cannot be written, 11 when the request is short or malformed, 2 for bad
// arguments.
#ifndef TESSARY_SECURITY_TESTCRED_H_
#define TESSARY_SECURITY_TESTCRED_H_

#include "core/host_api.h"

namespace tessary {

TES_HOST_API int testcred(int argc, char** argv);

}  // namespace tessary

#endif  // TESSARY_SECURITY_TESTCRED_H_
