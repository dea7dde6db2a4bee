// The Date prototype: dates of the expression language and their members.
//
// Member functions answer both on the prototype (Date.now()) and on a date
// (d.now()); those that read or change a date need one as the target (16
// otherwise). Local time is that of the script's zone (time_zone.h).
#ifndef TESSARY_SEL_DATE_PROTOTYPE_H_
#define TESSARY_SEL_DATE_PROTOTYPE_H_

#include <string>

#include "mesg/translatable.h"

namespace tessary {

class Date;
class PrototypeRegistry;

class DatePrototype : public Translatable {
 public:
  // The longest text format() gives, in bytes.
  static constexpr size_t kMaxFormatted = 255;

  int callMemberFn(Parser* parser, Any** out, Translatable* self, const char* name,
                   Any** args) override;
  // new Date(): the current time; any argument gives 21.
  int construct(Parser* parser, Any** args, Translatable** out) const override;
  bool isPrototype() const override { return true; }
  // The id of dates, under which the registry lists the member functions.
  int getObjectID() const override;

  // Reads date text into out: YYYY[-]MM[-]DD (a third digit of the day is
  // read into the day), then optionally T, hh[:]mm, optionally [:]ss and
  // optionally .mmm (exactly three digits), then optionally Z or +hh / -hh
  // with optionally :mm, then the end. Without a zone the text is wall
  // time in localZone. Fields out of their range are refused. On failure
  // *failedAt (when given) points at the first character not understood.
  static bool complexParse(const char* text, const std::string& localZone, Date* out,
                           const char** failedAt);
};

// Registers "Date" (object id 9300) and its member functions.
void registerDatePrototype(PrototypeRegistry& registry);

}  // namespace tessary

#endif  // TESSARY_SEL_DATE_PROTOTYPE_H_
