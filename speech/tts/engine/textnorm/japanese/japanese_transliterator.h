// speech::tts::JapaneseTransliterator (diagnostic name
// "japanese_transliterator"): gives Latin words the tokenizer could not read
// a hiragana reading. Every SEMIOTIC_CLASS token with `verbatim` (not
// skipped) whose verbatim is more than 4 bytes of Latin letters (macrons
// allowed) or a capitalised word of more than 2 bytes is lowered and
// rewritten by "ROMAJI", else by "EN_TO_JA_PHONEMES" then
// "JA_PHONEMES_TO_HIRAGANA"; a reading makes the token a WORD with wordid
// "<reading>_<loanword accent>" and spelling the reading (verbatim kept). A
// word no rule reads is logged (WARNING) and left as it was. Run never fails.
// Read-only after InitGrm.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_H_

#include <string>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/textnorm/grm_algorithm.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class JapaneseTransliterator : public GrmAlgorithm {
 public:
  JapaneseTransliterator();
  ~JapaneseTransliterator() override;

  // Borrows the grammar; no rule is required here.
  bool InitGrm(const GrmManager& grm);
  bool Run(Utterance* utterance, bool diagnostics) const override;

  static bool ShouldTransliterate(const std::string& word);
  // The hiragana reading of `word`; false when no rule gives one.
  bool Transliterate(const std::string& word, std::string* out,
                     TextnormDiagnostics* diagnostics) const;
  void SetPron(const std::string& pron, Token* token) const;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_JAPANESE_TRANSLITERATOR_H_
