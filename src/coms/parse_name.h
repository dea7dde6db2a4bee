// parse_name: an X.509 distinguished name from its slash form,
// "/C=US/O=Example/CN=host", as generated certificates are requested.
#ifndef TESSARY_COMS_PARSE_NAME_H_
#define TESSARY_COMS_PARSE_NAME_H_

#include <openssl/x509.h>

namespace tessary {

// A new name (the caller frees it with X509_NAME_free), or none when the
// text is malformed. "/" starts an element and a backslash takes the next
// character as it is; with multi, "+" adds an element to the same
// multi-valued part of the name (otherwise it is an ordinary character).
// Elements of an unknown type or without a value are logged and skipped.
// type is the string type of the values (MBSTRING_UTF8, MBSTRING_ASC ...).
X509_NAME* parse_name(const char* text, long type, int multi);

}  // namespace tessary

#endif  // TESSARY_COMS_PARSE_NAME_H_
