// tessary-credhelper: the credential helper program the library starts for
// every account question (see security/testcred.h). It sits beside the
// library, where the library looks for it by default.
#include "security/testcred.h"

int main(int argc, char** argv) { return tessary::testcred(argc, argv); }
