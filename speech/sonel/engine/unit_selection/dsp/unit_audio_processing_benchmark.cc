// PSOLA on one second of a synthetic 16 kHz unit (a 120 Hz pulse train),
// with frequency scaling factors 1.0 and 1.1 (the latter resamples), and the
// spectral joint smoother per join (both envelopes computed, the unit's
// end filtered). Baseline: the same samples copied through the overlap-add
// windows alone (one window per pitchmark, no map, no resampling).
#include <cmath>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/engine/unit_selection/dsp/psola.h"
#include "speech/sonel/engine/unit_selection/dsp/spectral_smoother.h"
#include "speech/sonel/engine/unit_selection/dsp/unit_audio_testing.h"

namespace speech {
namespace sonel {
namespace {

// Times the bare overlap-add loop, the floor against which the PSOLA figures can be read.
void BM_OverlapAddWindowCopy(benchmark::State& state) {
  UnitAudio unit;
  testing::MakePulseTrainUnit(&unit, 120, 1.0f);
  const std::vector<double> in(unit.samples.begin(), unit.samples.end());
  std::vector<double> out(in.size());
  const std::vector<int>& pm = unit.pitchmarks;
  for (auto _ : state) {
    // The windows add into `out`, so it has to start from zero in each iteration.
    std::fill(out.begin(), out.end(), 0.0);
    for (size_t k = 0; k < pm.size(); ++k) {
      // A window reaches to the neighbouring pitchmarks. The first and last have one neighbour, so
      // the buffer ends bound the other side and no index leaves the buffer.
      const int left = k == 0 ? pm[0] : pm[k] - pm[k - 1];
      const int right = k + 1 < pm.size() ? pm[k + 1] - pm[k] : static_cast<int>(in.size()) - 1 - pm[k];
      for (int o = -left + 1; o < right; ++o) {
        const int l = o < 0 ? left : right;
        // Where two windows overlap, their weights add up to 1: halfway between two pitchmarks
        // each gives 0.5. Between the first and last pitchmark the output therefore equals the
        // input.
        out[pm[k] + o] += 0.5 * (1 + std::cos(M_PI * o / l)) * in[pm[k] + o];
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Counting samples as items makes the rate comparable with BM_Psola.
  state.SetItemsProcessed(state.iterations() * in.size());
}
BENCHMARK(BM_OverlapAddWindowCopy);

// range(0): frequency scaling factor in percent.
void BM_Psola(benchmark::State& state) {
  UnitAudio unit;
  testing::MakePulseTrainUnit(&unit, 120, 1.0f);
  const float factor = state.range(0) / 100.0f;
  for (auto _ : state) {
    // A new object per iteration, so initialisation is part of the measured time.
    sigmod::Psola psola;
    psola.Initialize(unit);
    psola.SetPitchFactors({1.2f}, true);
    psola.set_frequency_scaling_factor(factor);
    const bool ok = psola.VoiceTransformation();
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(psola.output().data());
  }
  state.SetItemsProcessed(state.iterations() * unit.samples.size());
}
// 100 and 110 become the factors 1.0 and 1.1.
BENCHMARK(BM_Psola)->Arg(100)->Arg(110);

void BM_SpectralSmoothingPerJoin(benchmark::State& state) {
  TreeMap phones, config;
  TreeMap::StringToTreeMap(
      "phone_defs.all { \"a\" \"i\" } ; phone_defs.voiced { \"a\" \"i\" } ; "
      "phone_defs.vowel { \"a\" \"i\" } ; word_type () ; features.stress { \"0\" } ;",
      &phones, nullptr);
  LinguisticAttributes attributes;
  attributes.Init(phones);
  TreeMap::StringToTreeMap("joint_smoothing.use_spectral_joint_smoothing true ;", &config,
                           nullptr);
  bool verbose = false;
  int frames = 0;
  SpectralSmoother smoother(&config, &attributes, &verbose, &frames);
  UnitAudio a, b;
  // The two formants, 700 and 1100 Hz, give the filter a real difference to correct.
  testing::MakePulseTrainUnit(&a, 120, 0.15f, 16000, 700);
  testing::MakePulseTrainUnit(&b, 120, 0.15f, 16000, 1100);
  for (auto _ : state) {
    // A filled envelope would be reused, so both joints are emptied to have the envelopes computed
    // in each iteration.
    a.end_joint = JointDescription();
    b.start_joint = JointDescription();
    smoother.ComputeUnitAudioSpectralEnvelope(false, &a);
    smoother.ComputeUnitAudioSpectralEnvelope(true, &b);
    // Each iteration filters fresh samples, not the result of the last one. The cost of the copy
    // is included in the time.
    std::unique_ptr<UnitAudio> copy(a.CreateCopy());
    const bool ok = smoother.ApplySpectralJointSmoothing(false, true, {nullptr, &a, &b},
                                                         copy.get());
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_SpectralSmoothingPerJoin);

}  // namespace
}  // namespace sonel
}  // namespace speech
