// speech::tts::Phonology: the phonology of one language, set up once from a
// PhonologyDefinitions message and read-only afterwards: the phoneme
// inventory with its articulatory features, the stress levels and the
// vowels that may carry each, legal onsets and codas, rhyme restrictions,
// substitute phonemes, compound merge rules and the patterns that word ids
// and spellings must match.
//
// Lexicons, pronunciation algorithms and feature calculators hold it by
// const reference. Phoneme names are compared byte-wise; a vowel in a
// pronunciation carries its stress as trailing digits ("a1"), "." marks a
// syllable boundary and "sil" is the silence phoneme.
//
// Setup returns false after logging why; queries never fail (unknown
// phonemes give null, -1, 0, false or empty sets).
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_BASE_PHONOLOGY_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_BASE_PHONOLOGY_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/regexp.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"

namespace speech {
namespace tts {

class LexicalSyllable;

class Phonology {
 public:
  // Empty: no phonemes, no patterns.
  Phonology();
  virtual ~Phonology();
  Phonology(const Phonology&) = delete;
  Phonology& operator=(const Phonology&) = delete;

  // Builds the phonology from `definitions`. The steps run in order and the
  // first failure returns false; what earlier steps built stays. On an
  // object that already holds a phonology it fails ("Duplicate phoneme
  // encountered: "): call Clear first.
  bool Setup(const PhonologyDefinitions& definitions);
  // Clears, parses `text` as PhonologyDefinitions in protobuf text format
  // (false on a parse error) and runs the form above.
  bool Setup(const std::string& text);
  // Back to the empty state.
  void Clear();

  const PhonologyDefinitions& definitions() const { return definitions_; }
  const std::string& language() const { return definitions_.language(); }
  const std::string& region() const { return definitions_.region(); }
  // language + "-" + region.
  const std::string& language_region() const { return language_region_; }
  const sonel::Regexp& wordid_definition() const { return wordid_definition_; }
  const sonel::Regexp& spelling_definition() const { return spelling_definition_; }
  const std::string& legalizing_vowel() const { return definitions_.legalizing_vowel(); }
  // Every vowel with each stress level it may carry appended ("a1"), level
  // by level in file order, the vowels of a level sorted.
  const std::vector<std::string>& legal_vowels() const { return legal_vowels_; }
  // The stress levels in file order.
  const std::vector<int>& stresses() const { return stresses_; }
  bool HasDiphoneAlternatives() const { return definitions_.phoneme_fallback_map_size() > 0; }

  // The definition of a native phoneme, or null.
  virtual const PhonemeDefinition* GetDefinition(const std::string& phoneme) const;

  bool legal_phoneme(const std::string& phoneme) const;
  // Every element is legal (true for an empty vector).
  bool legal_phonemes(const std::vector<std::string>& phonemes) const;
  // The name of a foreign_phoneme_def entry.
  bool legal_foreign_phoneme(const std::string& phoneme) const;
  bool legal_foreign_phonemes(const std::vector<std::string>& phonemes) const;

  // Phone id: the position in the sorted list of all phonemes and "sil";
  // -1 for anything else.
  int PhoneId(const std::string& phoneme) const;

  // Feature queries: the definition's field when set, else 0 / false (also
  // for unknown phonemes). Enums are returned as their int values.
  int poa(const std::string& phoneme) const;
  int manner(const std::string& phoneme) const;
  int height(const std::string& phoneme) const;
  int position(const std::string& phoneme) const;
  int length(const std::string& phoneme) const;
  bool rounded(const std::string& phoneme) const;
  bool vowel(const std::string& phoneme) const;
  bool schwa(const std::string& phoneme) const;
  bool closed_syllable(const std::string& phoneme) const;
  bool archiphoneme(const std::string& phoneme) const;
  bool syllabic_consonant(const std::string& phoneme) const;
  // Voiced when marked so, or a vowel that is not a syllabic consonant.
  bool voiced(const std::string& phoneme) const;
  // A vowel that is not a schwa.
  bool full_vowel(const std::string& phoneme) const;
  // A vowel that is not a closed-syllable vowel.
  bool open_syllable(const std::string& phoneme) const;
  // Manner AFFRICATE, STOP or FRICATIVE.
  bool obstruent(const std::string& phoneme) const;

  // Names of the inventory's non-vowels and vowels.
  std::set<std::string> consonants() const;
  std::set<std::string> vowels_no_stress() const;
  // For each stress definition in file order its vowels in written order,
  // each followed by the level; not deduplicated.
  std::vector<std::string> vowels() const;
  // The vowels of a stress level (empty for an undefined level).
  std::set<std::string> stress_vowels(int stress) const;
  bool stress_vowel(int stress, const std::string& vowel) const;

  // `group` split on single spaces contains `phoneme`.
  static bool DefContains(const std::string& group, const std::string& phoneme);
  // An empty sequence is legal; otherwise some onset (coda) cluster of the
  // sequence's length matches position by position, the foreign clusters
  // being tried too when `allow_foreign` is set.
  bool LegalOnset(const std::vector<std::string>& consonants, bool allow_foreign) const;
  bool LegalCoda(const std::vector<std::string>& consonants, bool allow_foreign) const;
  // Whether `consonant` may follow `vowel`; `cross` selects the rhymes that
  // also apply across a syllable boundary.
  bool LegalRhyme(const std::string& vowel, const std::string& consonant, bool cross) const;
  bool LegalRhyme(const std::string& vowel, const std::string& consonant) const;
  // The rhyme of a syllable with the first consonant after its vowel (in
  // its coda, or else the onset of `next` when given).
  bool LegalRhyme(const LexicalSyllable& syllable, const LexicalSyllable* next) const;
  // Consonants of the cross-boundary banned (permitted) rhymes of a vowel.
  std::set<std::string> BannedRhymes(const std::string& vowel) const;
  std::set<std::string> PermittedRhymes(const std::string& vowel) const;

  // A non-empty string: *stress becomes its last character's digit value
  // (-1 when that is not a digit) and every digit is removed. An empty
  // string is left alone and *stress is not written.
  static void StripStress(std::string* phoneme, int* stress);
  // A copy with every digit removed.
  static std::string StripStress(const std::string& phoneme);

  // The diphone unit "l-r" with every combination of substitutes of its two
  // phonemes (the unit itself first); false for a unit that is not two
  // phonemes or a phoneme without alternatives.
  bool AlternativeDiphones(const std::string& unit, std::vector<std::string>* units) const;
  // The labels naming a consonant's place in a cluster.
  std::set<std::string> PhonePosition() const;
  // The sonorant context label of p2 after p1: "0", p2 itself or "v".
  std::string SonorantPollution(const std::string& p1, const std::string& p2) const;
  // The phoneme whose definition differs from `phoneme`'s only in voicing.
  bool FindVoicingMatch(const std::string& phoneme, std::string* match) const;
  // Checks that compound merge rules use native consonants only.
  bool CheckCompoundMergeRules() const;

 private:
  bool SetupPhonemeIndex(std::map<std::string, int>* index);
  bool SetupPhoneIds(std::map<std::string, int>* ids);
  bool CheckClusters();
  bool SetupVowelsAndStress(std::vector<int>* stresses, std::vector<std::string>* legal_vowels,
                            std::map<int, std::set<std::string>>* stress_defs);
  void SetupRhymes();
  bool SetupPhonemeAlternatives(std::map<std::string, std::vector<std::string>>* alternatives);
  bool LegalCluster(const google::protobuf::RepeatedPtrField<ConsonantCluster>& native,
                    const google::protobuf::RepeatedPtrField<ConsonantCluster>& foreign,
                    const std::vector<std::string>& consonants, bool allow_foreign) const;

  PhonologyDefinitions definitions_;
  std::string language_region_;
  std::map<std::string, int> phoneme_index_;
  std::map<std::string, int> phone_id_;
  sonel::Regexp spelling_definition_;
  sonel::Regexp wordid_definition_;
  std::map<int, std::set<std::string>> stress_defs_;
  std::multimap<std::string, std::string> banned_rhymes_;
  std::multimap<std::string, std::string> permitted_rhymes_;
  std::multimap<std::string, std::string> banned_cross_rhymes_;
  std::multimap<std::string, std::string> permitted_cross_rhymes_;
  std::vector<std::string> legal_vowels_;
  std::vector<int> stresses_;
  std::map<std::string, std::vector<std::string>> phoneme_alternatives_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_BASE_PHONOLOGY_H_
