// Building a voice of 20 prompts, step by step, to show where the time
// goes: the HMM synthesis of the prompts (front end and vocoder, one
// thread), their segmentation (resampling, pitchmarks, boundaries), and
// the rest (features, models, tables, configuration, the D and DI voices
// and the composite audio, linear and compressed).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/unit_selection/builder/unit_voice_builder.h"

namespace speech {
namespace sonel {
namespace unit_voice {
namespace {

constexpr int kPrompts = 20;

struct Fixture {
  explicit Fixture(WaveCodingType coding) {
    BuilderOptions options;
    options.data_dir = ENGINE_DATA_DIR;
    options.coding = coding;
    ok = builder.Init(options, &error);
    if (ok) prompts = MakePrompts(builder.words(), kPrompts, 3, 1);
  }
  UnitVoiceBuilder builder;
  std::vector<Prompt> prompts;
  std::string error;
  bool ok = false;
};

// Twenty prompts spoken (not segmented): seconds of audio per second.
void BM_Synthesis(benchmark::State& state) {
  Fixture f(0);
  if (!f.ok) return state.SkipWithError(f.error.c_str());
  double seconds = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < f.prompts.size(); ++i) {
      Recording r;
      std::string error;
      if (!f.builder.Synthesize(f.prompts[i], static_cast<int>(i), &r, &error, false)) {
        return state.SkipWithError(error.c_str());
      }
      seconds += static_cast<double>(r.wave.size()) / r.rate;
    }
  }
  state.counters["audio_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Synthesis)->Unit(benchmark::kMillisecond)->Iterations(1);

// The spoken prompts, kept for the later steps.
std::vector<Recording>* Spoken(Fixture* f, std::string* error) {
  auto* recordings = new std::vector<Recording>(f->prompts.size());
  for (size_t i = 0; i < f->prompts.size(); ++i) {
    if (!f->builder.Synthesize(f->prompts[i], static_cast<int>(i), &(*recordings)[i], error,
                               false)) {
      delete recordings;
      return nullptr;
    }
  }
  return recordings;
}

void BM_Segmentation(benchmark::State& state) {
  Fixture f(0);
  if (!f.ok) return state.SkipWithError(f.error.c_str());
  std::string error;
  std::unique_ptr<std::vector<Recording>> recordings(Spoken(&f, &error));
  if (recordings == nullptr) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    for (Recording& r : *recordings) {
      if (!f.builder.Segment(&r, &error)) return state.SkipWithError(error.c_str());
    }
  }
}
BENCHMARK(BM_Segmentation)->Unit(benchmark::kMillisecond);

// Features and files, with linear (0) and compressed (6) audio.
void BM_FeaturesAndFiles(benchmark::State& state) {
  Fixture f(static_cast<WaveCodingType>(state.range(0)));
  if (!f.ok) return state.SkipWithError(f.error.c_str());
  std::string error;
  std::unique_ptr<std::vector<Recording>> recordings(Spoken(&f, &error));
  if (recordings == nullptr) return state.SkipWithError(error.c_str());
  for (Recording& r : *recordings) {
    if (!f.builder.Segment(&r, &error)) return state.SkipWithError(error.c_str());
  }
  size_t bytes = 0;
  for (auto _ : state) {
    VoiceFiles files;
    if (!f.builder.Assemble(*recordings, &files, &error)) {
      return state.SkipWithError(error.c_str());
    }
    bytes = files.caf.size() + files.d_voice.size() + files.di_voice.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FeaturesAndFiles)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace unit_voice
}  // namespace sonel
}  // namespace speech
