// DirNameEntry: one component of a directory name, a class and a list of
// attributes, written as class:name="value",name=<expression>.
//
// Attributes keep the order they were added in; names need not be unique and
// lookups find the first (oldest) attribute of a name. Quotes hide the
// delimiters ':', ',', '=' and '/' and the brackets of an expression; inside
// a quoted run a doubled quote stands for one quote.
#ifndef TESSARY_VALUES_DIR_NAME_ENTRY_H_
#define TESSARY_VALUES_DIR_NAME_ENTRY_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "mesg/translatable.h"

namespace tessary {

class Any;
class StringBuilder;

// Results of scanning a field; the numbers are the directory error codes of
// the malformed cases.
enum NameScan : int {
  kScanDelimiter = 0,      // a delimiter ended the field
  kScanUnmatchedQuote = 1, // the text ended inside quotes
  kScanEnd = 2,            // the text ended outside quotes
  kScanTooLong = 3,        // the field is longer than kMaxNameField
};

// The longest component, class, attribute name or value a text may carry.
inline constexpr size_t kMaxNameField = 255;

class DirNameEntry : public Translatable {
 public:
  // One attribute; it travels on its own as object 1005.
  class AttrList : public Translatable {
   public:
    // Takes the value (may be none).
    AttrList(std::string_view name, Any* value, bool isExpression);
    AttrList(const AttrList&) = delete;
    AttrList& operator=(const AttrList&) = delete;
    ~AttrList() override;

    const char* name() const { return _name.c_str(); }
    Any* value() const { return _value; }
    bool isExpression() const { return _isExpression; }
    const AttrList* next() const { return _next; }
    int getObjectID() const override;

   private:
    friend class DirNameEntry;

    std::string _name;
    bool _isExpression;
    Any* _value;
    AttrList* _next = nullptr;
  };

  // How a scan treats double quotes: an outer scan keeps them so that the
  // scan of the part inside sees them; the innermost scan removes them.
  enum class Quotes { kKeep, kRemove };

  explicit DirNameEntry(const char* cls = nullptr);
  // String attributes, in this order.
  DirNameEntry(const char* cls, const char* name, const char* value);
  DirNameEntry(const char* cls, const char* name1, const char* value1, const char* name2,
               const char* value2);
  // Deep: class, flags, tag and every attribute with a copy of its value.
  DirNameEntry(const DirNameEntry& other);
  DirNameEntry& operator=(const DirNameEntry&) = delete;
  ~DirNameEntry() override;

  // Parses class:attributes; none on failure with *err (when given) set to
  // 1, 3, 4, 5 or 8, else *err = 0.
  static DirNameEntry* createFromString(const char* text, int* err);
  static DirNameEntry* createFromString(std::string_view text, int* err);

  // Copies characters of text from *pos into *out until one of delimiters
  // stands outside double quotes; *pos is left after that delimiter. Quote
  // characters do not count towards kMaxNameField. Returns a NameScan.
  static int parseNextString(std::string_view text, size_t* pos, std::string_view delimiters,
                             std::string* out, Quotes quotes);

  // Appends an attribute and takes the value.
  void addAttribute(const char* name, Any* value, bool isExpression);
  // Append a new value of that type (strings are plain strings); none of
  // them replaces an attribute of the same name.
  void setAttribute(const char* name, const char* value);
  void setAttribute(const char* name, long long value);
  void setAttribute(const char* name, double value);
  void setAttribute(const char* name, float value);
  void setAttribute(const char* name, bool value);
  void setAttribute(const char* name, int value);
  // Appends a string value marked as an expression.
  void setAttributeExpression(const char* name, const char* expression);
  // Appends an attribute made on its own (one read from a message).
  void appendAttribute(AttrList* attr) { push(attr); }

  // The class name, or none.
  const char* getClassName() const { return _hasClass ? _className.c_str() : nullptr; }
  void setClassName(const char* cls, bool isExpression);
  bool classIsExpression() const { return _classIsExpression; }
  int getTag() const { return _tag; }
  void setTag(int tag) { _tag = tag; }

  // The first value of the name, or none.
  Any* getAttributeValue(const char* name) const;
  // Its text when that first value is a string, else none.
  const char* getStringAttributeValue(const char* name) const;
  // The i-th attribute (from 0), or none.
  const char* getAttributeName(int i) const;
  Any* getAttributeValue(int i) const;
  const AttrList* attribute(int i) const;
  const AttrList* head() const { return _head; }
  int attributeCount() const { return _count; }

  // The class names are equal (both none or the same text), and for every
  // attribute name of this entry the first value of the name here and in the
  // other entry are equal (both none counts as equal). Attributes only the
  // other entry has are not looked at, so equality is not symmetric.
  bool operator==(const DirNameEntry& other) const;
  bool operator!=(const DirNameEntry& other) const { return !(*this == other); }
  int hashValue() const;

  // The text form, quoted so that parsing it gives an equal entry. An
  // expression class is written without its brackets; values that are not
  // plain strings are written as null.
  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;  // the text as a JSON string
  void appendText(StringBuilder& out) const;

  int getObjectID() const override;
  const char* getObjectName() const { return "com.vesk.DirNameEntry"; }
  int clone(const Principal* principal, Translatable** out) const override;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

 private:
  const AttrList* find(const char* name) const;
  void push(AttrList* attr);
  static int parseItem(DirNameEntry* entry, std::string_view item, std::string* scratch);

  std::string _className;
  bool _hasClass = false;
  bool _classIsExpression = false;
  AttrList* _head = nullptr;
  AttrList* _tail = nullptr;
  int _count = 0;
  int _tag = 0;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_DIR_NAME_ENTRY_H_
