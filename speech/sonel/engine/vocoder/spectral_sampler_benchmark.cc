// Sampling one frame of 40 mel-cepstra at 16 kHz: the postfiltered envelope
// and the minimum phase at every harmonic (66 harmonics at t0 = 133, 110 at
// t0 = 221), by the sampler's functor (codebook cosines and recurrences)
// against the same envelope and phases with std::cos and std::sin per term.
#include <cmath>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/dsp/core/rand48.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/vocoder/spectral_sampler.h"

namespace speech {
namespace sonel {
namespace {

using Math = FastMathFunctions<float>;

// With 40 coefficients the tables are built for the order that the functor is given, and the plain
// loops below run to the same bound.
constexpr int kMcep = 40;
constexpr float kBeta = 0.8f;

// Built on first use and never deleted. Both benchmarks call it ahead of their timed loops, so
// table construction stays out of the figures.
const CorvanePrerequisiteData<float>& Data() {
  static const CorvanePrerequisiteData<float>* data = [] {
    auto* d = new CorvanePrerequisiteData<float>;
    d->Initialize(16000, kMcep);
    return d;
  }();
  return *data;
}

std::vector<float> Mcep() {
  std::vector<float> c(kMcep);
  c[0] = 1.5f;
  // The first values are c[1] = -0.54 and c[2] = 0.9 * 0.36 / 2 = 0.162, so the series decays
  // quickly and alternates in sign.
  for (int k = 1; k < kMcep; ++k) c[k] = 0.9f * std::pow(-0.6f, k) / k;
  return c;
}

// An odd period whose integer half is the wanted count: 66 gives 133, and 133 / 2 is 66 again.
int PeriodOf(int harmonics) { return 2 * harmonics + 1; }

void BM_SampleFrameFunctor(benchmark::State& state) {
  const int t0 = PeriodOf(static_cast<int>(state.range(0)));
  Rand48 random;
  Math math(&random);
  SampleMcepSpectraAtHarmonicFrequenciesAndPostFilter<float, Math> functor;
  functor.Initialize(math, &Data().mel_warper(), 16000, kBeta);
  const std::vector<float> c = Mcep();
  std::vector<float> amplitudes;
  std::vector<float> phases;
  for (auto _ : state) {
    functor(c, t0, &amplitudes);
    functor.DeriveMinimumPhase(c, t0, &phases);
    // Keeps the compiler from dropping work whose results are otherwise unread.
    benchmark::DoNotOptimize(amplitudes.data());
    benchmark::DoNotOptimize(phases.data());
  }
  // One item is one harmonic. The size is read after the loop because the functor fills the vector
  // there.
  state.SetItemsProcessed(state.iterations() * amplitudes.size());
}
BENCHMARK(BM_SampleFrameFunctor)->Arg(66)->Arg(110);

void BM_SampleFrameStdCos(benchmark::State& state) {
  const int t0 = PeriodOf(static_cast<int>(state.range(0)));
  const std::vector<float>& w = Data().mel_warper().harmonics(t0);
  const std::vector<float> c = Mcep();
  std::vector<float> amplitudes(w.size());
  std::vector<float> phases(w.size());
  for (auto _ : state) {
    double plain_energy = 0;
    double filtered_energy = 0;
    for (size_t j = 0; j < w.size(); ++j) {
      // The c[1] term is kept apart because the postfilter factor scales the terms from k = 2 on.
      float first = c[1] * std::cos(w[j]);
      float rest = 0;
      float sine = 0;
      for (int k = 2; k < kMcep; ++k) rest += c[k] * std::cos(k * w[j]);
      for (int k = 1; k < kMcep; ++k) sine += c[k] * std::sin(k * w[j]);
      const float plain = std::exp(c[0] + first + rest);
      const float filtered = std::exp(c[0] + first + (1 + kBeta) * rest);
      plain_energy += plain * plain;
      filtered_energy += filtered * filtered;
      amplitudes[j] = filtered;
      // 325.9493 is 2048 / (2 * pi), which turns radians into cosine-table units; the minus sign
      // gives the minimum phase.
      phases[j] = -325.9493f * sine;
    }
    // Restores the energy of the unfiltered envelope, so the gain needs both sums complete and
    // takes a second pass.
    const float factor = static_cast<float>(std::sqrt(plain_energy / filtered_energy));
    for (float& a : amplitudes) a *= factor;
    benchmark::DoNotOptimize(amplitudes.data());
    benchmark::DoNotOptimize(phases.data());
  }
  state.SetItemsProcessed(state.iterations() * amplitudes.size());
}
BENCHMARK(BM_SampleFrameStdCos)->Arg(66)->Arg(110);

}  // namespace
}  // namespace sonel
}  // namespace speech
