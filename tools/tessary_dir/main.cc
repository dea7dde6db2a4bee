// tessary-dir: reads a directory server's tree from the command line, the
// way a host program does: it starts a client session with a session
// certificate and asks through it. Results are JSON on standard output;
// failures are the directory's error text on standard error, with status 1
// (2 for a wrong command line).
//
//   tessary-dir --server HOST:PORT --cert FILE --key FILE [--domain NAME]
//               [--server-key PEM] [--ca FILE] [--timeout SECONDS]
//               get|acl|list|search NAME [FILTER]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bridge/library_entry.h"
#include "coms/coms_settings.h"
#include "coms/tls_context.h"
#include "core/error_codes.h"
#include "core/log.h"
#include "dir/class_enumeration.h"
#include "dir/directory.h"
#include "dir/directory_enumeration.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_spi.h"
#include "values/acl.h"
#include "values/attributes.h"
#include "values/dir_name.h"
#include "values/dir_name_entry.h"
#include "values/string_builder.h"

namespace {

using namespace tessary;

// Parses the command line into Options, then sets up the library in a fixed order: log sink,
// tessary_init, CA file and wait times, an optional pinned server key, and the client certificate
// and key. With these it starts a client directory session, and run performs one query (get, acl,
// list or search) and prints the result as JSON on standard output. The session is disposed before
// tessary_close. Exit status is 0 on success, 1 for directory errors, and 2 for a bad command line
// or unreadable key and certificate files.
constexpr const char kUsage[] =
    "usage: tessary-dir --server HOST:PORT --cert FILE --key FILE [--domain NAME]\n"
    "                   [--server-key PEM] [--ca FILE] [--timeout SECONDS]\n"
    "                   get|acl|list|search NAME [FILTER]\n"
    "  get     the attributes of NAME\n"
    "  acl     the ACL of NAME\n"
    "  list    the classes of NAME's children\n"
    "  search  NAME's children that FILTER (a name component such as\n"
    "          host:os=<Lin.*>) accepts; without FILTER, NAME's last\n"
    "          component is the filter\n"
    "  --server-key  a PEM file with the public key the server must present\n"
    "                (instead of verifying its certificate chain)\n"
    "  --ca          a PEM file of CA certificates to trust for the server\n"
    "  --timeout     seconds to wait for the connection and for each reply\n";

// Filled only by parse; a timeoutSeconds of 0 leaves the library's wait times as they are, since
// main changes them only when it is positive.
struct Options {
  std::string host, port, cert, key, domain, serverKey, ca, command, name, filter;
  int timeoutSeconds = 0;
};

// Any false return becomes the usage text and status 2 in main. Each flag consumes the next
// argument, other "--" words are rejected, and every other word is positional: two positional
// words, or three only for search.
bool parse(int argc, char** argv, Options* o) {
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances the outer loop's i past the consumed value, so the value is never read as a
    // positional word; fails when the flag is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string server, timeout;
    if (arg == "--server") {
      if (!value(&server)) return false;
      // Splits at the last colon, so "localhost:7000" gives host "localhost" and port "7000", and
      // a host that itself contains colons keeps them.
      const size_t colon = server.rfind(':');
      if (colon == std::string::npos) return false;
      o->host = server.substr(0, colon);
      o->port = server.substr(colon + 1);
    } else if (arg == "--cert") {
      if (!value(&o->cert)) return false;
    } else if (arg == "--key") {
      if (!value(&o->key)) return false;
    } else if (arg == "--domain") {
      if (!value(&o->domain)) return false;
    } else if (arg == "--server-key") {
      if (!value(&o->serverKey)) return false;
    } else if (arg == "--ca") {
      if (!value(&o->ca)) return false;
    } else if (arg == "--timeout") {
      if (!value(&timeout)) return false;
      // atoi yields 0 for text that is not a number, so "abc", "0" and negative values all fail
      // the check below.
      o->timeoutSeconds = std::atoi(timeout.c_str());
      if (o->timeoutSeconds <= 0) return false;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      rest.push_back(arg);
    }
  }
  // --server, --cert and --key are required; host stays empty without --server.
  if (rest.size() < 2 || rest.size() > 3 || o->host.empty() || o->cert.empty() || o->key.empty())
    return false;
  o->command = rest[0];
  o->name = rest[1];
  if (rest.size() == 3) o->filter = rest[2];
  const bool known = o->command == "get" || o->command == "acl" || o->command == "list" ||
                     o->command == "search";
  // A FILTER is accepted only with search, so "get NAME X" is rejected.
  return known && (rest.size() == 2 || o->command == "search");
}

// An unopenable file and an empty one both give an empty string; the contents are read in binary,
// 4096 bytes at a time.
std::string readFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

std::string jsonString(const char* s) {
  std::string out = "\"";
  for (const char* p = s != nullptr ? s : ""; *p != '\0'; ++p) {
    const auto ch = static_cast<unsigned char>(*p);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

// Null attributes and a null toJSON result both print as {}; the text toJSON returns is released
// with free once copied.
std::string attributesJson(Attributes* a) {
  if (a == nullptr) return "{}";
  char* text = a->toJSON(nullptr);
  std::string out = text != nullptr ? text : "{}";
  std::free(text);
  return out;
}

// Always returns 1, so callers can return its result directly as the exit status.
int fail(int code) {
  std::fprintf(stderr, "tessary-dir: %s (%d)\n", DirError::getErrorDescription(code), code);
  return 1;
}

// parse has already limited the command to four values, so the final else branch is search.
int run(Directory* d, const Options& o) {
  int err = 0;
  std::string text = o.name;
  // Joins NAME and FILTER with a slash unless NAME is empty or already ends in one: "host:a" and
  // "os=<Lin.*>" give "host:a/os=<Lin.*>". Only search can have a filter.
  if (!o.filter.empty()) text += (text.empty() || text.back() == '/' ? "" : "/") + o.filter;
  std::unique_ptr<DirName> name(DirName::createFromString(text.c_str(), &err));
  if (!name) return fail(err);
  std::string out;
  if (o.command == "get") {
    std::unique_ptr<Attributes> attrs(d->getAttributes(*name, &err));
    if (!attrs) return fail(err);
    out = attributesJson(attrs.get());
  } else if (o.command == "acl") {
    std::unique_ptr<Acl> acl(d->getAcl(*name, &err));
    if (!acl) return fail(err);
    out = "{\"acl\": " + jsonString(acl->getText()) + "}";
  } else if (o.command == "list") {
    std::unique_ptr<ClassEnumeration> classes(d->list(*name, &err));
    if (!classes) return fail(err);
    out = "[";
    for (int i = 0; i < classes->count(); ++i)
      out += (i ? ", " : "") + jsonString(classes->at(static_cast<size_t>(i)).c_str());
    out += "]";
  } else {
    std::unique_ptr<DirectoryEnumeration> rows(d->search(*name, nullptr, &err));
    if (!rows) return fail(err);
    out = "[";
    StringBuilder entry;
    for (int i = 0; i < rows->count(); ++i) {
      const auto& row = rows->row(static_cast<size_t>(i));
      // The builder is reused across rows, so it is cleared first; a row without a name prints as
      // "".
      entry.clear();
      if (row.name) row.name->appendText(entry);
      // Rows are separated by ",\n " so each row starts a new line of the output.
      out += std::string(i ? ",\n " : "") + "{\"name\": " + jsonString(entry.get()) +
             ", \"attributes\": " + attributesJson(row.attrs.get());
      // The acl key appears only for rows that carry an ACL.
      if (row.acl) out += ", \"acl\": " + jsonString(row.acl->getText());
      out += "}";
    }
    out += "]";
  }
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Library log output goes to /dev/null, so standard output holds only the JSON and standard
  // error only this tool's messages.
  setLog("/dev/null");
  tessary_init();
  // Settings are changed after tessary_init and before the session is started.
  if (!o.ca.empty()) comsSettings().caFile = o.ca;
  if (o.timeoutSeconds > 0) {
    netClientSettings().connectWaitMs = o.timeoutSeconds * 1000;
    netClientSettings().replyWaitMs = o.timeoutSeconds * 1000;
  }
  // With --domain the key is "D" plus the domain; otherwise "H" plus host and port, e.g.
  // "Hlocalhost:7000" for --server localhost:7000.
  const std::string providerKey = !o.domain.empty() ? "D" + o.domain : "H" + o.host + ":" + o.port;
  if (!o.serverKey.empty() && !NetClientSPI::setKeyOnFile(providerKey, readFile(o.serverKey))) {
    std::fprintf(stderr, "tessary-dir: no public key in %s\n", o.serverKey.c_str());
    return 2;
  }
  X509Handle cert = readCertificateFile(o.cert.c_str());
  EvpPkeyHandle key = readPrivateKeyFile(o.key.c_str());
  if (!cert || !key) {
    std::fprintf(stderr, "tessary-dir: unreadable certificate or key (%s, %s)\n", o.cert.c_str(),
                 o.key.c_str());
    return 2;
  }
  int err = 0;
  Directory* d = Directory::startClientDirectoryService(
      o.domain.empty() ? nullptr : o.domain.c_str(), o.host.c_str(), o.port.c_str(),
      cert.release(), key.release(), &err);
  // A null directory with err still 0 is reported as kErrNoServiceProvider, so fail always has a
  // code to describe.
  if (d == nullptr) return fail(err != 0 ? err : kErrNoServiceProvider);
  const int status = run(d, o);
  // Output is flushed before the directory and library are shut down.
  std::fflush(stdout);
  Directory::dispose(d);
  tessary_close();
  return status;
}
