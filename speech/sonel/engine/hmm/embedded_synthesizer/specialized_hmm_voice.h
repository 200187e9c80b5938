// The embedded HMM voice classes, one per storage kind. They read and write
// the same voice files as the full classes (SpecializedHmmVoiceBase) and
// serve the frame-by-frame embedded synthesizer; they cannot be made by
// compression.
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
