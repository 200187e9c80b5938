// PolyphaseResample against libsoxr (soxr_oneshot, 16-bit in and out) on one
// second of 16 kHz audio, for the rate pairs the unit-selection road uses.
// "Fresh" builds a new resampler per call (as PSOLA does, coefficient table
// included); "Reused" keeps one object and its table.
#include <soxr.h>

#include <cmath>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/dsp/core/polyphase_resample.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

// Also the length of the test signal in samples, so the input always lasts one second.
constexpr int kInputRate = 16000;

// Sums 29 harmonics of 130 Hz, up to 3770 Hz, with amplitudes falling as 1/h and a phase of h
// radians each, so that their peaks do not line up.
std::vector<short> SpeechLikeSignal() {
  std::vector<short> x(kInputRate);
  for (int i = 0; i < kInputRate; ++i) {
    double v = 0;
    for (int h = 1; h < 30; ++h) v += 3000.0 / h * std::sin(2 * M_PI * 130 * h * i / kInputRate + h);
    // The amplitudes add up to about 11,900, so the limits are not reached with these constants;
    // they keep the cast defined if the amplitude is raised.
    x[i] = static_cast<short>(std::max(-32768.0, std::min(32767.0, v)));
  }
  return x;
}

void BM_PolyphaseResampleFresh(benchmark::State& state) {
  const std::vector<short> in = SpeechLikeSignal();
  std::vector<short> out;
  for (auto _ : state) {
    PolyphaseResample resampler(kInputRate, static_cast<int>(state.range(0)), false);
    // The constructor only designs the filter; the coefficient table is built inside this call, so
    // both costs are timed.
    resampler.ProcessWave(in, &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts input samples, so the reported rates compare directly across output rates.
  state.SetItemsProcessed(state.iterations() * in.size());
}

void BM_PolyphaseResampleReused(benchmark::State& state) {
  const std::vector<short> in = SpeechLikeSignal();
  std::vector<short> out;
  PolyphaseResample resampler(kInputRate, static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    // Reset returns the position to zero but leaves the coefficient table, so only the first
    // iteration builds it.
    resampler.Reset();
    resampler.ProcessWave(in, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}

void RunSoxr(benchmark::State& state, unsigned long quality) {
  const std::vector<short> in = SpeechLikeSignal();
  const double out_rate = static_cast<double>(state.range(0));
  // Sixteen samples of slack above the expected length.
  std::vector<short> out(static_cast<size_t>(in.size() * out_rate / kInputRate) + 16);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  const soxr_quality_spec_t q = soxr_quality_spec(quality, 0);
  for (auto _ : state) {
    size_t done = 0;
    // A one-shot call sets up and frees its own resampler, which makes the Fresh benchmark the
    // closer counterpart.
    soxr_error_t error = soxr_oneshot(kInputRate, out_rate, 1, in.data(), in.size(), nullptr,
                                      out.data(), out.size(), &done, &io, &q, nullptr);
    if (error != nullptr) state.SkipWithError(error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * in.size());
}

void BM_SoxrHighQuality(benchmark::State& state) { RunSoxr(state, SOXR_HQ); }
void BM_SoxrVeryHighQuality(benchmark::State& state) { RunSoxr(state, SOXR_VHQ); }

// The arguments are output rates, read through state.range(0); from 16 kHz they reduce to U/D of
// 1/1, 11/10 and 5/4.
#define RATES ->Arg(16000)->Arg(17600)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PolyphaseResampleFresh) RATES;
BENCHMARK(BM_PolyphaseResampleReused) RATES;
BENCHMARK(BM_SoxrHighQuality) RATES;
BENCHMARK(BM_SoxrVeryHighQuality) RATES;

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
