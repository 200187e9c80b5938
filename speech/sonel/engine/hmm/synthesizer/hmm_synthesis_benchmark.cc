// Whole HMM synthesis of a 20-word English sentence from its full-context
// labels with the converted slt voice (32 kHz), beside a naive synthesis of
// the same models: maximum-likelihood generation by a dense Eigen LDL^T
// solve per static dimension and a direct-form filter (per frame the
// 512-tap minimum-phase impulse response of the cepstrum, convolved with
// the same excitation). Counters: audio seconds and real-time factor
// (seconds of computing per second of audio); the stage benchmark splits
// the time into tree lookups (model setup), parameter generation and
// filtering (excitation and synthesis filter).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Eigen/Dense"
#include "benchmark/benchmark.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/dsp/sptk.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesizer_imp-inl.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Every benchmark here works on the labels of this text, so changing it shifts all the counters.
const char kSentence[] =
    "the quick brown fox jumps over the lazy dog and it runs away to find a quiet place to rest";

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The voice, its configuration and the sentence's labels, made once.
struct Setup {
  // Must stay ahead of voice and config, which are references obtained from it: members are
  // initialized in declaration order.
  SltFixture slt;
  StandardHmmVoice& voice = slt.voice();
  TreeMap& config = slt.config();
  std::vector<std::string> labels;
  std::string error;

  Setup() {
    // Each step runs only if the one before succeeded. A failure is passed on through error, which
    // the benchmarks test before they use the voice or the labels.
    if (slt.LoadVoice(ENGINE_DATA_DIR, &error) && slt.LoadLexicon(ENGINE_DATA_DIR, &error)) {
      slt.Labels(kSentence, &labels, &error);
    }
  }
};

Setup& GetSetup() {
  // Built on the first call and never deleted, so the voice is loaded once per process and shared
  // by the benchmarks. Each of them calls this before its timing loop, which keeps loading out of
  // the measurements.
  static Setup* setup = new Setup;
  return *setup;
}

// Measures the single Synthesize call. The labels are turned into an utterance before the clock is
// read, so busy leaves that conversion out, while the library's own time per iteration includes
// it.
void BM_WholeSynthesis(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  double audio = 0, busy = 0;
  for (auto _ : state) {
    SynthesisOutput output;
    output.utterance = new LinguisticUtterance;
    LabelsToUtterance(setup.labels, output.utterance);
    const Clock::time_point start = Clock::now();
    if (!setup.voice.Synthesize(&setup.config, false, &output)) {
      state.SkipWithError("synthesis failed");
      return;
    }
    busy += Seconds(start, Clock::now());
    audio += static_cast<double>(output.wave->num_samples()) / output.wave->sample_rate();
  }
  // The audio length is an average per iteration, but the factor below divides the two totals: 0.5
  // s of computing for 5 s of speech gives 0.1, and values below 1 are faster than real time.
  state.counters["audio_seconds"] = audio / state.iterations();
  state.counters["real_time_factor"] = busy / audio;
}
BENCHMARK(BM_WholeSynthesis)->Unit(benchmark::kMillisecond);

// The three stages of whole synthesis, timed apart.
void BM_WholeSynthesisStages(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const HmmSynthesizerImp<StandardHmmVoice> synthesizer(setup.voice);
  double trees = 0, generation = 0, filtering = 0, audio = 0;
  for (auto _ : state) {
    LinguisticUtterance utterance;
    LabelsToUtterance(setup.labels, &utterance);
    const Clock::time_point t0 = Clock::now();
    // The stages share one synthesis state and build on each other: InitializeState creates it,
    // SetupModels works on its models, Initialise prepares the generation and SynthesizeWhole
    // produces the wave. Their order cannot change.
    std::unique_ptr<HmmSynthesisState> synthesis = synthesizer.InitializeState(&setup.config,
                                                                               utterance);
    if (synthesis == nullptr ||
        !synthesizer.SetupModels(&synthesis->params, utterance, synthesis->utterance_hmm,
                                 nullptr, nullptr, false, false)) {
      state.SkipWithError("model setup failed");
      return;
    }
    HmmVoiceModification modification(utterance, synthesis->params, synthesis->utterance_hmm);
    // The first stage thus also covers creating the state and the modification object.
    const Clock::time_point t1 = Clock::now();
    TreeMap options;
    if (!Pdf2SpeechConverter<StandardHmmVoice>::Initialise(synthesis.get(), setup.voice,
                                                           &options, modification, nullptr)) {
      state.SkipWithError("generation failed");
      return;
    }
    const Clock::time_point t2 = Clock::now();
    Wave wave;
    Track f0;
    if (!Pdf2SpeechConverter<StandardHmmVoice>::SynthesizeWhole(
            synthesis.get(), setup.voice, &options, modification, &wave, nullptr, nullptr, &f0,
            nullptr)) {
      state.SkipWithError("filtering failed");
      return;
    }
    const Clock::time_point t3 = Clock::now();
    trees += Seconds(t0, t1);
    generation += Seconds(t1, t2);
    filtering += Seconds(t2, t3);
    audio += static_cast<double>(wave.num_samples()) / wave.sample_rate();
  }
  const double n = static_cast<double>(state.iterations());
  // Stage times are averaged per iteration and turned from seconds into milliseconds: 0.25 s over
  // 5 iterations shows as 50.
  state.counters["tree_lookup_ms"] = 1e3 * trees / n;
  state.counters["generation_ms"] = 1e3 * generation / n;
  state.counters["filtering_ms"] = 1e3 * filtering / n;
  state.counters["real_time_factor"] = (trees + generation + filtering) / audio;
}
BENCHMARK(BM_WholeSynthesisStages)->Unit(benchmark::kMillisecond);

// Dense ML solution of dimension m of `stream` (its means and precisions
// filled) into its parameters.
void DenseGenerate(MlParameterStream* stream, int m) {
  // Builds and solves the normal equations (W'UW) x = W'U mean, where W applies the windows to the
  // static track and U holds the precisions on its diagonal. The matrix r takes frames * frames
  // doubles, and factoring it grows with the cube of the frame count.
  const int frames = stream->num_frames;
  const DynamicWindow& windows = *stream->windows;
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(frames, frames);
  Eigen::VectorXd rhs = Eigen::VectorXd::Zero(frames);
  for (int tau = 0; tau < frames; ++tau) {
    for (int d = 0; d < windows.num_windows(); ++d) {
      // Dimensions are stored window after window: with a static_size of 25, window 1 and m = 2
      // read entry 27.
      const int j0 = d * stream->static_size + m;
      const double u = stream->matrices.precisions[tau * stream->matrices.precision_stride + j0];
      const double mean = stream->matrices.means[tau * stream->matrices.mean_stride + j0];
      for (int j = windows.left_offset(d); j <= windows.right_offset(d); ++j) {
        // A window reaching past either end loses the coefficients outside: at tau = 0 an offset
        // of -1 is skipped, here and in the inner loop, which keeps every index inside r and rhs.
        if (tau + j < 0 || tau + j >= frames) continue;
        const double wj = windows.coefficient(d, j);
        rhs(tau + j) += wj * u * mean;
        for (int k = windows.left_offset(d); k <= windows.right_offset(d); ++k) {
          if (tau + k < 0 || tau + k >= frames) continue;
          // j and k run over the same offsets, so r comes out symmetric, as the LDL^T solve needs.
          r(tau + j, tau + k) += wj * u * windows.coefficient(d, k);
        }
      }
    }
  }
  const Eigen::VectorXd x = r.ldlt().solve(rhs);
  for (int t = 0; t < frames; ++t) {
    stream->parameters[t * stream->parameter_stride + m] = static_cast<float>(x(t));
  }
}

// The naive synthesis of the same models: tree lookups as above, dense
// generation of the cepstra and log F0 (no global variance), the same
// excitation, a direct-form filter.
void BM_NaiveSynthesisBaseline(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const HmmSynthesizerImp<StandardHmmVoice> synthesizer(setup.voice);
  constexpr int kTaps = 512;
  double audio = 0, busy = 0;
  for (auto _ : state) {
    LinguisticUtterance utterance;
    LabelsToUtterance(setup.labels, &utterance);
    // The clock runs from here to the end of filtering, so the time of Initialise counts as well
    // as that of the dense solves.
    const Clock::time_point start = Clock::now();
    std::unique_ptr<HmmSynthesisState> synthesis = synthesizer.InitializeState(&setup.config,
                                                                               utterance);
    if (synthesis == nullptr ||
        !synthesizer.SetupModels(&synthesis->params, utterance, synthesis->utterance_hmm,
                                 nullptr, nullptr, false, false)) {
      state.SkipWithError("model setup failed");
      return;
    }
    // The streams are laid out by the converter; their solutions are then
    // replaced by the dense ones.
    synthesis->params.use_gv = false;
    HmmVoiceModification modification(utterance, synthesis->params, synthesis->utterance_hmm);
    TreeMap options;
    if (!Pdf2SpeechConverter<StandardHmmVoice>::Initialise(synthesis.get(), setup.voice,
                                                           &options, modification, nullptr)) {
      state.SkipWithError("generation failed");
      return;
    }
    Pdf2SpeechContext& c = *synthesis->context;
    for (int m = 0; m < c.mcep.static_size; ++m) DenseGenerate(&c.mcep, m);
    if (c.lf0.num_frames > 0) DenseGenerate(&c.lf0, 0);
    const SynthParams& params = synthesis->params;
    const int frames = c.mcep.num_frames;
    const int period = params.frame_period;
    const int order = c.mcep.static_size - 1;
    // Frame f goes to block f - 1, and the first and last frames are not filtered. With 10 frames,
    // f = 1 to 8 fill blocks 0 to 7, and the last two blocks keep these zeros.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * period, 0);
    const dsp::VocoderInputs inputs = synthesis->vocoder_inputs();
    std::vector<float> excitation(period);
    std::vector<float> cepstrum(kTaps), h(kTaps), history(kTaps - 1 + period, 0.0f);
    dsp::SptkWorkspace ws;
    synthesis->vocoder.ExcitationGenerateFirst(inputs, excitation.data(), true);
    for (int f = 1; f + 1 < frames; ++f) {
      synthesis->vocoder.ExcitationGenerateNext(inputs, excitation.data(), true);
      // The negated alpha undoes the all-pass frequency warping and yields 512 coefficients on a
      // linear frequency axis. freqt takes orders, one less than the count, whereas c2ir takes
      // counts.
      dsp::freqt(c.mcep.parameters + f * c.mcep.parameter_stride, order, cepstrum.data(),
                 kTaps - 1, -params.alpha, &ws);
      dsp::c2ir(cepstrum.data(), kTaps, h.data(), kTaps);
      // Keeps the last 511 excitation samples ahead of the new block, so the convolution carries
      // on across frames. With a period of 160, history has 671 entries: those from index 160 move
      // to the front and the new samples start at 511. The target begins before the source, so the
      // overlapping copy is allowed.
      std::copy(history.end() - (kTaps - 1), history.end(), history.begin());
      std::copy(excitation.begin(), excitation.end(), history.begin() + kTaps - 1);
      int16_t* out = samples.data() + static_cast<size_t>(f - 1) * period;
      for (int s = 0; s < period; ++s) {
        const float* x = history.data() + kTaps - 1 + s;
        float y = 0;
        // The oldest sample read is x[-511], which is history[s], so the index stays at 0 or
        // above.
        for (int k = 0; k < kTaps; ++k) y += h[k] * x[-k];
        // The clamp comes before the cast, because converting a float outside the range of int16_t
        // is undefined.
        out[s] = static_cast<int16_t>(std::max(-32767.0f, std::min(32767.0f, y)));
      }
    }
    benchmark::DoNotOptimize(samples.data());
    busy += Seconds(start, Clock::now());
    audio += static_cast<double>(samples.size()) / params.sample_rate;
  }
  state.counters["audio_seconds"] = audio / state.iterations();
  state.counters["real_time_factor"] = busy / audio;
}
// Fixed at two iterations instead of a count chosen by the library, which bounds the run time of
// the dense solves.
BENCHMARK(BM_NaiveSynthesisBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

BENCHMARK_MAIN();
