/*
 * Builds, parses, compares and prints directory name entries: a class name plus a singly linked
 * list of AttrList nodes that the entry owns, appended at the tail by push. createFromString reads
 * text in layers with parseNextString: ':' ends the class, ',' ends each item and '=' splits an
 * item. Outer scans keep quotes so that the inner scans still see them, and bracketed turns a
 * field written as <...> into an expression. appendText writes the same form back, quoting each
 * field whose characters would otherwise split it.
 */
#include "values/dir_name_entry.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/error_codes.h"
#include "core/hash.h"
#include "mesg/object_types.h"
#include "values/any.h"
#include "values/obj_ref.h"
#include "values/string_builder.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// The text of a plain string value; none for every other value.
const char* plainText(const Any* v) { return v != nullptr ? v->getPlainText() : nullptr; }

// The field with its quotes removed; 0 or the scan's error.
int unquote(std::string_view raw, std::string* out) {
  size_t pos = 0;
  // No delimiters are given, so the scan stops only at the end of the text (kScanEnd), inside an
  // open quote or past kMaxNameField; kScanEnd becomes 0 and any other result is passed back as
  // the error.
  int r = DirNameEntry::parseNextString(raw, &pos, {}, out, DirNameEntry::Quotes::kRemove);
  return r == kScanEnd ? 0 : r;
}

// A field written between '<' and '>' (outside quotes) is an expression: the
// inside, unquoted, goes to *out. 0 when it is not one (*isExpression false).
int bracketed(std::string_view raw, std::string* out, bool* isExpression) {
  *isExpression = !raw.empty() && raw.front() == '<';
  // Only an unquoted leading '<' counts: outer scans keep quotes, so a field written "<a>" begins
  // with a quote and is read as the plain text <a>.
  if (!*isExpression) return unquote(raw, out);
  // The text is balanced, so a closing '>' at its end stands outside quotes.
  if (raw.size() < 2 || raw.back() != '>') return kErrUnmatchedBracket;
  // Example: <"x,y"> has the inside "x,y", which unquotes to x,y with isExpression true; a lone <
  // fails the size check above.
  return unquote(raw.substr(1, raw.size() - 2), out);
}

// A field needs quotes when it holds a quote or one of the caller's delimiters, or, with
// bracketOpens, when it starts with '<', which the parser would take for an expression.
bool needsQuotes(std::string_view text, std::string_view specials, bool bracketOpens) {
  if (bracketOpens && !text.empty() && text.front() == '<') return true;
  for (char c : text)
    if (c == '"' || specials.find(c) != std::string_view::npos) return true;
  return false;
}

// Text between quotes, each quote in it doubled.
void appendQuoted(StringBuilder& out, std::string_view text) {
  out.append("\"", 1);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    // Copies up to and including the quote, then adds a second one, so a"b becomes "a""b", which
    // parseNextString reads back as a"b.
    out.append(text.data() + start, static_cast<unsigned>(i + 1 - start));
    out.append("\"", 1);
    start = i + 1;
  }
  out.append(text.data() + start, static_cast<unsigned>(text.size() - start));
  out.append("\"", 1);
}

void appendField(StringBuilder& out, std::string_view text, std::string_view specials,
                 bool bracketOpens) {
  if (needsQuotes(text, specials, bracketOpens))
    appendQuoted(out, text);
  else
    out.append(text.data(), static_cast<unsigned>(text.size()));
}

}  // namespace

// ---- attributes

DirNameEntry::AttrList::AttrList(std::string_view name, Any* value, bool isExpression)
    : _name(name), _isExpression(isExpression), _value(value) {
  holdRef(_value);
}

DirNameEntry::AttrList::~AttrList() { releaseRef(_value); }

int DirNameEntry::AttrList::getObjectID() const { return OBJ_DIRNAMEENTRY_ATTRIBUTE_ID; }

// ---- construction

DirNameEntry::DirNameEntry(const char* cls) { setClassName(cls, false); }

DirNameEntry::DirNameEntry(const char* cls, const char* name, const char* value)
    : DirNameEntry(cls) {
  setAttribute(name, value);
}

DirNameEntry::DirNameEntry(const char* cls, const char* name1, const char* value1,
                           const char* name2, const char* value2)
    : DirNameEntry(cls) {
  setAttribute(name1, value1);
  setAttribute(name2, value2);
}

DirNameEntry::DirNameEntry(const DirNameEntry& other)
    : Translatable(other),
      _className(other._className),
      _hasClass(other._hasClass),
      _classIsExpression(other._classIsExpression),
      _tag(other._tag) {
  // push starts from the empty list that the member defaults give, so the copy gets its own head,
  // tail and count; a null value stays null.
  for (const AttrList* a = other._head; a != nullptr; a = a->_next)
    push(new AttrList(a->_name, a->_value != nullptr ? new Any(*a->_value) : nullptr,
                      a->_isExpression));
}

DirNameEntry::~DirNameEntry() {
  // next is read before the delete because the node is gone afterwards; each delete runs
  // AttrList's destructor, which releases its value.
  while (_head != nullptr) {
    AttrList* next = _head->_next;
    delete _head;
    _head = next;
  }
}

void DirNameEntry::setClassName(const char* cls, bool isExpression) {
  // A null class means no class, which differs from an empty one: getClassName then gives none,
  // and operator== compares _hasClass.
  _hasClass = cls != nullptr;
  _className = cls != nullptr ? cls : "";
  _classIsExpression = isExpression;
}

void DirNameEntry::push(AttrList* attr) {
  if (_tail != nullptr)
    _tail->_next = attr;
  else
    _head = attr;
  _tail = attr;
  ++_count;
}

void DirNameEntry::addAttribute(const char* name, Any* value, bool isExpression) {
  push(new AttrList(name != nullptr ? name : "", value, isExpression));
}

void DirNameEntry::setAttribute(const char* name, const char* value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttribute(const char* name, long long value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttribute(const char* name, double value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttribute(const char* name, float value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttribute(const char* name, bool value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttribute(const char* name, int value) {
  addAttribute(name, new Any(value), false);
}
void DirNameEntry::setAttributeExpression(const char* name, const char* expression) {
  addAttribute(name, new Any(expression), true);
}

// ---- lookups

const DirNameEntry::AttrList* DirNameEntry::find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const AttrList* a = _head; a != nullptr; a = a->_next)
    if (a->_name == name) return a;
  return nullptr;
}

Any* DirNameEntry::getAttributeValue(const char* name) const {
  const AttrList* a = find(name);
  return a != nullptr ? a->_value : nullptr;
}

const char* DirNameEntry::getStringAttributeValue(const char* name) const {
  const Any* v = getAttributeValue(name);
  return v != nullptr && !v->isEncoded() && v->getType() == kAnyString ? v->getText() : nullptr;
}

const DirNameEntry::AttrList* DirNameEntry::attribute(int i) const {
  if (i < 0) return nullptr;
  const AttrList* a = _head;
  // Each pass moves one node: i = 1 stops at the second attribute, and an i past the last runs off
  // the list and gives none.
  for (; a != nullptr && i > 0; --i) a = a->_next;
  return a;
}

const char* DirNameEntry::getAttributeName(int i) const {
  const AttrList* a = attribute(i);
  return a != nullptr ? a->name() : nullptr;
}

Any* DirNameEntry::getAttributeValue(int i) const {
  const AttrList* a = attribute(i);
  return a != nullptr ? a->_value : nullptr;
}

// ---- parsing

int DirNameEntry::parseNextString(std::string_view text, size_t* pos, std::string_view delimiters,
                                  std::string* out, Quotes quotes) {
  out->clear();
  const bool keep = quotes == Quotes::kKeep;
  const size_t n = text.size();
  bool quoted = false;
  size_t length = 0;  // characters of the field, quotes not counted
  size_t i = *pos;
  while (i < n) {
    char c = text[i];
    if (c == '"') {
      // A pair of quotes is a literal only inside a quoted run; any other quote opens or closes a
      // run. Example: "a""b" scans as a"b and counts three characters.
      if (quoted && i + 1 < n && text[i + 1] == '"') {
        // A doubled quote inside a quoted run is one literal quote.
        if (++length > kMaxNameField) break;
        // With kKeep both quotes are written, so a later kRemove scan of the same text sees the
        // pair again and collapses it.
        out->append(keep ? "\"\"" : "\"");
        i += 2;
        continue;
      }
      quoted = !quoted;
      if (keep) out->push_back(c);
      ++i;
      continue;
    }
    if (!quoted && delimiters.find(c) != std::string_view::npos) {
      *pos = i + 1;
      return kScanDelimiter;
    }
    // Example: 256 plain characters break here on the 256th with i < n, so the scan returns
    // kScanTooLong with *pos on that character.
    if (++length > kMaxNameField) break;
    out->push_back(c);
    ++i;
  }
  *pos = i;
  // A break leaves i short of n, which is how an overlong field is told apart from text that ran
  // out; text that runs out inside quotes is an unmatched quote.
  if (i < n) return kScanTooLong;
  return quoted ? kScanUnmatchedQuote : kScanEnd;
}

// One item: the name up to '=', the rest its value.
int DirNameEntry::parseItem(DirNameEntry* entry, std::string_view item, std::string* scratch) {
  std::string name;
  size_t pos = 0;
  int r = parseNextString(item, &pos, "=", &name, Quotes::kRemove);
  // Example: an item a with no '=' reaches the end of its text and is an error, and so is an empty
  // item.
  if (r == kScanEnd) return kErrMissingEqualSign;
  if (r != kScanDelimiter) return r;
  bool isExpression;
  if (int code = bracketed(item.substr(pos), scratch, &isExpression)) return code;
  // The value is always a string Any of the unquoted text; for an expression, isExpression is the
  // only mark.
  entry->addAttribute(name.c_str(), new Any(scratch->c_str()), isExpression);
  return 0;
}

DirNameEntry* DirNameEntry::createFromString(const char* text, int* err) {
  return createFromString(std::string_view(text != nullptr ? text : ""), err);
}

DirNameEntry* DirNameEntry::createFromString(std::string_view text, int* err) {
  std::unique_ptr<DirNameEntry> entry(new DirNameEntry());
  std::string raw;
  std::string field;
  size_t pos = 0;
  // The outer scans keep quotes, so that a quoted delimiter or bracket is
  // still quoted when the class, name or value is read out of the part.
  int code = parseNextString(text, &pos, ":", &raw, Quotes::kKeep);
  // Without an unquoted ':' there is no class part, so a=1 fails; an open quote or an overlong
  // class falls through with its own code.
  if (code == kScanEnd) {
    code = kErrMissingColon;
  } else if (code == kScanDelimiter) {
    bool isExpression;
    code = bracketed(raw, &field, &isExpression);
    if (code == 0) entry->setClassName(field.c_str(), isExpression);
  }
  // The loop ends on the first nonzero code or when pos reaches the end. So c: gives no attributes
  // and a trailing comma adds no empty item, while c:a=1,,b=2 fails on the empty item.
  while (code == 0 && pos < text.size()) {
    code = parseNextString(text, &pos, ",", &raw, Quotes::kKeep);
    if (code == kScanDelimiter || code == kScanEnd) code = parseItem(entry.get(), raw, &field);
  }
  if (err != nullptr) *err = code;
  return code == 0 ? entry.release() : nullptr;
}

// ---- equality, hash, text

bool DirNameEntry::operator==(const DirNameEntry& other) const {
  if (_hasClass != other._hasClass || _className != other._className) return false;
  for (const AttrList* a = _head; a != nullptr; a = a->_next) {
    // A later attribute of a name is hidden behind the first, as in lookups;
    // comparing it too would make an entry unequal to its own copy.
    if (find(a->name()) != a) continue;
    const AttrList* b = other.find(a->name());
    const Any* theirs = b != nullptr ? b->_value : nullptr;
    if ((a->_value == nullptr) != (theirs == nullptr)) return false;
    if (a->_value != nullptr && !(*a->_value == *theirs)) return false;
  }
  return true;
}

int DirNameEntry::hashValue() const {
  uint32_t h = _hasClass ? static_cast<uint32_t>(getHashValue(_className.c_str())) : 0;
  for (const AttrList* a = _head; a != nullptr; a = a->_next) {
    uint32_t value = a->_value != nullptr ? static_cast<uint32_t>(a->_value->hashValue()) : 0;
    // Unsigned arithmetic wraps modulo 2 to the 32. Each step multiplies the running value by 59,
    // so the hash depends on the order of the attributes.
    h = h * 59 + static_cast<uint32_t>(getHashValue(a->name())) * 33 + value;
  }
  return static_cast<int>(h);
}

void DirNameEntry::appendText(StringBuilder& out) const {
  appendField(out, _className, ":/", true);
  out.append(":", 1);
  for (const AttrList* a = _head; a != nullptr; a = a->_next) {
    if (a != _head) out.append(",", 1);
    appendField(out, a->_name, "=,/", false);
    out.append("=", 1);
    const char* text = plainText(a->_value);
    if (!a->_isExpression) {
      // Plain values are always quoted, so an empty string is written as "" and a value holding
      // any delimiter reads back unchanged.
      appendQuoted(out, text != nullptr ? text : "null");
    } else {
      out.append("<", 1);
      // Inside brackets only ',' and '/' force quotes: parseItem has already split at the first
      // '=', and bracketed looks only at the final '>'.
      appendField(out, text != nullptr ? text : "null", ",/", false);
      out.append(">", 1);
    }
  }
}

char* DirNameEntry::toString(Parser*) {
  StringBuilder out;
  appendText(out);
  return out.take();
}

char* DirNameEntry::toJSON(Parser* parser) { return quotedText(toString(parser)); }

int DirNameEntry::getObjectID() const { return OBJ_DIRNAMEENTRY_ID; }

int DirNameEntry::clone(const Principal*, Translatable** out) const {
  *out = new DirNameEntry(*this);
  return 0;
}

int DirNameEntry::isEqual(const Principal*, bool* out, const Translatable* other) const {
  *out = other != nullptr && other->getObjectID() == OBJ_DIRNAMEENTRY_ID &&
         *this == *static_cast<const DirNameEntry*>(other);
  return 0;
}

}  // namespace tessary
