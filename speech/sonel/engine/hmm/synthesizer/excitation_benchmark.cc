// Excitation generators of the HMM synthesizers, in samples per second over
// 10 s of speech-like F0 (voiced stretches gliding around 120 Hz with
// unvoiced gaps, 5 ms frames), beside a baseline of the same length: a
// plain pulse train with std::normal_distribution noise in unvoiced frames.
// The mixed excitations exist at 16000 and 22050 Hz only; the plain one is
// also measured at 32000 Hz.
#include <cmath>
#include <random>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/synthesizer/mixed_excitation.h"
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// With 200 frames a second, ten seconds make 2000 frames.
constexpr int kSeconds = 10;
constexpr unsigned kFrames = kSeconds * 200;

// Samples in a 5 ms frame, rounded down: 80 at 16000 Hz, 160 at 32000 Hz, but 110 at 22050 Hz,
// where the exact value is 110.25.
int FramePeriod(int rate) { return rate / 200; }

std::vector<float> Contour() {
  std::vector<float> f0(kFrames);
  for (unsigned i = 0; i < kFrames; ++i) {
    // Of every 50 frames the first 40 are voiced (200 ms) and the last 10 are zero (50 ms); the
    // sine keeps voiced F0 between 100 and 140 Hz.
    f0[i] = (i % 50) < 40 ? 120.0f + 20.0f * std::sin(0.05f * i) : 0.0f;
  }
  return f0;
}

// Turns iterations into samples, so that rates with different frame lengths compare directly: one
// full pass at 16000 Hz is 2000 * 80 = 160000 items. A benchmark that generates fewer frames must
// pass its own count.
void Count(benchmark::State& state, int rate, unsigned frames = kFrames) {
  state.SetItemsProcessed(state.iterations() * int64_t{frames} * FramePeriod(rate));
}

void BM_Baseline_PulseTrainWithNormalNoise(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int period = FramePeriod(rate);
  const std::vector<float> f0 = Contour();
  std::vector<float> out(period);
  for (auto _ : state) {
    // Seeding inside the timed loop makes each iteration draw the same noise.
    std::mt19937 engine(1);
    std::normal_distribution<float> noise;
    float position = 0;
    for (unsigned i = 0; i < kFrames; ++i) {
      // The pulse period in samples, about 133.3 for 120 Hz at 16000 Hz; 0 marks an unvoiced
      // frame.
      const float p = f0[i] > 0 ? rate / f0[i] : 0;
      for (int j = 0; j < period; ++j) {
        if (p == 0) {
          out[j] = noise(engine);
        } else if (++position >= p) {
          // One pulse of height sqrt(p) every p samples has a mean power of 1, the same as the
          // unit-variance noise.
          out[j] = std::sqrt(p);
          // Subtracting the period instead of resetting to 0 carries the fraction over, so pulses
          // keep the right average spacing across frames.
          position -= p;
        } else {
          out[j] = 0;
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  Count(state, rate);
}
BENCHMARK(BM_Baseline_PulseTrainWithNormalNoise)->Arg(16000)->Arg(22050)->Arg(32000);

void BM_PulseExcitation(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<float> f0 = Contour();
  std::vector<float> out(FramePeriod(rate));
  for (auto _ : state) {
    // A new generator per iteration restarts at the first frame; its construction is part of the
    // measured time.
    PulseExcitation excitation(rate, FramePeriod(rate));
    for (unsigned i = 0; i < kFrames; ++i) {
      excitation.GenerateNext(f0, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  Count(state, rate);
}
BENCHMARK(BM_PulseExcitation)->Arg(16000)->Arg(22050)->Arg(32000);

// Band aperiodicities: low bands periodic, high bands noisy.
std::vector<float> BandAp(unsigned bands) {
  std::vector<float> ap(kFrames * bands);
  for (unsigned i = 0; i < kFrames; ++i) {
    // Values are stored frame by frame. With 5 bands they are -30, -25, -20, -15 and -10; the
    // product is formed in float first, so b / bands is never an integer division.
    for (unsigned b = 0; b < bands; ++b) ap[i * bands + b] = -30.0f + 25.0f * b / bands;
  }
  return ap;
}

unsigned Bands(int rate) { return rate == 16000 ? 5 : 7; }

template <typename Excitation>
void BM_EmbeddedMixed(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<float> f0 = Contour();
  const std::vector<float> ap = BandAp(Bands(rate));
  // The inputs point into f0 and ap, which therefore have to outlive the loop.
  ExcitationInputs inputs;
  inputs.f0 = &f0;
  inputs.band_ap = {ap.data(), Bands(rate), kFrames};
  std::vector<float> out(FramePeriod(rate));
  Excitation excitation;
  // Set up once, outside the timed loop; GenerateFirst then begins each pass.
  if (!excitation.Initialise(rate, FramePeriod(rate))) {
    state.SkipWithError("initialisation failed");
    return;
  }
  for (auto _ : state) {
    // The last frame has no look-ahead and would only log that.
    excitation.GenerateFirst(inputs, out.data());
    for (unsigned i = 1; i + 1 < kFrames; ++i) {
      excitation.GenerateNext(inputs, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  // One first frame plus frames 1 to kFrames - 2 make 1999 generated frames.
  Count(state, rate, kFrames - 1);
}
BENCHMARK_TEMPLATE(BM_EmbeddedMixed, PulsesEmbeddedMixedExcitation)->Arg(16000)->Arg(22050);
BENCHMARK_TEMPLATE(BM_EmbeddedMixed, CosineEmbeddedMixedExcitation)->Arg(16000)->Arg(22050);

void BM_AperiodicMixed(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const std::vector<float> f0 = Contour();
  const std::vector<float> ap = BandAp(Bands(rate));
  ExcitationInputs inputs;
  inputs.f0 = &f0;
  inputs.band_ap = {ap.data(), Bands(rate), kFrames};
  std::vector<float> out(FramePeriod(rate));
  for (auto _ : state) {
    // Unlike the embedded excitations, this one is built and initialised in every iteration, so
    // its set-up cost counts in the result.
    AperiodicMixedExcitation excitation;
    if (!excitation.Initialise(rate, FramePeriod(rate))) {
      state.SkipWithError("initialisation failed");
      return;
    }
    excitation.GenerateFirst(inputs, out.data(), false);
    for (unsigned i = 1; i < kFrames; ++i) {
      excitation.GenerateNext(inputs, out.data(), false);
      benchmark::DoNotOptimize(out.data());
    }
  }
  Count(state, rate);
}
BENCHMARK(BM_AperiodicMixed)->Arg(16000)->Arg(22050)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
