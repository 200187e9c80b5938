// speech::tts::JapanesePronounce (diagnostic name "japanese_pronounce"):
// pronounces words whose id is a hiragana reading, "_" and the accent
// position (a bare valid reading has accent 0; "sil" is the silence).
//
// The reading is cut into the longest moras of the mora table (a long-vowel
// mark "ー" then stands for the vowel of the mora before it, "ん" after
// "ん", "sil" at the start); each mora becomes one syllable whose stress
// marks a high (1) or low (0) pitch from the accent, and the table expands
// it into phonemes. The word's pitch_accent is the accent. No lexicon and no
// converter are used. Any failure stops Run after one ERROR line, with what
// was appended before left in the utterance.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "re2/re2.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/textnorm/japanese/chunk_splitter.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

namespace speech {
namespace tts {

class JapanesePronounce : public Pronounce {
 public:
  // Mora (hiragana) to its phonemes.
  typedef std::map<std::string, std::vector<std::string>> PhonemesTable;

  JapanesePronounce();
  ~JapanesePronounce() override;

  // Reads "mora<TAB>phonemes" lines ("#" lines and empty ones skipped; a
  // repeated mora keeps its first line). False after "Malformed line[...]"
  // for a line without phonemes.
  static bool LoadPhonemesTable(FileResource* file, PhonemesTable* table);

  // Copies the table and builds the splitter from its moras without "ー";
  // an empty table is logged ("Please load phonemes map table before
  // calling Init."). Always true.
  bool InitPronounce(const Phonology* phonology, const PhonemesTable& table);

  bool Run(Utterance* utterance, bool diagnostics) const override;

  // One syllable per mora of every word; false on a malformed id or a
  // reading without moras.
  bool AddSyllables(Utterance* utterance) const;
  // The phonemes of every syllable; false for a mora the table lacks.
  bool AddPhonemes(Utterance* utterance) const;
  bool SplitToPhonemes(const std::string& mora, std::vector<std::string>* phonemes) const;
  void ReplaceLongVowelWithPreviousVowel(std::vector<std::string>* moras) const;

 private:
  PhonemesTable table_;
  std::vector<std::pair<std::unique_ptr<RE2>, std::string>> long_vowel_rules_;
  std::unique_ptr<RE2> word_id_pattern_;
  std::unique_ptr<japanese::ChunkSplitter> splitter_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PRONOUNCE_JAPANESE_PRONOUNCE_H_
