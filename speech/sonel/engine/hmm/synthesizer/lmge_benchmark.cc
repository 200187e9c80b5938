// Whole HMM synthesis of a 3-second English sentence with the converted slt
// voice, refined by minimum generation error towards a natural track (the
// cepstra of the same sentence with cepstral GV), beside the same synthesis
// without refinement (GV off, the same durations). The argument is the
// number of LMGE iterations; counter per_iteration_ms is the time above the
// baseline divided by the iterations.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/common/core/val.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/lmge.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/track.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

const char kSentence[] = "the quick brown fox jumps over the lazy dog";

struct Setup {
  SltFixture slt;
  StandardHmmVoice& voice = slt.voice();
  TreeMap& config = slt.config();
  std::vector<std::string> labels;
  Track natural;
  std::vector<float> durations;  // seconds per unit, from the natural run
  std::string error;

  Setup() {
    if (!slt.LoadVoice(ENGINE_DATA_DIR, &error) || !slt.LoadLexicon(ENGINE_DATA_DIR, &error) ||
        !slt.Labels(kSentence, &labels, &error)) {
      return;
    }
    SynthesisOutput output;
    if (!Speak("hmms.use_gv true;", false, &output)) return;
    const Val* mcep = output.utterance->sentence_controls().GetVal("p_mcp");
    if (mcep == nullptr || !natural.StringParse(*mcep->string_value())) {
      error = "no natural track";
      return;
    }
    for (const LinguisticItem* item = output.utterance->specifications()->head();
         item != nullptr; item = item->next()) {
      durations.push_back(item->GetVal("uf")->feats()->GetVal("duration")->float_value());
    }
  }

  // Synthesis with `extra` merged into the configuration; `refine` gives
  // the utterance the natural track and the natural run's durations.
  bool Speak(const std::string& extra, bool refine, SynthesisOutput* output) {
    TreeMap merged;
    TreeMap::Merge(&merged, &config);
    TreeMap more;
    if (!TreeMap::StringToTreeMap("hmms.save_gen_params true; " + extra, &more, nullptr)) {
      error = "bad configuration";
      return false;
    }
    TreeMap::Merge(&merged, &more);
    output->utterance = new LinguisticUtterance;
    LabelsToUtterance(labels, output->utterance);
    if (refine) {
      TreeMap* lmge = output->utterance->mutable_sentence_controls()->add("lmge");
      lmge->set_val(Lmge::Ids::kSpectrumId, new Val(Val::VOID, &natural));
      size_t i = 0;
      for (LinguisticItem* item = output->utterance->specifications()->head();
           item != nullptr && i < durations.size(); item = item->next(), ++i) {
        Val* duration = new Val;
        duration->SetFloat(durations[i]);
        item->features().add("uf")->set_val("val_duration", duration);
      }
    }
    if (!voice.Synthesize(&merged, false, output)) {
      error = "synthesis failed";
      return false;
    }
    return true;
  }
};

Setup& GetSetup() {
  static Setup* setup = new Setup;
  return *setup;
}

std::string LmgeConfig(const Setup& setup, int iterations) {
  return "hmms.use_gv false; hybrid_type \"tavrin\"; engine_sample_rate " +
         std::to_string(setup.voice.sample_rate()) +
         "; lmge.s_l 0.0; lmge.s_m 0.5; lmge.s_u 1.0; lmge.cepstral_warping \"time\"; "
         "lmge.swop_frame_shift " + std::to_string(setup.voice.frame_period()) +
         "; lmge.iterations " + std::to_string(iterations) + ";";
}

typedef std::chrono::steady_clock Clock;

double Run(benchmark::State& state, const std::string& extra, bool refine) {
  Setup& setup = GetSetup();
  double busy = 0, audio = 0;
  for (auto _ : state) {
    SynthesisOutput output;
    const Clock::time_point start = Clock::now();
    if (!setup.Speak(extra, refine, &output)) {
      state.SkipWithError(setup.error.c_str());
      return 0;
    }
    busy += std::chrono::duration<double>(Clock::now() - start).count();
    audio += static_cast<double>(output.wave->num_samples()) / output.wave->sample_rate();
  }
  state.counters["audio_seconds"] = audio / state.iterations();
  return busy / state.iterations();
}

double& BaselineSeconds() {
  static double seconds = 0;
  return seconds;
}

// The baseline: the same synthesis, GV off, the same durations, no LMGE.
void BM_SynthesisWithoutLmge(benchmark::State& state) {
  if (!GetSetup().error.empty()) {
    state.SkipWithError(GetSetup().error.c_str());
    return;
  }
  BaselineSeconds() = Run(state, "hmms.use_gv false;", true);
}
BENCHMARK(BM_SynthesisWithoutLmge)->Unit(benchmark::kMillisecond);

void BM_SynthesisWithLmge(benchmark::State& state) {
  if (!GetSetup().error.empty()) {
    state.SkipWithError(GetSetup().error.c_str());
    return;
  }
  const int iterations = static_cast<int>(state.range(0));
  const double seconds = Run(state, LmgeConfig(GetSetup(), iterations), true);
  if (BaselineSeconds() > 0) {
    state.counters["per_iteration_ms"] = 1e3 * (seconds - BaselineSeconds()) / iterations;
  }
}
BENCHMARK(BM_SynthesisWithLmge)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
