// Text of maps and arrays, side by side with RapidJSON's Writer made to
// write the very same text.
#include <benchmark/benchmark.h>
#if TESSARY_HAVE_RAPIDJSON
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include <cstdlib>
#include <cstring>
#include <string>

#include "values/any.h"
#include "values/any_array.h"
#include "values/attributes.h"

namespace tessary {
namespace {

#if TESSARY_HAVE_RAPIDJSON
// RapidJSON's Writer with the separators of the text form: "{ ", " : ",
// ", " and " }".
class SpacedWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
 public:
  using Base = rapidjson::Writer<rapidjson::StringBuffer>;
  // Writer's methods are not virtual, so these hide them by name: values must go through a
  // SpacedWriter, never through a Base reference, or the plain separators come back. The base's
  // level stack, stream and root flag are reused.
  explicit SpacedWriter(rapidjson::StringBuffer& out) : Base(out) {}

  bool StartObject() { return open(false, '{'); }
  bool EndObject() { return close('}'); }
  bool StartArray() { return open(true, '['); }
  bool EndArray() { return close(']'); }
  // Keys go through String so that they count as values in separate.
  bool Key(const char* s) { return String(s); }
  bool String(const char* s) {
    separate();
    return EndValue(WriteString(s, static_cast<rapidjson::SizeType>(std::strlen(s))));
  }
  bool Int(int i) {
    separate();
    return EndValue(WriteInt(i));
  }
  bool Int64(int64_t i) {
    separate();
    return EndValue(WriteInt64(i));
  }
  bool Bool(bool b) {
    separate();
    return EndValue(WriteBool(b));
  }
  bool Double(double d) {
    separate();
    return EndValue(WriteDouble(d));
  }
  bool Null() {
    separate();
    return EndValue(WriteNull());
  }

 private:
  void put(const char* s) {
    while (*s != '\0') os_->Put(*s++);
  }
  // Per level, keys and values are both counted: in an object an odd count means a key was just
  // written, so " : " follows; an even count means a pair ended, so ", ". For example after key,
  // value, key (count 3) the next value gets " : ". At the root nothing is written.
  void separate() {
    if (level_stack_.GetSize() == 0) {
      hasRoot_ = true;
      return;
    }
    Level* level = level_stack_.template Top<Level>();
    if (level->valueCount > 0) put(level->inArray || level->valueCount % 2 == 0 ? ", " : " : ");
    level->valueCount++;
  }
  // The container is itself a value of its parent, so it is separated first. Opening writes "{ "
  // and closing " }", so an empty container prints as "{  }".
  bool open(bool array, char c) {
    separate();
    new (level_stack_.template Push<Level>()) Level(array);
    os_->Put(c);
    os_->Put(' ');
    return true;
  }
  // EndValue flushes the stream once the outermost container closes.
  bool close(char c) {
    level_stack_.template Pop<Level>(1);
    os_->Put(' ');
    os_->Put(c);
    return EndValue(true);
  }
};

// A null pointer and any type not listed are written as null.
void writeValue(SpacedWriter& w, const Any* v) {
  switch (v == nullptr ? kAnyNull : v->getType()) {
    case kAnyBool:
      w.Bool(v->getBool());
      break;
    case kAnyInt32:
      w.Int(v->getInt32());
      break;
    case kAnyInt64:
      w.Int64(v->getInt64());
      break;
    case kAnyDouble:
      w.Double(v->getDouble());
      break;
    case kAnyString:
      w.String(v->getText());
      break;
    default:
      w.Null();
      break;
  }
}

#endif  // TESSARY_HAVE_RAPIDJSON

// 20 entries of every scalar kind; doubles that both writers print alike.
Attributes* sampleMap() {
  // Four rounds of five names give 20 entries; for i = 2 these are count2 = 1993, bytes2 = 2^40 +
  // 2, which needs 64 bits, and load2 = 0.75. The loads are quarters, exact in binary.
  auto* map = new Attributes();
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i);
    map->setAttribute(("host" + n).c_str(), ("box" + n + ".example.org").c_str(), 0);
    map->setAttribute(("note" + n).c_str(), "line one\n\"quoted\" \\ tab\t", 0);
    map->setAttribute(("count" + n).c_str(), 1000 * i - 7, 0);
    map->setAttribute(("bytes" + n).c_str(), (1LL << 40) + i, 0);
    map->setAttribute(("load" + n).c_str(), 0.25 * (i + 1), 0);
  }
  return map;
}

// Kinds cycle with i % 4: i = 4 gives the text "element 4", i = 5 the integer 39595, i = 6 true (6
// % 3 is 0), i = 7 the value 7 shifted left by 33.
AnyArray* sampleArray() {
  auto* array = new AnyArray();
  for (int i = 0; i < 1000; ++i) {
    if (i % 4 == 0) array->append(new Any(("element " + std::to_string(i)).c_str()));
    else if (i % 4 == 1) array->append(new Any(i * 7919));
    else if (i % 4 == 2) array->append(new Any(i % 3 == 0));
    else array->append(new Any(static_cast<long long>(i) << 33));
  }
  return array;
}

#if TESSARY_HAVE_RAPIDJSON
// Entries are written in the map's own list order, from head through next.
std::string rapidMap(const Attributes& map) {
  rapidjson::StringBuffer out;
  SpacedWriter w(out);
  w.StartObject();
  for (const Attributes::AttrList* e = map.head(); e != nullptr; e = e->next()) {
    w.Key(e->name());
    writeValue(w, e->value());
  }
  w.EndObject();
  return std::string(out.GetString(), out.GetSize());
}

std::string rapidArray(const AnyArray& array) {
  rapidjson::StringBuffer out;
  SpacedWriter w(out);
  w.StartArray();
  for (int i = 0; i < array.count(); ++i) writeValue(w, array.get(i));
  w.EndArray();
  return std::string(out.GetString(), out.GetSize());
}

// Both writers must make the same text, or the comparison means nothing.
bool sameText(Translatable& ours, const std::string& theirs, benchmark::State& state) {
  // A null text counts as a difference.
  char* text = ours.toString(nullptr);
  bool same = text != nullptr && theirs == text;
  std::free(text);
  if (!same) state.SkipWithError("the two texts differ");
  return same;
}

#endif  // TESSARY_HAVE_RAPIDJSON

void BM_MapToJson(benchmark::State& state) {
  Attributes* map = sampleMap();
#if TESSARY_HAVE_RAPIDJSON
  // A mismatch skips the benchmark before any timing; without RapidJSON only our own writer is
  // timed, unchecked.
  if (!sameText(*map, rapidMap(*map), state)) {
    delete map;
    return;
  }
#endif
  for (auto _ : state) {
    char* text = map->toString(nullptr);
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
  delete map;
}
BENCHMARK(BM_MapToJson);

#if TESSARY_HAVE_RAPIDJSON
void BM_RapidJsonMap(benchmark::State& state) {
  Attributes* map = sampleMap();
  for (auto _ : state) {
    // A fresh buffer and writer each pass, so allocation is timed as it is for toString's malloc
    // and free.
    rapidjson::StringBuffer out;
    SpacedWriter w(out);
    w.StartObject();
    for (const Attributes::AttrList* e = map->head(); e != nullptr; e = e->next()) {
      w.Key(e->name());
      writeValue(w, e->value());
    }
    w.EndObject();
    benchmark::DoNotOptimize(out.GetString());
  }
  delete map;
}
BENCHMARK(BM_RapidJsonMap);

#endif  // TESSARY_HAVE_RAPIDJSON

void BM_ArrayToJson(benchmark::State& state) {
  AnyArray* array = sampleArray();
#if TESSARY_HAVE_RAPIDJSON
  if (!sameText(*array, rapidArray(*array), state)) {
    delete array;
    return;
  }
#endif
  for (auto _ : state) {
    char* text = array->toString(nullptr);
    benchmark::DoNotOptimize(text);
    std::free(text);
  }
  delete array;
}
BENCHMARK(BM_ArrayToJson);

#if TESSARY_HAVE_RAPIDJSON
void BM_RapidJsonArray(benchmark::State& state) {
  AnyArray* array = sampleArray();
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    SpacedWriter w(out);
    w.StartArray();
    for (int i = 0; i < array->count(); ++i) writeValue(w, array->get(i));
    w.EndArray();
    benchmark::DoNotOptimize(out.GetString());
  }
  delete array;
}
BENCHMARK(BM_RapidJsonArray);

#endif  // TESSARY_HAVE_RAPIDJSON

}  // namespace
}  // namespace tessary
