// Lower-casing 1 MB of Latin-1 text: through the byte transducer, in pieces
// a byte mapping accepts, against a plain table lookup over the same bytes.
#include <array>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "grammar/utf8/utf8_utils.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

// Words of mixed-case ASCII and Latin-1 letters, each at most 32 bytes, so
// every word fits a byte mapping.
std::vector<std::string> MakeWords() {
  const std::vector<std::string> samples = {"Zürich", "ÉCOLE", "Straße", "Hello", "ÀÖØÞ",
                                            "world", "Ünïcödé", "TEXT"};
  std::vector<std::string> words;
  size_t total = 0;
  for (size_t i = 0; total < kTextBytes; ++i) {
    words.push_back(samples[i % samples.size()]);
    total += words.back().size();
  }
  return words;
}

void BM_Latin1ToLowerFst(benchmark::State& state) {
  const std::vector<std::string> words = MakeWords();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      std::string text = word;
      benchmark::DoNotOptimize(speech::Utf8Utils::Latin1ToLower(&text));
      bytes += text.size();
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Latin1ToLowerFst)->Unit(benchmark::kMillisecond);

// Baseline: the same mapping as a 256-entry table, two bytes of lookahead
// for the 0xC3 lead byte.
void BM_Latin1ToLowerTable(benchmark::State& state) {
  const std::vector<std::string> words = MakeWords();
  std::array<unsigned char, 256> ascii{}, after_c3{};
  for (int b = 0; b < 256; ++b) {
    ascii[b] = (b >= 'A' && b <= 'Z') ? b + 0x20 : b;
    after_c3[b] = (b >= 0x80 && b <= 0x9E && b != 0x97) ? b + 0x20 : b;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& word : words) {
      std::string text = word;
      for (size_t i = 0; i < text.size(); ++i) {
        unsigned char& c = reinterpret_cast<unsigned char&>(text[i]);
        if (c == 0xC3 && i + 1 < text.size()) {
          unsigned char& next = reinterpret_cast<unsigned char&>(text[++i]);
          next = after_c3[next];
        } else {
          c = ascii[c];
        }
      }
      benchmark::DoNotOptimize(text.data());
      bytes += text.size();
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Latin1ToLowerTable)->Unit(benchmark::kMillisecond);

}  // namespace
