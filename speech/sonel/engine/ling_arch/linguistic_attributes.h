// LinguisticAttributes: what one voice knows about its phones and words,
// read from the voice's parameter map, and the named context features of a
// phoneme of a LinguisticUtterance.
//
// Init reads three sections of the parameter map:
//   phone_defs  named phone sets (string lists); "all" lists every phone
//   word_type   named word lists (string lists)
//   features    string lists that fill the value tables, one per symbolic
//               feature ("stress" is required)
// The value tables number the values of each feature (0, 1, ... in list
// order) so that voice models can store features as 16-bit ids.
//
// CalculateFeature computes one of the 72 registered features of a phoneme
// P by name. Relatives are P's syllable S, S's word W, W's token T and T's
// phrase H. A phoneme that lacks a relative a feature reads (a silence
// outside syllables) is treated as a pause: symbolic features give "sil"
// ("emphasis" gives "false"), counts and positions give "0", and the
// utterance-wide counts start from the utterance's first phrase. Only the
// distance features that name their own error (the stressed-syllable and
// content-word distances) fail instead.
//
// The phone-position descriptors ("phon_pos") and their costs are members
// too; see the section below.
//
// Errors are logged at ERROR through the engine-core logger and reported by
// a false result, an empty string or a large cost; nothing here ends the
// process. After Init the object is only read, so threads may share it.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ATTRIBUTES_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ATTRIBUTES_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/phone_mapping.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"

namespace speech {
namespace sonel {

class LinguisticAttributes {
 public:
  // A feature operation: (utterance, phoneme, value out) -> success.
  typedef bool (LinguisticAttributes::*FeatureOp)(const LinguisticUtterance&,
                                                  const LinguisticItem*, std::string*) const;

  // The value tables, in this order.
  enum Table {
    kStress, kEmphasis, kPhrasing, kWordtype, kSonorantPollution, kHeight, kVpos, kRounding,
    kVoicing, kPoa, kManner, kVowel, kDiphthong, kDiphthongTarHeight, kDiphthongTarVpos,
    kDiphthongTarRounding, kQuantity, kMannerGroup, kOnsetConsonant, kCodaConsonant,
    kSchwaVowels, kFullVowels, kOpenSyllableVowel, kClosedSyllableVowel, kOneInitial,
    kThreeInitial, kOneFinal, kContinuant, kRetroflex, kStrident, kHighVowel, kLowVowel,
    kCoronal, kSemiVowel, kLax, kLiquid, kNumTables
  };

  // What the cost operations give for a broken weight table (a missing
  // "sub", "default" or "word_boundary" entry, or an empty "sub").
  static constexpr float kMissingWeightCost = 1.0e6f;

  // Empty sets, the empty tables with their names, not initialised.
  LinguisticAttributes();
  LinguisticAttributes(const LinguisticAttributes&) = delete;
  LinguisticAttributes& operator=(const LinguisticAttributes&) = delete;
  ~LinguisticAttributes();

  // Builds the feature registry, phone sets, word-type lists and tables
  // from `params`. True, changing nothing, when already initialised. False
  // after an ERROR line, leaving the object empty and uninitialised, when
  // a section or list it needs is missing or of the wrong kind:
  // "phone_defs not defined", "Feature '<key>' not defined!" (for
  // phone_defs.all, word_type, features, features.stress, and
  // features.description when features.vowel is present), or
  // "'<key>' must be a list of strings".
  bool Init(const TreeMap& params);
  bool initialised() const { return initialised_; }
  // Forgets the phone sets and word-type lists.
  void Destroy();

  // ---- Value tables ----
  const PhoneMapping& phone_mapping() const { return phone_mapping_; }
  PhoneMapping& phone_mapping() { return phone_mapping_; }
  const BidirectionalMap<short>& mapping(Table t) const { return tables_[t]; }
  BidirectionalMap<short>& mapping(Table t) { return tables_[t]; }
#define SONEL_TABLE_ACCESSOR(name, table)                                  \
  const BidirectionalMap<short>& name() const { return tables_[table]; } \
  BidirectionalMap<short>& name() { return tables_[table]; }
  SONEL_TABLE_ACCESSOR(stress_mapping, kStress)
  SONEL_TABLE_ACCESSOR(emphasis_mapping, kEmphasis)
  SONEL_TABLE_ACCESSOR(phrasing_mapping, kPhrasing)
  SONEL_TABLE_ACCESSOR(wordtype_mapping, kWordtype)
  SONEL_TABLE_ACCESSOR(sonorant_pollution_mapping, kSonorantPollution)
  SONEL_TABLE_ACCESSOR(height_mapping, kHeight)
  SONEL_TABLE_ACCESSOR(vpos_mapping, kVpos)
  SONEL_TABLE_ACCESSOR(rounding_mapping, kRounding)
  SONEL_TABLE_ACCESSOR(voicing_mapping, kVoicing)
  SONEL_TABLE_ACCESSOR(poa_mapping, kPoa)
  SONEL_TABLE_ACCESSOR(manner_mapping, kManner)
  SONEL_TABLE_ACCESSOR(description_mapping, kVowel)
  SONEL_TABLE_ACCESSOR(diphthong_mapping, kDiphthong)
  SONEL_TABLE_ACCESSOR(diphthong_tar_height_mapping, kDiphthongTarHeight)
  SONEL_TABLE_ACCESSOR(quantity_mapping, kQuantity)
  SONEL_TABLE_ACCESSOR(manner_group_mapping, kMannerGroup)
  SONEL_TABLE_ACCESSOR(onset_consonant_mapping, kOnsetConsonant)
  SONEL_TABLE_ACCESSOR(coda_consonant_mapping, kCodaConsonant)
  SONEL_TABLE_ACCESSOR(schwa_vowels_mapping, kSchwaVowels)
  SONEL_TABLE_ACCESSOR(full_vowels_mapping, kFullVowels)
  SONEL_TABLE_ACCESSOR(open_syllable_vowel_mapping, kOpenSyllableVowel)
  SONEL_TABLE_ACCESSOR(closed_syllable_vowel_mapping, kClosedSyllableVowel)
  SONEL_TABLE_ACCESSOR(one_initial_mapping, kOneInitial)
  SONEL_TABLE_ACCESSOR(three_initial_mapping, kThreeInitial)
  SONEL_TABLE_ACCESSOR(one_final_mapping, kOneFinal)
  SONEL_TABLE_ACCESSOR(continuant_mapping, kContinuant)
  SONEL_TABLE_ACCESSOR(retroflex_mapping, kRetroflex)
  SONEL_TABLE_ACCESSOR(strident_mapping, kStrident)
  SONEL_TABLE_ACCESSOR(high_vowel_mapping, kHighVowel)
  SONEL_TABLE_ACCESSOR(low_vowel_mapping, kLowVowel)
  SONEL_TABLE_ACCESSOR(coronal_mapping, kCoronal)
  SONEL_TABLE_ACCESSOR(semi_vowel_mapping, kSemiVowel)
  SONEL_TABLE_ACCESSOR(lax_mapping, kLax)
  SONEL_TABLE_ACCESSOR(liquid_mapping, kLiquid)
#undef SONEL_TABLE_ACCESSOR

  // ---- Sets ----
  // Whether `phone` is in the phone set `set`; false, with the ERROR
  // "Missing feature definition in phone_def: <set>" when `report`, for a
  // set that is not defined.
  bool InList(const std::string& phone, const std::string& set, bool report) const;
  // The same over the word-type lists ("... in word_type: <list>").
  bool InWordTypeList(const std::string& word, const std::string& list, bool report) const;
  bool IsVowel(const std::string& phone) const { return InList(phone, "vowel", true); }
  // "sil", "none" for a vowel, or the first of stop, fricative,
  // approximant, lateral, nasal, affricate holding the phone. False after
  // "Cannot find manner feature for "<phone>"", `*manner` unchanged.
  bool Manner(const std::string& phone, std::string* manner) const;
  // The same; "" on failure.
  std::string Manner(const std::string& phone) const;

  // Computes the feature `name` of `phoneme` into `*value`. False after
  // "Couldn't find definition for feature: <name>" for an unregistered
  // name, or after the feature's own error and "Failed to calculate feature
  // for <name>"; `*value` may then hold a partial value.
  bool CalculateFeature(const LinguisticUtterance* utt, const std::string& name,
                        const LinguisticItem* phoneme, std::string* value) const;

  // ---- Feature operations (registered names in the source) ----
  bool NameCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool LeftStressCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool RightStressCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool StressCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool EmphasisCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool PhrasingCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool WordTypeCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool HeightCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool TargetHeightCF(const LinguisticUtterance& u, const LinguisticItem* p,
                      std::string* v) const;
  bool VposCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool TargetVposCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool PoaCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool MannerCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool VoicingCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool RoundingCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool TargetRoundingCF(const LinguisticUtterance& u, const LinguisticItem* p,
                        std::string* v) const;
  bool TTSVoicingTypeCF(const LinguisticUtterance& u, const LinguisticItem* p,
                        std::string* v) const;
  bool SonorantPollution(const LinguisticUtterance& u, const LinguisticItem* p,
                         std::string* v) const;
  bool DFTypeCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool DiphthongCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool QuantityCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool MannerGroupCF(const LinguisticUtterance& u, const LinguisticItem* p,
                     std::string* v) const;
  // The yes/no features: reads the feature name from `*v` (CalculateFeature
  // stores it there) and gives it back when the phone is in the set of that
  // name, "none" otherwise.
  bool YNCF(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool ForwardPositionOfPhonemeInSyllable(const LinguisticUtterance& u, const LinguisticItem* p,
                                          std::string* v) const;
  bool BackwardPositionOfPhonemeInSyllable(const LinguisticUtterance& u, const LinguisticItem* p,
                                           std::string* v) const;
  bool ForwardPositionOfSyllableInWord(const LinguisticUtterance& u, const LinguisticItem* p,
                                       std::string* v) const;
  bool BackwardPositionOfSyllableInWord(const LinguisticUtterance& u, const LinguisticItem* p,
                                        std::string* v) const;
  bool ForwardPositionOfSyllableInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                         std::string* v) const;
  bool BackwardPositionOfSyllableInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                          std::string* v) const;
  bool ForwardPositionOfWordInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                     std::string* v) const;
  bool BackwardPositionOfWordInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                      std::string* v) const;
  bool ForwardPositionOfWordInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                                        std::string* v) const;
  bool ForwardPositionOfPhraseInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                                          std::string* v) const;
  bool BackwardPositionOfPhraseInUtterance(const LinguisticUtterance& u,
                                           const LinguisticItem* p, std::string* v) const;
  bool ForwardPositionOfTokenInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                      std::string* v) const;
  bool BackwardPositionOfTokenInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                       std::string* v) const;
  bool ForwardPositionOfSyllableInToken(const LinguisticUtterance& u, const LinguisticItem* p,
                                        std::string* v) const;
  bool BackwardPositionOfSyllableInToken(const LinguisticUtterance& u, const LinguisticItem* p,
                                         std::string* v) const;
  bool NumStressedSyllablesBeforeThisInPhrase(const LinguisticUtterance& u,
                                              const LinguisticItem* p, std::string* v) const;
  bool NumStressedSyllablesAfterThisInPhrase(const LinguisticUtterance& u,
                                             const LinguisticItem* p, std::string* v) const;
  bool NumSyllablesToPreviousStressedSyl(const LinguisticUtterance& u, const LinguisticItem* p,
                                         std::string* v) const;
  bool NumSyllablesToNextStressedSyl(const LinguisticUtterance& u, const LinguisticItem* p,
                                     std::string* v) const;
  bool NumContentWordsBeforeThisInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                         std::string* v) const;
  bool NumContentWordsAfterThisInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                                        std::string* v) const;
  bool NumWordsToPreviousContentWord(const LinguisticUtterance& u, const LinguisticItem* p,
                                     std::string* v) const;
  bool NumWordsToNextContentWord(const LinguisticUtterance& u, const LinguisticItem* p,
                                 std::string* v) const;
  bool TobiEndTone(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool SyllableVowelName(const LinguisticUtterance& u, const LinguisticItem* p,
                         std::string* v) const;
  bool WordPOS(const LinguisticUtterance& u, const LinguisticItem* p, std::string* v) const;
  bool NumPhonemesInSyllable(const LinguisticUtterance& u, const LinguisticItem* p,
                             std::string* v) const;
  bool NumSyllablesInWord(const LinguisticUtterance& u, const LinguisticItem* p,
                          std::string* v) const;
  bool NumSyllablesInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                            std::string* v) const;
  bool NumSyllablesInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                               std::string* v) const;
  bool NumSyllablesInToken(const LinguisticUtterance& u, const LinguisticItem* p,
                           std::string* v) const;
  bool NumWordsInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                        std::string* v) const;
  bool NumWordsInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                           std::string* v) const;
  bool NumTokensInPhrase(const LinguisticUtterance& u, const LinguisticItem* p,
                         std::string* v) const;
  bool NumTokensInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                            std::string* v) const;
  bool NumPhrasesInUtterance(const LinguisticUtterance& u, const LinguisticItem* p,
                             std::string* v) const;

  // ---- Hierarchy helpers ----
  // Daughters of `item` (grand-daughters, great-grand-daughters); 0 for an
  // absent item.
  static int NumDaughtersInt(const LinguisticItem* item);
  static int NumGrandDaughtersInt(const LinguisticItem* item);
  static int NumGreatGrandDaughtersInt(const LinguisticItem* item);
  static std::string NumDaughters(const LinguisticItem* item);
  static std::string NumGrandDaughters(const LinguisticItem* item);
  static std::string NumGreatGrandDaughters(const LinguisticItem* item);
  // 1-based position among the daughters of the parent (grand-daughters of
  // the grandparent, great-grand-daughters of the great-grandparent). Not
  // found: "Cannot find the position of a given item." and 0 (-999 for
  // the two- and three-level forms).
  static int ForwardPositionInt(const LinguisticItem* item);
  static int ForwardPositionInt2(const LinguisticItem* item);
  static int ForwardPositionInt3(const LinguisticItem* item);
  // (size of the same set) - forward + 1.
  static int BackwardPositionInt(const LinguisticItem* item);
  static int BackwardPositionInt2(const LinguisticItem* item);
  static int BackwardPositionInt3(const LinguisticItem* item);
  static std::string ForwardPosition(const LinguisticItem* item);
  static std::string ForwardPosition2(const LinguisticItem* item);
  static std::string ForwardPosition3(const LinguisticItem* item);
  static std::string BackwardPosition(const LinguisticItem* item);
  static std::string BackwardPosition2(const LinguisticItem* item);
  static std::string BackwardPosition3(const LinguisticItem* item);
  // 1 + the phrases that are not "sil" and have two phrases after them; 0
  // after "Phrase does not contain name!" for a phrase without a name.
  int NumberOfPhrasesInUtterance(const LinguisticUtterance& utt) const;
  // Position of P's phrase among the counted phrases; -999 after an error.
  int ForwardPositionOfPhraseInUtteranceInt(const LinguisticUtterance& utt,
                                            const LinguisticItem* p) const;
  int BackwardPositionOfPhraseInUtteranceInt(const LinguisticUtterance& utt,
                                             const LinguisticItem* p) const;
  // How many items of the set (up to and including `item`; the whole set;
  // strictly after `item`) hold `key` as "1". An item without `key` does
  // not count. -999 after "Cannot find the position of a given item.".
  static int NumBefore(const LinguisticItem* item, const std::string& key);
  static int NumBefore2(const LinguisticItem* item, const std::string& key);
  static int NumBefore3(const LinguisticItem* item, const std::string& key);
  static int NumInSpan(const LinguisticItem* item, const std::string& key);
  static int NumInSpan2(const LinguisticItem* item, const std::string& key);
  static int NumInSpan3(const LinguisticItem* item, const std::string& key);
  static int NumAfter(const LinguisticItem* item, const std::string& key);
  static int NumAfter2(const LinguisticItem* item, const std::string& key);
  static int NumAfter3(const LinguisticItem* item, const std::string& key);
  // Whether P is the first phoneme of its word's first syllable (the last of
  // its last syllable; the last of its syllable). False without relatives.
  static bool WordInitialPhoneme(const LinguisticItem* p);
  static bool WordFinalPhoneme(const LinguisticItem* p);
  static bool SyllableFinalPhoneme(const LinguisticItem* p);
  static std::string WordInitialSymbol(const LinguisticItem* p);     // "#" or ""
  static std::string WordFinalSymbol(const LinguisticItem* p);       // "#" or ""
  static std::string SyllableInitialSymbol(const LinguisticItem* p); // "." or ""
  static std::string SyllableFinalSymbol(const LinguisticItem* p);   // "." or ""
  // "#" word-final, "." syllable-final, "-" otherwise.
  static std::string PhonemeBoundarySymbol(const LinguisticItem* p);

  // ---- Phone positions ----
  // A descriptor tells where a phoneme stands in its syllable: "sil", "v"
  // (a vowel), "i<k><n>" (k-th of n onset consonants) or "f<k><n>" (coda),
  // with "#" before / after at word boundaries, e.g. "#i12", "f11#",
  // "#v#".
  //
  // Writes the descriptor of every phoneme of every syllable into
  // "mf"."phon_pos" of the phoneme, or of its first daughter (the
  // specification) when `on_specification` (phonemes without one are
  // skipped). `paired` writes "<previous descriptor>-<descriptor>" (the
  // first one preceded by "sil"). Every "sil" phoneme then gets "#sil#" in
  // its own "mf". False after an ERROR line at the first word or phoneme
  // without a name; what was written before stays.
  bool SetPhonePositions(LinguisticUtterance* utt, bool on_specification, bool paired) const;
  // The descriptor of P computed alone (a vowel carries no word-final
  // mark; a "sil" inside a syllable is numbered as a consonant); "" after
  // an ERROR line.
  std::string PhonPosCF(const LinguisticUtterance& utt, const LinguisticItem* p) const;
  // Splits a descriptor (phon_pos_text.h) into its left mark ("#", "*" or "~" for none),
  // category ("sil", "v", "i", "f", ...), position ("**" for sil and
  // vowels) and right mark.
  static void ParsePhonPos(const std::string& text, std::string& left, std::string& category,
                           std::string& position, std::string& right);
  // The cost (0 to 20) of using descriptor `b` where `a` is wanted; "*" in
  // `b` is a cheap wildcard.
  static float PhonPosCost(const std::string& a, const std::string& b);
  // The cost between two paired descriptors from weights."sub": the entry
  // "word_boundary" when exactly one pair holds "#-#", the entry
  // "<a>%<b>", else the value of the entry whose key's four descriptors are
  // nearest by PhonPosCost. Ties go to the entry whose key is first in
  // byte order, whatever the map's iteration order. kMissingWeightCost
  // after an ERROR line when "sub" is missing or empty.
  static float phon_pos(const std::string& a, const std::string& b, const TreeMap& weights);
  // 0 for equal values; else weights."sub" under "<a>_<b>", else its
  // "default". kMissingWeightCost after an ERROR line when those are
  // missing.
  static float table(const std::string& a, const std::string& b, const TreeMap& weights);
  // phon_pos for "phon_pos" and "joint+segment+this+phon_pos", table for
  // every other feature.
  static float sub_cost2(const std::string& feature, const std::string& a, const std::string& b,
                         const TreeMap& weights);

 private:
  typedef StringHashMap<StringHashMap<unsigned>> SetMap;

  // Helpers shared by the features (see the source).
  bool Member(const std::string& phone, const char* set) const { return InList(phone, set, true); }
  bool FirstSet(const std::string& phone, const char* const* sets, int count,
                const std::string& prefix, bool report, std::string* value) const;
  bool IsFunctionWord(const LinguisticItem* word, bool* function) const;

  StringHashMap<FeatureOp> features_;
  SetMap phone_sets_;
  SetMap word_type_lists_;
  PhoneMapping phone_mapping_;
  std::vector<BidirectionalMap<short>> tables_;
  bool initialised_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_ATTRIBUTES_H_
