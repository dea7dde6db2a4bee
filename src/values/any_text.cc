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

// Appends an object's text; maps and arrays write straight into the sink.
bool appendObject(TextSink& sink, Translatable* obj, Parser* parser, bool json) {
  if (obj == nullptr) return false;
  const std::type_info& type = typeid(*obj);
  if (type == typeid(Attributes)) {
    static_cast<Attributes*>(obj)->appendText(sink, parser);
    return true;
  }
  if (type == typeid(AnyArray)) {
    static_cast<AnyArray*>(obj)->appendText(sink, parser);
    return true;
  }
  char* text = json ? obj->toJSON(parser) : obj->toString(parser);
  if (text == nullptr) return false;
  sink.append(text);
  std::free(text);
  return true;
}

}  // namespace

bool Any::appendText(TextSink& sink, Parser* parser, TextForm form) {
  if (_encoded) {
    Translatable* obj;
    return getObject(&obj) && appendObject(sink, obj, parser, false);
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
      if (_subtype == kMtsDate)
        appendUtcDate(sink, _v.l);
      else
        appendInt64(sink, _v.l);
      return true;
    case kAnyFloat:
      appendFixed(sink, _v.f, form != TextForm::kText);
      return true;
    case kAnyDouble:
      appendFixed(sink, _v.d, form != TextForm::kText);
      return true;
    case kAnyString:
      if (_v.s == nullptr) return false;
      sink.appendQuoted(_v.s);
      return true;
    case kAnyChar:
      if (_v.s == nullptr) return false;
      sink.push('\'');
      sink.append(_v.s);
      sink.push('\'');
      return true;
    case kAnyUndefined:
      sink.appendLiteral("undefined");
      return true;
    case kAnyReference:
      return appendObject(sink, getRefTarget(), parser, form == TextForm::kJson);
    default:
      return appendObject(sink, _v.obj, parser, false);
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
