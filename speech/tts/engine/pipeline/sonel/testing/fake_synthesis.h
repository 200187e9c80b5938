// Fakes of the engine-core synthesis back ends for the tests of the
// synthesis stages (C++ and Java); test builds only.
//
// Both fakes make the same known ramp (RampSample) and read their
// settings from the voice configuration map:
//   fake_samples      total samples of an utterance (FakeSynthesizer;
//                     default 160 per specification)
//   fake_sample_rate  (default 16000)
//   fake_fail         "synthesis", "wave" or "streaming": that step fails
//
//   FakeSynthesizer: SpecificationsToUtterance marks every specification
//     "built"; Synthesize gives specification i the "end" (i + 1) / 100 s;
//     the waveform is the ramp, whole or in buffers.
//   Resource class "TestSonel1HybridSynthesizer": stores a
//     Sonel1HybridSynthesizerResource holding a FakeSynthesizer over the
//     TreeMapConfigResource its treemap_config_ref names.
//   FakeWaveGen: 160 samples of the ramp per specification; Generate and
//     InitBuffer give specification i "end" (i + 1) / 100 s and
//     "path_0.filename_id" i (the text "x" with fake_string_file_ids).
//   FakeWaveGenVoices: while it lives, the "unit_selection" creator makes a
//     FakeWaveGen voice at 16000 Hz with the files "file0.wav" ...
//     (fake_file_count, default 2), the "hmm" creator one at 22050 Hz
//     without files; each counts the voices it made.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_TESTING_FAKE_SYNTHESIS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_TESTING_FAKE_SYNTHESIS_H_

#include <atomic>
#include <memory>
#include <string>

#include "speech/sonel/engine/hybrid/wave_gen.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_resource.h"
#include "speech/tts/engine/pipeline/sonel/wave_gen_voice.h"

namespace speech {
namespace tts {
namespace testing {

// Sample i of the fakes' audio.
inline short RampSample(int i) { return static_cast<short>(i % 1000 - 500); }

class FakeSynthesizer : public sonel::Synthesizer {
 public:
  bool WordIdsToUnits(sonel::SynthesisOutput*) const override { return false; }
  bool UnitsToWaveWhole(sonel::SynthesisOutput* output) const override;
  sonel::SynthesisState* InitStreaming(sonel::SynthesisOutput* output) const override;
  unsigned int UnitsToWaveStreamed(sonel::SynthesisOutput* output, short* samples,
                                   unsigned int capacity,
                                   sonel::SynthesisState* state) const override;
  bool GenerateOutputInfo(const sonel::SynthesisOutput*,
                          output_info::Utterance*) const override {
    return false;
  }
  bool Synthesize(sonel::SynthesisOutput* output, int n_best, const sonel::Track*,
                  const sonel::LinguisticUtterance*) const override;
  int SamplingRate() const override;
  bool LoadVoice(FileResource*) override { return false; }
  bool SpecificationsToUtterance(const sonel::LinguisticBuilder& builder,
                                 sonel::SynthesisOutput* output) const override;

  int synthesize_calls() const { return synthesize_calls_; }
  int last_n_best() const { return last_n_best_; }

 private:
  // The utterance's sample count.
  int TotalSamples(const sonel::SynthesisOutput& output) const;
  bool Fails(const std::string& step) const;

  mutable std::atomic<int> synthesize_calls_{0};
  mutable std::atomic<int> last_n_best_{0};
};

class TestSonel1HybridSynthesizerResourceBuilder
    : public CompoundResource<TestSonel1HybridSynthesizerResourceBuilder,
                              Sonel1HybridSynthesizerResourceParams,
                              Sonel1HybridSynthesizerResource> {
 public:
  Res Init(const mirel::Params& params, const Sonel1HybridSynthesizerResourceParams& x_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<Sonel1HybridSynthesizerResource>* out) const override;
};

class FakeWaveGen : public sonel::WaveGen {
 public:
  explicit FakeWaveGen(const sonel::TreeMap& params) : params_(params) {}
  bool Generate(sonel::SynthesisOutput* output) const override;
  sonel::SynthesisState* InitBuffer(sonel::SynthesisOutput* output) const override;
  unsigned int GenerateBuffer(sonel::SynthesisOutput* output, short* samples,
                              unsigned int capacity, sonel::SynthesisState* state) const override;

 private:
  // What the unit search would have left on the specifications.
  void MarkUnits(sonel::LinguisticUtterance* utterance) const;

  const sonel::TreeMap& params_;
};

class FakeWaveGenVoices {
 public:
  FakeWaveGenVoices();
  int made(const std::string& kind) const { return kind == "hmm" ? hmm_made_ : usel_made_; }

 private:
  int hmm_made_ = 0;
  int usel_made_ = 0;
  WaveGenVoiceRegistration hmm_;
  WaveGenVoiceRegistration unit_selection_;
};

}  // namespace testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_TESTING_FAKE_SYNTHESIS_H_
