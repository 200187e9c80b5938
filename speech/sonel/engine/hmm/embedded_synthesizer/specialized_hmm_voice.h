// The embedded HMM voice classes, one per storage kind. They read and write
// the same voice files as the full classes (SpecializedHmmVoiceBase) and
// synthesize frame by frame with little memory (hmm_synthesizer_imp-inl.h);
// they cannot be made by compression. Only buffered synthesis exists:
//
//   std::unique_ptr<SynthesisState> state(
//       voice.CreateSynthesisState(config, nullptr, &utterance));
//   while (state != nullptr && !state->finished() && !state->failed())
//     n = voice.GenerateBuffer(nullptr, buffer, size, state.get());
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_

#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice_base.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

template <typename Traits>
class SpecializedHmmVoice : public SpecializedHmmVoiceBase<Traits> {
 public:
  SpecializedHmmVoice() = default;

  // False, changing nothing: embedded voices are not compressed.
  bool CompressFrom(const HmmVoice& /*source*/) override { return false; }

  // Always false after its ERROR line: embedded voices only stream.
  bool Synthesize(TreeMap* config, bool copycat, SynthesisOutput* output) override;
  // Buffered synthesis of `utterance` (one specification item per unit,
  // its HTS model name under "hmm_label"): a state (the caller's) to drain
  // with GenerateBuffer, or null after an ERROR line.
  SynthesisState* CreateSynthesisState(TreeMap* config, const SpeechMorphingTransform* transform,
                                       LinguisticUtterance* utterance) override;
  // Up to `size` samples into `buffer`; the samples written. `output` is
  // not used.
  int GenerateBuffer(SynthesisOutput* output, int16_t* buffer, unsigned size,
                     SynthesisState* state) override;

 protected:
  bool is_embedded() const override { return true; }
};

extern template class SpecializedHmmVoice<StandardHmmVoiceTraits>;
extern template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>;
extern template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>;
extern template class SpecializedHmmVoice<BinaryHmmVoiceTraits>;

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_
