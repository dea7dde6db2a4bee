/*
 * Turns a read error code into the text shown for it with a plain switch, so each new code in
 * mesg_errors.h needs its own case here.
 */
#include "mesg/mesg_errors.h"

namespace tessary {

const char* mesgErrorText(int code) {
  switch (code) {
    case kMesgEndOfFile: return "Unexpected end of file";
    case kMesgIncomplete: return "Incomplete message";
    case kMesgMissingType: return "Missing type in message";
    case kMesgBadType: return "Invalid or unexpected type";
    case kMesgMissingField: return "Missing field in object";
    case kMesgMissingFieldCode: return "Missing field code";
    case kMesgBadFieldCode: return "Unexpected field code";
    case kMesgNoTranslator: return "No translator for this object";
    case kMesgNullObject: return "Unexpected NULL object";
    case kMesgNoBuffer: return "Marshall Error";
    // Unlisted codes, 0 included, give an empty string, never null.
    default: return "";
  }
}

}  // namespace tessary
