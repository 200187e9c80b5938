// Class and case lookups over the range tables against the C library's
// wide-character classification and case mapping of the same code points.
#include <cwctype>
#include <vector>

#include "benchmark/benchmark.h"
#include "i18n/utf/utf.h"

namespace {

// Code points spread over Latin, Greek, Cyrillic, CJK and the supplementary
// planes.
std::vector<Rune> Sample() {
  std::vector<Rune> runes;
  for (Rune c = 0x20; c < 0x30000; c += 37) runes.push_back(c);
  return runes;
}

void BM_IswalphaBaseline(benchmark::State& state) {
  const std::vector<Rune> runes = Sample();
  for (auto _ : state) {
    int count = 0;
    for (Rune c : runes) count += std::iswalpha(c) != 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * runes.size());
}
BENCHMARK(BM_IswalphaBaseline);

void BM_IsAlphaRune(benchmark::State& state) {
  const std::vector<Rune> runes = Sample();
  for (auto _ : state) {
    int count = 0;
    for (Rune c : runes) count += isalpharune(c);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * runes.size());
}
BENCHMARK(BM_IsAlphaRune);

void BM_TowlowerBaseline(benchmark::State& state) {
  const std::vector<Rune> runes = Sample();
  for (auto _ : state) {
    Rune sum = 0;
    for (Rune c : runes) sum += std::towlower(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * runes.size());
}
BENCHMARK(BM_TowlowerBaseline);

void BM_ToLowerRune(benchmark::State& state) {
  const std::vector<Rune> runes = Sample();
  for (auto _ : state) {
    Rune sum = 0;
    for (Rune c : runes) sum += tolowerrune(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * runes.size());
}
BENCHMARK(BM_ToLowerRune);

}  // namespace
