// Error codes of message reads. A failed read returns -1 and leaves one of
// these in the message until recover(); the communications layer shares the
// numbering, so the codes never change.
#ifndef TESSARY_MESG_MESG_ERRORS_H_
#define TESSARY_MESG_MESG_ERRORS_H_

namespace tessary {

inline constexpr int kMesgEndOfFile = -11;        // a tag, header or trailer is missing
inline constexpr int kMesgIncomplete = -12;       // the bytes after a tag are missing
inline constexpr int kMesgMissingType = -13;      // no item after a field code; unknown tag
inline constexpr int kMesgBadType = -14;          // another tag or type code than asked for
inline constexpr int kMesgMissingField = -15;     // no field with the requested code
inline constexpr int kMesgMissingFieldCode = -16; // object without trailer or field code
inline constexpr int kMesgBadFieldCode = -17;     // a byte other than a field or the trailer
inline constexpr int kMesgNoTranslator = -18;     // nothing registered for the type code
inline constexpr int kMesgNullObject = -19;       // a null object where one was indexed
// Reading a message that never had a byte: the directory's "Marshall Error".
inline constexpr int kMesgNoBuffer = 18;

// The text of one of the codes above; "" for any other.
const char* mesgErrorText(int code);

}  // namespace tessary

#endif  // TESSARY_MESG_MESG_ERRORS_H_
