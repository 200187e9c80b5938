/*
 * Hands each synthesis call of an embedded voice to an HmmSynthesizerImp built on the spot around
 * that voice, and instantiates the class for its four storage kinds.
 */
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"

#include "speech/sonel/engine/hmm/embedded_synthesizer/hmm_synthesizer_imp-inl.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

template <typename Traits>
bool SpecializedHmmVoice<Traits>::Synthesize(TreeMap* config, bool copycat,
                                             SynthesisOutput* output) {
  return HmmSynthesizerImp<SpecializedHmmVoice<Traits>>(*this).Synthesize(config, copycat, output);
}

template <typename Traits>
SynthesisState* SpecializedHmmVoice<Traits>::CreateSynthesisState(
    TreeMap* config, const SpeechMorphingTransform* transform, LinguisticUtterance* utterance) {
  return HmmSynthesizerImp<SpecializedHmmVoice<Traits>>(*this).CreateSynthesisState(
      config, transform, utterance);
}

template <typename Traits>
int SpecializedHmmVoice<Traits>::GenerateBuffer(SynthesisOutput*, int16_t* buffer, unsigned size,
                                                SynthesisState* state) {
  // The synthesizer object lives only for this call, so progress from one buffer to the next has
  // to be carried by state, not by it.
  return HmmSynthesizerImp<SpecializedHmmVoice<Traits>>(*this).GenerateBuffer(buffer, size, state);
}

// Keep these in step with the extern template lines of the header, which stop other sources from
// instantiating the members themselves and leave them to the linker.
template class SpecializedHmmVoice<StandardHmmVoiceTraits>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>;
template class SpecializedHmmVoice<BinaryHmmVoiceTraits>;

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
