/*
 * Turns a standard voice into a compressed one and connects the voice types to the synthesizer.
 * CompressFrom copies the source voice, then converts its pools and finally its trees, with the
 * tree step chosen by the target's registry type. The synthesis methods build an HmmSynthesizerImp
 * around the voice for the length of one call, so whatever has to last between calls must live
 * outside it, as in the SynthesisState.
 */
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_synthesizer_imp-inl.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice-inl.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// The trees of a compressed voice are compiled from the standard voice's;
// a standard target has no compiler.
bool CompileTrees(const RegularDecisionTreeRegistry&, RegularDecisionTreeRegistry*) {
  // Chosen when the target holds regular trees, so CompressFrom compiles for the standard traits
  // too and reports the failure at run time.
  SONEL_ERROR("Standard voices cannot be made by compression");
  return false;
}
bool CompileTrees(const RegularDecisionTreeRegistry& source, CompactDecisionTreeRegistry* target) {
  return target->Compile(source);
}

}  // namespace

template <typename Traits>
bool SpecializedHmmVoice<Traits>::CompressFrom(const HmmVoice& source) {
  const auto* standard = dynamic_cast<const StandardHmmVoice*>(&source);
  if (standard == nullptr) {
    SONEL_ERROR("Only standard voices can be compressed");
    return false;
  }
  if (!this->CopyOwning(source)) return false;
  // Set after the copy, so that the type is the target's own whatever CopyOwning brought over. The
  // flags passed to the pools below are likewise read from this voice after it.
  this->set_compression_type(Traits::kCompression);
  SONEL_INFO("Compression format: %s", CompressionTypeToString(Traits::kCompression).c_str());
  if (!this->pools_.CompressFrom(standard->pools(), this->has_mixed_excitation(),
                                 this->has_supra_segmental())) {
    return false;
  }
  return CompileTrees(standard->trees(), &this->trees_);
}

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
SynthesisState* SpecializedHmmVoice<Traits>::CreateCopycatSynthesisState(
    TreeMap* config, const SpeechMorphingTransform* transform, LinguisticUtterance* utterance) {
  // The trailing true is all that separates this from CreateSynthesisState.
  return HmmSynthesizerImp<SpecializedHmmVoice<Traits>>(*this).CreateSynthesisState(
      config, transform, utterance, true);
}

template <typename Traits>
int SpecializedHmmVoice<Traits>::GenerateBuffer(SynthesisOutput*, int16_t* buffer, unsigned size,
                                                SynthesisState* state) {
  // Each buffer gets a new synthesizer, so progress through the utterance has to be carried by
  // state.
  return HmmSynthesizerImp<SpecializedHmmVoice<Traits>>(*this).GenerateBuffer(buffer, size, state);
}

// The members are templates defined here and in the -inl.h, and these lines generate their code
// for other translation units to link against. A new voice format needs a line in both groups.
template class SpecializedHmmVoiceBase<StandardHmmVoiceTraits>;
template class SpecializedHmmVoiceBase<QuantizedHmmVoiceTraits<unsigned short>>;
template class SpecializedHmmVoiceBase<QuantizedHmmVoiceTraits<unsigned char>>;
template class SpecializedHmmVoiceBase<BinaryHmmVoiceTraits>;

template class SpecializedHmmVoice<StandardHmmVoiceTraits>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>;
template class SpecializedHmmVoice<BinaryHmmVoiceTraits>;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
