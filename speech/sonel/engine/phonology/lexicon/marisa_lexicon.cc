/*
 * Answers lexicon queries from compact stored tries and dictionaries, and builds those from a text
 * lexicon. A spelling leads to word ids through numbered keys, a word id leads to a coder key
 * through SetKey, and the coder decodes the phonemes stored under that key. Compile works in
 * dependency order: pronunciation codes first, then the dictionary of fixed ids, then the tries
 * that join the two. Save and Load must go through the sections in the same order, and Load
 * expects the header to have been consumed already.
 */
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"

#include <algorithm>
#include <memory>
#include <set>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/timer.h"
#include "speech/sonel/engine/phonology/lexicon/lexicon_compression_helper.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "strings/numbers.h"

namespace speech {
namespace sonel {
namespace {

constexpr auto kCompression = MarisaDictionary::MAXIMUM;
constexpr int kMaxProns = LexiconCompressionHelper::kMaxProns;

// A final marker says that another pronunciation follows at the next index; a pronunciation
// without it is the last one.
bool EndsInMarker(const std::vector<std::string>& phonemes) {
  return !phonemes.empty() && phonemes.back() == LexiconCompressionHelper::kPronEndMarker;
}

void Unsupported() { SONEL_ERROR("Operation not supported by this type of lexicon"); }

}  // namespace

// The type makes the inherited IsCompiled() true, which the comparison functions use to choose
// their path.
MarisaLexicon::MarisaLexicon() { type_ = COMPRESSED_SPELLINGS_MARISA; }

MarisaLexicon::~MarisaLexicon() { type_ = UNDEFINED; }

// The form of the id alone decides: "40" is itself the coder key 40, while "lead_n" is looked up
// among the fixed words. The empty id counts as numeric and is refused explicitly, and
// "4294967296" is refused because it does not fit in 32 bits.
bool MarisaLexicon::SetKey(const std::string& word_id, unsigned int* key) const {
  if (IsNumericWordId(word_id)) {
    // Ids too long for a key are no key at all (not a wrapped one).
    return !word_id.empty() && safe_strtou32_base(word_id, key, 10);
  }
  return fixed_to_pron_trie_.Lookup(word_id, key);
}

std::vector<std::string> MarisaLexicon::PronAsVector(const std::string& word_id, int index,
                                                     bool strip_marker) const {
  std::vector<std::string> phonemes;
  // Silence is answered without the coder, whatever the index, so it works even where no code is
  // stored for it.
  if (word_id == LexiconCompressionHelper::kSilence) {
    phonemes.push_back(LexiconCompressionHelper::kSilence);
    return phonemes;
  }
  unsigned int key = 0;
  if (!SetKey(word_id, &key)) return phonemes;
  // Clearing on failure keeps a partly decoded pronunciation from reaching the caller.
  if (!coder_.DecodePron(key, index, strip_marker, &phonemes)) phonemes.clear();
  return phonemes;
}

std::vector<std::string> MarisaLexicon::PronAsVector(const std::string& word_id,
                                                     int index) const {
  return PronAsVector(word_id, index, true);
}

// A word counts as contained only if its first pronunciation has phonemes; one whose first
// pronunciation is empty is reported as absent.
bool MarisaLexicon::Contains(const std::string& word_id) const {
  return !word_id.empty() && !PronAsVector(word_id, 0).empty();
}

// Pronunciation ids are not consulted, so each code gets the same answer for a given word.
bool MarisaLexicon::ContainsPron(const std::string& word_id, const std::string&) const {
  return Contains(word_id);
}

// Counts by decoding with markers kept. For two pronunciations, index 0 ends in "|" and the loop
// goes on; index 1 has no marker, so the result is 2. AllProns follows the same steps and must
// stay in line with this count.
int MarisaLexicon::NumProns(const std::string& word_id) const {
  if (word_id == LexiconCompressionHelper::kSilence) return 1;
  unsigned int key = 0;
  if (!SetKey(word_id, &key)) return 0;
  for (int i = 0; i < kMaxProns; ++i) {
    std::vector<std::string> phonemes;
    // An undecodable position ends the count; so does an empty one, which
    // is the last pronunciation (or, at position 0, a set without any).
    if (!coder_.DecodePron(key, i, false, &phonemes)) return i;
    if (phonemes.empty()) return i == 0 ? 0 : i + 1;
    if (!EndsInMarker(phonemes)) return i + 1;
  }
  // Reached when even the last permitted pronunciation ends in a marker. Such a set counts as
  // having none, which is why Compile refuses words with more than kMaxProns.
  return 0;
}

std::vector<std::string> MarisaLexicon::AllProns(const std::string& word_id) const {
  std::vector<std::string> prons;
  if (word_id == LexiconCompressionHelper::kSilence) {
    prons.push_back(LexiconCompressionHelper::kSilence);
    return prons;
  }
  unsigned int key = 0;
  if (!SetKey(word_id, &key)) return prons;
  for (int i = 0; i < kMaxProns; ++i) {
    std::vector<std::string> phonemes;
    if (!coder_.DecodePron(key, i, false, &phonemes)) return prons;
    if (phonemes.empty()) {
      // After a marker, an empty result is a real pronunciation without phonemes and keeps its
      // place as an empty string.
      if (i > 0) prons.push_back("");
      return prons;
    }
    const bool more = EndsInMarker(phonemes);
    // The marker is stored like a phoneme and has to go before the phonemes are joined.
    if (more) phonemes.pop_back();
    prons.push_back(string_utils::UnSplitString(phonemes));
    if (!more) return prons;
  }
  // Drops what was collected, in agreement with NumProns returning 0 in the same case.
  return {};
}

// The ids are the positions in decimal, "0", "1" and so on, which PronMap turns back into an
// index.
std::map<std::string, std::string> MarisaLexicon::AllPronsMap(const std::string& word_id) const {
  std::map<std::string, std::string> prons;
  const std::vector<std::string> all = AllProns(word_id);
  for (size_t i = 0; i < all.size(); ++i) prons[std::to_string(i)] = all[i];
  return prons;
}

// An empty string stands both for an unknown word and for a pronunciation without phonemes.
std::string MarisaLexicon::Pron(const std::string& word_id, int index) const {
  return string_utils::UnSplitString(PronAsVector(word_id, index));
}

std::string MarisaLexicon::PronMap(const std::string& word_id, const std::string& pron_id) const {
  return Pron(word_id, string_utils::ToInt(pron_id));
}

std::vector<std::string> MarisaLexicon::AllSpellings(const std::string&) const {
  Unsupported();
  return {};
}

std::string MarisaLexicon::Spelling(const std::string&, int) const {
  Unsupported();
  return "";
}

std::string MarisaLexicon::ToString(const std::string&) const {
  Unsupported();
  return "";
}

int MarisaLexicon::Size() const {
  Unsupported();
  return 0;
}

std::vector<std::string> MarisaLexicon::AllWordIds() const {
  SONEL_ERROR("Operation (currently) not supported by this type of lexicon");
  return {};
}

std::vector<std::string> MarisaLexicon::AllSpellings() const {
  SONEL_ERROR("Operation (currently) not supported by this type of lexicon");
  return {};
}

// Tries the fixed words first and falls back to numeric ids. With lead0 stored as 7 and lead1 as
// 9, dictionary keys 7 and 9 are restored to their names, and the missing lead2 ends the list.
std::vector<std::string> MarisaLexicon::WordIdsFromSpelling(const std::string& spelling) const {
  std::vector<std::string> ids;
  unsigned int value = 0;
  if (spelling_to_fixed_trie_.Lookup(spelling + "0", &value)) {
    // Starts at 1 because the condition above has already fetched the value for word 0.
    for (unsigned int n = 1;; ++n) {
      std::string id;
      if (!fixed_word_ids_.RestoreKey(value, &id)) {
        SONEL_ERROR("spelling \"%s\": Failed to restore word ID from key", spelling.c_str());
        // One id that cannot be restored discards the whole list, so a caller does not get a
        // shortened one.
        return {};
      }
      ids.push_back(id);
      // Stopping at the first gap is sound because ConstructMappings numbers the words without
      // holes and refuses spellings whose keys would run on into each other.
      if (!spelling_to_fixed_trie_.Lookup(spelling + std::to_string(n), &value)) break;
    }
    return ids;
  }
  // For words that are not fixed the stored value is the coder key itself. Written in decimal it
  // serves as the word id, and SetKey reads it back to the same number.
  for (unsigned int n = 0; spelling_trie_.Lookup(spelling + std::to_string(n), &value); ++n) {
    ids.push_back(std::to_string(value));
  }
  return ids;
}

bool MarisaLexicon::IsValidSpelling(const std::string& spelling) const {
  // A removed spelling is valid although WordIdsFromSpelling returns nothing for it, so validity
  // does not imply that there are word ids.
  return Lexicon::IsValidSpelling(spelling) || removed_spellings_.HasKey(spelling);
}

// The sections carry no choice of order: each Load call continues where the previous one stopped.
// After a failure the object may be partly filled and should be discarded, as LexiconLoader does.
bool MarisaLexicon::Load(tts::FileResource* file, bool) {
  int64_t sections_end = 0;
  // The expected end is determined before any section is read, so that the position after the last
  // one can be checked against it.
  if (!tts::internal::FindSectionsEnd(file, &sections_end)) return false;
  if (!spelling_trie_.Load(file)) {
    SONEL_ERROR("Failed to load spelling trie!");
    return false;
  }
  if (!spelling_to_fixed_trie_.Load(file)) {
    SONEL_ERROR("Failed to load spelling to fixed words trie!");
    return false;
  }
  if (!fixed_to_pron_trie_.Load(file)) {
    SONEL_ERROR("Failed to load words to pron trie!");
    return false;
  }
  if (!coder_.Load(file)) {
    SONEL_ERROR("Failed to load pron coder!");
    return false;
  }
  if (!removed_spellings_.Load(file)) {
    SONEL_ERROR("Failed to load pruned spelling dictionary!");
    return false;
  }
  if (!fixed_word_ids_.Load(file)) {
    SONEL_ERROR("Failed to load fixed words dictionary!");
    return false;
  }
  return tts::internal::CheckSectionsEnd(file, sections_end);
}

// The header must stay in step with the tokens ReadHeader and ReadType accept. Writing stops at
// the first section that fails, leaving the earlier ones in the file.
bool MarisaLexicon::Save(tts::FileResource* file) const {
  file->fprintf("VELARTO_WORKS lexicon\n");
  file->fprintf("Format 05\n");
  return spelling_trie_.Save(file) && spelling_to_fixed_trie_.Save(file) &&
         fixed_to_pron_trie_.Save(file) && coder_.Save(file) && removed_spellings_.Save(file) &&
         fixed_word_ids_.Save(file);
}

bool MarisaLexicon::Compile(const TreeMap& params, const CombinedLexicon& lexicon,
                            const std::set<std::string>& removed_spellings,
                            std::map<std::string, unsigned int>* word_codes, bool allow_missing) {
  compiled_ = true;
  Timer timer;
  timer.Start();
  // The lexicon counts at most kMaxProns pronunciations of a word: a word
  // with more would read back with none.
  for (int i = 0; i < lexicon.Size(); ++i) {
    const LexiconProto_Entry& entry = *lexicon.Get(i);
    if (entry.p_size() > kMaxProns) {
      SONEL_ERROR("word ID \"%s\": %d pronunciations, at most %d can be compiled",
                  entry.id().c_str(), entry.p_size(), kMaxProns);
      return false;
    }
  }
  // Fills *word_codes, which all later steps use to connect words to their pronunciations.
  if (!coder_.Build(params, lexicon, kCompression, word_codes)) {
    SONEL_ERROR("Failed to encode pronunciations");
    return false;
  }
  LexiconCompressionHelper helper(params, lexicon);
  std::set<std::string> fixed;
  if (!helper.ExtractFixedWordIds(&fixed)) return false;
  // Clearing first keeps ids of an earlier compile out of the dictionary.
  fixed_word_ids_.Clear();
  for (const std::string& id : fixed) fixed_word_ids_.Add(id);
  // Dictionary keys are looked up below only after this build, since the lookup needs the finished
  // dictionary.
  if (!fixed_word_ids_.Build(kCompression)) {
    SONEL_ERROR("Failed to construct fixed word ID dictionary");
    return false;
  }
  // Two numbers belong to a fixed word. With key 7 and code 40 for lead_n, reading goes from lead0
  // to 7, from 7 to "lead_n", and from "lead_n" to 40, where the phonemes are.
  std::map<std::string, unsigned int> fixed_keys;
  std::map<std::string, unsigned int> fixed_prons;
  bool failed = false;
  for (const std::string& id : fixed) {
    auto code = word_codes->find(id);
    if (code == word_codes->end()) {
      SONEL_ERROR("Failed to locate encoding offset for word ID \"%s\"", id.c_str());
      // Failure is only noted here so that the loop logs every missing word before giving up. With
      // `allow_missing` the id stays in the dictionary but gets no pronunciation.
      if (!allow_missing) failed = true;
      continue;
    }
    unsigned int key = 0;
    // Each id was added just above, so a failed lookup is an error regardless of `allow_missing`.
    if (!fixed_word_ids_.Lookup(id, &key)) {
      SONEL_ERROR("word ID: \"%s\": failed to lookup key!", id.c_str());
      return false;
    }
    fixed_keys[id] = key;
    fixed_prons[id] = code->second;
  }
  if (failed) {
    SONEL_ERROR("Failed to locate encoding offset for some words. Failing.");
    return false;
  }
  // Passing false stores removed spellings without the "$" suffix, matching IsValidSpelling, which
  // looks up the bare spelling.
  if (!helper.ConstructMappings(fixed, removed_spellings, *word_codes, fixed_keys, false,
                                allow_missing)) {
    return false;
  }
  if (!spelling_trie_.BuildFromMap(helper.spelling_map(), kCompression) ||
      !spelling_to_fixed_trie_.BuildFromMap(helper.spelling_to_fixed_map(), kCompression) ||
      !fixed_to_pron_trie_.BuildFromMap(fixed_prons, kCompression)) {
    return false;
  }
  removed_spellings_.Clear();
  // Only the keys are kept; the zeros of the map have no use in a dictionary.
  for (const auto& item : helper.removed_spelling_map()) removed_spellings_.Add(item.first);
  if (!removed_spellings_.Build(kCompression)) return false;
  timer.Stop();
  SONEL_INFO(
      "===> Done. Compiled into:\n\t\t%d bytes of pronunciations,\n\t\t%d bytes of spelling "
      "trie,\n\t\t%d bytes of spelling-to-fixed_wordid trie,\n\t\t%d bytes of "
      "fixed_wordid-to-pron trie,\n\t\t%d bytes of removed spellings trie and \n\t\t%d bytes of "
      "fixed word ID storage\n\t\t... in %f ms ...",
      coder_.SizeInBytes(), static_cast<int>(spelling_trie_.SizeInBytes()),
      static_cast<int>(spelling_to_fixed_trie_.SizeInBytes()),
      static_cast<int>(fixed_to_pron_trie_.SizeInBytes()),
      static_cast<int>(removed_spellings_.SizeInBytes()),
      static_cast<int>(fixed_word_ids_.SizeInBytes()), timer.elapsed());
  return true;
}

// Writes the codes handed in, not anything stored in this object, because the names of words that
// are not fixed are not kept. A word lead_n with code 40 gives the line "lex.wordid.lead_n 40 ;".
bool MarisaLexicon::SaveWordIdMapping(tts::FileResource* file,
                                      const std::map<std::string, unsigned int>& word_codes) const {
  for (const auto& item : word_codes) {
    file->fprintf("lex.wordid.%s %d ;\n", item.first.c_str(), static_cast<int>(item.second));
  }
  return true;
}

std::vector<std::string> MarisaLexicon::FixedWordIds() const {
  std::vector<std::string> keys;
  std::vector<unsigned int> ids;
  // The empty prefix matches every key. The key numbers are collected because the call returns
  // them too, and are then ignored.
  fixed_word_ids_.PrefixSearch("", &keys, &ids);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Recovers spellings from the keys: each spelling has a key for word 0, so the candidates are the
// keys ending in "0" with that digit removed. A key such as s10 is ambiguous and is settled by
// looking for its predecessors.
std::vector<std::string> MarisaLexicon::InspectSpellings() const {
  std::set<std::string> keys;
  for (const MarisaKeyValueTrie<unsigned int>* trie : {&spelling_trie_, &spelling_to_fixed_trie_}) {
    std::vector<std::string> found;
    std::vector<unsigned int> ids;
    trie->dictionary().PrefixSearch("", &found, &ids);
    keys.insert(found.begin(), found.end());
  }
  // True when `key` is the key of word m >= 1 of the spelling key.substr(0, cut)
  // for some cut, that is when that spelling's keys 0 to m-1 all exist.
  auto continues_shorter = [&keys](const std::string& key) {
    // For s10 the cut after "s" gives m = 10. If s0 to s9 all exist, the key is word 10 of "s";
    // otherwise it is word 0 of "s1". ConstructMappings refuses lexicons in which both readings
    // would hold.
    for (size_t cut = 1; cut < key.size(); ++cut) {
      const std::string number = key.substr(cut);
      // Word numbers of 1 and above are written without leading zeros, so a part starting with "0"
      // cannot be one. The limit of six digits keeps std::stoi within the range of int.
      if (number[0] == '0' || number.size() > 6 || !IsNumericWordId(number)) continue;
      const std::string shorter = key.substr(0, cut);
      const int m = std::stoi(number);
      int n = 0;
      while (n < m && keys.count(shorter + std::to_string(n)) > 0) ++n;
      if (n == m) return true;
    }
    return false;
  };
  std::vector<std::string> spellings;
  for (const std::string& key : keys) {
    // The bare key "0" would yield an empty spelling and is left out.
    if (key.size() < 2 || key.back() != '0' || continues_shorter(key)) continue;
    spellings.push_back(key.substr(0, key.size() - 1));
  }
  // Removing the last digit can change the order: "a-b0" sorts before "a0", but "a" sorts before
  // "a-b".
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

// Takes the spellings from the text lexicon, since this type cannot list its own through
// AllSpellings. Names are not compared, because a word that is not fixed has only a number here.
bool MarisaLexicon::CompareToOther(const Lexicon& other) const {
  if (other.IsCompiled()) {
    SONEL_WARN("Can only compare spelling-only lexicon against combined lexicon!");
    return true;
  }
  SONEL_INFO("Comparing against combined lexicon ...");
  for (const std::string& spelling : other.AllSpellings()) {
    const std::vector<std::string> original = other.WordIdsFromSpelling(spelling);
    const std::vector<std::string> compressed = WordIdsFromSpelling(spelling);
    if (original.size() != compressed.size()) {
      SONEL_ERROR(
          "Spelling \"%s\": Mismatching number of word IDs: %d in combined lex and %d in "
          "compressed",
          spelling.c_str(), static_cast<int>(original.size()),
          static_cast<int>(compressed.size()));
      return false;
    }
    // Position i means the same word on both sides, because the keys were numbered in the order of
    // WordIdsFromSpelling.
    for (size_t i = 0; i < original.size(); ++i) {
      if (!Contains(compressed[i])) {
        SONEL_ERROR("Failed to find numeric word ID (original: \"%s\") in the compressed lexicon",
                    original[i].c_str());
        return false;
      }
      const int count = other.NumProns(original[i]);
      const int compressed_count = NumProns(compressed[i]);
      if (count != compressed_count) {
        SONEL_ERROR(
            "word ID \"%s\": Mismatching number of pronunciations (original: %d vs. compressed: "
            "%d)!",
            original[i].c_str(), count, compressed_count);
        return false;
      }
      for (int v = 0; v < count; ++v) {
        // Both calls give plain phonemes: the two-argument PronAsVector strips the marker, which
        // would otherwise count as an extra phone.
        const std::vector<std::string> a = other.PronAsVector(original[i], v);
        const std::vector<std::string> b = PronAsVector(compressed[i], v);
        if (a.size() != b.size()) {
          SONEL_ERROR(
              "word ID \"%s\", variant %d: Mismatching number of phones (original: %d vs. "
              "compressed: %d)!",
              original[i].c_str(), v, static_cast<int>(a.size()), static_cast<int>(b.size()));
          return false;
        }
        if (a != b) {
          SONEL_ERROR(
              "word ID \"%s\", variant %d: Mismatching phones (original: %s vs. compressed: %s)!",
              original[i].c_str(), v, string_utils::UnSplitString(a).c_str(),
              string_utils::UnSplitString(b).c_str());
          return false;
        }
      }
    }
  }
  return true;
}

// The caller owns the returned lexicon; nullptr reports failure.
Lexicon* LexiconLoader::Load(tts::FileResource* file) {
  if (!file->is_memory_mapped()) {
    SONEL_ERROR("Lexicons must be loaded from persistent memory mapped resources");
    return nullptr;
  }
  file->rewind();
  // Without rewinding, the file is left just after the header, which is where MarisaLexicon::Load
  // expects the first section.
  const Lexicon::Type type = Lexicon::ReadType(file, false);
  if (type != Lexicon::COMPRESSED_SPELLINGS_MARISA) {
    SONEL_ERROR("Bad lexicon (bad type - invalid or obsolete)!");
    return nullptr;
  }
  // Held by a unique_ptr so that a partly loaded lexicon is freed on the failure path.
  std::unique_ptr<MarisaLexicon> lexicon(new MarisaLexicon);
  if (!lexicon->Load(file, false)) {
    SONEL_ERROR("Failed to load type %d (%s) lexicon", static_cast<int>(type),
                Lexicon::TypeToString(type).c_str());
    return nullptr;
  }
  return lexicon.release();
}

}  // namespace sonel
}  // namespace speech
