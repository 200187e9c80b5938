// Stress for pronunciations that come without it (from the
// grapheme-to-phoneme transducer):
//
//   - a stress mark written in the spelling (PhonologyDefinitions
//     spelling_stress_mark, right after the stressed vowel letter):
//     RemoveStressIfAny, DetectStressedSyllable, AssignStressToPronunciation;
//   - DefaultStressAssigner, a complete Phonology that picks the primary
//     syllable from primary-only vowels, orthographic stress letters of the
//     spelling or pronunciation prefix/suffix triggers, and writes a stress
//     value after every vowel.
//
// Phonemes given to AddStress are bare (no stress digits), "." separating
// syllables. Failures return false and leave the output unwritten.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_BASE_STRESS_ASSIGNER_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_BASE_STRESS_ASSIGNER_H_

#include <set>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace tts {

// The spelling without the first occurrence of `mark` (unchanged for an
// empty or absent mark).
std::string RemoveStressIfAny(const std::string& spelling, const std::string& mark);

// Finds the vowel letter written just before the definitions' stress mark:
// true with the letter and its 0-based index among the spelling's vowel
// letters; false when the spelling, the mark or the vowel letters are
// missing, or no vowel letter precedes the mark.
bool DetectStressedSyllable(const PhonologyDefinitions& definitions, const std::string& spelling,
                            std::string* vowel_letter, int* index);

// Gives the syllable of the marked vowel stress 1 (changing a reduced vowel
// to its stressed phoneme) and every other syllable stress 0. False, with
// the pronunciation unchanged, when no mark is found or its syllable does
// not exist.
bool AssignStressToPronunciation(const PhonologyDefinitions& definitions,
                                 const std::string& spelling,
                                 LexicalPronunciation* pronunciation);

class DefaultStressAssigner : public Phonology {
 public:
  DefaultStressAssigner();
  ~DefaultStressAssigner() override;

  bool Setup(const PhonologyDefinitions& definitions);

  // The core: bare phonemes and "." in, the same with stress values out.
  bool AddStress(const std::vector<std::string>& phonemes, const std::string& spelling,
                 std::vector<std::string>* output) const;
  // The core over a space-separated pronunciation text.
  bool AddStress(const std::string& pronunciation, const std::string& spelling,
                 std::string* output) const;
  // The core over a pronunciation's text, parsed back into *output (which
  // may be `pronunciation`).
  bool AddStress(const LexicalPronunciation& pronunciation, const std::string& spelling,
                 LexicalPronunciation* output) const;
  bool AddStress(const std::string& pronunciation, std::string* output) const;

  // Flags (from index 1) telling whether the k-th vowel can carry stress;
  // the syllable count and the index of the first vowel (-1 when none).
  void SetupSyllableVowels(const std::vector<std::string>& phonemes, std::vector<bool>* flags,
                           int* syllables, int* first_vowel) const;
  // The primary syllable from the prefix and suffix triggers, 0 for none.
  int PrimaryStressFromRanges(const std::string& text, const std::vector<bool>& flags,
                              int syllables) const;

 private:
  std::set<int> stress_levels_;
  std::set<std::string> stressable_vowels_;
  std::set<std::string> unstressed_vowels_;
  std::set<std::string> orthographic_stress_letters_;
  std::set<std::string> primary_only_vowels_;
  std::string primary_mark_;
  std::string secondary_mark_;
  std::string unstressed_mark_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_BASE_STRESS_ASSIGNER_H_
