// Text and JSON forms of values.
#include <cstdlib>
#include <typeinfo>

#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"
#include "values/number_text.h"
#include "values/obj_ref.h"
#include "values/text_sink.h"

namespace tessary {

namespace {

// Appends an object's text or JSON form; maps and arrays write straight
// into the sink.
bool appendObject(TextSink& sink, Translatable* obj, Parser* parser, bool json) {
  if (obj == nullptr) return false;
  const std::type_info& type = typeid(*obj);
  if (type == typeid(Attributes)) {
    static_cast<Attributes*>(obj)->appendText(sink, parser, json);
    return true;
  }
  if (type == typeid(AnyArray)) {
    static_cast<AnyArray*>(obj)->appendText(sink, parser, json);
    return true;
  }
  char* text = json ? obj->toJSON(parser) : obj->toString(parser);
  if (text == nullptr) return false;
  sink.append(text);
  std::free(text);
  return true;
}

}  // namespace

// The JSON form differs from the text form only where the text form is not
// JSON or loses the value: dates are quoted, numbers are written in full,
// chars are strings and undefined is null.
bool Any::appendText(TextSink& sink, Parser* parser, TextForm form) {
  const bool json = form == TextForm::kJson;
  if (_encoded) {
    Translatable* obj;
    return getObject(&obj) && appendObject(sink, obj, parser, json);
  }
  switch (_type) {
    case kAnyNull:
      sink.appendLiteral("null");
      return true;
    case kAnyBool:
      if (_v.b)
        sink.appendLiteral("true");
      else
        sink.appendLiteral("false");
      return true;
    case kAnyInt32:
      appendInt32(sink, _v.i);
      return true;
    case kAnyInt64:
      if (_subtype != kMtsDate) {
        appendInt64(sink, _v.l);
      } else if (json) {
        sink.push('"');
        appendUtcDate(sink, _v.l);
        sink.push('"');
      } else {
        appendUtcDate(sink, _v.l);
      }
      return true;
    case kAnyFloat:
      if (json)
        appendJsonNumber(sink, _v.f);
      else
        appendFixed(sink, _v.f, form != TextForm::kText);
      return true;
    case kAnyDouble:
      if (json)
        appendJsonNumber(sink, _v.d);
      else
        appendFixed(sink, _v.d, form != TextForm::kText);
      return true;
    case kAnyString:
      if (_v.s == nullptr) return false;
      sink.appendQuoted(_v.s);
      return true;
    case kAnyChar:
      if (_v.s == nullptr) return false;
      if (json) {
        sink.appendQuoted(_v.s);
        return true;
      }
      sink.push('\'');
      sink.append(_v.s);
      sink.push('\'');
      return true;
    case kAnyUndefined:
      if (json)
        sink.appendLiteral("null");
      else
        sink.appendLiteral("undefined");
      return true;
    case kAnyReference:
      return appendObject(sink, getRefTarget(), parser, json);
    default:
      return appendObject(sink, _v.obj, parser, json);
  }
}

char* Any::toString(Parser* parser) {
  TextSink sink;
  return appendText(sink, parser, TextForm::kText) ? sink.take() : nullptr;
}

char* Any::toJSON(Parser* parser) {
  TextSink sink;
  return appendText(sink, parser, TextForm::kJson) ? sink.take() : nullptr;
}

}  // namespace tessary
