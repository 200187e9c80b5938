/*
 * Loads a language's phoneme definitions and answers questions about them: features, legal
 * clusters and rhymes, stress and diphone alternatives. Setup() stores the definitions and derives
 * lookup tables in a fixed order, because later steps look phonemes up in the index that the first
 * one builds. The const queries then read those tables or the stored definitions. Rhymes are kept
 * in two pairs of tables, one for a coda in the vowel's own syllable and one for a consonant
 * across the syllable boundary. Feature queries answer 0 or false for an unknown phoneme instead
 * of failing.
 */
#include "speech/tts/engine/phonology/base/phonology.h"

#include <google/protobuf/text_format.h>

#include <algorithm>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/text_pieces.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"

namespace speech {
namespace tts {
namespace {

// Pieces of `text` between single spaces, empty pieces dropped.
template <typename Map, typename Key, typename Value>
bool InsertIfNotPresent(Map* map, const Key& key, const Value& value) {
  // emplace() keeps the first value of a key and reports false for a second one, which is how the
  // setup steps notice duplicates.
  return map->emplace(key, value).second;
}

bool InsertIfNotPresent(std::set<std::string>* set, const std::string& key) {
  return set->insert(key).second;
}

bool HasPair(const std::multimap<std::string, std::string>& pairs, const std::string& vowel,
             const std::string& consonant) {
  // A vowel can have several entries, one per consonant, so the whole range has to be searched.
  auto range = pairs.equal_range(vowel);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == consonant) return true;
  }
  return false;
}

std::set<std::string> ConsonantsOf(const std::multimap<std::string, std::string>& pairs,
                                   const std::string& vowel) {
  // Collecting into a set sorts the consonants and drops pairs listed twice.
  std::set<std::string> result;
  auto range = pairs.equal_range(vowel);
  for (auto it = range.first; it != range.second; ++it) result.insert(it->second);
  return result;
}

// Length of the longest cluster in either list, or 0 when both are empty. PhonePosition() uses it
// as the upper bound for its labels.
int MaxGroups(const google::protobuf::RepeatedPtrField<ConsonantCluster>& a,
              const google::protobuf::RepeatedPtrField<ConsonantCluster>& b) {
  int max = 0;
  for (const auto& cluster : a) max = std::max(max, cluster.group_size());
  for (const auto& cluster : b) max = std::max(max, cluster.group_size());
  return max;
}

}  // namespace

Phonology::Phonology() = default;
Phonology::~Phonology() = default;

// The definitions and the tables go together, because phoneme_index_ holds positions in
// definitions_. Pointers obtained from GetDefinition() are no longer valid afterwards.
void Phonology::Clear() {
  definitions_.Clear();
  language_region_.clear();
  phoneme_index_.clear();
  phone_id_.clear();
  spelling_definition_.Clear();
  wordid_definition_.Clear();
  stress_defs_.clear();
  banned_rhymes_.clear();
  permitted_rhymes_.clear();
  banned_cross_rhymes_.clear();
  permitted_cross_rhymes_.clear();
  legal_vowels_.clear();
  stresses_.clear();
  phoneme_alternatives_.clear();
}

bool Phonology::Setup(const std::string& text) {
  // Done before parsing, so text that fails to parse does not leave the previous language in
  // place. The tables also have to be empty for the steps that follow, which treat a key already
  // present as a duplicate.
  Clear();
  PhonologyDefinitions definitions;
  if (!google::protobuf::TextFormat::ParseFromString(text, &definitions)) return false;
  return Setup(definitions);
}

bool Phonology::Setup(const PhonologyDefinitions& definitions) {
  // Copied first because the helpers read the member, not the argument.
  definitions_ = definitions;
  // The order matters: phone ids are made from phoneme_index_, and the cluster and merge-rule
  // checks look phonemes up through it. When a step fails, tables filled by earlier steps stay
  // filled, so the object is ready for use only after a true result.
  SOFT_CHECK(SetupPhonemeIndex(&phoneme_index_), false);
  SOFT_CHECK(SetupPhoneIds(&phone_id_), false);
  if (!CheckClusters()) return false;
  // Language "en" and region "US" give "en-US".
  language_region_ = definitions_.language() + "-" + definitions_.region();
  if (!wordid_definition_.Compile(definitions_.wordid_definition())) {
    LOG(ERROR) << "Failed to compile wordid_definition regex: "
               << definitions_.wordid_definition();
    return false;
  }
  if (!spelling_definition_.Compile(definitions_.spelling_definition())) {
    LOG(ERROR) << "Failed to compile spelling_definition regex: "
               << definitions_.spelling_definition();
    return false;
  }
  SetupRhymes();
  SOFT_CHECK(SetupVowelsAndStress(
      &stresses_, &legal_vowels_, &stress_defs_), false);
  SOFT_CHECK(CheckCompoundMergeRules(), false);
  SOFT_CHECK(SetupPhonemeAlternatives(&phoneme_alternatives_), false);
  return true;
}

// Maps each name to its position in phoneme_def, so GetDefinition() finds a message without a
// scan.
bool Phonology::SetupPhonemeIndex(std::map<std::string, int>* index) {
  for (int i = 0; i < definitions_.phoneme_def_size(); ++i) {
    const PhonemeDefinition& def = definitions_.phoneme_def(i);
    if (!InsertIfNotPresent(index, def.name(), i)) {
      LOG(ERROR) << "Duplicate phoneme encountered: " << def.DebugString();
      return false;
    }
  }
  return true;
}

bool Phonology::SetupPhoneIds(std::map<std::string, int>* ids) {
  // A copy, so that "sil" gets a phone id without entering phoneme_index_ and becoming a legal
  // phoneme. Only the names are used below, not the mapped values.
  std::map<std::string, int> names = phoneme_index_;
  if (!InsertIfNotPresent(&names, std::string("sil"), -1)) {
    LOG(ERROR) << "'sil' may not be an existing phoneme in the phonology.";
    return false;
  }
  int id = 0;
  // The map is sorted by name, so ids follow name order, not definition order: phonemes defined as
  // t, a give a = 0, sil = 1, t = 2. Adding a phoneme shifts the ids of the names after it.
  for (const auto& item : names) {
    SOFT_CHECK(InsertIfNotPresent(ids, item.first, id++), false);
  }
  return true;
}

// Goes through all four lists before failing, so one run logs every bad group.
bool Phonology::CheckClusters() {
  struct ClusterList {
    const google::protobuf::RepeatedPtrField<ConsonantCluster>* clusters;
    bool foreign;
    const char* failure;
  };
  const ClusterList lists[] = {
      {&definitions_.onset(), false, "Checking native onset clusters failed."},
      {&definitions_.coda(), false, "Checking native coda clusters failed."},
      {&definitions_.foreign_onset(), true, "Checking foreign onset clusters failed."},
      {&definitions_.foreign_coda(), true, "Checking foreign coda clusters failed."},
  };
  bool ok = true;
  for (const ClusterList& list : lists) {
    bool list_ok = true;
    for (const ConsonantCluster& cluster : *list.clusters) {
      for (const std::string& group : cluster.group()) {
        const std::vector<std::string> phonemes = internal::SplitSkippingEmpty(group);
        // Native clusters may use native phonemes only. In a foreign cluster each group must be
        // wholly native or wholly foreign; a group that needs both inventories is rejected.
        if (!list.foreign) {
          if (!legal_phonemes(phonemes)) {
            LOG(ERROR) << "Cluster definition contains illegal phonemes: " << group;
            list_ok = false;
          }
        } else if (!legal_phonemes(phonemes) && !legal_foreign_phonemes(phonemes)) {
          LOG(ERROR) << "Cluster definition contains illegal foreign phonemes: " << group;
          list_ok = false;
        }
      }
    }
    if (!list_ok) {
      LOG(ERROR) << list.failure;
      ok = false;
    }
  }
  return ok;
}

void Phonology::SetupRhymes() {
  for (const Rhyme& rhyme : definitions_.banned_rhyme()) {
    for (const std::string& coda : rhyme.coda()) {
      banned_rhymes_.emplace(rhyme.vowel(), coda);
      // The plain table covers a coda in the vowel's own syllable. A rhyme that ignores
      // syllabification is also stored for a vowel followed by the next syllable's onset.
      if (rhyme.ignore_syllabification()) banned_cross_rhymes_.emplace(rhyme.vowel(), coda);
    }
  }
  for (const Rhyme& rhyme : definitions_.permitted_rhyme()) {
    // Only a warning, since LegalRhyme() can apply both lists: a pair then has to be permitted and
    // not banned.
    if (banned_rhymes_.count(rhyme.vowel()) > 0) {
      LOG(WARNING) << "Vowel '" << rhyme.vowel() << "' appears in both banned "
                   << "and permitted rhyme lists.";
    }
    for (const std::string& coda : rhyme.coda()) {
      permitted_rhymes_.emplace(rhyme.vowel(), coda);
      if (rhyme.ignore_syllabification()) permitted_cross_rhymes_.emplace(rhyme.vowel(), coda);
    }
  }
}

bool Phonology::SetupVowelsAndStress(std::vector<int>* stresses,
                                     std::vector<std::string>* legal_vowels,
                                     std::map<int, std::set<std::string>>* stress_defs) {
  std::set<std::string> stress_def_vowels;
  for (const StressDefinition& def : definitions_.stress_def()) {
    const std::vector<std::string> pieces = internal::SplitSkippingEmpty(def.vowels());
    // The set sorts the vowels and drops repeats, so "e a" with stress 1 adds a1 and then e1 to
    // the legal vowels.
    const std::set<std::string> vowel_set(pieces.begin(), pieces.end());
    // Each stress value may be defined once, but a vowel may appear under several values, as with
    // a1 and a0.
    if (!InsertIfNotPresent(stress_defs, def.stress(), vowel_set)) {
      LOG(ERROR) << "Duplicate stress value found in stress definitions: " << def.stress();
      return false;
    }
    stresses->push_back(def.stress());
    for (const std::string& vowel : vowel_set) {
      stress_def_vowels.insert(vowel);
      legal_vowels->push_back(vowel + std::to_string(def.stress()));
    }
  }
  // The two sources are now compared both ways: a vowel phoneme needs a stress definition, and a
  // name in a stress definition must be a phoneme marked as a vowel. A vowel without a stress
  // definition would have no legal-vowel entry, and the syllable parser would file it as a
  // consonant.
  std::set<std::string> vowels_in_phoneme_defs;
  for (const PhonemeDefinition& def : definitions_.phoneme_def()) {
    if (!def.vowel()) continue;
    const std::string& vowel = def.name();
    SOFT_CHECK(InsertIfNotPresent(&vowels_in_phoneme_defs, vowel), false);
    if (stress_def_vowels.count(vowel) == 0) {
      LOG(ERROR) << "Vowel not found in stress definition: " << vowel;
      return false;
    }
  }
  for (const std::string& vowel : stress_def_vowels) {
    if (vowels_in_phoneme_defs.count(vowel) == 0) {
      LOG(ERROR) << "Vowel in stress defs not found in phoneme definitions: " << vowel;
      return false;
    }
  }
  return true;
}

bool Phonology::CheckCompoundMergeRules() const {
  for (const MergeCompounds& rule : definitions_.compound_merge_rules()) {
    if (rule.original().find('.') == std::string::npos) {
      LOG(ERROR) << "Original should have a syllable boundary: " << rule.original();
    }
    if (rule.replacement().find('.') == std::string::npos) {
      LOG(ERROR) << "Replacement should have a syllable boundary: " << rule.replacement();
    }
    // Both sides of the rule are checked as one token list, since the same condition holds for
    // each: native consonants and '.' only.
    std::vector<std::string> tokens = internal::SplitSkippingEmpty(rule.original());
    const std::vector<std::string> replacement = internal::SplitSkippingEmpty(rule.replacement());
    tokens.insert(tokens.end(), replacement.begin(), replacement.end());
    for (const std::string& token : tokens) {
      if (token == ".") continue;
      // legal_phoneme() accepts vowels too, hence the second test. Phonemes run together also end
      // here: where only n and t exist, "nt" is an unknown name.
      if (!legal_phoneme(token) || vowel(token)) {
        LOG(ERROR) << "Consonant in compound rule does not exist, separate "
                   << "them with a single space: " << token;
        return false;
      }
    }
  }
  return true;
}

bool Phonology::SetupPhonemeAlternatives(
    std::map<std::string, std::vector<std::string>>* alternatives) {
  // Without a fallback map the table stays empty, and AlternativeDiphones() then finds no mapping
  // for any phoneme.
  if (definitions_.phoneme_fallback_map_size() == 0) return true;
  for (const auto& entry : definitions_.phoneme_fallback_map()) {
    // The phoneme itself heads its list: a with the group "e o" gives a, e, o.
    std::vector<std::string> value = {entry.phoneme()};
    for (const std::string& piece : internal::SplitSkippingEmpty(entry.group())) value.push_back(piece);
    if (!InsertIfNotPresent(alternatives, entry.phoneme(), value)) {
      LOG(ERROR) << "Two groups of phoneme alternatives found for " << entry.phoneme();
      return false;
    }
  }
  // Phonemes without a fallback get a list of just themselves. emplace() leaves the lists built
  // above untouched.
  for (const PhonemeDefinition& def : definitions_.phoneme_def()) {
    alternatives->emplace(def.name(), std::vector<std::string>{def.name()});
  }
  return true;
}

// Searches native phonemes only and gives null for other names. The pointer goes into definitions_
// and holds until the next Clear() or Setup().
const PhonemeDefinition* Phonology::GetDefinition(const std::string& phoneme) const {
  auto it = phoneme_index_.find(phoneme);
  if (it == phoneme_index_.end()) return nullptr;
  return &definitions_.phoneme_def(it->second);
}

bool Phonology::legal_phoneme(const std::string& phoneme) const {
  return GetDefinition(phoneme) != nullptr;
}

// An empty list counts as legal.
bool Phonology::legal_phonemes(const std::vector<std::string>& phonemes) const {
  for (const std::string& phoneme : phonemes) {
    if (!legal_phoneme(phoneme)) return false;
  }
  return true;
}

// Foreign phonemes have no index, so this scans their definitions.
bool Phonology::legal_foreign_phoneme(const std::string& phoneme) const {
  for (const PhonemeDefinition& def : definitions_.foreign_phoneme_def()) {
    if (def.name() == phoneme) return true;
  }
  return false;
}

bool Phonology::legal_foreign_phonemes(const std::vector<std::string>& phonemes) const {
  for (const std::string& phoneme : phonemes) {
    if (!legal_foreign_phoneme(phoneme)) return false;
  }
  return true;
}

// Ids start at 0, so -1 cannot be mistaken for one. "sil" has an id here although legal_phoneme()
// does not know it from the definitions.
int Phonology::PhoneId(const std::string& phoneme) const {
  auto it = phone_id_.find(phoneme);
  return it == phone_id_.end() ? -1 : it->second;
}

// Defines one getter per phoneme feature. An unknown phoneme and a field that is not set both give
// type(), that is 0 or false, so a caller cannot tell them from a stored 0 or false.
#define PHONOLOGY_FEATURE(type, name, field)                          \
  type Phonology::name(const std::string& phoneme) const {            \
    const PhonemeDefinition* def = GetDefinition(phoneme);            \
    return def != nullptr && def->has_##field() ? def->field() : type(); \
  }
// The second argument is the method's name and the third the protobuf field; they differ for
// archiphoneme(), which reads archi.
PHONOLOGY_FEATURE(int, poa, poa)
PHONOLOGY_FEATURE(int, manner, manner)
PHONOLOGY_FEATURE(int, height, height)
PHONOLOGY_FEATURE(int, position, position)
PHONOLOGY_FEATURE(int, length, length)
PHONOLOGY_FEATURE(bool, rounded, rounded)
PHONOLOGY_FEATURE(bool, vowel, vowel)
PHONOLOGY_FEATURE(bool, schwa, schwa)
PHONOLOGY_FEATURE(bool, closed_syllable, closed_syllable)
PHONOLOGY_FEATURE(bool, archiphoneme, archi)
PHONOLOGY_FEATURE(bool, syllabic_consonant, syllabic_consonant)
#undef PHONOLOGY_FEATURE

bool Phonology::voiced(const std::string& phoneme) const {
  const PhonemeDefinition* def = GetDefinition(phoneme);
  if (def == nullptr) return false;
  if (def->has_voiced() && def->voiced()) return true;
  // Vowels count as voiced without the field, even if it is set to false. Vowels marked as
  // syllabic consonants are left out and need voiced set to true.
  return def->has_vowel() && def->vowel() && !def->syllabic_consonant();
}

bool Phonology::full_vowel(const std::string& phoneme) const {
  return vowel(phoneme) && !schwa(phoneme);
}

// vowel() has to be tested as well, because closed_syllable() is also false for an unknown
// phoneme.
bool Phonology::open_syllable(const std::string& phoneme) const {
  return vowel(phoneme) && !closed_syllable(phoneme);
}

bool Phonology::obstruent(const std::string& phoneme) const {
  const int m = manner(phoneme);
  return m == PhonemeDefinition::AFFRICATE || m == PhonemeDefinition::STOP ||
         m == PhonemeDefinition::FRICATIVE;
}

std::set<std::string> Phonology::consonants() const {
  std::set<std::string> result;
  for (const PhonemeDefinition& def : definitions_.phoneme_def()) {
    if (!def.vowel()) result.insert(def.name());
  }
  return result;
}

std::set<std::string> Phonology::vowels_no_stress() const {
  std::set<std::string> result;
  for (const PhonemeDefinition& def : definitions_.phoneme_def()) {
    if (def.vowel()) result.insert(def.name());
  }
  return result;
}

// Unlike legal_vowels_, this keeps the order and repeats of the definition text: "e a" with stress
// 1 gives e1, a1.
std::vector<std::string> Phonology::vowels() const {
  std::vector<std::string> result;
  for (const StressDefinition& def : definitions_.stress_def()) {
    for (const std::string& vowel : internal::SplitSkippingEmpty(def.vowels())) {
      result.push_back(vowel + std::to_string(def.stress()));
    }
  }
  return result;
}

// The vowels carry no stress digit. A stress value without a definition gives an empty set.
std::set<std::string> Phonology::stress_vowels(int stress) const {
  auto it = stress_defs_.find(stress);
  return it == stress_defs_.end() ? std::set<std::string>() : it->second;
}

bool Phonology::stress_vowel(int stress, const std::string& vowel) const {
  auto it = stress_defs_.find(stress);
  return it != stress_defs_.end() && it->second.count(vowel) > 0;
}

// A group lists the phonemes allowed at one place of a cluster, separated by spaces. Whole pieces
// are compared, so "t" is not found in "ts".
bool Phonology::DefContains(const std::string& group, const std::string& phoneme) {
  for (const std::string& piece : internal::SplitSkippingEmpty(group)) {
    if (piece == phoneme) return true;
  }
  return false;
}

bool Phonology::LegalCluster(const google::protobuf::RepeatedPtrField<ConsonantCluster>& native,
                             const google::protobuf::RepeatedPtrField<ConsonantCluster>& foreign,
                             const std::vector<std::string>& consonants,
                             bool allow_foreign) const {
  // An empty onset or coda is legal whatever the definitions say.
  if (consonants.empty()) return true;
  // Group k describes the consonant at place k, and the lengths must agree. A cluster with the
  // groups "s" and "p t" matches s p and s t, but neither s alone nor t s.
  auto matches = [&consonants](const ConsonantCluster& cluster) {
    if (cluster.group_size() != static_cast<int>(consonants.size())) return false;
    for (size_t k = 0; k < consonants.size(); ++k) {
      if (!DefContains(cluster.group(k), consonants[k])) return false;
    }
    return true;
  };
  for (const ConsonantCluster& cluster : native) {
    if (matches(cluster)) return true;
  }
  if (allow_foreign) {
    for (const ConsonantCluster& cluster : foreign) {
      if (matches(cluster)) return true;
    }
  }
  return false;
}

bool Phonology::LegalOnset(const std::vector<std::string>& consonants, bool allow_foreign) const {
  return LegalCluster(definitions_.onset(), definitions_.foreign_onset(), consonants,
                      allow_foreign);
}

bool Phonology::LegalCoda(const std::vector<std::string>& consonants, bool allow_foreign) const {
  return LegalCluster(definitions_.coda(), definitions_.foreign_coda(), consonants,
                      allow_foreign);
}

bool Phonology::LegalRhyme(const std::string& vowel, const std::string& consonant,
                           bool cross) const {
  const auto& permitted = cross ? permitted_cross_rhymes_ : permitted_rhymes_;
  const auto& banned = cross ? banned_cross_rhymes_ : banned_rhymes_;
  // A vowel with permitted entries accepts only those consonants; one without any accepts whatever
  // is not banned. If a is permitted with n only and nothing is banned, a before n passes and a
  // before t fails, while e, which has no entries, passes before t.
  if (permitted.count(vowel) > 0 && !HasPair(permitted, vowel, consonant)) return false;
  return !HasPair(banned, vowel, consonant);
}

bool Phonology::LegalRhyme(const std::string& vowel, const std::string& consonant) const {
  return LegalRhyme(vowel, consonant, false);
}

bool Phonology::LegalRhyme(const LexicalSyllable& syllable, const LexicalSyllable* next) const {
  // Only the first coda consonant, the one next to the vowel, is judged.
  if (!syllable.coda().empty()) return LegalRhyme(syllable.vowel(), syllable.coda()[0], false);
  // An open syllable is judged with the next syllable's first consonant, using the tables of
  // rhymes that ignore syllabification.
  if (next != nullptr && !next->onset().empty()) {
    return LegalRhyme(syllable.vowel(), next->onset()[0], true);
  }
  // No consonant follows the vowel directly, so an empty one is looked up. A vowel with permitted
  // rhymes passes here only if an empty coda is among them.
  return LegalRhyme(syllable.vowel(), std::string(), false);
}

// Reads the table for rhymes across a boundary, so a ban without ignore_syllabification does not
// appear. PermittedRhymes() does the same for permitted rhymes.
std::set<std::string> Phonology::BannedRhymes(const std::string& vowel) const {
  return ConsonantsOf(banned_cross_rhymes_, vowel);
}

std::set<std::string> Phonology::PermittedRhymes(const std::string& vowel) const {
  return ConsonantsOf(permitted_cross_rhymes_, vowel);
}

// The last character is read before the digits are removed: "a1" gives "a" and 1, and "a" gives
// "a" and -1. An empty phoneme leaves both outputs as they were.
void Phonology::StripStress(std::string* phoneme, int* stress) {
  if (phoneme->empty()) return;
  const char last = phoneme->back();
  *stress = (last >= '0' && last <= '9') ? last - '0' : -1;
  *phoneme = StripStress(*phoneme);
}

// Drops digits at any position, not just at the end.
std::string Phonology::StripStress(const std::string& phoneme) {
  std::string result;
  for (char c : phoneme) {
    if (c < '0' || c > '9') result.push_back(c);
  }
  return result;
}

// Expands a unit such as "a-t" with the fallbacks of both halves. The checks come before the
// output is resized, so a false result leaves *units unchanged.
bool Phonology::AlternativeDiphones(const std::string& unit,
                                    std::vector<std::string>* units) const {
  const std::vector<std::string> pieces = internal::SplitSkippingEmpty(unit, '-');
  if (pieces.size() != 2) {
    LOG(ERROR) << "Current unit is not a diphone: " << unit;
    return false;
  }
  const std::vector<std::string>* lists[2];
  for (int k = 0; k < 2; ++k) {
    auto it = phoneme_alternatives_.find(pieces[k]);
    if (it == phoneme_alternatives_.end()) {
      LOG(ERROR) << "Failed to find mapping for phoneme: " << pieces[k];
      return false;
    }
    lists[k] = &it->second;
  }
  const std::vector<std::string>& left = *lists[0];
  const std::vector<std::string>& right = *lists[1];
  // The index runs through the right-hand list for each left-hand phoneme: a, e with t, d give
  // a-t, a-d, e-t, e-d, where e-t has index 1 * 2 + 0 = 2. Each list starts with its own phoneme,
  // so the unit itself comes first.
  units->resize(left.size() * right.size());
  for (size_t i = 0; i < left.size(); ++i) {
    for (size_t j = 0; j < right.size(); ++j) {
      (*units)[i * right.size() + j] = left[i] + "-" + right[j];
    }
  }
  return true;
}

std::set<std::string> Phonology::PhonePosition() const {
  std::set<std::string> labels;
  // In the labels k is a consonant's place in the onset and j the onset's length, and '#' marks
  // the first consonant. A longest onset of 2 gives i11, i12, i22, #i11 and #i12.
  const int m = MaxGroups(definitions_.onset(), definitions_.foreign_onset());
  for (int k = 1; k <= m; ++k) {
    for (int j = k; j <= m; ++j) {
      const std::string label = "i" + std::to_string(k) + std::to_string(j);
      labels.insert(label);
      if (k == 1) labels.insert("#" + label);
    }
  }
  // Codas are marked at their last consonant, where place and length are equal. A longest coda of
  // 2 gives f11, f12, f22, f11# and f22#.
  const int n = MaxGroups(definitions_.coda(), definitions_.foreign_coda());
  for (int k = 1; k <= n; ++k) {
    for (int j = k; j <= n; ++j) {
      const std::string label = "f" + std::to_string(k) + std::to_string(j);
      labels.insert(label);
      if (j == k) labels.insert(label + "#");
    }
  }
  for (const char* label : {"v", "#v", "v#", "#v#", "sil", "#sil#"}) labels.insert(label);
  return labels;
}

std::string Phonology::SonorantPollution(const std::string& p1, const std::string& p2) const {
  // p2 matters only after an empty p1, a vowel, an approximant or a lateral; another p1 gives "0"
  // at once.
  if (!p1.empty() && !vowel(p1) && manner(p1) != PhonemeDefinition::APPROXIMANT &&
      manner(p1) != PhonemeDefinition::LATERAL) {
    return "0";
  }
  if (p2.empty()) return "0";
  const int m = manner(p2);
  // These sonorants are returned by name, and this test comes before the vowel test. After a
  // vowel, a nasal n gives "n", another vowel "v" and a stop "0".
  if (m == PhonemeDefinition::APPROXIMANT || m == PhonemeDefinition::LATERAL ||
      m == PhonemeDefinition::NASAL) {
    return p2;
  }
  return vowel(p2) ? "v" : "0";
}

bool Phonology::FindVoicingMatch(const std::string& phoneme, std::string* match) const {
  const PhonemeDefinition* def = GetDefinition(phoneme);
  if (def == nullptr) {
    LOG(ERROR) << "Phoneme '" << phoneme << "' not found";
    return false;
  }
  // The target is this phoneme with its voicing flipped. Comparing serialized messages covers the
  // other fields without naming them, so a field added to the definition takes part too.
  PhonemeDefinition target = *def;
  target.set_voiced(!def->voiced());
  const std::string wanted = target.SerializeAsString();
  // The first match in definition order wins.
  for (const PhonemeDefinition& candidate : definitions_.phoneme_def()) {
    PhonemeDefinition copy = candidate;
    // Names differ between phonemes, so they are made equal before comparing. The voiced field is
    // not adjusted: a candidate that leaves it unset serializes differently from one that sets it
    // to false, and does not match.
    copy.set_name(target.name());
    if (copy.SerializeAsString() == wanted) {
      *match = candidate.name();
      return true;
    }
  }
  return false;
}

}  // namespace tts
}  // namespace speech
