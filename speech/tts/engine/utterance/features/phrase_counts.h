// Counts over the linguistic structure that the feature catalogue shares:
// syllables and words within a phrase (a phrase ends at a "sil" word) and
// distances to stressed or accented syllables.
//
// `k` is the index of the syllable or word counted from. Indexes 0 and
// n - 1 of a level are the leading and trailing silences and are never
// examined. Items whose links lead outside their lists count as belonging to
// no word; nothing reads outside a list.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_PHRASE_COUNTS_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_PHRASE_COUNTS_H_

#include <cstdint>
#include <string>

#include "speech/tts/engine/utterance/linguistic_structure.pb.h"
#include "speech/tts/public/lexicon.pb.h"

namespace speech {
namespace tts {

// True for a word whose id is "sil" and a phoneme whose name is "sil".
bool IsSilWord(const Word& word);
bool IsSilPhoneme(const Phoneme& phoneme);

// True when `index` is a valid position in `list`.
template <typename List>
bool InRange(const List& list, int64_t index) {
  return index >= 0 && index < list.size();
}

// The word of syllable `k`, or null.
const Word* WordOfSyllable(const LinguisticStructure& structure, int32_t k);

// Stress above 0; accented: PRIMARY stress in a word whose prominence level
// is not NONE.
bool IsStressedSyllable(const Syllable& syllable);
bool IsAccentedSyllable(const Syllable& syllable, const Word* word);

// "CONTENT" for a content value (IsContent), otherwise the enumeration
// name (LexiconSyntaxToString).
std::string WordTypeName(LexiconProto::Entry::Syntax syntax);

// Syllables k - 1 down to 1 (k + 1 up to n - 2) before the first syllable of
// a "sil" word.
int32_t NumPrecedingSyllablesInPhrase(const LinguisticStructure& structure,
                                      int32_t k);
int32_t NumSucceedingSyllablesInPhrase(const LinguisticStructure& structure,
                                       int32_t k);
// The same over words.
int32_t NumPrecedingWordsInPhrase(const LinguisticStructure& structure,
                                  int32_t k);
int32_t NumSucceedingWordsInPhrase(const LinguisticStructure& structure,
                                   int32_t k);

// Distance from syllable k to the nearest stressed (with `accented`: also
// accented) syllable before (after) it in the phrase; 0 when there is none,
// for k <= 0, and for a syllable of a "sil" word or of word 0.
int32_t NumSyllablesToPreviousStressed(const LinguisticStructure& structure,
                                       int32_t k, bool accented);
int32_t NumSyllablesToNextStressed(const LinguisticStructure& structure,
                                   int32_t k, bool accented);
// Number of stressed (accented) syllables before (after) syllable k in the
// phrase; 0 for a syllable of a "sil" word.
int32_t NumPrecedingStressedSyllables(const LinguisticStructure& structure,
                                      int32_t k, bool accented);
int32_t NumSucceedingStressedSyllables(const LinguisticStructure& structure,
                                       int32_t k, bool accented);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_FEATURES_PHRASE_COUNTS_H_
