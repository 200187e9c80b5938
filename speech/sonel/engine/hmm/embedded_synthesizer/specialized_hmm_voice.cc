#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace embedded {

template class SpecializedHmmVoice<StandardHmmVoiceTraits>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned short>>;
template class SpecializedHmmVoice<QuantizedHmmVoiceTraits<unsigned char>>;
template class SpecializedHmmVoice<BinaryHmmVoiceTraits>;

}  // namespace embedded
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
