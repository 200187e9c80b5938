// A minimal HMM voice for tests of the synthesis parameters and states:
// only the header fields are set; it cannot load or synthesize.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_TEST_VOICE_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_TEST_VOICE_H_

#include <cstdint>

#include "speech/sonel/engine/hmm/core/hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace testing_util {

class HeaderOnlyVoice : public HmmVoice {
 public:
  explicit HeaderOnlyVoice(int voice_type = 0) {
    set_voice_type(voice_type);
    set_sample_rate(22050);
    set_frame_period(110);
    set_frequency_warping(0.53f);
  }
  bool Load(tts::FileResource*, TreeMap*) override { return false; }
  bool Save(tts::FileResource*) const override { return false; }
  bool Synthesize(TreeMap*, bool, SynthesisOutput*) override { return false; }
  SynthesisState* CreateSynthesisState(TreeMap*, const SpeechMorphingTransform*,
                                       LinguisticUtterance*) override {
    return nullptr;
  }
  int GenerateBuffer(SynthesisOutput*, int16_t*, unsigned, SynthesisState*) override { return 0; }
  bool CompressFrom(const HmmVoice&) override { return false; }
  int GetCepstralOrder() const override { return 0; }
};

}  // namespace testing_util
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_TEST_VOICE_H_
