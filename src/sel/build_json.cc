/*
 * Turns a format string of member letters, with matching variadic arguments, into a heap-allocated
 * JSON object text. vbuildJSON writes "{ " and " }" around the members and walks the letters. For
 * each letter, appendMember reads the member's name and value from the argument list and writes
 * them through JsonMembers, which puts ", " before every member but the first. Lists are pulled
 * element by element from a step function the caller supplies, and times get a comment with the
 * local date. An unknown letter stops the walk, but the closing brace is still written.
 */
#include "sel/build_json.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/log.h"
#include "mesg/translatable.h"
#include "values/number_text.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// Writes the members into sink; the member separators are its business.
class JsonMembers {
 public:
  explicit JsonMembers(TextSink& sink) : _sink(sink) {}

  // Every member's text starts here, so this first-member flag alone decides where the separators
  // go.
  void start(const char* name) {
    if (!_first) _sink.appendLiteral(", ");
    _first = false;
    _sink.appendQuoted(name != nullptr ? name : "");
    _sink.appendLiteral(" : ");
  }
  // Appends text (fresh heap text, freed here), or null for none.
  void appendOwned(char* text) {
    if (text == nullptr) {
      _sink.appendLiteral("null");
      return;
    }
    _sink.append(text);
    std::free(text);
  }
  TextSink& sink() { return _sink; }

 private:
  TextSink& _sink;
  bool _first = true;
};

char* textOf(Translatable* obj) { return obj != nullptr ? obj->toString(nullptr) : nullptr; }

void appendList(JsonMembers& out, void* cursor, JsonStepFn step) {
  out.sink().appendLiteral("[ ");
  // The step function advances cursor, and the loop ends when cursor becomes null; a null first
  // element or a null step yields "[  ]".
  for (bool first = true; cursor != nullptr && step != nullptr; first = false) {
    if (!first) out.sink().appendLiteral(", ");
    out.appendOwned(step(&cursor));
  }
  out.sink().appendLiteral(" ]");
}

void appendTime(JsonMembers& out, int seconds) {
  char text[160];
  std::time_t when = seconds;
  std::tm local{};
  char date[128] = "";
  // The locale's own date form is what a human reader expects here, two-digit
  // years included; the number before the comment is the exact time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
  if (localtime_r(&when, &local) != nullptr) std::strftime(date, sizeof date, "%x %X", &local);
#pragma GCC diagnostic pop
  std::snprintf(text, sizeof text, "%d /* %s */", seconds, date);
  out.sink().append(text);
}

// Writes one member; false for a letter that is not known.
bool appendMember(JsonMembers& out, char letter, va_list& args) {
  // The name is read for every letter, unknown ones included, so the argument list stays in step
  // with the format.
  const char* name = va_arg(args, const char*);
  switch (letter) {
    case 'b': out.start(name); out.sink().append(va_arg(args, int) != 0 ? "true" : "false"); break;
    case 'i': out.start(name); appendInt32(out.sink(), va_arg(args, int)); break;
    case 'j': out.start(name); appendInt64(out.sink(), va_arg(args, long long)); break;
    case 's': {
      const char* text = va_arg(args, const char*);
      out.start(name);
      if (text != nullptr) out.sink().appendQuoted(text); else out.sink().appendLiteral("null");
      break;
    }
    case 'o': {
      char* text = textOf(va_arg(args, Translatable*));
      out.start(name);
      out.appendOwned(text);
      break;
    }
    case 'a': {
      // The value is read before start, so a missing value writes neither the name nor a
      // separator.
      char* text = textOf(va_arg(args, Translatable*));
      if (text == nullptr) break;
      out.start(name);
      out.appendOwned(text);
      break;
    }
    case 'l': {
      void* first = va_arg(args, void*);
      JsonStepFn step = va_arg(args, JsonStepFn);
      out.start(name);
      appendList(out, first, step);
      break;
    }
    case 't': out.start(name); appendTime(out, va_arg(args, int)); break;
    default:
      log(0, "Logic Error: buildJSON has no member form '%c'", letter);
      return false;
  }
  return true;
}

}  // namespace

char* vbuildJSON(const char* format, va_list args) {
  TextSink sink;
  JsonMembers members(sink);
  sink.appendLiteral("{ ");
  va_list rest;
  // Working on a copy leaves the caller's va_list unconsumed; the caller still ends its own.
  va_copy(rest, args);
  // A null format acts as an empty one and gives "{  }"; format "is" with arguments ("n", 3, "t",
  // "x") gives { "n" : 3, "t" : "x" }.
  for (const char* f = format != nullptr ? format : ""; *f != '\0'; ++f) {
    if (!appendMember(members, *f, rest)) break;
  }
  va_end(rest);
  sink.appendLiteral(" }");
  return sink.take();
}

char* buildJSON(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = vbuildJSON(format, args);
  va_end(args);
  return text;
}

}  // namespace tessary
