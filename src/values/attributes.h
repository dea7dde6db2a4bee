// Attributes: named values, newest first.
//
// Several entries may carry the same name; lookups find the newest. Each
// entry holds a count on its value; an owned entry (the usual kind) releases
// the value with it, a not-owned one lets go of it without releasing, for a
// value whose real owner outlives the map.
#ifndef TESSARY_VALUES_ATTRIBUTES_H_
#define TESSARY_VALUES_ATTRIBUTES_H_

#include "mesg/translatable.h"

namespace tessary {

class Any;
class TextSink;

class Attributes : public Translatable {
 public:
  // One entry; it travels on its own as object 1002.
  class AttrList : public Translatable {
   public:
    AttrList(const char* name, Any* value, int hint, bool owned);
    AttrList(const AttrList&) = delete;
    AttrList& operator=(const AttrList&) = delete;
    ~AttrList() override;

    const char* name() const { return _name; }
    Any* value() const { return _value; }
    int hint() const { return _hint; }
    bool owned() const { return _owned; }
    AttrList* next() const { return _next; }
    // Lets go of the old value as the entry's flag says, then owns value.
    void setValue(Any* value);
    int getObjectID() const override;

   private:
    friend class Attributes;
    void dropValue();

    char* _name;
    Any* _value;
    int _hint;
    bool _owned;
    AttrList* _next = nullptr;
  };

  Attributes();
  // Copies every entry (owned, values cloned) in reverse order: the copy's
  // head is the source's last entry.
  Attributes(const Attributes& other);
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() override;

  int clone(const Principal* principal, Translatable** out) const override;

  // A new owned entry at the head, even when the name exists.
  void addAttribute(const char* name, Any* value, int hint);
  // The same, not owned.
  void setAttributeDontFree(const char* name, Any* value, int hint);
  // The newest entry of the name takes the value (keeping its hint and
  // becoming owned); without one, a new owned entry at the head.
  void addOrSetAttribute(const char* name, Any* value, int hint);
  void setAttribute(const char* name, bool v, int hint);
  void setAttribute(const char* name, int v, int hint);
  void setAttribute(const char* name, long long v, int hint);
  void setAttribute(const char* name, float v, int hint);
  void setAttribute(const char* name, double v, int hint);
  // Always a new entry at the head.
  void setAttribute(const char* name, const char* text, int hint);
  // Appends an owned entry at the tail (a map read from a message keeps its order).
  void appendAttribute(const char* name, Any* value, int hint);

  Any* getAttribute(const char* name);
  const Any* getAttribute(const char* name) const;
  // The value, or a new undefined value that the caller owns.
  Any* getAttributeOrUndefined(const char* name) const;
  int getDisplayHint(const char* name) const;
  // The text of the newest entry of the name holding a string; an entry
  // without value ends the search.
  const char* getStringAttribute(const char* name) const;
  bool hasAttribute(const char* name) const { return find(name) != nullptr; }
  // The names in list order, each a new string, ended by none.
  char** getKeys() const;
  static void freeKeys(char** keys);
  int size() const { return _size; }
  // Removes every entry.
  void clear();
  const AttrList* head() const { return _head; }
  const AttrList* tail() const { return _tail; }

  bool operator==(const Attributes& other) const;
  int isEqual(const Principal* principal, bool* out, const Translatable* other) const override;

  int getField(Parser* parser, Any** out, const char* name) const override;
  int setField(Parser* parser, const char* name, Any* value) override;
  int getArrayElement(Parser* parser, Any** out, const Any* index) const override;
  int setArrayElement(Parser* parser, const Any* index, Any* value) override;

  char* toString(Parser* parser) override;
  char* toJSON(Parser* parser) override;
  // The text form, or with json the JSON form, of the whole container.
  void appendText(TextSink& sink, Parser* parser, bool json = false) const;
  // name=value pairs joined by '&', URL-encoded; none for an empty map.
  char* toHTTPQuery() const;
  int getObjectID() const override;
  const char* getObjectType() const { return "Attributes"; }

  static int liveMaps();

 private:
  AttrList* find(const char* name) const;
  void push(AttrList* entry);

  AttrList* _head = nullptr;
  AttrList* _tail = nullptr;
  int _size = 0;
};

}  // namespace tessary

#endif  // TESSARY_VALUES_ATTRIBUTES_H_
