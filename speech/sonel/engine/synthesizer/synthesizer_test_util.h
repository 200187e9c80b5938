// Test helpers: FakeSynthesizer, a synthesizer that makes no audio and
// records the voice file it was given, registered as "test_fake"; and
// FakeHmmLabels, an HMM label step that marks each specification. Test-only.
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_TEST_UTIL_H_

#include <string>

#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"

namespace speech {
namespace sonel {
namespace testing_util {

class FakeSynthesizer : public Synthesizer {
 public:
  bool WordIdsToUnits(SynthesisOutput* output) const override { return WordIdsToUtterance(output); }
  bool UnitsToWaveWhole(SynthesisOutput*) const override { return false; }
  SynthesisState* InitStreaming(SynthesisOutput*) const override { return nullptr; }
  unsigned int UnitsToWaveStreamed(SynthesisOutput*, short*, unsigned int,
                                   SynthesisState* state) const override {
    state->set_status(SYNTHESIS_FINISHED);
    return 0;
  }
  bool GenerateOutputInfo(const SynthesisOutput*, tts::output_info::Utterance*) const override {
    return false;
  }
  bool Synthesize(SynthesisOutput*, int, const Track*, const LinguisticUtterance*) const override {
    return false;
  }
  int SamplingRate() const override { return 16000; }
  // Keeps the file's content; a voice file reading "bad" is refused.
  bool LoadVoice(tts::FileResource* file) override {
    voice_.clear();
    file->ReadToString(&voice_, -1);
    return voice_ != "bad";
  }
  const std::string& voice() const { return voice_; }

 private:
  std::string voice_;
};

// Sets "hmm_label" on every specification; fails on an utterance named
// "fail".
inline bool FakeHmmLabels(const TreeMap&, LinguisticUtterance* utterance) {
  if (utterance->name() == "fail") return false;
  for (LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    spec->set("hmm_label", true);
  }
  return true;
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_SYNTHESIZER_TEST_UTIL_H_
