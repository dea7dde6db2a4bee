// Parser: JSON mode. Reads one object or array straight into values; no tree.
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "sel/parser.h"
#include "sel/parser_nesting.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/obj_ref.h"

namespace tessary {

namespace {

// Tells whether a member name is already in the object being read. Small
// objects are scanned; past a few members the names go into a set, so that a
// peer's object of n members costs n look-ups, not n * n compares. The views
// point at the entries' own names, which live as long as the object.
class MemberNames {
 public:
  explicit MemberNames(const Attributes& object) : _object(object) {}

  bool contains(const char* name) {
    if (_names.empty() && _object.size() < kScanned) return _object.hasAttribute(name);
    if (_names.empty())
      for (const Attributes::AttrList* e = _object.head(); e != nullptr; e = e->next())
        _names.insert(e->name());
    return _names.count(name) != 0;
  }
  // After a member was appended.
  void appended() {
    if (!_names.empty()) _names.insert(_object.tail()->name());
  }

 private:
  static constexpr int kScanned = 16;
  const Attributes& _object;
  std::unordered_set<std::string_view> _names;
};

}  // namespace

// -v for a number value (none for any other); the most negative integer
// stays itself rather than overflowing.
Any* Parser::negatedNumber(const Any& v) {
  switch (v.getType()) {
    case kAnyInt32: return new Any(static_cast<int>(0u - static_cast<unsigned>(v.getInt32())));
    case kAnyInt64:
      return new Any(static_cast<long long>(0ull - static_cast<unsigned long long>(v.getInt64())));
    case kAnyFloat: return new Any(-v.getFloat());
    case kAnyDouble: return new Any(-v.getDouble());
    default: return nullptr;
  }
}

// Objects and arrays are held by reference, as script values share them.
// Integers are read as 64-bit (doubles when they do not fit); a text must be
// one object or array and nothing after it.
ValuePtr Parser::parseJSON() {
  start(true);
  if (!t1Is('{') && !t1Is('[')) {
    pError("Expected '{' to start object or '[' to start array");
    return nullptr;
  }
  ValuePtr value(parseJSONValue());
  if (!value) return nullptr;
  if (_t1->type() != Token::kEnd) {
    pError("Unexpected input at end");
    return nullptr;
  }
  return value;
}

// t1's value, moved rather than copied (t1 is consumed next).
Any* Parser::takeValue() {
  Any* value = new Any();
  _t1->takeValue(*value);
  return value;
}

Any* Parser::parseJSONValue() {
  if (t1Is('{')) return parseJSONObject();
  if (t1Is('[')) return parseJSONArray();
  const bool minus = t1Is('-');
  if (minus) advance();
  Any* value = nullptr;
  switch (_t1->type()) {
    case Token::kDouble:
      // The word NaN scans as a number; JSON has no such value.
      if (std::isnan(_t1->value().getDouble())) break;
      [[fallthrough]];
    case Token::kLongInteger:
    case Token::kInteger:
    case Token::kFloat:
      value = minus ? negatedNumber(_t1->value()) : takeValue();
      break;
    case Token::kString:
    case Token::kBool:
      if (!minus) value = takeValue();
      break;
    case Token::kLiteralNull:
      if (!minus) value = new Any();
      break;
    default:
      break;
  }
  if (value == nullptr) {
    pError("Value expected");
    return nullptr;
  }
  advance();
  return value;
}

Any* Parser::parseJSONObject() {
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  auto* attributes = new Attributes();
  ValuePtr object(new Any(kAnyReference, attributes));
  MemberNames names(*attributes);
  advance();
  if (t1Is('}')) {
    advance();
    return object.release();
  }
  for (;;) {
    if (_t1->type() != Token::kString) {
      pError("Member name as quoted string expected in object");
      return nullptr;
    }
    Any name;  // taken from the token: no copy of the text
    _t1->takeValue(name);
    advance();
    if (!expect(':', "Expected ':' between member name and value")) return nullptr;
    Any* value = parseJSONValue();
    if (value == nullptr) return nullptr;
    // Members keep their order; a repeated name replaces the earlier value.
    if (names.contains(name.getText())) {
      attributes->addOrSetAttribute(name.getText(), value, 0);
    } else {
      attributes->appendAttribute(name.getText(), value, 0);
      names.appended();
    }
    if (t1Is('}')) {
      advance();
      return object.release();
    }
    if (!expect(',', "Expected '}' to end object. Were there too many commas?")) return nullptr;
  }
}

Any* Parser::parseJSONArray() {
  NestingGuard guard(*this);
  if (!guard.ok()) return nullptr;
  auto* array = new AnyArray();
  ValuePtr holder(new Any(kAnyReference, array));
  advance();
  if (t1Is(']')) {
    advance();
    return holder.release();
  }
  for (;;) {
    Any* value = parseJSONValue();
    if (value == nullptr) return nullptr;
    array->append(value);
    if (t1Is(']')) {
      advance();
      return holder.release();
    }
    if (!expect(',', "Expected ']' to end array")) return nullptr;
  }
}

}  // namespace tessary
