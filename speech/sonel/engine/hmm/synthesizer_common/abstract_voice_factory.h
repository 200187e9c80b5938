// The voice factories: they read the opening tag and the compression
// section of an HMM voice file (positioned after its voice header line),
// seek back, and make the empty voice class that stores that compression,
// full or embedded. The caller then loads it from the same position:
//
//   std::unique_ptr<HmmVoice> voice(ManufactureFullVoice(file));
//   if (voice == nullptr || !voice->Load(file, config)) ...
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_H_

#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

// A new voice of the full class for the file's compression (owned by the
// caller); null after an ERROR line when the opening tag or the
// compression section is wrong.
HmmVoice* ManufactureFullVoice(tts::FileResource* file);
// The same with the embedded classes.
HmmVoice* ManufactureEmbeddedVoice(tts::FileResource* file);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_H_
