// speech::tts::japanese::TTSUtils: tests on Japanese text used by the
// Japanese stages. Only the reading tests live here so far.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_

#include <string>

namespace speech {
namespace tts {
namespace japanese {

class TTSUtils {
 public:
  // Hiragana and the long-vowel mark only, at least one character.
  static bool IsHiragana(const std::string& text);
  // A reading usable as a pronunciation: the same test as IsHiragana.
  static bool IsValidPron(const std::string& text);
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_TTS_UTILS_H_
