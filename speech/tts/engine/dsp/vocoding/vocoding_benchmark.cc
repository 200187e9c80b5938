// Vocoding::Run per 5 ms frame at 16, 22.05 and 24 kHz as a real-time
// factor (RTF: seconds of work per second of audio), beside the bare
// vocoder that gets the same frames already converted (the baseline: what
// Vocoding adds is the frame conversion, the factor lookup, the 16-bit
// samples and the flush). 16 and 22.05 kHz are mel-cepstrum voices with
// band aperiodicities (dsp type 38), 24 kHz a sampled-spectrum voice (44).
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "Eigen/Dense"
#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/dsp/ap_bands.h"
#include "speech/tts/engine/dsp/vocoding/vocoding.h"

namespace speech {
namespace tts {
namespace {

using Math = sonel::FastMathFunctions<float>;
using BandVocoder = sonel::Corvane<
    float, Math, sonel::SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math>>;
using DbVocoder = sonel::Corvane<
    float, Math, sonel::SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<float, Math>>;

// At 5 ms a frame this is one second of audio; at 16 kHz, 200 frames of 80 samples.
constexpr int kFrames = 200;
constexpr int kMcep = 40;
constexpr int kSpectrum = 513;

struct Voice {
  VocodingData data;
  Utterance utt;
};

// Vocoding::Initialize refuses a band layout whose aperiodicity size is not the band count of its
// rate, so the count is computed from the rate.
int Bands(int rate) {
  sonel::dsp::me::ApBands bands(rate);
  bands.Init(false);
  return static_cast<int>(bands.NumBands());
}

// Builds the voice of a rate on first use, so that both benchmarks of a rate work on the same
// frames. Voices are never freed: the references handed out, and the data pointer a Vocoding
// keeps, stay valid.
const Voice& GetVoice(int rate) {
  static auto* voices = new std::map<int, std::unique_ptr<Voice>>;
  auto& voice = (*voices)[rate];
  // operator[] has just added a null entry if the rate is new, so null means not built yet.
  if (voice != nullptr) return *voice;
  voice = std::make_unique<Voice>();
  AcousticFrameConfig config;
  config.set_sample_rate(rate);
  const bool sampled = rate == 24000;
  const int amplitudes = sampled ? kSpectrum : kMcep;
  const int aperiodicities = sampled ? kSpectrum : Bands(rate);
  config.set_dsp_type(sampled ? PROC_TYPE_SWOP_APR_LF0_D_A : PROC_TYPE_SWOP_APR_MGC_LF0_D_A);
  config.mutable_amplitude_spec()->set_dimensionality(amplitudes);
  // Init refuses a block without windows; with a single window the dimensionality is also the
  // number of values per frame.
  config.mutable_amplitude_spec()->add_windows();
  config.mutable_aperiodicity_spec()->set_dimensionality(aperiodicities);
  config.mutable_aperiodicity_spec()->add_windows();
  voice->data.Init(config, sonel::CorvaneParams(), sonel::SpeechMorphingTransformPalette());
  auto* output = voice->utt.mutable_parametric_synthesis_data()->add_output();
  for (int t = 0; t < kFrames; ++t) {
    auto* param = output->add_frame()->mutable_vocoder_param();
    // Frames 20 to 179 are voiced, so a run covers a change of voicing in both directions.
    param->set_voiced(t >= 20 && t < kFrames - 20);
    param->set_log_f0(std::log(120.0f + 0.2f * t));
    for (int k = 0; k < amplitudes; ++k) {
      // The sampled spectrum falls in a line from 5 to -10.36 at k = 512; the cepstrum is 5, 0.15,
      // 0.1, 0.075 and so on.
      param->add_amplitude(sampled ? 5.0f - 0.03f * k : (k == 0 ? 5.0f : 0.3f / (k + 1)));
    }
    for (int b = 0; b < aperiodicities; ++b) param->add_aperiodicity(-25.0f + 20.0f * b / aperiodicities);
  }
  return *voice;
}

void SetRtf(benchmark::State& state, int rate) {
  // The counter holds seconds of audio; kIsRate divides it by the elapsed time and kInvert turns
  // the result over. 10 iterations in 0.5 s give 10 / 0.5 = 20, shown as 0.05.
  state.counters["RTF"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kFrames * 0.005,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(rate) + " Hz");
}

void BM_VocodingRun(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const Voice& voice = GetVoice(rate);
  Vocoding vocoding;
  if (!vocoding.Initialize(&voice.data)) {
    state.SkipWithError("Initialize failed");
    return;
  }
  // Run writes the audio into the utterance, and the shared voice is const, hence a copy, made
  // outside the timed loop.
  Utterance utt = voice.utt;
  for (auto _ : state) {
    if (!vocoding.Run(&utt)) state.SkipWithError("Run failed");
    benchmark::DoNotOptimize(utt.audio().samples().data());
  }
  SetRtf(state, rate);
}

// Converts the frames before timing starts, so the loop measures the vocoder alone. Vocoder must
// fit the voice's layout: BM_BareVocoder picks it by the same 24000 test that GetVoice uses.
template <typename Vocoder>
void RunBare(benchmark::State& state, int rate) {
  const Voice& voice = GetVoice(rate);
  const bool sampled = rate == 24000;
  struct Frame {
    std::vector<float> amplitudes, aperiodicities;
    float f0;
  };
  std::vector<Frame> frames;
  for (const auto& acoustic : voice.utt.parametric_synthesis_data().output(0).frame()) {
    const auto& param = acoustic.vocoder_param();
    Frame frame;
    if (sampled) {
      const Eigen::Map<const Eigen::VectorXf> spectrum(param.amplitude().data(), kSpectrum);
      const Eigen::VectorXf mcep = voice.data.mcep_converter().cc_ml() * spectrum;
      frame.amplitudes.assign(mcep.data(), mcep.data() + mcep.size());
    } else {
      frame.amplitudes.assign(param.amplitude().begin(), param.amplitude().end());
    }
    frame.aperiodicities.assign(param.aperiodicity().begin(), param.aperiodicity().end());
    // An f0 of 0 marks an unvoiced frame; its log_f0 is ignored.
    frame.f0 = param.voiced() ? std::exp(param.log_f0()) : 0;
    frames.push_back(frame);
  }
  Vocoder vocoder;
  sonel::CorvaneCreator(voice.data.precomputed(), voice.data.frame_period(),
                        static_cast<float>(rate), &vocoder);
  vocoder.SetParams(sonel::CorvaneParams());
  const std::vector<float> phases;
  std::vector<float> block;
  for (auto _ : state) {
    for (const Frame& frame : frames) {
      vocoder.PushFrameParameters(frame.amplitudes, phases, frame.aperiodicities, frame.f0);
      // One push may release several blocks or none, so blocks are pulled until an empty one comes
      // back.
      do {
        vocoder.PullFrameWaveform(&block);
        benchmark::DoNotOptimize(block.data());
      } while (!block.empty());
    }
    // Without the reset, each iteration would continue the stream of the one before. Samples still
    // held are dropped here, not flushed.
    vocoder.ResetStream();
  }
  SetRtf(state, rate);
}

void BM_BareVocoder(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  if (rate == 24000) {
    RunBare<DbVocoder>(state, rate);
  } else {
    RunBare<BandVocoder>(state, rate);
  }
}

BENCHMARK(BM_BareVocoder)->Arg(16000)->Arg(22050)->Arg(24000);
BENCHMARK(BM_VocodingRun)->Arg(16000)->Arg(22050)->Arg(24000);

}  // namespace
}  // namespace tts
}  // namespace speech
