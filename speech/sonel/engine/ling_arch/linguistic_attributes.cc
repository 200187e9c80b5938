/*
 * Turns a voice's configuration into lookup structures and answers phoneme feature requests by
 * name. Init checks the "phone_defs", "word_type" and "features" sections, then fills the member
 * sets, the numbered value tables, the phone table and the map from feature name to operation.
 * CalculateFeature dispatches through that map, while InList, InWordTypeList and Manner answer
 * from the member sets. Init has to succeed first: until then the maps are empty, and names and
 * sets count as missing.
 */
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

typedef LinguisticAttributes LA;

// Indexed by Table, so the order must follow the enumerators. For the plain tables the name is
// also the key read under "features", so renaming one here changes which configuration entry is
// read. An enumerator left without a name would give the constructor a null pointer to make a
// string from.
const char* const kTableNames[LA::kNumTables] = {
    "stress", "emphasis", "phrasing", "wordtype", "sonorant_pollution", "height", "vpos",
    "rounding", "voicing", "poa", "manner", "vowel", "diphthong", "diphthong_tar_height",
    "diphthong_tar_vpos", "diphthong_tar_rounding", "quantity", "manner_group",
    "onset_consonant", "coda_consonant", "schwa_vowels", "full_vowels", "open_syllable_vowel",
    "closed_syllable_vowel", "one_initial", "three_initial", "one_final", "continuant",
    "retroflex", "strident", "high_vowel", "low_vowel", "coronal", "semi_vowel", "lax", "liquid",
};

// The tables filled from the key of the same name under "features", in
// filling order; stress, vowel, retroflex and wordtype have rules of their
// own, and the diphthong table stays empty.
const LA::Table kPlainTables[] = {
    LA::kSonorantPollution, LA::kPhrasing, LA::kHeight, LA::kVpos, LA::kRounding, LA::kVoicing,
    LA::kPoa, LA::kManner, LA::kDiphthongTarHeight, LA::kDiphthongTarVpos,
    LA::kDiphthongTarRounding, LA::kQuantity, LA::kMannerGroup, LA::kOnsetConsonant,
    LA::kCodaConsonant, LA::kSchwaVowels, LA::kFullVowels, LA::kOpenSyllableVowel,
    LA::kClosedSyllableVowel, LA::kOneInitial, LA::kThreeInitial, LA::kOneFinal,
    LA::kContinuant, LA::kStrident, LA::kHighVowel, LA::kLowVowel, LA::kCoronal,
    LA::kSemiVowel, LA::kLax, LA::kLiquid, LA::kEmphasis,
};

// Ties a feature name, as a voice's configuration spells it, to the member function that computes
// it.
struct Registration {
  const char* name;
  LA::FeatureOp op;
};

// Several names may share one operation: "tar_height" and "diphthong_tar_height" give the same
// result. The many names on YNCF are told apart only because CalculateFeature passes the name in
// through the value. Init copies the table into a map, so a name listed twice would keep its last
// operation.
const Registration kRegistrations[] = {
    {"name", &LA::NameCF},
    {"left_stress", &LA::LeftStressCF},
    {"right_stress", &LA::RightStressCF},
    {"stress", &LA::StressCF},
    {"emphasis", &LA::EmphasisCF},
    {"phrasing", &LA::PhrasingCF},
    {"word_type", &LA::WordTypeCF},
    {"height", &LA::HeightCF},
    {"tar_height", &LA::TargetHeightCF},
    {"diphthong_tar_height", &LA::TargetHeightCF},
    {"vpos", &LA::VposCF},
    {"tar_vpos", &LA::TargetVposCF},
    {"diphthong_tar_vpos", &LA::TargetVposCF},
    {"poa", &LA::PoaCF},
    {"manner", &LA::MannerCF},
    {"voicing", &LA::VoicingCF},
    {"rounding", &LA::RoundingCF},
    {"tar_rounding", &LA::TargetRoundingCF},
    {"diphthong_tar_rounding", &LA::TargetRoundingCF},
    {"voicing_type", &LA::TTSVoicingTypeCF},
    {"sonorant_pollution", &LA::SonorantPollution},
    {"description", &LA::DFTypeCF},
    {"diphthong", &LA::DiphthongCF},
    {"quantity", &LA::QuantityCF},
    {"manner_group", &LA::MannerGroupCF},
    {"onset_consonant", &LA::YNCF},
    {"coda_consonant", &LA::YNCF},
    {"schwa_vowels", &LA::YNCF},
    {"full_vowels", &LA::YNCF},
    {"open_syllable_vowel", &LA::YNCF},
    {"closed_syllable_vowel", &LA::YNCF},
    {"one_initial", &LA::YNCF},
    {"three_initial", &LA::YNCF},
    {"one_final", &LA::YNCF},
    {"continuant", &LA::YNCF},
    {"retroflex", &LA::YNCF},
    {"strident", &LA::YNCF},
    {"high_vowel", &LA::YNCF},
    {"low_vowel", &LA::YNCF},
    {"coronal", &LA::YNCF},
    {"semi_vowel", &LA::YNCF},
    {"lax", &LA::YNCF},
    {"liquid", &LA::YNCF},
    {"forward_position_of_phoneme_in_syllable", &LA::ForwardPositionOfPhonemeInSyllable},
    {"backward_position_of_phoneme_in_syllable", &LA::BackwardPositionOfPhonemeInSyllable},
    {"forward_position_of_syllable_in_word", &LA::ForwardPositionOfSyllableInWord},
    {"backward_position_of_syllable_in_word", &LA::BackwardPositionOfSyllableInWord},
    {"forward_position_of_syllable_in_phrase", &LA::ForwardPositionOfSyllableInPhrase},
    {"backward_position_of_syllable_in_phrase", &LA::BackwardPositionOfSyllableInPhrase},
    {"forward_position_of_word_in_phrase", &LA::ForwardPositionOfWordInPhrase},
    {"backward_position_of_word_in_phrase", &LA::BackwardPositionOfWordInPhrase},
    {"forward_position_of_word_in_utterance", &LA::ForwardPositionOfWordInUtterance},
    {"forward_position_of_phrase_in_utterance", &LA::ForwardPositionOfPhraseInUtterance},
    {"backward_position_of_phrase_in_utterance", &LA::BackwardPositionOfPhraseInUtterance},
    {"num_stressed_syllables_before_this_in_phrase", &LA::NumStressedSyllablesBeforeThisInPhrase},
    {"num_stressed_syllables_after_this_in_phrase", &LA::NumStressedSyllablesAfterThisInPhrase},
    {"num_syllables_to_previous_stressed_syllable", &LA::NumSyllablesToPreviousStressedSyl},
    {"num_syllables_to_next_stressed_syllable", &LA::NumSyllablesToNextStressedSyl},
    {"num_content_words_before_this_in_phrase", &LA::NumContentWordsBeforeThisInPhrase},
    {"num_content_words_after_this_in_phrase", &LA::NumContentWordsAfterThisInPhrase},
    {"num_words_to_previous_content_word", &LA::NumWordsToPreviousContentWord},
    {"num_words_to_next_content_word", &LA::NumWordsToNextContentWord},
    {"tobi_end_tone", &LA::TobiEndTone},
    {"syllable_vowel_name", &LA::SyllableVowelName},
    {"word_pos", &LA::WordPOS},
    {"num_phonemes_in_syllable", &LA::NumPhonemesInSyllable},
    {"num_syllables_in_word", &LA::NumSyllablesInWord},
    {"num_syllables_in_phrase", &LA::NumSyllablesInPhrase},
    {"num_syllables_in_utterance", &LA::NumSyllablesInUtterance},
    {"num_words_in_phrase", &LA::NumWordsInPhrase},
    {"num_words_in_utterance", &LA::NumWordsInUtterance},
    {"num_phrases_in_utterance", &LA::NumPhrasesInUtterance},
};
// Adding or removing a row breaks the build until the number is changed too, so a feature name
// cannot be lost unnoticed.
static_assert(sizeof(kRegistrations) / sizeof(kRegistrations[0]) == 72,
              "every registered feature name");

// The string list under `key` of `section`; null after an ERROR line when
// the entry is missing (`required`) or is no list of strings. An empty
// list, whatever kind the parser gave it, reads as an empty string list.
bool GetList(const TreeMap& section, const std::string& key, bool required,
             std::vector<std::string>* out) {
  // Cleared first, so on an absent optional entry, an empty list or a failure the caller has an
  // empty list and not old contents.
  out->clear();
  if (!section.contains(key)) {
    if (required) section.GetVal(key);  // Logs "Feature '<key>' not defined!".
    return !required;
  }
  const Val* val = section.GetVal(key);
  if (const std::vector<std::string>* list = val->string_list()) {
    *out = *list;
    return true;
  }
  // An empty list has no element to show its type, so it may arrive as a list of any kind. A
  // filled list of numbers is still refused.
  const bool empty_list = (val->val_list() != nullptr && val->val_list()->empty()) ||
                          (val->int_list() != nullptr && val->int_list()->empty()) ||
                          (val->float_list() != nullptr && val->float_list()->empty());
  if (empty_list) return true;
  SONEL_ERROR("'%s' must be a list of strings", key.c_str());
  return false;
}

// The nested map under `key`; null after an ERROR line when it is missing
// or is no map.
const TreeMap* GetSection(const TreeMap& params, const std::string& key) {
  const Val* val = params.GetVal(key);  // Logs "Feature '<key>' not defined!".
  if (val == nullptr) return nullptr;
  // The entry exists but is, for example, a string or a list; GetVal logs nothing about that, so
  // it is reported here.
  if (val->feats() == nullptr) {
    SONEL_ERROR("'%s' must be a map", key.c_str());
    return nullptr;
  }
  return val->feats();
}

// Every string-list entry of `section` as a member set.
void FillSets(const TreeMap& section, StringHashMap<StringHashMap<unsigned>>* sets) {
  for (const auto& entry : section.entries()) {
    const std::vector<std::string>* list = entry.second->string_list();
    // Entries of other kinds are passed over without a message. No set is made for them, so a
    // later lookup treats the name as missing.
    if (list == nullptr) continue;
    StringHashMap<unsigned>& members = (*sets)[entry.first];
    // The stored number is the position in the list; for a repeated member the last one wins, so
    // "a" "b" "a" leaves a at 2 and b at 1. The lookups in this class's InList and InWordTypeList
    // use only whether the member is there.
    for (size_t i = 0; i < list->size(); ++i) members[(*list)[i]] = static_cast<unsigned>(i);
  }
}

}  // namespace

// Creates one empty table per name, in Table order, so that tables_ can be indexed by Table even
// before Init. Reserving the full number keeps the vector from reallocating as it grows.
LinguisticAttributes::LinguisticAttributes() : phone_mapping_("phone_mapping") {
  tables_.reserve(kNumTables);
  for (const char* name : kTableNames) tables_.emplace_back(name);
}

LinguisticAttributes::~LinguisticAttributes() {
  Destroy();
  initialised_ = false;
}

// Empties only the member sets; the value tables, the phone table, the registered operations and
// initialised_ keep their state.
void LinguisticAttributes::Destroy() {
  phone_sets_.clear();
  word_type_lists_.clear();
}

bool LinguisticAttributes::Init(const TreeMap& params) {
  // A second Init after a successful one does nothing and answers true, even when given other
  // parameters.
  if (initialised_) return true;
  if (!params.contains("phone_defs")) {
    SONEL_ERROR("phone_defs not defined");
    return false;
  }
  // Everything is checked before anything is stored, so that a failed Init
  // leaves the object empty for a later one.
  const TreeMap* phone_defs = GetSection(params, "phone_defs");
  if (phone_defs == nullptr) return false;
  std::vector<std::string> all;
  if (!GetList(*phone_defs, "all", true, &all)) return false;
  const TreeMap* word_type = GetSection(params, "word_type");
  if (word_type == nullptr) return false;
  const TreeMap* features = GetSection(params, "features");
  if (features == nullptr) return false;

  // A staging area with one list per table, in Table order. Lists that no step below fills stay
  // empty and give empty tables.
  std::vector<std::vector<std::string>> lists(kNumTables);
  // The only value list under "features" that must be there in every voice; the plain ones below
  // may be absent and then give an empty table.
  if (!GetList(*features, "stress", true, &lists[kStress])) return false;
  for (Table t : kPlainTables) {
    if (!GetList(*features, kTableNames[t], false, &lists[t])) return false;
  }
  // The vowel table takes its values from "description", not from "vowel"; the "vowel" entry only
  // switches this on. Once it is present, a missing "description" makes Init fail.
  if (features->contains("vowel") && !GetList(*features, "description", true, &lists[kVowel])) {
    return false;
  }
  // The key carries a trailing underscore, unlike the table name, which is why this table is not
  // among the plain ones.
  if (!GetList(*features, "retroflex_", false, &lists[kRetroflex])) return false;
  const bool has_word_types = features->contains("word_type");
  if (!GetList(*features, "word_type", false, &lists[kWordtype])) return false;
  // "content" is added after the configured types: with "aux" "det" the ids are aux 0, det 1 and
  // content 2. If the voice lists it already, the table keeps the earlier id. Without a
  // "word_type" entry nothing is added and the table stays empty.
  if (has_word_types) lists[kWordtype].push_back("content");

  // From here on no step returns false. A new check that can fail belongs above this line, or a
  // failed Init would leave the object half filled.
  for (const Registration& r : kRegistrations) features_[r.name] = r.op;
  FillSets(*phone_defs, &phone_sets_);
  FillSets(*word_type, &word_type_lists_);
  // The phone table adds "sil" itself, so a list of "t" "a" gives t 0, a 1 and sil 2.
  phone_mapping_.Set(all);
  for (int t = 0; t < kNumTables; ++t) tables_[t].Set(lists[t]);
  // Set last, after every structure is filled, since it makes later calls return at once.
  initialised_ = true;
  return true;
}

// False means either that the phone is not in the set or that the set does not exist; only the log
// tells the two apart, and only when report is true. Callers that probe for optional sets pass
// false to keep the log quiet.
bool LinguisticAttributes::InList(const std::string& phone, const std::string& set,
                                  bool report) const {
  auto found = phone_sets_.find(set);
  if (found == phone_sets_.end()) {
    if (report) SONEL_ERROR("Missing feature definition in phone_def: %s", set.c_str());
    return false;
  }
  return found->second.count(phone) != 0;
}

// Works as InList does, over the sets of the "word_type" section, with a word in place of the
// phone.
bool LinguisticAttributes::InWordTypeList(const std::string& word, const std::string& list,
                                          bool report) const {
  auto found = word_type_lists_.find(list);
  if (found == word_type_lists_.end()) {
    if (report) SONEL_ERROR("Missing feature definition in word_type: %s", list.c_str());
    return false;
  }
  return found->second.count(word) != 0;
}

// Tries silence, then vowels, then the consonant sets in the order of kManners, and the first
// match wins: a phone listed under both "stop" and "affricate" is a stop. When nothing matches,
// the result is false and *manner is left unwritten.
bool LinguisticAttributes::Manner(const std::string& phone, std::string* manner) const {
  static const char* const kManners[] = {"stop",    "fricative", "approximant",
                                         "lateral", "nasal",     "affricate"};
  if (phone == "sil") {
    *manner = "sil";
    return true;
  }
  if (IsVowel(phone)) {
    *manner = "none";
    return true;
  }
  for (const char* m : kManners) {
    // Missing sets are reported, so a voice without a "stop" set logs an error for each consonant
    // asked about, even when a later set holds it.
    if (InList(phone, m, true)) {
      *manner = m;
      return true;
    }
  }
  SONEL_ERROR("Cannot find manner feature for \"%s\"", phone.c_str());
  return false;
}

// Gives an empty string when no manner is found, since the local string starts empty and the other
// form does not write on failure.
std::string LinguisticAttributes::Manner(const std::string& phone) const {
  std::string manner;
  Manner(phone, &manner);
  return manner;
}

// Looks the operation up by name and runs it on the phoneme. An unknown name leaves *value
// untouched. For a known one utt must not be null, because it is dereferenced whichever operation
// runs; the phoneme is handed on as a pointer.
bool LinguisticAttributes::CalculateFeature(const LinguisticUtterance* utt,
                                            const std::string& name,
                                            const LinguisticItem* phoneme,
                                            std::string* value) const {
  auto found = features_.find(name);
  if (found == features_.end()) {
    SONEL_ERROR("Couldn't find definition for feature: %s", name.c_str());
    return false;
  }
  // YNCF serves many features but has no argument for the name, so the name travels in through
  // *value. The caller's string is therefore overwritten before the operation runs, and may hold
  // the name after a failure.
  if (found->second == &LA::YNCF) *value = name;
  if (!(this->*(found->second))(*utt, phoneme, value)) {
    // Logged in addition to anything the operation reported itself, so the log also names the
    // feature that was asked for.
    SONEL_ERROR("Failed to calculate feature for %s", name.c_str());
    return false;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
