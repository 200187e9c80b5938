/*
 * Instantiates the shared factory body for the full and the embedded voice templates; both are
 * named SpecializedHmmVoice, so the embedded:: qualifier alone decides which family a function
 * makes.
 */
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory.h"

#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer_common/abstract_voice_factory-inl.h"

namespace speech {
namespace sonel {
namespace hmm {

HmmVoice* ManufactureFullVoice(tts::FileResource* file) {
  return internal::ManufactureVoice<SpecializedHmmVoice>(file);
}

HmmVoice* ManufactureEmbeddedVoice(tts::FileResource* file) {
  return internal::ManufactureVoice<embedded::SpecializedHmmVoice>(file);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
