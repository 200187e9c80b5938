/*
 * Puts stress on pronunciations by two separate routes. The free functions read a stress mark in
 * the spelling, turn it into a vowel index and use that as a syllable index into an existing
 * pronunciation. The class works on phoneme text: Setup sorts the definitions' vowels into sets,
 * then AddStress picks a primary syllable from the first clue that applies and appends a digit to
 * the vowels. Setup has to succeed before AddStress, which reads those sets and the mark strings.
 * The string and pronunciation overloads convert their input and end in the vector overload.
 */
#include "speech/tts/engine/phonology/base/stress_assigner.h"

#include <algorithm>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/text_pieces.h"

namespace speech {
namespace tts {
namespace {

// Only the bytes A to Z change, so multi-byte UTF-8 letters pass through unaltered.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  }
  return text;
}

// A text shorter than the prefix compares unequal, since compare clips the range to the text. An
// empty prefix matches everything, so the caller tests for it first.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the unsigned subtraction after it would wrap for a longer
  // suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string RemoveStressIfAny(const std::string& spelling, const std::string& mark) {
  if (mark.empty()) return spelling;
  const size_t at = spelling.find(mark);
  if (at == std::string::npos) return spelling;
  // The cut spans the mark's whole byte length, so a multi-byte mark leaves no stray bytes behind.
  return spelling.substr(0, at) + spelling.substr(at + mark.size());
}

bool DetectStressedSyllable(const PhonologyDefinitions& definitions, const std::string& spelling,
                            std::string* vowel_letter, int* index) {
  if (spelling.empty() || !definitions.has_spelling_stress_mark() ||
      spelling.find(definitions.spelling_stress_mark()) == std::string::npos ||
      !definitions.has_vowel_letters() || definitions.vowel_letters().empty()) {
    return false;
  }
  const std::vector<std::string> letters = internal::SplitSkippingEmpty(definitions.vowel_letters());
  // Starts at -1 so that the first vowel letter gets index 0 and -1 still means none seen. In
  // "kafo'te" the a makes it 0 and the o makes it 1, so the mark yields the letter o and index 1.
  int count = -1;
  std::string last_letter;
  for (const std::string& character : UnicodeUtils::Utf8StringToVector(spelling)) {
    if (std::find(letters.begin(), letters.end(), character) != letters.end()) {
      ++count;
      last_letter = character;
    }
    // The mark must equal one element of the split spelling. Consonants may stand between the
    // vowel and the mark: "kaf'o" gives the letter a and index 0.
    if (character == definitions.spelling_stress_mark()) {
      if (count == -1) return false;
      *vowel_letter = last_letter;
      *index = count;
      return true;
    }
  }
  return false;
}

bool AssignStressToPronunciation(const PhonologyDefinitions& definitions,
                                 const std::string& spelling,
                                 LexicalPronunciation* pronunciation) {
  if (pronunciation == nullptr) return false;
  VLOG(1) << "Spelling with stress: " << spelling;
  std::string letter;
  int index = -1;
  if (!DetectStressedSyllable(definitions, spelling, &letter, &index)) return false;
  // The index counts vowel letters but the bound counts syllables, so a spelling with more vowel
  // letters than syllables can run past the end: index 3 is refused for three syllables. The
  // refusals all come before the first write, which keeps the pronunciation unchanged on false.
  if (index >= pronunciation->syllable_size()) return false;
  bool reducible = false;
  for (const auto& reduction : definitions.vowel_phoneme_reduction()) {
    if (reduction.vowel_letter() == letter) reducible = true;
  }
  LexicalSyllable* stressed = pronunciation->syllable(index);
  if (reducible && !stressed->vowel().empty()) {
    // The letter only decides whether a change may happen; the rule applied is the first whose
    // unstressed phoneme equals the syllable's vowel. With a rule for the letter o from a to o, a
    // marked o pronounced a becomes o.
    for (const auto& reduction : definitions.vowel_phoneme_reduction()) {
      if (reduction.unstressed_phoneme() == stressed->vowel()) {
        stressed->set_vowel(reduction.stressed_phoneme());
        break;
      }
    }
  }
  // Each syllable is written, so stress values already present are replaced and exactly one
  // syllable ends up with 1.
  for (int i = 0; i < pronunciation->syllable_size(); ++i) {
    pronunciation->syllable(i)->set_stress(i == index ? 1 : 0);
  }
  return true;
}

DefaultStressAssigner::DefaultStressAssigner() = default;
DefaultStressAssigner::~DefaultStressAssigner() = default;

bool DefaultStressAssigner::Setup(const PhonologyDefinitions& definitions) {
  // A failure in the base class returns before this class's sets and marks are touched.
  if (!Phonology::Setup(definitions)) return false;
  stress_levels_ = std::set<int>(stresses().begin(), stresses().end());
  if (definitions.has_orthographic_stress_letters()) {
    for (const std::string& letter : internal::SplitSkippingEmpty(definitions.orthographic_stress_letters())) {
      orthographic_stress_letters_.insert(letter);
    }
  }
  // The set algorithms below need sorted input, which std::set provides. Level 1 with a, A, e, o
  // and level 2 with a, e, o leave A as the primary-only vowel, while all four are stressable.
  const std::set<std::string> primary = stress_vowels(1);
  const std::set<std::string> secondary = stress_vowels(2);
  if (!primary.empty()) {
    std::set_difference(primary.begin(), primary.end(), secondary.begin(), secondary.end(),
                        std::inserter(primary_only_vowels_, primary_only_vowels_.end()));
  }
  std::set_union(primary.begin(), primary.end(), secondary.begin(), secondary.end(),
                 std::inserter(stressable_vowels_, stressable_vowels_.end()));
  unstressed_vowels_ = stress_vowels(0);
  primary_mark_ = "1";
  secondary_mark_ = "2";
  unstressed_mark_ = unstressed_vowels_.empty() ? "" : "0";
  return true;
}

// Entry 0 of the flags is a dummy, so entry k belongs to the k-th vowel. Flags count vowels while
// *syllables counts dots plus one; the two line up only with one vowel per syllable. A vowel in
// both sets is flagged true. *first_vowel is a position in `phonemes`, dots included: 1 for "k a .
// f e".
void DefaultStressAssigner::SetupSyllableVowels(const std::vector<std::string>& phonemes,
                                                std::vector<bool>* flags, int* syllables,
                                                int* first_vowel) const {
  *syllables = 1;
  *first_vowel = -1;
  flags->push_back(false);
  for (size_t i = 0; i < phonemes.size(); ++i) {
    const std::string& phoneme = phonemes[i];
    if (phoneme == ".") {
      ++*syllables;
    } else if (stressable_vowels_.count(phoneme) > 0) {
      flags->push_back(true);
      if (*first_vowel == -1) *first_vowel = static_cast<int>(i);
    } else if (unstressed_vowels_.count(phoneme) > 0) {
      flags->push_back(false);
      if (*first_vowel == -1) *first_vowel = static_cast<int>(i);
    }
  }
}

// A trigger's place in the list says which syllable it means: trigger i stands for syllable i + 1
// when a prefix matches, and for the i-th before the last when a suffix matches. With 2 syllables,
// a suffix of trigger 1 gives 2 - 1 = 1. Earlier triggers win, and prefixes go before suffixes
// within one.
int DefaultStressAssigner::PrimaryStressFromRanges(const std::string& text,
                                                   const std::vector<bool>& flags,
                                                   int syllables) const {
  const auto& triggers = definitions().primary_stress_triggers();
  const int num_flags = static_cast<int>(flags.size());
  for (int i = 0; i < triggers.size(); ++i) {
    for (const std::string& prefix : triggers.Get(i).starts_with()) {
      if (prefix.empty() || !StartsWith(text, prefix)) continue;
      // The first matching prefix settles this list: if its vowel is missing or cannot carry
      // stress, the search moves on to the same trigger's suffixes.
      if (i + 1 < num_flags && flags[i + 1]) return i + 1;
      break;
    }
    for (const std::string& suffix : triggers.Get(i).ends_with()) {
      if (suffix.empty() || !EndsWith(text, suffix)) continue;
      const int candidate = syllables - i;
      // Requiring i < syllables keeps the candidate at 1 or more, clear of the dummy flag and of
      // negative indexes.
      if (i < syllables && candidate < num_flags && flags[candidate]) return candidate;
      break;
    }
  }
  return 0;
}

// Works in two passes: first choose `primary`, a 1-based syllable with 0 for no choice, then
// append marks to a copy of the phonemes. The copy reaches *output only at the end, so the error
// returns leave it untouched.
bool DefaultStressAssigner::AddStress(const std::vector<std::string>& phonemes,
                                      const std::string& spelling,
                                      std::vector<std::string>* output) const {
  const bool has_primary_level = stress_levels_.count(1) > 0;
  std::vector<bool> flags;
  int n = 0;
  int first_vowel = -1;
  SetupSyllableVowels(phonemes, &flags, &n, &first_vowel);
  std::vector<std::string> without_boundaries;
  for (const std::string& phoneme : phonemes) {
    if (phoneme != ".") without_boundaries.push_back(phoneme);
  }
  // Triggers are matched without dots: "k a . f e" is seen as "k a f e". The joined text keeps the
  // dots because syllables are counted on it below.
  const std::string text = internal::JoinPieces(without_boundaries);
  const std::string joined = internal::JoinPieces(phonemes);
  std::vector<std::string> result = phonemes;

  int primary = 0;
  bool found_marking = false;
  if (!primary_only_vowels_.empty()) {
    int syllable = 1;
    for (size_t i = 0; i < phonemes.size(); ++i) {
      if (phonemes[i] == ".") {
        ++syllable;
        continue;
      }
      if (primary_only_vowels_.count(phonemes[i]) == 0) continue;
      // The first primary-only vowel fixes the syllable and later ones are lowered, so "A . b A"
      // goes on as "A . b a" and ends as "A1 . b a2". If the lowered form is not stressable, the
      // call fails.
      if (!found_marking) {
        found_marking = true;
        primary = syllable;
        continue;
      }
      const std::string lower = AsciiLower(phonemes[i]);
      if (stressable_vowels_.count(lower) == 0) {
        LOG(ERROR) << "Multiple primary marking phonemes found in " << text
                   << ", unable to normalize.";
        return false;
      }
      VLOG(1) << "Normalizing phoneme " << phonemes[i] << " to " << lower << " (from [" << text
              << "] to maintain a single primary stress level.";
      result[i] = lower;
    }
  }
  if (!found_marking) {
    size_t position = std::string::npos;
    // Letters are tried in set order, not spelling order, so when several occur the one that sorts
    // first decides.
    for (const std::string& letter : orthographic_stress_letters_) {
      position = spelling.find(letter);
      if (position != std::string::npos) break;
    }
    if (position != std::string::npos) {
      int count = 0;
      // Looks up single bytes among the vowel phonemes, so a letter counts only if it is also the
      // name of a stressable vowel.
      for (size_t i = 0; i < position; ++i) {
        if (stressable_vowels_.count(std::string(1, spelling[i])) > 0) ++count;
      }
      if (count == 0) {
        primary = 1;
      } else {
        int syllable = 1;
        // Finds the vowel that matches the last one counted and takes the syllable after it. For
        // "café" with "k a . f e" the count is 1, the walk stops at a in syllable 1, and primary
        // becomes 2.
        for (char c : joined) {
          if (stressable_vowels_.count(std::string(1, c)) > 0 && --count == 0) {
            ++syllable;
            break;
          }
          if (c == '.') ++syllable;
        }
        primary = syllable;
      }
    } else {
      primary = PrimaryStressFromRanges(text, flags, n);
    }
  }
  // The walk above can step past the last syllable, for example to 3 when two vowels were counted
  // in a two-syllable word. Such a choice is dropped and handled as no choice.
  if (primary > n) primary = 0;

  bool assigned = false;
  int syllable = 1;
  std::vector<size_t> ambiguous_positions;
  for (size_t i = 0; i < result.size(); ++i) {
    std::string& phoneme = result[i];
    if (phoneme == ".") {
      ++syllable;
    } else if (unstressed_vowels_.count(phoneme) > 0) {
      // A vowel both unstressed and stressable is settled after the others.
      if (stressable_vowels_.count(phoneme) > 0) {
        ambiguous_positions.push_back(i);
      } else {
        phoneme += unstressed_mark_;
      }
    } else if (stressable_vowels_.count(phoneme) > 0) {
      // With no choice made, the first vowel here takes the primary mark and the rest the
      // secondary one; without a level 1 the first is secondary too.
      if (primary == 0) {
        phoneme += (has_primary_level && !assigned) ? primary_mark_ : secondary_mark_;
        assigned = true;
      } else if (syllable == primary && !assigned) {
        phoneme += primary_mark_;
        assigned = true;
      } else {
        phoneme += secondary_mark_;
      }
    }
  }
  // These wait until the loop ends because a later vowel could still claim the primary stress. If
  // none did, the first of them takes it and the others are unstressed.
  for (size_t i : ambiguous_positions) {
    result[i] += (has_primary_level && !assigned) ? primary_mark_ : unstressed_mark_;
    assigned = true;
  }
  if (has_primary_level && !assigned) {
    LOG(WARNING) << "No primary stress assigned to: " << text << ", spelling: " << spelling;
    if (first_vowel == -1) {
      LOG(ERROR) << "No vowels found for pron: " << text << " in stress asignnent!";
      return false;
    }
    // Replaces the whole entry, including a mark already appended: "k a0 . f o0" becomes "k e1 . f
    // o0". The index fits because `result` has one entry per input phoneme.
    result[first_vowel] = legalizing_vowel() + primary_mark_;
  }
  *output = result;
  return true;
}

bool DefaultStressAssigner::AddStress(const std::string& pronunciation,
                                      const std::string& spelling, std::string* output) const {
  std::vector<std::string> stressed;
  if (!AddStress(internal::SplitSkippingEmpty(pronunciation), spelling, &stressed)) return false;
  *output = internal::JoinPieces(stressed);
  return true;
}

bool DefaultStressAssigner::AddStress(const LexicalPronunciation& pronunciation,
                                      const std::string& spelling,
                                      LexicalPronunciation* output) const {
  std::string stressed;
  // The stressed text is complete before *output is parsed, which is what lets both arguments be
  // the same object.
  if (!AddStress(pronunciation.ToString(), spelling, &stressed)) return false;
  return output->FromString(stressed);
}

bool DefaultStressAssigner::AddStress(const std::string& pronunciation,
                                      std::string* output) const {
  // An empty spelling contains no orthographic letter, so only primary-only vowels and triggers
  // can choose the syllable.
  return AddStress(pronunciation, std::string(), output);
}

}  // namespace tts
}  // namespace speech
