// Encoding and decoding the same logical data with this message format,
// MessagePack (msgpack-c) and CBOR (libcbor):
//   (a) a map of 20 entries (ints, strings, booleans, doubles; 8-character names),
//   (b) a list of 1,000 such maps,
//   (c) an array of 200 int32,
//   (d) a byte string of 1 MiB.
// Items are maps for (a) and (b), integers for (c), byte strings for (d).
// Every encoder writes into a fresh buffer of its own per iteration, as a
// message to send would be; decoders build their library's object form
// (this format: the value objects its translators build).
#include <benchmark/benchmark.h>
#include <cbor.h>
#include <malloc.h>
#include <msgpack.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "bench_values.h"
#include "mesg/message.h"

namespace tessary::bench {
namespace {

// Freed buffers stay with the process between iterations, for every codec
// alike: otherwise the C library hands large buffers and the heap top back
// to the system and each iteration of the large cases pays page faults.
const int kKeepHeap =
    mallopt(M_MMAP_THRESHOLD, 32 << 20) + mallopt(M_TRIM_THRESHOLD, 256 << 20);

// The four cases: 20 map entries, 1,000 rows of such maps, 200 ints and a blob of 1 << 20 =
// 1,048,576 bytes.
constexpr int kEntries = 20;
constexpr int kRows = 1000;
constexpr int kInts = 200;
constexpr size_t kBlob = 1u << 20;
// Container type code the int list of this format is written and read with.
constexpr int kIntListType = 9006;

// ---- the logical data

struct Entry {
  std::string name;
  int kind;  // 0 int, 1 string, 2 bool, 3 double
  // Only the member picked by kind is encoded; the others are filled but ignored.
  int i;
  std::string s;
  bool b;
  double d;
};

const std::vector<Entry>& entries() {
  // Built once on first use and shared by all three codecs, so every format encodes the same
  // values.
  static const std::vector<Entry> list = [] {
    std::vector<Entry> out;
    char name[16], text[16];
    for (int n = 0; n < kEntries; ++n) {
      std::snprintf(name, sizeof name, "field_%02d", n);
      std::snprintf(text, sizeof text, "value_%02d", n);
      // n % 4 cycles the kinds, five entries of each; n = 3 gives a double entry field_03 with i =
      // 3 * 1234567 - 9000000 = -5296299, b true and d = 1000001.11, of which only d is encoded.
      out.push_back(Entry{name, n % 4, n * 1234567 - 9000000, text, n % 3 == 0, n * 0.37 + 1e6});
    }
    return out;
  }();
  return list;
}

const std::vector<int>& ints() {
  static const std::vector<int> list = [] {
    std::vector<int> out;
    // Values run from -500000 at n = 0 to 1075881 at n = 199; the first 64 are negative, so both
    // signs of integer encoding are exercised.
    for (int n = 0; n < kInts; ++n) out.push_back(n * 7919 - 500000);
    return out;
  }();
  return list;
}

const std::string& blob() {
  static const std::string data = [] {
    std::string out(kBlob, '\0');
    // Each byte is n * 131 + 7 truncated to char, a pattern that repeats every 256 bytes.
    for (size_t n = 0; n < out.size(); ++n) out[n] = static_cast<char>(n * 131 + 7);
    return out;
  }();
  return data;
}

// Returns a new map the caller owns; each entry owns its strdup'd name and its value.
BenchMap* buildMap() {
  auto* map = new BenchMap();
  for (const Entry& e : entries()) {
    auto* entry = new BenchEntry();
    entry->name = strdup(e.name.c_str());
    auto* value = new BenchValue();
    switch (e.kind) {
      case 0: value->type = 3; value->v.i = e.i; break;
      // Strings are tagged 7 with subtype 1, and both are written to the wire.
      case 1: value->type = 7; value->subtype = 1; value->v.s = strdup(e.s.c_str()); break;
      case 2: value->type = 2; value->v.b = e.b; break;
      default: value->type = 6; value->v.d = e.d; break;
    }
    entry->value = value;
    map->append(entry);
  }
  return map;
}

const BenchMap& sampleMap() {
  // Kept for the whole run and never deleted, so encode loops pay nothing for building their
  // input.
  static const BenchMap* map = buildMap();
  return *map;
}

const BenchArray& sampleRows() {
  // Each of the 1,000 rows is a map-typed value owning its own map, built separately rather than
  // shared.
  static const BenchArray* rows = [] {
    auto* array = new BenchArray();
    for (int r = 0; r < kRows; ++r) {
      auto* value = new BenchValue();
      value->type = 1001;
      value->v.map = buildMap();
      array->items.push_back(value);
    }
    return array;
  }();
  return *rows;
}

// Reports items per second and allocations per item.
class Meter {
 public:
  // Created after a benchmark's setup, so allocations made while preparing input are left out of
  // the count.
  Meter(benchmark::State& state, int itemsPerIteration)
      : _state(state), _items(itemsPerIteration), _start(allocationCount()) {}
  // Runs when the benchmark function returns, after the loop; 500 iterations of the rows case are
  // 500,000 items, and 3,000,000 allocations in them report 6 allocs/item.
  ~Meter() {
    int64_t items = _state.iterations() * _items;
    _state.SetItemsProcessed(items);
    _state.counters["allocs/item"] =
        items == 0 ? 0.0 : static_cast<double>(allocationCount() - _start) / static_cast<double>(items);
  }

 private:
  benchmark::State& _state;
  int _items;
  // Allocation count at construction, subtracted by the destructor.
  uint64_t _start;
};

// Joins the message's chained buffers into one vector and drops its first 9 bytes; the decode
// benchmarks construct a Message from what remains.
std::vector<char> bytesOf(Message& m) {
  std::vector<char> out;
  for (const MessageBuffer* b = m.firstBuffer(); b != nullptr; b = b->next)
    out.insert(out.end(), b->data(), b->data() + b->used);
  out.erase(out.begin(), out.begin() + 9);
  return out;
}

// ---- this format

void writeInts(MessageBase& m) {
  // The ints go in one container of type kIntListType, each written as an int32, with no object
  // translator involved.
  m.writeContainerHeader(kIntListType);
  for (int v : ints()) m.writeInt32(v);
  m.writeContainerTrailer();
}

std::vector<char> tesEncoded(int which) {
  // Registration must precede writeObject; the decode benchmarks rely on this call, since they do
  // not register themselves.
  registerBenchXlators();
  Message m(1);
  switch (which) {
    case 0: m.writeObject(1001, &sampleMap()); break;
    case 1: m.writeObject(1030, &sampleRows()); break;
    case 2: writeInts(m); break;
    default: m.writeBytes(static_cast<unsigned>(blob().size()), blob().data()); break;
  }
  return bytesOf(m);
}

void BM_MapEncode_Tes(benchmark::State& state) {
  registerBenchXlators();
  const BenchMap& map = sampleMap();
  Meter meter(state, 1);
  for (auto _ : state) {
    // A new message per iteration puts buffer allocation inside each measured encode;
    // finishFrame's result is kept from being optimized away.
    Message m(1);
    m.writeObject(1001, &map);
    benchmark::DoNotOptimize(m.finishFrame());
  }
}

void BM_MapDecode_Tes(benchmark::State& state) {
  std::vector<char> bytes = tesEncoded(0);
  Meter meter(state, 1);
  for (auto _ : state) {
    Message m(bytes.data(), static_cast<unsigned>(bytes.size()));
    Translatable* out = nullptr;
    // The decoded tree must hold all 20 entries; it is deleted inside the loop, so freeing it is
    // measured too.
    if (m.readObject(1001, &out) != 0 || static_cast<BenchMap*>(out)->size != kEntries)
      state.SkipWithError("decode failed");
    delete out;
  }
}

void BM_RowsEncode_Tes(benchmark::State& state) {
  registerBenchXlators();
  const BenchArray& rows = sampleRows();
  Meter meter(state, kRows);
  for (auto _ : state) {
    Message m(1);
    m.writeObject(1030, &rows);
    benchmark::DoNotOptimize(m.finishFrame());
  }
}

void BM_RowsDecode_Tes(benchmark::State& state) {
  std::vector<char> bytes = tesEncoded(1);
  Meter meter(state, kRows);
  for (auto _ : state) {
    Message m(bytes.data(), static_cast<unsigned>(bytes.size()));
    Translatable* out = nullptr;
    if (m.readObject(1030, &out) != 0 || static_cast<BenchArray*>(out)->items.size() != kRows)
      state.SkipWithError("decode failed");
    delete out;
  }
}

void BM_IntsEncode_Tes(benchmark::State& state) {
  // Needs no translator registration, because only container and int32 calls are made.
  Meter meter(state, kInts);
  for (auto _ : state) {
    Message m(1);
    writeInts(m);
    benchmark::DoNotOptimize(m.finishFrame());
  }
}

void BM_IntsDecode_Tes(benchmark::State& state) {
  std::vector<char> bytes = tesEncoded(2);
  std::vector<int> out;
  // Reserved before the Meter, so the push_backs inside the loop allocate nothing that is counted.
  out.reserve(kInts);
  Meter meter(state, kInts);
  for (auto _ : state) {
    Message m(bytes.data(), static_cast<unsigned>(bytes.size()));
    out.clear();
    int type, v;
    // The header's result is not checked; a wrong count or a failing trailer is what reports an
    // error.
    m.readContainerHeader(nullptr, &type);
    while (m.hasNext() && m.readInt32(v) == 0) out.push_back(v);
    if (m.readContainerTrailer(nullptr) != 0 || out.size() != kInts)
      state.SkipWithError("decode failed");
  }
}

void BM_BytesEncode_Tes(benchmark::State& state) {
  const std::string& data = blob();
  Meter meter(state, 1);
  for (auto _ : state) {
    Message m(1);
    m.writeBytes(static_cast<unsigned>(data.size()), data.data());
    benchmark::DoNotOptimize(m.finishFrame());
  }
  // Bytes per second are reported next to items, one item being the whole 1 MiB blob.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}

void BM_BytesDecode_Tes(benchmark::State& state) {
  std::vector<char> bytes = tesEncoded(3);
  Meter meter(state, 1);
  for (auto _ : state) {
    Message m(bytes.data(), static_cast<unsigned>(bytes.size()));
    unsigned len;
    char* data = nullptr;
    if (m.readBytes(len, data) != 0 || len != kBlob) state.SkipWithError("decode failed");
    // readBytes hands back a buffer that is released through freeBytes each iteration.
    MessageBase::freeBytes(data);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}

// ---- MessagePack

void packMap(msgpack_packer* pk) {
  // Writes the header for 20 pairs, then each name and the value of its kind, matching what this
  // format encodes.
  msgpack_pack_map(pk, kEntries);
  for (const Entry& e : entries()) {
    msgpack_pack_str_with_body(pk, e.name.data(), e.name.size());
    switch (e.kind) {
      case 0: msgpack_pack_int(pk, e.i); break;
      case 1: msgpack_pack_str_with_body(pk, e.s.data(), e.s.size()); break;
      case 2: e.b ? msgpack_pack_true(pk) : msgpack_pack_false(pk); break;
      default: msgpack_pack_double(pk, e.d); break;
    }
  }
}

void packInts(msgpack_packer* pk) {
  msgpack_pack_array(pk, kInts);
  for (int v : ints()) msgpack_pack_int(pk, v);
}

// Packs once into a growing sbuffer and copies the bytes out, so the sbuffer can be destroyed
// before returning.
std::vector<char> msgpackEncoded(int which) {
  msgpack_sbuffer sbuf;
  msgpack_sbuffer_init(&sbuf);
  msgpack_packer pk;
  msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
  switch (which) {
    case 0: packMap(&pk); break;
    case 1:
      msgpack_pack_array(&pk, kRows);
      for (int r = 0; r < kRows; ++r) packMap(&pk);
      break;
    case 2: packInts(&pk); break;
    default: msgpack_pack_bin_with_body(&pk, blob().data(), blob().size()); break;
  }
  std::vector<char> out(sbuf.data, sbuf.data + sbuf.size);
  msgpack_sbuffer_destroy(&sbuf);
  return out;
}

template <class Fill>
void msgpackEncode(benchmark::State& state, int items, Fill fill) {
  Meter meter(state, items);
  for (auto _ : state) {
    // A fresh sbuffer per iteration, destroyed at its end, like the fresh message of this format's
    // encoders.
    msgpack_sbuffer sbuf;
    msgpack_sbuffer_init(&sbuf);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
    fill(&pk);
    benchmark::DoNotOptimize(sbuf.data);
    msgpack_sbuffer_destroy(&sbuf);
  }
}

void msgpackDecode(benchmark::State& state, int which, int items) {
  std::vector<char> bytes = msgpackEncoded(which);
  Meter meter(state, items);
  for (auto _ : state) {
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t off = 0;
    // One call unpacks the whole top-level value into the object tree held by result; destroying
    // result frees that tree each iteration.
    if (msgpack_unpack_next(&result, bytes.data(), bytes.size(), &off) != MSGPACK_UNPACK_SUCCESS)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(result.data.type);
    msgpack_unpacked_destroy(&result);
  }
}

void BM_MapEncode_MsgPack(benchmark::State& state) { msgpackEncode(state, 1, packMap); }
void BM_RowsEncode_MsgPack(benchmark::State& state) {
  msgpackEncode(state, kRows, [](msgpack_packer* pk) {
    msgpack_pack_array(pk, kRows);
    for (int r = 0; r < kRows; ++r) packMap(pk);
  });
}
void BM_IntsEncode_MsgPack(benchmark::State& state) { msgpackEncode(state, kInts, packInts); }
void BM_BytesEncode_MsgPack(benchmark::State& state) {
  msgpackEncode(state, 1, [](msgpack_packer* pk) {
    msgpack_pack_bin_with_body(pk, blob().data(), blob().size());
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}
void BM_MapDecode_MsgPack(benchmark::State& state) { msgpackDecode(state, 0, 1); }
void BM_RowsDecode_MsgPack(benchmark::State& state) { msgpackDecode(state, 1, kRows); }
void BM_IntsDecode_MsgPack(benchmark::State& state) { msgpackDecode(state, 2, kInts); }
void BM_BytesDecode_MsgPack(benchmark::State& state) {
  msgpackDecode(state, 3, 1);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}

// ---- CBOR

// A growing output buffer, as the other encoders have.
class CborOut {
 public:
  // Starts at 256 bytes; large outputs reach their size by doubling, or in one step through raw.
  CborOut() : _data(static_cast<unsigned char*>(std::malloc(256))), _capacity(256) {}
  ~CborOut() { std::free(_data); }
  CborOut(const CborOut&) = delete;
  CborOut& operator=(const CborOut&) = delete;

  template <class Encode>
  void put(Encode encode) {
    // Each callback writes into the free tail and returns its length, or 0 when the tail is too
    // small, in which case capacity doubles and the call is retried.
    for (;;) {
      size_t n = encode(_data + _size, _capacity - _size);
      if (n != 0) {
        _size += n;
        return;
      }
      grow(_capacity * 2);
    }
  }
  void raw(const void* p, size_t n) {
    // Grows to the larger of double and the exact need: after the 5-byte header of the 1 MiB byte
    // string, size 5 and capacity 256 give max(512, 1048581) = 1048581 in one step.
    if (_capacity - _size < n) grow(std::max(_capacity * 2, _size + n));
    std::memcpy(_data + _size, p, n);
    _size += n;
  }
  const unsigned char* data() const { return _data; }
  size_t size() const { return _size; }

 private:
  void grow(size_t capacity) {
    _data = static_cast<unsigned char*>(std::realloc(_data, capacity));
    _capacity = capacity;
  }
  unsigned char* _data;
  size_t _capacity;
  size_t _size = 0;
};

void cborInt(CborOut& out, int v) {
  if (v >= 0) {
    out.put([v](unsigned char* p, size_t n) { return cbor_encode_uint(static_cast<uint64_t>(v), p, n); });
  } else {
    out.put([v](unsigned char* p, size_t n) {
      // CBOR stores a negative v as -(v + 1); working in 64 bits keeps -2147483648 from
      // overflowing, and -500000 is stored as 499999.
      return cbor_encode_negint(static_cast<uint64_t>(-(static_cast<int64_t>(v) + 1)), p, n);
    });
  }
}

void cborText(CborOut& out, const std::string& s) {
  // libcbor writes only the length header; the text follows as raw bytes.
  out.put([&s](unsigned char* p, size_t n) { return cbor_encode_string_start(s.size(), p, n); });
  out.raw(s.data(), s.size());
}

void cborMap(CborOut& out) {
  out.put([](unsigned char* p, size_t n) { return cbor_encode_map_start(kEntries, p, n); });
  for (const Entry& e : entries()) {
    cborText(out, e.name);
    switch (e.kind) {
      case 0: cborInt(out, e.i); break;
      case 1: cborText(out, e.s); break;
      case 2: out.put([&e](unsigned char* p, size_t n) { return cbor_encode_bool(e.b, p, n); }); break;
      default: out.put([&e](unsigned char* p, size_t n) { return cbor_encode_double(e.d, p, n); }); break;
    }
  }
}

void cborRows(CborOut& out) {
  out.put([](unsigned char* p, size_t n) { return cbor_encode_array_start(kRows, p, n); });
  for (int r = 0; r < kRows; ++r) cborMap(out);
}

void cborInts(CborOut& out) {
  out.put([](unsigned char* p, size_t n) { return cbor_encode_array_start(kInts, p, n); });
  for (int v : ints()) cborInt(out, v);
}

void cborBytes(CborOut& out) {
  // Only the header goes through put; the 1 MiB body is one raw copy.
  out.put([](unsigned char* p, size_t n) { return cbor_encode_bytestring_start(kBlob, p, n); });
  out.raw(blob().data(), blob().size());
}

template <class Fill>
void cborEncode(benchmark::State& state, int items, Fill fill) {
  Meter meter(state, items);
  for (auto _ : state) {
    // A new CborOut per iteration, so its growth from 256 bytes is measured every time.
    CborOut out;
    fill(out);
    benchmark::DoNotOptimize(out.data());
  }
}

void cborDecode(benchmark::State& state, void (*fill)(CborOut&), int items) {
  // The input is encoded once before the Meter, so its allocations are not counted; it is
  // destroyed after the Meter has reported.
  CborOut encoded;
  fill(encoded);
  Meter meter(state, items);
  for (auto _ : state) {
    cbor_load_result result;
    // cbor_load builds a reference-counted item tree that dropping the last reference frees; a
    // null item is never decref'd.
    cbor_item_t* item = cbor_load(encoded.data(), encoded.size(), &result);
    if (item == nullptr || result.error.code != CBOR_ERR_NONE) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(item);
    if (item != nullptr) cbor_decref(&item);
  }
}

void BM_MapEncode_Cbor(benchmark::State& state) { cborEncode(state, 1, cborMap); }
void BM_RowsEncode_Cbor(benchmark::State& state) { cborEncode(state, kRows, cborRows); }
void BM_IntsEncode_Cbor(benchmark::State& state) { cborEncode(state, kInts, cborInts); }
void BM_BytesEncode_Cbor(benchmark::State& state) {
  cborEncode(state, 1, cborBytes);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}
void BM_MapDecode_Cbor(benchmark::State& state) { cborDecode(state, cborMap, 1); }
void BM_RowsDecode_Cbor(benchmark::State& state) { cborDecode(state, cborRows, kRows); }
void BM_IntsDecode_Cbor(benchmark::State& state) { cborDecode(state, cborInts, kInts); }
void BM_BytesDecode_Cbor(benchmark::State& state) {
  cborDecode(state, cborBytes, 1);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBlob));
}

// Encoded sizes, for the record.
void BM_EncodedSizes(benchmark::State& state) {
  // The loop is empty: this run only sets the size counters, and Iterations(1) on its registration
  // keeps it to one pass.
  for (auto _ : state) {
  }
  CborOut map, rows;
  cborMap(map);
  cborRows(rows);
  state.counters["map_tes"] = static_cast<double>(tesEncoded(0).size());
  state.counters["map_msgpack"] = static_cast<double>(msgpackEncoded(0).size());
  state.counters["map_cbor"] = static_cast<double>(map.size());
  state.counters["rows_tes"] = static_cast<double>(tesEncoded(1).size());
  state.counters["rows_msgpack"] = static_cast<double>(msgpackEncoded(1).size());
  state.counters["rows_cbor"] = static_cast<double>(rows.size());
}

// Registered case by case, each encode and decode listed for this format, MessagePack and CBOR in
// turn, then the size report.
BENCHMARK(BM_MapEncode_Tes);
BENCHMARK(BM_MapEncode_MsgPack);
BENCHMARK(BM_MapEncode_Cbor);
BENCHMARK(BM_MapDecode_Tes);
BENCHMARK(BM_MapDecode_MsgPack);
BENCHMARK(BM_MapDecode_Cbor);
BENCHMARK(BM_RowsEncode_Tes);
BENCHMARK(BM_RowsEncode_MsgPack);
BENCHMARK(BM_RowsEncode_Cbor);
BENCHMARK(BM_RowsDecode_Tes);
BENCHMARK(BM_RowsDecode_MsgPack);
BENCHMARK(BM_RowsDecode_Cbor);
BENCHMARK(BM_IntsEncode_Tes);
BENCHMARK(BM_IntsEncode_MsgPack);
BENCHMARK(BM_IntsEncode_Cbor);
BENCHMARK(BM_IntsDecode_Tes);
BENCHMARK(BM_IntsDecode_MsgPack);
BENCHMARK(BM_IntsDecode_Cbor);
BENCHMARK(BM_BytesEncode_Tes);
BENCHMARK(BM_BytesEncode_MsgPack);
BENCHMARK(BM_BytesEncode_Cbor);
BENCHMARK(BM_BytesDecode_Tes);
BENCHMARK(BM_BytesDecode_MsgPack);
BENCHMARK(BM_BytesDecode_Cbor);
BENCHMARK(BM_EncodedSizes)->Iterations(1);

}  // namespace
}  // namespace tessary::bench
