// select and rank on a SuccinctBitVector against plain std::vector tables
// (the positions of every one bit, the running count at every bit).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "speech/sonel/engine/common/core/succinct_bit_vector.h"

namespace {

constexpr uint32_t kBits = 1 << 22;
// A power of two, so that masking with kProbes - 1 cycles through the probes without a division.
constexpr uint32_t kProbes = 1 << 12;

// Holds the same random bits in both forms, with probes drawn in advance so that the timed loops
// contain no random number generation. The density in percent is also the seed, which gives every
// benchmark of one density identical data.
struct Fixture {
  explicit Fixture(int density) {
    std::mt19937 rng(density);
    bits.resize(kBits, false);
    rank_table.reserve(kBits + 1);
    for (uint32_t i = 0; i < kBits; ++i) {
      // Pushed before bit i is drawn, so the entry counts only the ones below i.
      rank_table.push_back(ones.size());
      if (static_cast<int>(rng() % 100) < density) {
        bits.bits().set(i);
        ones.push_back(i + 1);
      }
    }
    rank_table.push_back(ones.size());
    bits.finalise();
    for (uint32_t k = 0; k < kProbes; ++k) {
      // Yields k from 1 to ones.size() - 1, so the last one bit is never asked for; at least two
      // one bits are needed, or the modulus is 0.
      select_probes.push_back(1 + rng() % (ones.size() - 1));
      rank_probes.push_back(rng() % kBits);
    }
  }
  speech::sonel::SuccinctBitVector bits;
  std::vector<uint32_t> ones;        // select_1(k) = ones[k - 1].
  std::vector<uint32_t> rank_table;  // rank_1(i) = rank_table[i].
  std::vector<uint32_t> select_probes, rank_probes;
};

void BM_SuccinctSelect1(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.bits.select_1(f.select_probes[k++ & (kProbes - 1)]));
}
BENCHMARK(BM_SuccinctSelect1)->Arg(10)->Arg(50);

// Reuses probes drawn from the count of ones. At density 10 they therefore reach only about the
// first ninth of the zeros.
void BM_SuccinctSelect0(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.bits.select_0(f.select_probes[k++ & (kProbes - 1)]));
}
BENCHMARK(BM_SuccinctSelect0)->Arg(10)->Arg(50);

void BM_VectorSelectTable(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.ones[f.select_probes[k++ & (kProbes - 1)] - 1]);
}
BENCHMARK(BM_VectorSelectTable)->Arg(10)->Arg(50);

void BM_SuccinctRank1(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.bits.rank_1(f.rank_probes[k++ & (kProbes - 1)]));
}
BENCHMARK(BM_SuccinctRank1)->Arg(10)->Arg(50);

// The table takes 4 bytes per bit, about 16 MiB, against some 192 KiB for the directory, so cache
// misses weigh on this figure.
void BM_VectorRankTable(benchmark::State& state) {
  Fixture f(state.range(0));
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.rank_table[f.rank_probes[k++ & (kProbes - 1)]]);
}
BENCHMARK(BM_VectorRankTable)->Arg(10)->Arg(50);

}  // namespace
