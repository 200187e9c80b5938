/*
 * Measures how far a syllable or word sits from the edges of its phrase and from stressed
 * neighbours. The exported Num functions only choose a direction, passing -1 or +1 as step to a
 * shared walker that does the scanning. Each walker starts next to k, stays within 1 to n - 2 and
 * stops at the first "sil" word, so k itself is never counted. Nothing is cached or modified;
 * every call walks the structure again.
 */
#include "speech/tts/engine/utterance/features/phrase_counts.h"

#include <string_view>

#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/public/prosody.pb.h"

namespace speech {
namespace tts {
namespace {

constexpr std::string_view kSil = "sil";

// True when syllable `j` belongs to a "sil" word.
bool InSilWord(const LinguisticStructure& structure, int32_t j) {
  // A syllable without a valid word link yields null and so does not end the phrase; the walkers
  // carry on past it.
  const Word* word = WordOfSyllable(structure, j);
  return word != nullptr && IsSilWord(*word);
}

bool Qualifies(const LinguisticStructure& structure, int32_t j,
               bool accented) {
  const Syllable& syllable = structure.syllables(j);
  if (!IsStressedSyllable(syllable)) return false;
  return !accented ||
         IsAccentedSyllable(syllable, WordOfSyllable(structure, j));
}

// Syllables from k + step on, within 1 to n - 2, up to a syllable of a
// "sil" word: the distance to the first qualifying one (0 when none).
int32_t DistanceToStressed(const LinguisticStructure& structure, int32_t k,
                           int32_t step, bool accented) {
  // Index 0 is refused here, whereas CountStressed accepts it as a starting point.
  if (k <= 0 || !InRange(structure.syllables(), k)) return 0;
  const Syllable& syllable = structure.syllables(k);
  const Word* word = WordOfSyllable(structure, k);
  // The parent test rejects word 0 and negative links; the null test catches links past the end of
  // the word list.
  if (GetParent(syllable) <= 0 || word == nullptr || IsSilWord(*word)) {
    return 0;
  }
  // With fewer than three syllables this is below 1, so the loop body never runs.
  const int32_t last = structure.syllables_size() - 2;
  for (int32_t j = k + step; j >= 1 && j <= last; j += step) {
    if (InSilWord(structure, j)) break;
    // A hit is at least one step away, so 0 can only mean that none was found. For k = 5 and step
    // -1, a hit at j = 3 gives 5 - 3 = 2.
    if (Qualifies(structure, j, accented)) return step > 0 ? j - k : k - j;
  }
  return 0;
}

// Number of qualifying syllables from k + step on, within 1 to n - 2, up to
// a syllable of a "sil" word.
int32_t CountStressed(const LinguisticStructure& structure, int32_t k,
                      int32_t step, bool accented) {
  // Only a "sil" word stops the count here; a syllable with no word, or one in word 0, is still
  // counted from.
  if (InRange(structure.syllables(), k) && InSilWord(structure, k)) return 0;
  const int32_t last = structure.syllables_size() - 2;
  int32_t count = 0;
  for (int32_t j = k + step; j >= 1 && j <= last; j += step) {
    if (InSilWord(structure, j)) break;
    if (Qualifies(structure, j, accented)) ++count;
  }
  return count;
}

// With 8 syllables, k = 5, step -1 and syllable 2 in a "sil" word, the walk counts 4 and 3, then
// stops and returns 2.
int32_t CountSyllablesInPhrase(const LinguisticStructure& structure,
                               int32_t k, int32_t step) {
  const int32_t last = structure.syllables_size() - 2;
  int32_t count = 0;
  for (int32_t j = k + step; j >= 1 && j <= last; j += step) {
    if (InSilWord(structure, j)) break;
    ++count;
  }
  return count;
}

int32_t CountWordsInPhrase(const LinguisticStructure& structure, int32_t k,
                           int32_t step) {
  const int32_t last = structure.words_size() - 2;
  int32_t count = 0;
  for (int32_t j = k + step; j >= 1 && j <= last; j += step) {
    // The loop bounds keep j inside the list, so the word can be read without a range check.
    if (IsSilWord(structure.words(j))) break;
    ++count;
  }
  return count;
}

}  // namespace

bool IsSilWord(const Word& word) { return word.id() == kSil; }
bool IsSilPhoneme(const Phoneme& phoneme) { return phoneme.name() == kSil; }

// The result points into the structure, so it must not be used after the structure is destroyed or
// its words change.
const Word* WordOfSyllable(const LinguisticStructure& structure, int32_t k) {
  if (!InRange(structure.syllables(), k)) return nullptr;
  const int32_t w = GetParent(structure.syllables(k));
  return InRange(structure.words(), w) ? &structure.words(w) : nullptr;
}

bool IsStressedSyllable(const Syllable& syllable) {
  return syllable.stress() > 0;
}

// A word with no prominence set is unaccented, and so is a null word.
bool IsAccentedSyllable(const Syllable& syllable, const Word* word) {
  return syllable.stress() == PRIMARY && word != nullptr &&
         word->has_prominence() &&
         word->prominence().prominence_level() != NONE;
}

std::string WordTypeName(LexiconProto::Entry::Syntax syntax) {
  return IsContent(syntax) ? "CONTENT" : LexiconSyntaxToString(syntax);
}

int32_t NumPrecedingSyllablesInPhrase(const LinguisticStructure& structure,
                                      int32_t k) {
  return CountSyllablesInPhrase(structure, k, -1);
}

int32_t NumSucceedingSyllablesInPhrase(const LinguisticStructure& structure,
                                       int32_t k) {
  return CountSyllablesInPhrase(structure, k, +1);
}

int32_t NumPrecedingWordsInPhrase(const LinguisticStructure& structure,
                                  int32_t k) {
  return CountWordsInPhrase(structure, k, -1);
}

int32_t NumSucceedingWordsInPhrase(const LinguisticStructure& structure,
                                   int32_t k) {
  return CountWordsInPhrase(structure, k, +1);
}

// Accented syllables are a subset of stressed ones, so with accented set the result is either 0 or
// at least the plain distance.
int32_t NumSyllablesToPreviousStressed(const LinguisticStructure& structure,
                                       int32_t k, bool accented) {
  return DistanceToStressed(structure, k, -1, accented);
}

int32_t NumSyllablesToNextStressed(const LinguisticStructure& structure,
                                   int32_t k, bool accented) {
  return DistanceToStressed(structure, k, +1, accented);
}

int32_t NumPrecedingStressedSyllables(const LinguisticStructure& structure,
                                      int32_t k, bool accented) {
  return CountStressed(structure, k, -1, accented);
}

int32_t NumSucceedingStressedSyllables(const LinguisticStructure& structure,
                                       int32_t k, bool accented) {
  return CountStressed(structure, k, +1, accented);
}

}  // namespace tts
}  // namespace speech
