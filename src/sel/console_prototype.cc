/*
 * Implements the console object's prototype. callMemberFn dispatches on the member name: it writes
 * a value to the parser's script output, sends text to the system log, or returns a copy of its
 * argument. Constructing a console yields a Console object whose text form is "Console".
 */
#include "sel/console_prototype.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "sel/member_args.h"
#include "sel/parser.h"
#include "sel/script_output.h"
#include "values/any.h"

namespace tessary {

namespace {

// Strings go out as their bytes, other values in their text form.
int print(Parser* parser, Any** args, bool newline) {
  const Any* arg = argAt(args, 0);
  if (arg == nullptr) return kErrIllegalArgument;
  ScriptOutput* output = parser != nullptr ? parser->output() : nullptr;
  // With no parser or no script output, printing succeeds and writes nothing; a missing argument
  // still fails before this point.
  if (output == nullptr) return 0;
  std::string text;
  // When the value has no text form, "(null)" is written instead.
  if (!textForm(parser, arg, &text)) text = "(null)";
  if (newline) text += '\n';
  output->write(text);
  return 0;
}

int logText(Any** args) {
  const char* text = textOf(argAt(args, 0));
  if (text == nullptr) return kErrIllegalArgument;
  log(0, "%s", text);  // the script's text is data, never a format
  return 0;
}

}  // namespace

ConsolePrototype::ConsolePrototype() : BuiltinPrototype(OBJ_CONSOLE_ID, "Console") {}

int ConsolePrototype::callMemberFn(Parser* parser, Any** out, Translatable*, const char* name,
                                   Any** args) {
  *out = nullptr;
  // Names match exactly and case-sensitively; print and echo behave alike.
  if (name == nullptr) return kErrNoSuchFunction;
  if (std::strcmp(name, "log") == 0) return logText(args);
  if (std::strcmp(name, "print") == 0 || std::strcmp(name, "echo") == 0)
    return print(parser, args, false);
  if (std::strcmp(name, "println") == 0) return print(parser, args, true);
  if (std::strcmp(name, "identity") == 0) {
    const Any* arg = argAt(args, 0);
    if (arg == nullptr) return kErrMissingArguments;
    *out = new Any(*arg);
    return 0;
  }
  return kErrNoSuchFunction;
}

int ConsolePrototype::construct(Parser*, Any**, Translatable** out) const {
  *out = new Console();
  return 0;
}

char* Console::toString(Parser*) { return strdup("Console"); }

}  // namespace tessary
