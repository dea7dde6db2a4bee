// EncodingConverter beside iconv on the same input, Latin-1 and Shift_JIS to
// UTF-8: the converter should stay within 1.5 times iconv's time.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/encoding_converter.h"

namespace tessary {
namespace {

// Times EncodingConverter against iconv, each converting the same 64 KiB of text to UTF-8, for
// Latin-1 and for Shift_JIS. Each input is built once in a function static and reused by every
// iteration. runConverter pushes the whole input through one converter per iteration into a Sink
// that only counts bytes and errors, while runIconv converts into one preallocated buffer. Both
// report throughput from the input size.
constexpr size_t kInputSize = 1 << 16;

// Western text: mostly ASCII with accented letters.
const std::string& latin1Input() {
  static const std::string text = [] {
    const std::string line =
        "Caf\xE9 cr\xE8me br\xFBl\xE9"
        "e, na\xEFve fa\xE7"
        "ade, \xC5ngstr\xF6m. ";
    std::string out;
    while (out.size() < kInputSize) out += line;
    // Cutting mid-line is harmless here because every Latin-1 byte is a whole character.
    out.resize(kInputSize);
    return out;
  }();
  return text;
}

// Japanese text: kanji, kana, half-width katakana and ASCII.
const std::string& shiftJisInput() {
  static const std::string text = [] {
    const std::string line =
        "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xC5\x82\xB7\x81\x42 "
        "ASCII text 123 \xB1\xB2\xB3 \x83\x65\x83\x4C\x83\x58\x83\x67\x81\x42\n";
    std::string out;
    while (out.size() + line.size() <= kInputSize) out += line;
    return out;
  }();
  return text;
}

class Sink : public EncodingOutput {
 public:
  void fromConverter(const char* data, int len) override {
    benchmark::DoNotOptimize(data);
    bytes += static_cast<size_t>(len);
  }
  void encodingError(const char*) override { ++errors; }
  size_t bytes = 0;
  int errors = 0;
};

void runConverter(benchmark::State& state, const char* encoding, const std::string& input) {
  Sink sink;
  EncodingConverter converter(&sink, encoding);
  for (auto _ : state) {
    converter.append(input.data(), static_cast<unsigned>(input.size()));
    // Each iteration appends and finishes one whole input, which makes it comparable with one
    // iconv call.
    converter.finish();
  }
  // Errors are checked only after the loop, so a single bad byte marks the whole run.
  if (sink.errors != 0) state.SkipWithError("conversion errors");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.size()));
}

void runIconv(benchmark::State& state, const char* encoding, const std::string& input) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  // Three output bytes per input byte covers both encodings, so one call never runs out of room:
  // 65536 input bytes give 196624.
  std::vector<char> output(input.size() * 3 + 16);
  for (auto _ : state) {
    // Resets the shift state so every iteration starts like the first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv failed");
      // break rather than return, so iconv_close still runs.
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.size()));
}

void BM_ConverterLatin1(benchmark::State& state) {
  runConverter(state, "ISO-8859-1", latin1Input());
}
void BM_IconvLatin1(benchmark::State& state) { runIconv(state, "ISO-8859-1", latin1Input()); }
void BM_ConverterShiftJis(benchmark::State& state) {
  runConverter(state, "Shift_JIS", shiftJisInput());
}
void BM_IconvShiftJis(benchmark::State& state) { runIconv(state, "SHIFT_JIS", shiftJisInput()); }
BENCHMARK(BM_ConverterLatin1);
BENCHMARK(BM_IconvLatin1);
BENCHMARK(BM_ConverterShiftJis);
BENCHMARK(BM_IconvShiftJis);

}  // namespace
}  // namespace tessary
