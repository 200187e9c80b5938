// The body both voice factories share, over the voice class template they
// make (full or embedded).
#ifndef SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_INL_H_
#define SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_INL_H_

#include <cstdint>
#include <string>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/hmm_voice_traits.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace internal {

// Reads the opening tag and the compression of the file and seeks back to
// where it started; false after an ERROR line.
inline bool ReadVoiceCompression(tts::FileResource* file, unsigned* compression) {
  const int64_t start = file->Tell();
  const std::string tag = file_utils::getline(file);
  if (tag != "<TRESK-HMM-VOICE>") {
    SONEL_ERROR("Invalid opening tag in HMM voice");
    return false;
  }
  *compression = 0;
  if (file_utils::GetToken(file) == "<COMPRESSION>") {
    const int value = string_utils::ToInt(file_utils::getline(file));
    if (static_cast<unsigned>(value) > 3) {
      SONEL_ERROR("Invalid compression type: %d", value);
      return false;
    }
    if (file_utils::GetToken(file) != "</COMPRESSION>") {
      SONEL_ERROR("Closing tag \"%s\" not found", "COMPRESSION");
      return false;
    }
    *compression = static_cast<unsigned>(value);
  }
  return file->Seek(tts::FileResource::FROM_START, start);
}

template <template <typename> class Voice>
HmmVoice* ManufactureVoice(tts::FileResource* file) {
  unsigned compression = 0;
  if (file == nullptr || !ReadVoiceCompression(file, &compression)) return nullptr;
  switch (compression) {
    case kCompressionStandard:
      return new Voice<StandardHmmVoiceTraits>;
    case kCompression16Bit:
      return new Voice<QuantizedHmmVoiceTraits<unsigned short>>;
    case kCompression8Bit:
      return new Voice<QuantizedHmmVoiceTraits<unsigned char>>;
    default:
      return new Voice<BinaryHmmVoiceTraits>;
  }
}

}  // namespace internal
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_SYNTHESIZER_COMMON_ABSTRACT_VOICE_FACTORY_INL_H_
