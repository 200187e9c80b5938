/*
 * Splits phoneme sequences into syllables and inserts vowels where consonant clusters are not
 * allowed. Both Run and Legalize walk from the last phoneme to the first, switching between a coda
 * state and an onset state, and ask the base phonology which clusters are legal. They are
 * independent: Run never inserts a phoneme, and Legalize returns a flat sequence without syllable
 * breaks.
 */
#include "speech/tts/engine/phonology/base/syllabify.h"

#include <list>

namespace speech {
namespace tts {

Syllabify::Syllabify() = default;
Syllabify::~Syllabify() = default;

bool Syllabify::IsVowel(const std::string& phoneme) const {
  // Stress digits are stripped before the lookup, so "a1" is found as a. A phoneme without a
  // definition counts as a consonant.
  const PhonemeDefinition* definition = GetDefinition(StripStress(phoneme));
  return definition != nullptr && definition->vowel();
}

// Both ends are inclusive, and an empty stretch never matches.
bool Syllabify::MatchesOnset(const std::vector<std::string>& phonemes, int begin, int end,
                             bool allow_foreign) const {
  std::vector<std::string> candidate;
  for (int i = begin; i <= end; ++i) candidate.push_back(StripStress(phonemes[i]));
  return !candidate.empty() && LegalOnset(candidate, allow_foreign);
}

bool Syllabify::Run(const std::vector<std::string>& phonemes,
                    LexicalPronunciation* pronunciation) const {
  return Run(phonemes, false, pronunciation);
}

bool Syllabify::Run(const std::vector<std::string>& phonemes, bool allow_foreign,
                    LexicalPronunciation* pronunciation) const {
  // Syllables are made last first; `current` is always the front one.
  pronunciation->add_syllable();
  int current = pronunciation->syllable_size() - 1;
  bool in_coda = true;
  std::list<std::string> pending;
  int j = static_cast<int>(phonemes.size()) - 1;
  while (j >= 0) {
    if (in_coda) {
      std::string stripped = phonemes[j];
      int stress = -1;
      StripStress(&stripped, &stress);
      if (IsVowel(stripped)) {
        LexicalSyllable* syllable = pronunciation->syllable(current);
        syllable->set_vowel(stripped);
        syllable->set_stress(stress);
        syllable->set_coda(pending);
        pending.clear();
        in_coda = false;
      } else {
        // Walking backwards, pushing to the front keeps the coda in spoken order.
        pending.push_front(phonemes[j]);
      }
      --j;
      continue;
    }
    // Onset: the smallest k whose stretch k..j is a legal onset.
    int best = -1;
    int k = j;
    // An illegal stretch does not stop the search, since a longer one may be legal; only a vowel
    // or the word start does. In "a s t r a" both r and t r match, s t r does not, so t r is the
    // onset and s is left for the coda of the first a.
    for (; k >= 0; --k) {
      if (IsVowel(phonemes[k])) break;
      if (MatchesOnset(phonemes, k, j, allow_foreign)) best = k;
    }
    const bool reached_start = k < 0;
    if (best < 0 && reached_start) {
      // No legal onset before the first vowel: the consonants still form
      // the onset, so the check that follows sees (and reports) them.
      best = 0;
    }
    if (best >= 0) {
      std::vector<std::string> onset(phonemes.begin() + best, phonemes.begin() + j + 1);
      pronunciation->syllable(current)->set_onset(onset);
      if (best > 0) {
        pronunciation->add_syllable_to_front();
        current = 0;
      }
      j = best - 1;
    } else {
      // Reached when a vowel precedes with no legal onset between. j stays put, so the consonants,
      // or an adjacent vowel, are read again for the new syllable.
      pronunciation->add_syllable_to_front();
      current = 0;
    }
    in_coda = true;
  }
  // A syllable is added in front only after the current one has its vowel, so only the front one
  // can lack it. Consonants still pending then are not stored.
  return !pronunciation->syllable(current)->vowel().empty();
}

std::vector<std::string> Syllabify::Legalize(const std::vector<std::string>& phonemes,
                                             bool allow_foreign) const {
  std::list<std::string> elements(phonemes.begin(), phonemes.end());
  const std::string& vowel = legalizing_vowel();
  std::list<std::string> onset;
  std::list<std::string> coda;
  bool in_coda = true;
  const size_t max_coda = static_cast<size_t>(definitions().max_coda_order());
  const size_t max_onset = static_cast<size_t>(definitions().max_onset_order());
  auto as_vector = [](const std::list<std::string>& list) {
    std::vector<std::string> result;
    for (const std::string& phoneme : list) result.push_back(StripStress(phoneme));
    return result;
  };
  // Visit from the last element to the first.
  auto it = elements.end();
  while (it != elements.begin()) {
    --it;
    if (IsVowel(*it)) {
      onset.clear();
      coda.clear();
      in_coda = false;
      continue;
    }
    if (in_coda) {
      coda.push_front(*it);
      if (coda.size() <= max_coda && LegalCoda(as_vector(coda), allow_foreign)) continue;
      // The consonant becomes the onset of an inserted vowel that takes the
      // consonants after it as its coda.
      elements.insert(std::next(it), vowel);
      onset.assign(1, *it);
      coda.clear();
      in_coda = false;
    } else {
      onset.push_front(*it);
      if (onset.size() > max_onset || !LegalOnset(as_vector(onset), allow_foreign)) {
        // The old onset may stay as it is, because both ways back to the onset state reset it.
        coda.assign(1, *it);
        in_coda = true;
      }
    }
  }
  // Still being in a coda means no vowel stands before the leading consonants: "n a" becomes "V n
  // a".
  if (in_coda) elements.push_front(vowel);
  return std::vector<std::string>(elements.begin(), elements.end());
}

}  // namespace tts
}  // namespace speech
