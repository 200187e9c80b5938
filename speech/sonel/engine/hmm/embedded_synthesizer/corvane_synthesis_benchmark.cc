// Buffered embedded synthesis through the harmonic vocoder (excitation type
// 6, mel-cepstrum with band aperiodicities) beside the embedded pulse
// excitation on the same labels. The voice is made in code at 16 kHz (the
// converted slt voice runs at 32 kHz, a rate without a band-aperiodicity
// layout): the test fixture's models with 13 static cepstra and a fixed
// band-aperiodicity profile in the context; and on real speech, slt's
// 16 kHz mixed-excitation twin (slt_me.voice, the build's data) speaking a
// 20-word sentence from its full-context labels (testdata/sentence.lab).
// Counters: audio seconds and real-time factor (seconds of computing per
// second of audio).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/dynamic_window.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/embedded_hmm_synthesis_state.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/label_utterance.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "strings/split.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// A monotonic clock, so adjustments of the system time cannot distort the measured intervals.
typedef std::chrono::steady_clock Clock;
constexpr unsigned kChunk = 1024;

// The synthetic voice and what goes with it. The constructor reports a failure through error and
// returns early, leaving later members unfilled, so users must check error before touching the
// rest.
struct Setup {
  file::ScratchDir dir;
  embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> voice;
  std::vector<std::string> labels;
  DynamicWindow window;
  int bands = 0;
  std::string error;

  Setup() {
    StandardHmmVoice full;
    if (!testing_util::BuildFixtureVoice(dir, &full)) {
      error = "no fixture voice";
      return;
    }
    const uint32_t kStatic = 13;
    StandardPdfPools* pools = full.mutable_pools();
    for (auto& state : *pools->mutable_cepstra()->mutable_states()) {
      // Replaces each cepstral pdf by 39 values: 13 static means followed by 26 dynamic means of
      // 0. The first static mean is 1 + 0.5 p, so pdfs of one state differ in level; the others
      // fall off as 0.3 / (m + 1), from 0.15 at m = 1 to about 0.023 at m = 12.
      for (size_t p = 0; p < state.size(); ++p) {
        std::vector<OneDimPdf> pdf(3 * kStatic);
        for (uint32_t j = 0; j < pdf.size(); ++j) {
          const uint32_t m = j % kStatic;
          pdf[j] = {j < kStatic ? (m == 0 ? 1.0f + 0.5f * p : 0.3f / (m + 1)) : 0.0f, 0.01f};
        }
        state[p] = pdf;
      }
    }
    // The pool has to declare the same 39 values that its new pdfs hold, before the dimensions are
    // updated and the models checked.
    pools->mutable_cepstra()->set_dimension(3 * kStatic);
    pools->UpdateDimensions(pools->num_states(), false);
    const std::string path = dir.Path("fixture.voice");
    {
      // The enclosing block destroys the writer before the same path is opened for loading.
      std::unique_ptr<tts::SimpleFileResource> out(
          tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
      if (out == nullptr || !full.CheckModels() || !full.Save(out.get()) || !out->flush()) {
        error = "cannot write the voice";
        return;
      }
    }
    if (!static_cast<HmmVoice&>(voice).Load(path)) {
      error = "cannot load the voice";
      return;
    }
    sonel::dsp::me::ApBands ap_bands(16000);
    // Three windows, one per line, each starting with its number of coefficients: the static
    // value, a centred difference and a second difference. They match the factor 3 in the pdf
    // sizes.
    if (!ap_bands.Init(false) || !window.InitFromString("1 1\n3 -0.5 0 0.5\n3 1 -2 1")) {
      error = "no band layout";
      return;
    }
    bands = static_cast<int>(ap_bands.NumBands());
    // Two alternating labels, 30 of each, so the models change at each step.
    for (int i = 0; i < 60; ++i) labels.push_back(i % 2 == 0 ? "x-a+y" : "x-b+y");
  }

  // Band aperiodicities in the context: -30 dB below 4 kHz, -10 dB above.
  void AddAperiodicities(EmbeddedHmmSynthesisState* state) {
    // Has to run after the state is created, which supplies the context, and before the first
    // GenerateBuffer, which consumes the streams.
    hmm::embedded::Pdf2SpeechContext& c = *state->context;
    // The corvane synthesizer skips a stream whose windows are null, so this pointer is what
    // switches the aperiodicities on. It refers to a member of the setup, which outlives the
    // synthesis state.
    c.me_stream.windows = &window;
    c.me_stream.Initialize(3 * bands, bands, 2, nullptr);
    sonel::dsp::me::ApBands ap_bands(16000);
    ap_bands.Init(false);
    // The static bands come first and are overwritten below; the remaining 2 * bands entries keep
    // mean 0, describing a profile that does not move.
    std::vector<OneDimPdf> frame(3 * bands, OneDimPdf{0.0f, 1.0f});
    for (int b = 0; b < bands; ++b) frame[b].mean = ap_bands.Start(b) >= 4000 ? -10.0f : -30.0f;
    // One identical pdf vector per frame of the context, so the aperiodicities last as long as the
    // utterance.
    c.me_pdfs.assign(c.num_frames(), frame);
  }
};

Setup& GetSetup() {
  // Built on the first call and kept until the process ends, so repeated runs share one voice and
  // its construction stays outside the timed loops.
  static Setup* setup = new Setup;
  return *setup;
}

// Range 0: 1 for the harmonic vocoder (type 6), 0 for the pulse excitation.
void BM_EmbeddedSynthesis(benchmark::State& state) {
  Setup& setup = GetSetup();
  if (!setup.error.empty()) {
    state.SkipWithError(setup.error.c_str());
    return;
  }
  const bool corvane = state.range(0) != 0;
  TreeMap config;
  TreeMap::StringToTreeMap(
      corvane ? "hmms.excitation_type \"corvane_mcep_band_ap\";" : "hmms.excitation_type \"pulse\";",
      &config, nullptr);
  std::vector<int16_t> buffer(kChunk);
  double busy = 0, audio = 0;
  for (auto _ : state) {
    LinguisticUtterance utterance;
    LabelsToUtterance(setup.labels, &utterance);
    // Timing starts after the labels are converted. It covers creating the state, adding the
    // aperiodicities where used, and generating all samples.
    const Clock::time_point start = Clock::now();
    std::unique_ptr<SynthesisState> synthesis(
        setup.voice.CreateSynthesisState(&config, nullptr, &utterance));
    // The cast gives null both for a failed creation and for a state of another type, so one check
    // covers both.
    auto* embedded = dynamic_cast<EmbeddedHmmSynthesisState*>(synthesis.get());
    if (embedded == nullptr) {
      state.SkipWithError("no synthesis state");
      return;
    }
    if (corvane) setup.AddAperiodicities(embedded);
    size_t samples = 0;
    // Failure ends the loop as well as completion; which of the two happened is checked after the
    // times are added up.
    while (!synthesis->finished() && !synthesis->failed()) {
      samples += setup.voice.GenerateBuffer(nullptr, buffer.data(), kChunk, synthesis.get());
    }
    busy += std::chrono::duration<double>(Clock::now() - start).count();
    audio += static_cast<double>(samples) / setup.voice.sample_rate();
    if (synthesis->failed()) {
      state.SkipWithError("synthesis failed");
      return;
    }
  }
  state.counters["audio_s"] = audio / state.iterations();
  // For example, 0.2 s of computing for 4 s of audio gives 0.05, that is 20 times faster than real
  // time.
  state.counters["rtf"] = busy / audio;
}
BENCHMARK(BM_EmbeddedSynthesis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// slt's twin and the sentence's labels, made once.
struct TwinSetup {
  // Filled by a constructor that records a failure in error rather than stopping the program; the
  // benchmark is then skipped with that text.
  embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> voice;
  std::vector<std::string> labels;
  std::string error;

  TwinSetup() {
    std::string text;
    if (!static_cast<HmmVoice&>(voice).Load(std::string(ENGINE_DATA_DIR) +
                                            "/en-US/hmm/slt_me.voice")) {
      error = "slt_me.voice is missing (build the data)";
    } else if (!file::ReadFileToString(ENGINE_LABELS, &text)) {
      error = "no sentence labels";
    }
    // Also reached after a failure, where text is normally still empty and no labels result; error
    // is what tells the cases apart.
    SplitStringUsing(text, "\n", &labels);  // the non-empty lines
  }
};

// Range 0: 1 for the harmonic vocoder (type 6), 0 for the pulse excitation.
void BM_TwinEmbeddedSynthesis(benchmark::State& state) {
  // A function-local static, so the voice and the labels are read once for both arguments and a
  // load failure is remembered.
  static TwinSetup* setup = new TwinSetup;
  if (!setup->error.empty()) {
    state.SkipWithError(setup->error.c_str());
    return;
  }
  TreeMap config;
  // The aperiodicities come from the voice here, so nothing is added to the context by hand and
  // the base class pointer below is sufficient.
  TreeMap::StringToTreeMap(state.range(0) != 0
                               ? "hmms.excitation_type \"corvane_mcep_band_ap\"; hmms.me_gvweight 0.0;"
                               : "hmms.excitation_type \"pulse\";",
                           &config, nullptr);
  std::vector<int16_t> buffer(kChunk);
  double busy = 0, audio = 0;
  for (auto _ : state) {
    LinguisticUtterance utterance;
    LabelsToUtterance(setup->labels, &utterance);
    const Clock::time_point start = Clock::now();
    std::unique_ptr<SynthesisState> synthesis(
        setup->voice.CreateSynthesisState(&config, nullptr, &utterance));
    if (synthesis == nullptr) {
      state.SkipWithError("no synthesis state");
      return;
    }
    // Counts what GenerateBuffer returns, not whole chunks, so a short last buffer does not
    // inflate the audio length.
    size_t samples = 0;
    while (!synthesis->finished() && !synthesis->failed()) {
      samples += setup->voice.GenerateBuffer(nullptr, buffer.data(), kChunk, synthesis.get());
    }
    busy += std::chrono::duration<double>(Clock::now() - start).count();
    audio += static_cast<double>(samples) / setup->voice.sample_rate();
    if (synthesis->failed()) {
      state.SkipWithError("synthesis failed");
      return;
    }
  }
  state.counters["audio_s"] = audio / state.iterations();
  state.counters["rtf"] = busy / audio;
}
// The argument name makes the two results read as corvane:0 and corvane:1.
BENCHMARK(BM_TwinEmbeddedSynthesis)->ArgName("corvane")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
