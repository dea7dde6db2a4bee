// tessary-sel: runs the expression language from the command line.
//
// Runs a script file, evaluates an expression, or expands a template, and
// prints the result's text form; without arguments on a terminal it opens an
// interactive prompt. See usage() below or `tessary-sel --help`.
#include <editline/readline.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/library_entry.h"
#include "principal/principal.h"
#include "sel/parser.h"
#include "sel/script_error.h"
#include "sel/script_output.h"
#include "sel/value_ptr.h"
#include "sel/var_set.h"

namespace {

using tessary::Any;
using tessary::AbstractVarSet;
using tessary::Parser;
using tessary::Principal;
using tessary::ValuePtr;

constexpr int kExitError = 1;  // the program failed: syntax or run-time error
constexpr int kExitUsage = 2;  // bad arguments or an unreadable file

void usage(FILE* out) {
  std::fputs(
      "Usage: tessary-sel [OPTIONS] FILE      run the script in FILE\n"
      "       tessary-sel [OPTIONS] -e EXPR   evaluate the expression EXPR\n"
      "       tessary-sel [OPTIONS] -t FILE   expand the template in FILE\n"
      "       tessary-sel                     interactive prompt (on a terminal;\n"
      "                                       otherwise the script on standard input)\n"
      "\n"
      "Prints the result as one line on standard output, a string as its bytes and\n"
      "any other value as its text form: the value of an expression, or of a\n"
      "script's last `return` (nothing when it has none).\n"
      "A template's text and script output go to standard output as they run.\n"
      "\n"
      "Options:\n"
      "  --type       print the result's type on the line before it: its typeof,\n"
      "               or int, long, float or double for a number\n"
      "  --repeat N   parse once, run N times (a fresh root scope each run);\n"
      "               the result of the last run is printed\n"
      "  -h, --help   show this text\n"
      "\n"
      "The prompt evaluates each line in one root scope kept for the session and\n"
      "shows its value; a line with unclosed brackets continues on the next.\n"
      "History is kept in ~/.tessary_sel_history.\n"
      "\n"
      "Exit status: 0 success, 1 syntax or run-time error (the error and its\n"
      "traceback on standard error), 2 usage error or unreadable file.\n",
      out);
}

// A scope this program holds one count of.
struct ScopeRelease {
  void operator()(AbstractVarSet* scope) const { tessary::releaseRef(scope); }
};
using ScopePtr = std::unique_ptr<AbstractVarSet, ScopeRelease>;

ScopePtr newRootScope() { return ScopePtr(Parser::buildRootVarSet()); }

// The type line of --type: typeof, with the number kinds told apart.
std::string typeName(Parser& parser, const Any& value) {
  switch (value.getType()) {
    case tessary::kAnyInt32:
      return value.getSubtype() == tessary::kMtsDate ? "date" : "int";
    case tessary::kAnyInt64:
      return value.getSubtype() == tessary::kMtsDate ? "date" : "long";
    case tessary::kAnyFloat:
      return "float";
    case tessary::kAnyDouble:
      return "double";
    default: {
      const char* name = value.getTypeOf(&parser);
      return name != nullptr ? name : "undefined";
    }
  }
}

// The value as the language writes it to output: a string as its bytes,
// anything else as its text form, "(null)" for a value that has none.
std::string textOf(Parser& parser, Any& value) {
  if (const char* bytes = value.getText()) return bytes;
  char* text = value.toString(&parser);
  if (text == nullptr) return "(null)";
  std::string result(text);
  std::free(text);
  return result;
}

void printResult(Parser& parser, Any& value, bool withType) {
  if (withType) std::printf("%s\n", typeName(parser, value).c_str());
  std::printf("%s\n", textOf(parser, value).c_str());
}

// Reports the parser's error (parse or run) on standard error.
int reportError(const Parser& parser) {
  std::fflush(stdout);
  if (const tessary::Error* error = parser.errorObject()) {
    std::fprintf(stderr, "%s\n", error->text().c_str());
  } else {
    std::fprintf(stderr, "tessary-sel: the run failed without recording an error\n");
  }
  return kExitError;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

enum class Mode { kScript, kExpression, kTemplate, kPrompt };

struct Options {
  Mode mode = Mode::kPrompt;
  std::string source;      // a file name, or the expression
  bool fromStdin = false;  // a script read from standard input
  bool withType = false;
  long repeat = 1;
};

// Runs a script, expression or template `repeat` times from one parse.
int runBatch(const Options& options) {
  std::string name = options.source;
  std::string text;
  if (options.mode == Mode::kExpression) {
    name = "-e";
    text = options.source;
  } else if (options.fromStdin) {
    name = "<stdin>";
    std::ostringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  } else {
    std::optional<std::string> content = readFile(options.source);
    if (!content) {
      std::fprintf(stderr, "tessary-sel: cannot read %s: %s\n", options.source.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
    text = std::move(*content);
  }

  const bool isTemplate = options.mode == Mode::kTemplate;
  Parser parser(name, text, 1, 1, isTemplate);
  tessary::StdioOutput output(stdout);
  parser.setOutput(&output);
  bool parsed = options.mode == Mode::kExpression ? parser.parse()
                : isTemplate                      ? parser.parseScriptlet()
                                                  : parser.parseScript();
  if (!parsed) return reportError(parser);

  Principal principal;
  ValuePtr result;
  for (long run = 0; run < options.repeat; ++run) {
    ScopePtr root = newRootScope();
    if (options.mode == Mode::kExpression) {
      result.reset();
      if (!parser.executeExpression(&principal, root.get(), result)) return reportError(parser);
    } else {
      if (!parser.executeScript(&principal, root.get())) return reportError(parser);
      result.reset(parser.getReturnValue());
    }
  }
  if (result) printResult(parser, *result, options.withType);
  std::fflush(stdout);
  return 0;
}

// ---- The interactive prompt ----

// How many brackets the text leaves open, outside strings and comments; a
// line that leaves some open continues on the next.
int openBrackets(std::string_view text) {
  int open = 0;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      ++open;
    } else if (c == ')' || c == ']' || c == '}') {
      --open;
    }
  }
  return open;
}

std::string historyPath() {
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.tessary_sel_history";
}

// Evaluates one entry of the prompt in the session's root scope: as an
// expression when it is one, else as a script (with a missing final ';'
// added, so that `function f() {...}` needs none). Shows the value, or the error.
void evaluateEntry(const std::string& entry, AbstractVarSet* root, const Principal& principal,
                   std::vector<std::unique_ptr<Parser>>& kept, tessary::ScriptOutput& output) {
  // Functions defined by an entry point into its syntax tree, so every
  // parser stays alive for the session.
  auto expression = std::make_unique<Parser>("<prompt>", entry, 1, 1, false);
  if (expression->parse()) {
    Parser& parser = *kept.emplace_back(std::move(expression));
    parser.setOutput(&output);
    ValuePtr value;
    if (parser.executeExpression(&principal, root, value)) {
      if (value) printResult(parser, *value, true);
    } else {
      reportError(parser);
    }
    return;
  }
  auto script = std::make_unique<Parser>("<prompt>", entry, 1, 1, false);
  if (!script->parseScript()) {
    std::string_view trimmed(entry);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) {
      trimmed.remove_suffix(1);
    }
    if (!trimmed.empty() && trimmed.back() != ';') {
      auto completed = std::make_unique<Parser>("<prompt>", std::string(trimmed) + ";", 1, 1,
                                                false);
      if (completed->parseScript()) script = std::move(completed);
    }
  }
  if (script->failed()) {
    reportError(*script);
    return;
  }
  Parser& parser = *kept.emplace_back(std::move(script));
  parser.setOutput(&output);
  if (!parser.executeScript(&principal, root)) {
    reportError(parser);
    return;
  }
  ValuePtr value(parser.getReturnValue());
  if (value) printResult(parser, *value, true);
}

int runPrompt() {
  std::string history = historyPath();
  using_history();
  read_history(history.c_str());
  std::printf("tessary-sel: each line runs in one scope kept for the session; Ctrl-D ends.\n");

  Principal principal;
  ScopePtr root = newRootScope();
  std::vector<std::unique_ptr<Parser>> kept;
  tessary::StdioOutput output(stdout);
  std::string entry;
  while (char* line = readline(entry.empty() ? "sel> " : "...> ")) {
    std::string text(line);
    std::free(line);
    if (entry.empty() && text.find_first_not_of(" \t") == std::string::npos) continue;
    entry += text;
    entry += '\n';
    if (openBrackets(entry) > 0) continue;
    std::string recorded = entry.substr(0, entry.size() - 1);
    add_history(recorded.c_str());
    evaluateEntry(entry, root.get(), principal, kept, output);
    std::fflush(stdout);
    entry.clear();
  }
  std::printf("\n");
  write_history(history.c_str());
  return 0;
}

// ---- Arguments ----

// Fills options; an exit status when the program should stop (help or a
// usage error).
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "tessary-sel: %s (try --help)\n", message.c_str());
    return kExitUsage;
  };
  bool haveSource = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The option's argument, or none when the command line ends.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    } else if (arg == "--type") {
      options.withType = true;
    } else if (arg == "--repeat") {
      const char* count = value();
      if (count == nullptr) return fail("--repeat needs a count");
      std::string_view digits(count);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                       options.repeat);
      if (ec != std::errc() || end != digits.data() + digits.size() || options.repeat < 1) {
        return fail("--repeat needs a positive count, not '" + std::string(digits) + "'");
      }
    } else if (arg == "-e" || arg == "-t") {
      if (haveSource) return fail("only one of FILE, -e and -t may be given");
      const char* source = value();
      if (source == nullptr) return fail(std::string(arg) + " needs an argument");
      options.mode = arg == "-e" ? Mode::kExpression : Mode::kTemplate;
      options.source = source;
      haveSource = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option '" + std::string(arg) + "'");
    } else {
      if (haveSource) return fail("only one of FILE, -e and -t may be given");
      options.mode = Mode::kScript;
      options.source = std::string(arg);
      haveSource = true;
    }
  }
  if (!haveSource && !isatty(STDIN_FILENO)) {
    options.mode = Mode::kScript;
    options.fromStdin = true;
  }
  if (options.mode == Mode::kPrompt && (options.withType || options.repeat != 1)) {
    return fail("--type and --repeat need a FILE, -e or -t");
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> status = parseArguments(argc, argv, options)) return *status;
  // The layers are wired as the library wires them when it loads.
  tessary::composeLibrary();
  if (options.mode == Mode::kPrompt) return runPrompt();
  return runBatch(options);
}
