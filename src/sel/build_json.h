// buildJSON: the JSON text of an object, written member by member from a
// format string, as the text forms of alerts, rules, events and directory
// objects show them.
#ifndef TESSARY_SEL_BUILD_JSON_H_
#define TESSARY_SEL_BUILD_JSON_H_

#include <cstdarg>

namespace tessary {

// Step function of an `l` member: returns the JSON text of the element at
// *cursor as a fresh heap text (buildJSON frees it; none writes null) and
// moves *cursor to the next element, none after the last.
using JsonStepFn = char* (*)(void** cursor);

// format has one letter per member; for each, the arguments are the member's
// name (const char*) and then its value:
//   b  int, written true or false
//   i  int
//   j  long long
//   s  const char* or none: a JSON string, or null
//   o  Translatable* or none: its text form (toString), or null
//   a  Translatable* or none: its text form; the member is left out when
//      there is none
//   l  void* first element, JsonStepFn step: "[ e1, e2 ]"
//   t  int seconds since the epoch: the number and a comment with the local
//      date and time (so the text is JSON only to parsers that take comments)
// The result is "{ " members separated by ", " " }", each as "name" : value;
// a fresh heap text (free()). An unknown letter is logged and ends the
// members.
char* buildJSON(const char* format, ...);
char* vbuildJSON(const char* format, va_list args);

}  // namespace tessary

#endif  // TESSARY_SEL_BUILD_JSON_H_
