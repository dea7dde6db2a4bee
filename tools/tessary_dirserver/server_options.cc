/*
 * Turns the tool's argv into a ServerOptions record and supplies the usage text.
 * parseServerOptions looks each argument up in two tables. The first holds flags that set a bool.
 * The second holds options that consume the next argument through a small taker function, which
 * writes straight into *out or its behaviour member. Two rules that span options are checked after
 * the loop. The first failure stops parsing and returns 2 with a message, and a repeated option
 * overwrites its earlier value.
 */
#include "server_options.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>

namespace tessary::dirserver {

namespace {

// The upper bound for the counting options is 1,073,741,824, which still fits an int, so the
// static_cast<int> conversions below keep the value.
constexpr long kMaxCount = 1L << 30;

// Parses all of text as a non-negative decimal no larger than max, and writes *out only on
// success. With max 65535, "8080" gives 8080. "80x" fails because end stops at the 'x', and
// "70000" fails the range check. "-1" parses but fails v < 0. Empty text, or a number too large
// for long, fails through ec.
bool number(std::string_view text, long max, long* out) {
  long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) return false;
  *out = v;
  return true;
}

// HOST:PORT, the port a number up to 65535 (0: any free port).
bool listenAddress(std::string_view text, ServerOptions* out) {
  // The last colon splits host from port, so a host holding colons keeps them, and text with no
  // colon is refused. For example, "localhost:8080" gives host "localhost" and port text "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  long port = 0;
  if (!number(text.substr(colon + 1), 65535, &port)) return false;
  out->listenHost = std::string(text.substr(0, colon));
  // The port is stored re-printed from the parsed number, so "0080" becomes "80".
  out->listenPort = std::to_string(port);
  return true;
}

}  // namespace

// Maps the host as given to what bind should use. The every-address spellings give no value,
// "localhost" gives the loopback address, and any other text passes through unchanged.
std::optional<std::string> ServerOptions::bindAddress() const {
  if (listenHost.empty() || listenHost == "*" || listenHost == "0.0.0.0") return std::nullopt;
  if (listenHost == "localhost") return std::string("127.0.0.1");
  return listenHost;
}

int parseServerOptions(int argc, char** argv, ServerOptions* out, std::string* error) {
  Behaviour& b = out->behaviour;
  // Options with a value: how each takes it (false: the value is wrong).
  using Taker = std::function<bool(const char*)>;
  // A text option stores its value even when it is empty. An empty value still reports failure, so
  // parsing stops with a bad-value error.
  auto text = [](std::optional<std::string>* field) {
    return [field](const char* v) {
      *field = v;
      return *v != '\0';
    };
  };
  // A numeric option must pass number() with its own max before set runs. For example, "--delay-ms
  // 700000" fails because 700000 > 600000, and nothing is set.
  auto count = [](long max, auto set) {
    return [max, set](const char* v) {
      long n = 0;
      if (!number(v, max, &n)) return false;
      set(n);
      return true;
    };
  };
  const std::map<std::string_view, Taker> withValue = {
      {"--listen", [out](const char* v) { return listenAddress(v, out); }},
      {"--tree", text(&out->treeFile)},
      {"--domain", text(&out->domain)},
      {"--pki",
       [out](const char* v) {
         out->pkiDir = v;
         return *v != '\0';
       }},
      {"--cert", text(&out->certFile)},
      {"--key", text(&out->keyFile)},
      {"--log", text(&out->logFile)},
      {"--push", text(&out->pushFile)},
      {"--issue-session", text(&out->issueUser)},
      {"--identity", text(&out->issueIdentity)},
      {"--out", text(&out->outPrefix)},
      {"--days", count(36500, [out](long n) { out->validDays = static_cast<int>(n); })},
      {"--complete-version",
       count(kMaxCount, [&b](long n) { b.completeVersion = static_cast<int>(n); })},
      {"--drop-after", count(kMaxCount,
                             [&b](long n) {
                               // --drop-after and --close-after share one counter and differ only
                               // in closeInstead. Whichever comes last decides both N and how the
                               // connection ends.
                               b.dropAfter = n;
                               b.closeInstead = false;
                             })},
      {"--close-after", count(kMaxCount,
                              [&b](long n) {
                                b.dropAfter = n;
                                b.closeInstead = true;
                              })},
      {"--delay-ms", count(600000, [&b](long n) { b.delayMs = static_cast<int>(n); })},
      {"--rows-per-part",
       count(kMaxCount, [&b](long n) { b.rowsPerPart = static_cast<size_t>(n); })},
  };
  // These options take no value. "-h" and "--help" set the same field, and help does not stop the
  // loop, so an unknown option after it still yields 2.
  const std::map<std::string_view, bool*> flags = {
      {"--refuse", &b.refuse},
      {"--silent", &b.silent},
      {"--silent-handshake", &b.silentHandshake},
      {"--no-domain-attributes", &b.noDomainAttributes},
      {"--help", &out->help},
      {"-h", &out->help},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
      continue;
    }
    auto option = withValue.find(arg);
    if (option == withValue.end()) {
      *error = "unknown option " + std::string(arg);
      return 2;
    }
    if (i + 1 >= argc) {
      *error = std::string(arg) + " needs a value";
      return 2;
    }
    // ++i takes the next argument as the value whatever it looks like, so "--tree --silent" uses
    // "--silent" as the file. The message reads argv[i] after the increment, which is the rejected
    // value.
    if (!option->second(argv[++i])) {
      *error = "bad value for " + std::string(arg) + ": " + argv[i];
      return 2;
    }
  }
  if (out->certFile.has_value() != out->keyFile.has_value()) {
    *error = "--cert and --key go together";
    return 2;
  }
  if (out->issueUser && !out->outPrefix) {
    *error = "--issue-session needs --out PREFIX";
    return 2;
  }
  return 0;
}

const char* usageText() {
  return "Usage: tessary-dirserver [--listen HOST:PORT] [--tree FILE] [--pki DIR]\n"
         "                         [--cert FILE --key FILE] [OPTIONS]\n"
         "       tessary-dirserver [--pki DIR] --issue-session USER [--domain NAME]\n"
         "                         --out PREFIX [--identity TEXT] [--days N]\n"
         "\n"
         "Serves a directory tree to clients of the directory protocol over TLS.\n"
         "Once it listens it prints \"listening on HOST:PORT\" on standard output;\n"
         "SIGTERM or SIGINT stop it.\n"
         "\n"
         "  --listen HOST:PORT    where to listen (default 127.0.0.1:0; port 0 takes a\n"
         "                        free port; HOST * listens on every address)\n"
         "  --tree FILE           the tree to serve, as JSON (README: \"tessary-dirserver\");\n"
         "                        without it a small sample tree\n"
         "  --domain NAME         the domain served (default: the tree's, else tessary);\n"
         "                        with --issue-session, the session's domain\n"
         "  --pki DIR             the server's own CA, made on first use (default\n"
         "                        $XDG_RUNTIME_DIR/tessary-dirserver-pki or\n"
         "                        /tmp/tessary-dirserver-UID/pki); clients trust DIR/ca.crt,\n"
         "                        and their certificates must come from it\n"
         "  --cert FILE --key FILE  present this certificate instead of DIR/server.crt\n"
         "  --log FILE            write the library's log to FILE\n"
         "\n"
         "Session certificates:\n"
         "  --issue-session USER  write PREFIX.crt and PREFIX.key: a session certificate\n"
         "                        for USER in domain NAME, then exit\n"
         "  --out PREFIX          where to write them\n"
         "  --identity TEXT       the identity string to carry (default: USER as login\n"
         "                        and system user, in group Users of the domain)\n"
         "  --days N              validity (default 30)\n"
         "\n"
         "Scripted behaviour, for tests of clients:\n"
         "  --refuse              refuse every client at the type exchange\n"
         "                        (the client sees an authentication failure)\n"
         "  --silent              complete connections but answer nothing\n"
         "  --silent-handshake    complete the TLS handshake, then say nothing: the\n"
         "                        type exchange never completes (the client times out)\n"
         "  --complete-version N  the version the completion reports (default 2)\n"
         "  --no-domain-attributes  never answer the request for the domain attributes\n"
         "  --drop-after N        answer N messages, then drop the connection\n"
         "                        (the client finds it lost)\n"
         "  --close-after N       answer N messages, then close the connection\n"
         "  --delay-ms N          send every reply N ms late\n"
         "  --rows-per-part N     send searches of more than N rows in parts of N,\n"
         "                        each after the client acknowledges the one before\n"
         "                        (default 1000; 0: always one reply)\n"
         "  --push FILE           unsolicited messages for every client (JSON; README)\n"
         "  -h, --help            show this text\n"
         "\n"
         "Exit status: 0 stopped by a signal or done, 1 failure, 2 usage error.\n";
}

}  // namespace tessary::dirserver
