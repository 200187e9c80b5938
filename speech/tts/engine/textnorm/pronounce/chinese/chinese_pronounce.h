// speech::tts::ChinesePronounce (diagnostic name "chinese_pronounce"):
// pronounces a word written only in Han characters that the voice lexicon
// does not hold as a whole (or any EXL word of Han characters) character by
// character: each character's pronunciation comes from the lexicon, a
// character with several readings takes its default reading from the
// homograph definitions, an unknown or undecidable one becomes "sil", and
// the pieces are joined as syllables of one generated entry. Every other
// word is pronounced as by Pronounce. The engine core's form (set_form)
// logs to the engine-core log and builds its entries without legal vowels.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_CHINESE_CHINESE_PRONOUNCE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_CHINESE_CHINESE_PRONOUNCE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "re2/re2.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace tts {

class ChinesePronounce : public Pronounce {
 public:
  ChinesePronounce();

  // Fails after "Failed to initialize regexp for chinese_character_." or
  // "... chinese_word_."; else copies the default readings (character
  // spelling -> word id) and initialises the base with the converter (may
  // be null) that pronounces the other words.
  bool InitPronounce(const Phonology* phonology, const Lexicon* lexicon,
                     const std::map<std::string, std::string>& default_word_ids,
                     const G2pFst* g2p = nullptr);

  bool PopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                     TextnormDiagnostics* diagnostics,
                     const Lexicon* user_lexicon) const override;

  // The piece of character `character` from its default reading among
  // `candidates`; false after an ERROR line without a default or when no
  // candidate has the default id.
  bool CreateWordFromDefault(const Word& word, const std::string& character,
                             const std::vector<LexicalWord>& candidates,
                             std::vector<std::string>* pieces) const;
  // The entry of the joined pieces; without a parse, the lexicon's "sil".
  bool GenerateEntry(const std::vector<std::string>& pieces, Word* word,
                     LexicalWord* entry) const;

  // Clears `map`, then maps the spelling of every is_default definition to
  // its word id, in file order (a later default overwrites an earlier one).
  static void ExtractDefaultWordIds(const HomographDefinitions& definitions,
                                    std::map<std::string, std::string>* map);

 private:
  std::map<std::string, std::string> default_word_ids_;
  std::unique_ptr<RE2> chinese_character_;
  std::unique_ptr<RE2> chinese_word_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_CHINESE_CHINESE_PRONOUNCE_H_
