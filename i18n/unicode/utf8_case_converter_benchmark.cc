// Case conversion of mixed ASCII and Cyrillic text against the baseline of an
// ASCII-only byte loop over the same bytes.
#include <string>

#include "benchmark/benchmark.h"
#include "i18n/unicode/utf8_case_converter.h"

namespace {

// One round is 33 bytes: 20 of ASCII, six Cyrillic letters of two bytes each, and a space. The 64
// rounds give 2112 bytes.
std::string SampleText() {
  std::string text;
  for (int i = 0; i < 64; ++i) {
    text += "The Quick brown fox \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ";
  }
  return text;
}

void BM_AsciiLowerBaseline(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size());
    // Bytes of the Cyrillic letters fail the range test whether char is signed or not, so they are
    // copied unchanged.
    for (char c : text) out.push_back((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_AsciiLowerBaseline);

void BM_ToLower(benchmark::State& state) {
  const std::string text = SampleText();
  // Built outside the timed loop, so only the conversion is measured.
  const speech::tts::Utf8CaseConverter converter("en");
  for (auto _ : state) benchmark::DoNotOptimize(converter.ToLower(text));
  // Counts input bytes, as the baseline does, so the two throughputs compare directly even where
  // output length differs.
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ToLower);

void BM_ToUpper(benchmark::State& state) {
  const std::string text = SampleText();
  const speech::tts::Utf8CaseConverter converter("en");
  for (auto _ : state) benchmark::DoNotOptimize(converter.ToUpper(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ToUpper);

}  // namespace
