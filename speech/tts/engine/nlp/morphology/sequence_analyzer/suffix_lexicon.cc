// Trie images: MarisaKeyValueTrie::Load checks the block sizes and that the
// values cover every key, and the trie wrapper checks each image's
// structure; a damaged image that passes reads as other keys.
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"

#include <cstdlib>

#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "strings/split.h"

namespace nlp {
namespace morphology {

const char SuffixLexiconUtils::kEditAttribute[] = "edit";
const char SuffixLexiconUtils::kNormalizedDigit = '#';

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

namespace {

using ::nlp::morphology::SuffixLexiconUtils;
using sonel::stored_io::ReadValue;
using sonel::stored_io::WriteValue;

// An element holds two 16-bit ids, so this value can only clash with id 65535 used as both name
// and value. Stored names end in a separator character, so one key plays both parts only if a
// value ends in it too.
constexpr uint32_t kAnalysisSeparator = 0xFFFFFFFFu;
const char kEmptyValue[] = "+++";

// A field's leading decimal integer, -1 when it does not start with a digit.
int LeadingInt(const std::string& field) {
  // The digit test comes first because atoi alone would accept a sign or leading spaces and would
  // give 0 for text without a number. Trailing text is ignored: "12ab" gives 12, while "-3" and ""
  // give -1.
  if (field.empty() || field[0] < '0' || field[0] > '9') return -1;
  return std::atoi(field.c_str());
}

}  // namespace

// The reader has no data yet. Until BindAttributeSets succeeds, element_count_ is 0 and Element
// refuses every position, so the unbound reader is not read through it.
SuffixLexicon::SuffixLexicon() : set_reader_(ShrunkArray::Reader::New()) {}

SuffixLexicon::~SuffixLexicon() = default;

// Reversal turns an ending into a beginning, so a prefix search in a trie finds endings: "walking"
// becomes "gniklaw", which starts with the stored form "gni" of "ing". Build passes its keys
// through here as well, and any change must apply to both sides or stored keys stop matching.
bool SuffixLexicon::NormalizeAndReverse(const std::string& word, std::string* key) const {
  std::string normalized;
  if (!UnicodeUtils::Utf8NormalizeToNFC(word, &normalized)) return false;
  if (case_insensitive_ && case_converter_ != nullptr) {
    normalized = case_converter_->ToLower(normalized);
  }
  *key = UnicodeUtils::ReverseUtf8(normalized);
  return true;
}

// A whole stored form wins outright; endings are tried only when it is missing, and the two
// results are not merged. Either way the trie yields a set id, the set is unpacked, and its
// candidates are filtered and given lemmas.
bool SuffixLexicon::Analyses(const std::string& word, const AttributeMap& required,
                             std::vector<AttributeMap>* analyses) const {
  analyses->clear();
  // The lemmas are made from the word as it is looked up: a word typed
  // decomposed is composed first, or its endings would be cut at the wrong
  // characters.
  std::string composed, key;
  // NormalizeAndReverse composes again, which changes nothing on text that is already NFC. The
  // composed copy is kept because the key is reversed and perhaps lower-cased, and so cannot serve
  // for cutting the lemma or copying its case.
  if (!UnicodeUtils::Utf8NormalizeToNFC(word, &composed) ||
      !NormalizeAndReverse(composed, &key)) {
    LOG(ERROR) << "Failed to normalize and reverse: " << word;
    return false;
  }
  unsigned short set_id = 0;
  bool found = explicit_forms_.Lookup(key, &set_id);
  if (!found) {
    std::string match;
    if (suffixes_.dictionary().LongestMatch(key, &match)) {
      // The match comes from this trie's own dictionary, so a missing value means inconsistent
      // data and is reported as an error, not as an unknown word.
      if (!suffixes_.Lookup(match, &set_id)) {
        LOG(ERROR) << "Failed to lookup ID for " << match;
        return false;
      }
      found = true;
      VLOG(1) << "matched_suffix=" << UnicodeUtils::ReverseUtf8(match);
    }
  }
  if (!found) {
    VLOG(1) << "completely unknown full form: " << word;
    return true;
  }
  // Load does not compare the ids in the tries with the set count, so the test is made here for
  // the id in use.
  if (set_id >= set_count_) {
    LOG(ERROR) << "Invalid attribute set ID: " << set_id;
    return false;
  }
  std::set<AttributeMap> candidates;
  if (!UncompressAttributeSet(set_id, &candidates)) {
    LOG(ERROR) << "Failed to uncompress attribute set " << set_id;
    return false;
  }
  return SelectMatchingCandidatesAndAddMappingWordForm(candidates, required, composed, analyses);
}

bool SuffixLexicon::Element(uint64_t position, uint32_t* value) const {
  // element_count_ never exceeds 0xFFFFFFFF, as BindAttributeSets makes sure, so a position that
  // passes this test survives the cast to unsigned int unchanged.
  if (position >= element_count_) return false;
  *value = static_cast<uint32_t>(set_reader_->SharedGet(static_cast<unsigned int>(position)));
  return true;
}

// A set starts where the one before it ends, and set 0 starts right after the index, at
// set_count_. With the index 4, 3 for two sets, set 0 has start 2 and count 4 - 2 = 2; set 1 has
// start 4 and count 3, read directly because the last entry is a length. The subtraction cannot
// wrap, since BindAttributeSets has checked that the ends do not fall.
bool SuffixLexicon::GetAttributeSetOffset(uint32_t k, uint32_t* count, uint32_t* start) const {
  uint32_t value = 0;
  *start = static_cast<uint32_t>(set_count_);
  if (k > 0 && !Element(k - 1, start)) {
    LOG(ERROR) << "Failed to extract offset for subset " << k;
    return false;
  }
  if (!Element(k, &value)) {
    LOG(ERROR) << "Failed to extract value for subset " << k;
    return false;
  }
  *count = k + 1 < static_cast<uint32_t>(set_count_) ? value - *start : value;
  return true;
}

bool SuffixLexicon::UncompressAttributeSet(uint32_t set_id,
                                           std::set<AttributeMap>* analyses) const {
  uint32_t count = 0, start = 0;
  if (set_id >= static_cast<uint32_t>(set_count_) ||
      !GetAttributeSetOffset(set_id, &count, &start)) {
    LOG(ERROR) << "Failed to find attribute set " << set_id;
    return false;
  }
  analyses->clear();
  AttributeMap current;
  // Ends one analysis. An empty one is an error, so a set with no elements, or with a separator at
  // its start, at its end or next to another, is refused. Equal analyses merge in the std::set.
  const auto close = [&]() {
    if (current.empty()) {
      LOG(ERROR) << "Attributes are empty";
      return false;
    }
    analyses->insert(current);
    current.clear();
    return true;
  };
  // The end is computed in 64 bits so that start + count cannot wrap around.
  for (uint64_t position = start; position < static_cast<uint64_t>(start) + count; ++position) {
    uint32_t element = 0;
    if (!Element(position, &element)) {
      LOG(ERROR) << "Failed to retrieve " << position << "th element";
      return false;
    }
    if (element == kAnalysisSeparator) {
      if (!close()) return false;
      continue;
    }
    // The name id is in the high half: 0x00030007 is name 3 with value 7.
    const unsigned int name_id = element >> 16, value_id = element & 0xFFFF;
    std::string name, value;
    // A stored name needs at least one character besides its trailing separator, which is removed
    // below before the name is used.
    if (!names_and_values_.RestoreKey(name_id, &name) || name.size() < 2) {
      LOG(ERROR) << "Failed to restore name " << name_id;
      return false;
    }
    if (!names_and_values_.RestoreKey(value_id, &value)) {
      LOG(ERROR) << "Failed to restore value " << value_id;
      return false;
    }
    name.pop_back();
    current[name] = value == kEmptyValue ? std::string() : value;
  }
  // No separator follows the last analysis, so it is closed here.
  return close();
}

bool SuffixLexicon::SelectMatchingCandidatesAndAddMappingWordForm(
    const std::set<AttributeMap>& candidates, const AttributeMap& required,
    const std::string& word, std::vector<AttributeMap>* out) const {
  out->clear();
  for (const AttributeMap& candidate : candidates) {
    bool accepted = true;
    for (const auto& want : required) {
      const auto own = candidate.find(want.first);
      // Only a differing, non-empty value rejects a candidate. If "pos" must be "noun", a
      // candidate with no "pos" or an empty one passes, and one with "verb" does not.
      if (own != candidate.end() && !own->second.empty() && own->second != want.second) {
        VLOG(1) << "Rejecting candidate with " << want.first << "=" << own->second
                << " but required " << want.second;
        accepted = false;
        break;
      }
    }
    if (!accepted) continue;
    const auto edit = candidate.find(SuffixLexiconUtils::kEditAttribute);
    // This is checked only for candidates that passed the filter. One without the rule fails the
    // whole call, and `out` may then already hold earlier candidates.
    if (edit == candidate.end()) {
      LOG(ERROR) << "Analysis without \"" << SuffixLexiconUtils::kEditAttribute
                 << "\" for " << word;
      return false;
    }
    const std::string lemma = MapBetweenFullAndBaseForm(word, edit->second);
    // A rule that does not fit this word drops just its own candidate; the others are still tried.
    if (lemma.empty()) continue;
    out->push_back(candidate);
    out->back().insert({"BASE_FORM", lemma});  // an own BASE_FORM stays
  }
  return true;
}

// The counts are a = strip, b = keep, c = drop and d = prefix, in characters. "walking" with
// "3__0_0__0_" keeps characters 0 to 3 and gives "walk". "gesungen" with "0__4_1_i_2_" skips "ge",
// takes "s", puts "i" in place of "u" and adds the kept "ngen", giving "singen".
std::string SuffixLexicon::MapBetweenFullAndBaseForm(const std::string& word,
                                                     const std::string& rule) const {
  if (rule.empty()) return word;
  std::vector<std::string> fields;
  // Empty fields must be kept, since new-ending, infix and new-beginning are often empty and the
  // count of seven is what marks an edit rule.
  SplitStringAllowEmpty(rule, "_", &fields);
  if (fields.size() != 7) {
    VLOG(1) << "full string edit=" << rule;
    return case_insensitive_ ? MatchOriginalCasing(word, rule) : rule;
  }
  // Positions are counted in decoded characters, because byte offsets could cut a UTF-8 sequence
  // in two.
  const std::vector<wchar_t> w = UnicodeUtils::Utf8ToUnicode(word);
  const int64_t n = static_cast<int64_t>(w.size());
  const int64_t a = LeadingInt(fields[0]), b = LeadingInt(fields[2]),
                c = std::max(0, LeadingInt(fields[3])), d = LeadingInt(fields[5]);
  // Negative counts lie outside the rules' model: such an analysis is
  // dropped.
  if (a < 0 || b < 0 || d < 0 || !(a + c + d < n && a + b + c + d <= n)) {
    // The strict comparison demands that at least one character remains after the strip, drop and
    // prefix counts; the second one keeps all the ranges cut below inside the word and in order.
    VLOG(1) << "original_word=" << word << " is too short to edit!";
    return "";
  }
  std::vector<wchar_t> ending = UnicodeUtils::Utf8ToUnicode(fields[1]);
  for (int64_t i = 0; i < static_cast<int64_t>(ending.size()); ++i) {
    wchar_t& ch = ending[ending.size() - 1 - i];
    // Digits are aligned by distance from the end, measured on the form before stripping. For
    // "x25" with two characters stripped and new-ending "##", offset 0 gives "x25"; offset 1
    // leaves the last place alone and gives "x2#". A '#' opposite anything but an ASCII digit
    // stays, and i < n guards against an ending longer than the word.
    if (i >= digit_copy_offset_ && i < n && ch == SuffixLexiconUtils::kNormalizedDigit) {
      const wchar_t source = w[n - 1 - i];
      if (source >= L'0' && source <= L'9') ch = source;
    }
  }
  std::vector<wchar_t> lemma = UnicodeUtils::Utf8ToUnicode(fields[6]);
  // With nothing kept, the infix has no place: the middle of the word is copied in one piece, and
  // the drop count matters only in the length test above.
  if (b > 0) {
    lemma.insert(lemma.end(), w.begin() + d, w.begin() + (n - a - b - c));
    const std::vector<wchar_t> infix = UnicodeUtils::Utf8ToUnicode(fields[4]);
    lemma.insert(lemma.end(), infix.begin(), infix.end());
    lemma.insert(lemma.end(), w.begin() + (n - a - b), w.begin() + (n - a));
  } else {
    lemma.insert(lemma.end(), w.begin() + d, w.begin() + (n - a));
  }
  lemma.insert(lemma.end(), ending.begin(), ending.end());
  std::string text;
  if (!UnicodeUtils::UnicodeToUtf8(lemma, &text)) {
    LOG(ERROR) << "Failed to convert to utf8!";
    return "";
  }
  return case_insensitive_ ? MatchOriginalCasing(word, text) : text;
}

std::string SuffixLexicon::MatchOriginalCasing(const std::string& word,
                                               const std::string& text) const {
  if (case_converter_ == nullptr) return text;
  const std::vector<wchar_t> o = UnicodeUtils::Utf8ToUnicode(word);
  size_t upper = 0;
  for (wchar_t ch : o) upper += UnicodeUtils::IsWideUpper(ch) ? 1 : 0;
  // An empty word also leaves here, so the comparison with o.size() and the access to o[0] below
  // see at least one character.
  if (upper == 0) return text;
  // This test precedes the title-case one, so a single capital letter such as "A" counts as all
  // upper case and raises the whole text. A digit or sign in the word is not upper case and
  // prevents this branch.
  if (upper == o.size()) return case_converter_->ToUpper(text);
  if (upper == 1 && UnicodeUtils::IsWideUpper(o[0])) return case_converter_->ToTitle(text);
  return MatchMixedCase(word, text);
}

// Case is copied position by position, and text beyond the word's length follows its last
// character: "DNAs" turns "dna" into "DNA", and "abCD" turns "abcdef" into "abCDEF". Characters
// are only raised, never lowered.
std::string SuffixLexicon::MatchMixedCase(const std::string& word,
                                          const std::string& text) const {
  const std::vector<wchar_t> o = UnicodeUtils::Utf8ToUnicode(word);
  const std::vector<std::string> t = UnicodeUtils::Utf8StringToVector(text);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    const wchar_t model = o.empty() ? L'a' : o[std::min(i, o.size() - 1)];
    out += UnicodeUtils::IsWideUpper(model) ? case_converter_->ToUpper(t[i]) : t[i];
  }
  return out;
}

// Binding takes two steps because the total is known only from the index: first the index alone is
// bound and read, then the reader is bound again over all elements. Needs set_count_ of at least
// 1, as the last entry is read at k_sets - 1.
bool SuffixLexicon::BindAttributeSets() {
  element_count_ = 0;
  const uint32_t k_sets = static_cast<uint32_t>(set_count_);
  if (!attribute_sets_.BindChecked(set_reader_.get(), k_sets)) return false;
  // The index must rise from set_count; the elements end with the last set.
  uint64_t previous = k_sets;
  for (uint32_t k = 0; k + 1 < k_sets; ++k) {
    const uint64_t end = set_reader_->SharedGet(k);
    // Equal ends pass here; such an empty set is refused only when UncompressAttributeSet unpacks
    // it.
    if (end < previous) {
      LOG(ERROR) << "Attribute set " << k << " ends at " << end << " before " << previous;
      return false;
    }
    previous = end;
  }
  // The last entry is a length, not an end, so it is added: the index 4, 3 gives 4 + 3 = 7
  // elements, index included.
  const uint64_t total = previous + set_reader_->SharedGet(k_sets - 1);
  if (total > 0xFFFFFFFFu || !attribute_sets_.BindChecked(set_reader_.get(), total)) {
    LOG(ERROR) << "Attribute sets of " << total << " elements do not fit their storage";
    return false;
  }
  // Set last, so that after any failure above Element still refuses every read.
  element_count_ = total;
  return true;
}

// Reads the fields in exactly the order Save writes them. A failure midway leaves the members read
// so far replaced, but with element_count_ at 0 no attribute set can be unpacked.
bool SuffixLexicon::Load(FileResource* resource) {
  element_count_ = 0;
  if (!ReadString(resource, &language_code_)) {
    LOG(ERROR) << "Failed to read language code";
    return false;
  }
  if (!ReadValue(resource, &digit_copy_offset_) || !ReadValue(resource, &digit_param2_)) {
    LOG(ERROR) << "Failed to read digit normalization param";
    return false;
  }
  uint8_t flag = 0;
  if (!ReadValue(resource, &flag)) {
    LOG(ERROR) << "Failed to read case insensitivity param";
    return false;
  }
  case_insensitive_ = flag != 0;
  // The converter depends on the language code, which has therefore been read first.
  if (case_insensitive_) case_converter_.reset(new Utf8CaseConverter(language_code_));
  if (!explicit_forms_.Load(resource)) {
    LOG(ERROR) << "Failed to load explicit trie!";
    return false;
  }
  if (!suffixes_.Load(resource)) {
    LOG(ERROR) << "Failed to load suffix trie!";
    return false;
  }
  if (!ReadValue(resource, &set_count_)) {
    LOG(ERROR) << "Failed to read number of attribute sets!";
    return false;
  }
  if (set_count_ == 0) {
    LOG(ERROR) << "No attribute sets found!";
    return false;
  }
  // Every attribute set is named by at least one stored form or ending, so
  // a lexicon has fewer sets than bytes; a packed index of equal values
  // could otherwise announce any count in a few bytes.
  if (set_count_ > resource->length()) {
    LOG(ERROR) << "Attribute set count " << set_count_ << " exceeds the lexicon's "
               << resource->length() << " bytes";
    return false;
  }
  // The sign is tested first, since BindAttributeSets casts the count to uint32_t and a negative
  // one would become huge. Load must come before binding, which reads the stored index.
  if (set_count_ < 0 || !attribute_sets_.Load(resource) || !BindAttributeSets()) {
    LOG(ERROR) << "Failed to load attribute set!";
    return false;
  }
  // The ids in the set elements are not compared with this dictionary here; one that cannot be
  // restored makes UncompressAttributeSet fail at lookup.
  if (!names_and_values_.Load(resource)) {
    LOG(ERROR) << "Failed to load attribute names and values!";
    return false;
  }
  return true;
}

bool SuffixLexicon::Save(FileResource* resource) const {
  if (!WriteString(language_code_, resource) || !WriteValue(resource, digit_copy_offset_) ||
      !WriteValue(resource, digit_param2_) ||
      !WriteValue(resource, static_cast<uint8_t>(case_insensitive_ ? 1 : 0))) {
    return false;
  }
  if (!explicit_forms_.Save(resource)) {
    LOG(ERROR) << "Failed to save explicit trie!";
    return false;
  }
  if (!suffixes_.Save(resource)) {
    LOG(ERROR) << "Failed to save suffix trie!";
    return false;
  }
  // The count goes before the sets because Load needs it to tell the index from the elements.
  if (!WriteValue(resource, set_count_)) return false;
  if (!attribute_sets_.Save(resource)) {
    LOG(ERROR) << "Failed to save attribute set!";
    return false;
  }
  if (!names_and_values_.Save(resource)) {
    LOG(ERROR) << "Failed to save attribute names and values!";
    return false;
  }
  return true;
}

SuffixLexiconBuilder::SuffixLexiconBuilder(const std::string& language_code,
                                           bool case_insensitive, int32_t digit_copy_offset,
                                           int32_t digit_param2)
    : language_code_(language_code),
      case_insensitive_(case_insensitive),
      digit_copy_offset_(digit_copy_offset),
      digit_param2_(digit_param2) {}

void SuffixLexiconBuilder::AddForm(const std::string& form,
                                   const std::vector<AttributeMap>& analyses) {
  // The std::set drops duplicates and the caller's order, so the same analyses listed differently
  // compare equal and share one set id in Build.
  forms_[form] = std::set<AttributeMap>(analyses.begin(), analyses.end());
}

void SuffixLexiconBuilder::AddEnding(const std::string& ending,
                                     const std::vector<AttributeMap>& analyses) {
  endings_[ending] = std::set<AttributeMap>(analyses.begin(), analyses.end());
}

// The settings are copied first because NormalizeAndReverse on the lexicon reads them to make the
// keys. When a later step fails, the lexicon is left partly replaced.
bool SuffixLexiconBuilder::Build(SuffixLexicon* lexicon) const {
  lexicon->language_code_ = language_code_;
  lexicon->case_insensitive_ = case_insensitive_;
  lexicon->digit_copy_offset_ = digit_copy_offset_;
  lexicon->digit_param2_ = digit_param2_;
  lexicon->case_converter_.reset(case_insensitive_ ? new Utf8CaseConverter(language_code_)
                                                   : nullptr);
  // Distinct sets get ids in order of first use; names and values become
  // keys of one dictionary.
  std::map<std::set<AttributeMap>, unsigned short> set_ids;
  // These pointers refer to keys inside set_ids; std::map does not move its nodes on insertion, so
  // they stay valid while the map grows.
  std::vector<const std::set<AttributeMap>*> sets;
  std::set<std::string> keys;
  std::map<std::string, unsigned short> tries[2];
  const std::map<std::string, std::set<AttributeMap>>* sources[2] = {&forms_, &endings_};
  for (int t = 0; t < 2; ++t) {
    for (const auto& item : *sources[t]) {
      std::string key;
      if (!lexicon->NormalizeAndReverse(item.first, &key)) {
        LOG(ERROR) << "Failed to normalize and reverse: " << item.first;
        return false;
      }
      auto found = set_ids.find(item.second);
      if (found == set_ids.end()) {
        // Ids run from 0 to 65535, the range of the unsigned short stored in the tries.
        if (sets.size() >= 0x10000) {
          LOG(ERROR) << "More than 65536 attribute sets";
          return false;
        }
        found = set_ids.emplace(item.second, static_cast<unsigned short>(sets.size())).first;
        sets.push_back(&found->first);
      }
      // Different spellings can share a key, and the later one in map order wins: when case is
      // ignored, "Walk" is handled before "walk", so the set of "walk" stays.
      tries[t][key] = found->second;
      for (const AttributeMap& analysis : item.second) {
        // Refused here because UncompressAttributeSet treats an empty analysis as an error and the
        // set could never be read back.
        if (analysis.empty()) {
          LOG(ERROR) << "Empty analysis for " << item.first;
          return false;
        }
        for (const auto& attribute : analysis) {
          // The separator keeps a name and a value with the same text apart as two keys.
          keys.insert(attribute.first + kNameSeparator);
          keys.insert(attribute.second.empty() ? kEmptyValue : attribute.second);
        }
      }
    }
  }
  // Names and values share one id space, and each id must fit in half of an element.
  if (keys.size() > 0x10000) {
    LOG(ERROR) << "More than 65536 attribute names and values";
    return false;
  }
  lexicon->names_and_values_.Clear();
  for (const std::string& key : keys) lexicon->names_and_values_.Add(key);
  // The names must be built before the loop below, which looks up their ids.
  if (!lexicon->names_and_values_.Build(sonel::MarisaDictionary::MAXIMUM) ||
      !lexicon->explicit_forms_.BuildFromMap(tries[0], sonel::MarisaDictionary::MAXIMUM) ||
      !lexicon->suffixes_.BuildFromMap(tries[1], sonel::MarisaDictionary::MAXIMUM)) {
    return false;
  }
  // The index, then the elements of every set; one empty set when there is
  // none, since a lexicon holds at least one.
  const uint32_t k_sets = static_cast<uint32_t>(std::max<size_t>(1, sets.size()));
  // The index entries are reserved at the front and filled in as each set is written. Sets of 2
  // and 3 elements give the index 4, 3 and 7 entries in all; with no sets the array is the single
  // entry 0.
  std::vector<uint32_t> elements(k_sets, 0);
  for (uint32_t k = 0; k < sets.size(); ++k) {
    const size_t begin = elements.size();
    bool first = true;
    for (const AttributeMap& analysis : *sets[k]) {
      if (!first) elements.push_back(kAnalysisSeparator);
      first = false;
      for (const auto& attribute : analysis) {
        // Every key looked up here was added to the dictionary above, in the same spelling.
        unsigned int name_id = 0, value_id = 0;
        lexicon->names_and_values_.Lookup(attribute.first + kNameSeparator, &name_id);
        lexicon->names_and_values_.Lookup(
            attribute.second.empty() ? kEmptyValue : attribute.second, &value_id);
        elements.push_back(name_id << 16 | value_id);
      }
    }
    elements[k] = static_cast<uint32_t>(k + 1 < k_sets ? elements.size()
                                                       : elements.size() - begin);
  }
  uint64_t descriptor[2];
  std::vector<uint64_t> words;
  ShrunkArray::Write(elements.data(), static_cast<unsigned int>(elements.size()), 3, descriptor,
                     &words);
  lexicon->attribute_sets_.Assign(descriptor, words);
  lexicon->set_count_ = static_cast<int32_t>(k_sets);
  // The storage and set_count_ must both be in place by now: this applies the same index check as
  // Load and points the reader at the new elements.
  return lexicon->BindAttributeSets();
}

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
