// The full HMM voice classes, one per storage kind:
//
//   SpecializedHmmVoice<StandardHmmVoiceTraits>                    COMPRESSION 0
//   SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>   1
//   SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>    2
//   SpecializedHmmVoice<BinaryHmmVoiceTraits>                      3
//
// A compressed voice is made from a loaded standard voice:
//
//   SpecializedHmmVoice<BinaryHmmVoiceTraits> compact;
//   if (compact.CompressFrom(standard) && compact.Save(file)) ...
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_

#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice_base.h"

namespace speech {
namespace sonel {
namespace hmm {

template <typename Traits>
class SpecializedHmmVoice : public SpecializedHmmVoiceBase<Traits> {
 public:
  SpecializedHmmVoice() = default;

  // Makes this freshly made voice a copy of the standard voice `source`
  // with this class's storage: the configuration (windows and GV models
  // copied, so the source need not outlive this voice), the converted
  // pools and the compiled trees. False for a source of another class,
  // pools whose counts do not fit the compressed form, or trees that do not
  // compile (always for a standard target, whose trees are not copied);
  // the voice must then be discarded.
  bool CompressFrom(const HmmVoice& source) override;

  // Whole synthesis of output->utterance (one specification item per unit,
  // its HTS model name under "hmm_label") into output->wave and the F0
  // track output->track, with output->transform's voice conversion;
  // `copycat` takes durations and F0 from the units' features.
  bool Synthesize(TreeMap* config, bool copycat, SynthesisOutput* output) override;
  // Buffered synthesis: a state (the caller's) to drain with GenerateBuffer
  // until its status is finished or failed; null after an ERROR line.
  SynthesisState* CreateSynthesisState(TreeMap* config, const SpeechMorphingTransform* transform,
                                       LinguisticUtterance* utterance) override;
  // Buffered synthesis with the option map whole synthesis builds with
  // `copycat` set, so that both give the same F0.
  SynthesisState* CreateCopycatSynthesisState(TreeMap* config,
                                              const SpeechMorphingTransform* transform,
                                              LinguisticUtterance* utterance) override;
  // Up to `size` samples into `buffer`; the samples written. `output` is
  // not used.
  int GenerateBuffer(SynthesisOutput* output, int16_t* buffer, unsigned size,
                     SynthesisState* state) override;

 protected:
  bool is_embedded() const override { return false; }
};

extern template class SpecializedHmmVoice<StandardHmmVoiceTraits>;
extern template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>;
extern template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>;
extern template class SpecializedHmmVoice<BinaryHmmVoiceTraits>;

typedef SpecializedHmmVoice<StandardHmmVoiceTraits> StandardHmmVoice;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_SPECIALIZED_HMM_VOICE_H_
