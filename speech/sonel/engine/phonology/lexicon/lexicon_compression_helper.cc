/*
 * Decides which word ids keep their text in a compiled lexicon and turns every spelling into
 * numbered lookup keys. Ids come from the parameters, by following dotted paths through nested
 * maps, and from the homographs of the text lexicon. The caller then gives the words their codes
 * and the fixed ids their dictionary keys, and hands both back to ConstructMappings, which needs
 * them complete. Id sets are added to and not cleared, whereas the three result maps start empty
 * on each ConstructMappings call.
 */
#include "speech/sonel/engine/phonology/lexicon/lexicon_compression_helper.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"

namespace speech {
namespace sonel {

// The header's extern declarations give these constants external linkage; a const array at
// namespace scope would otherwise be local to this file.
const char kSilence[] = "sil";
const char kAllWordIdsKey[] = "all_explicit_wordids";
const char kExcludeWordIdsKey[] = "exclude_wordids";

const char LexiconCompressionHelper::kPronEndMarker[] = "|";
const char LexiconCompressionHelper::kRemovedSpellSuffix[] = "$";
const char LexiconCompressionHelper::kWordIdListEndMarker[] = "$";
const char LexiconCompressionHelper::kSilence[] = "sil";
// The value stands in the class. Before C++17 this definition is also needed wherever the constant
// is bound to a reference.
constexpr int LexiconCompressionHelper::kMaxProns;

namespace {

// Takes the id by value because it is stripped in place. Exclusion is tested on the stripped text,
// so " lead " is excluded by "lead"; repeated ids merge in the set.
void AddId(std::string id, const std::set<std::string>& excluded, std::set<std::string>* ids) {
  string_utils::StripWhitespace(&id);
  if (!id.empty() && excluded.count(id) == 0) ids->insert(id);
}

// One element may carry several ids: "one two" adds "one" and "two". An empty piece is dropped by
// AddId.
void TakeList(const std::vector<std::string>& list, const std::set<std::string>& excluded,
              std::set<std::string>* ids) {
  for (const std::string& element : list) {
    for (const std::string& piece : string_utils::SplitString(element, ' ')) {
      AddId(piece, excluded, ids);
    }
  }
}

// Every list of strings and single string anywhere below `map`.
void Walk(const TreeMap& map, const std::set<std::string>& excluded, std::set<std::string>* ids) {
  // A single string below a map is taken whole as one id and not split at spaces. Values of other
  // kinds, such as numbers, are passed over without a message.
  for (const auto& entry : map.entries()) {
    const Val* value = entry.second;
    if (value->feats() != nullptr) {
      Walk(*value->feats(), excluded, ids);
    } else if (value->string_list() != nullptr) {
      TakeList(*value->string_list(), excluded, ids);
    } else if (value->string_value() != nullptr) {
      AddId(*value->string_value(), excluded, ids);
    }
  }
}

// Resolves one path component per call: for "text_norm.words.units" it looks up "text_norm" and
// recurses into that map with "words.units". The component without a dot is the target.
bool Collect(const TreeMap& map, const std::string& path, const std::set<std::string>& excluded,
             std::set<std::string>* ids) {
  const size_t dot = path.find('.');
  if (dot != std::string::npos) {
    const std::string prefix = path.substr(0, dot);
    if (!map.contains(prefix)) {
      SONEL_ERROR("Prefix \"%s\" not found in the params", prefix.c_str());
      return false;
    }
    const Val* value = map.GetVal(prefix);
    // A value in the middle of a path must be a map, or the rest of the path has nothing to be
    // looked up in.
    if (value->feats() == nullptr) {
      SONEL_ERROR("Can't access atomic value \"%s\" as a feature", prefix.c_str());
      return false;
    }
    return Collect(*value->feats(), path.substr(dot + 1), excluded, ids);
  }
  if (!map.contains(path)) {
    SONEL_ERROR("Feature \"%s\" is not in the params", path.c_str());
    return false;
  }
  const Val* value = map.GetVal(path);
  if (value->feats() != nullptr) {
    Walk(*value->feats(), excluded, ids);
    return true;
  }
  if (value->string_list() != nullptr) {
    TakeList(*value->string_list(), excluded, ids);
    return true;
  }
  // A single value is no list of word ids: refused rather than guessed at.
  SONEL_ERROR("Feature \"%s\" holds neither word ID lists nor a list of word IDs", path.c_str());
  return false;
}

}  // namespace

// Leading zeros pass too. Since the empty string passes, a caller that goes on to parse the digits
// has to refuse it separately, as MarisaLexicon::SetKey does.
bool IsNumericWordId(const std::string& word_id) {
  for (char c : word_id) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ParamsWordIdExtractor::ExtractWordIds(std::set<std::string>* word_ids) const {
  // A missing entry and one that is not a map are treated alike, so everything below may rely on a
  // map.
  const Val* text_norm = params_.contains("text_norm") ? params_.GetVal("text_norm") : nullptr;
  if (text_norm == nullptr || text_norm->feats() == nullptr) {
    SONEL_ERROR("Text normalization configuration not loaded!");
    return false;
  }
  const TreeMap& config = *text_norm->feats();
  const Val* all = config.contains(kAllWordIdsKey) ? config.GetVal(kAllWordIdsKey) : nullptr;
  if (all == nullptr || all->string_list() == nullptr) {
    SONEL_ERROR("Explicit word ID list \"text_norm.%s\" not defined!", kAllWordIdsKey);
    return false;
  }
  std::set<std::string> excluded;
  // The exclusion list is optional, and a value that is not a list of strings counts as no
  // exclusions.
  if (config.contains(kExcludeWordIdsKey)) {
    const Val* exclude = config.GetVal(kExcludeWordIdsKey);
    if (exclude->string_list() != nullptr) {
      // Elements are taken whole, unlike those of the collected lists, so each excluded id needs
      // an element of its own.
      excluded.insert(exclude->string_list()->begin(), exclude->string_list()->end());
    }
  }
  return ExtractWordIds(*all->string_list(), excluded, word_ids);
}

// Paths start at the root of the parameters, not inside "text_norm". The first path that fails
// ends the extraction, with the ids of earlier paths already in the set.
bool ParamsWordIdExtractor::ExtractWordIds(const std::vector<std::string>& paths,
                                           const std::set<std::string>& excluded,
                                           std::set<std::string>* word_ids) const {
  for (const std::string& path : paths) {
    SONEL_INFO("Extracting word IDs from \"%s\" ...", path.c_str());
    if (!Collect(params_, path, excluded, word_ids)) {
      SONEL_ERROR("Failed to extract word IDs from \"%s\"!", path.c_str());
      return false;
    }
  }
  // Added after the exclusions have been applied, so "sil" is present even when it is listed as
  // excluded.
  word_ids->insert(kSilence);
  // The number includes ids the caller had already put into the set.
  SONEL_INFO("Extracted %d word IDs", static_cast<int>(word_ids->size()));
  return true;
}

bool LexiconCompressionHelper::ExtractFixedWordIds(std::set<std::string>* fixed) const {
  if (!ParamsWordIdExtractor(params_).ExtractWordIds(fixed)) {
    SONEL_ERROR("Failed to extract word IDs from the params");
    return false;
  }
  SONEL_INFO("Extracting homographs ...");
  int count = 0;
  // All words of a spelling with several words become fixed together.
  // MarisaLexicon::WordIdsFromSpelling depends on this: once word 0 is found among the fixed
  // words, it reads the remaining words from the same trie.
  for (const auto& homograph : lexicon_.FindHomographs()) {
    fixed->insert(homograph.second.begin(), homograph.second.end());
    // Counts ids per spelling, so a word under two homographs counts twice here but is in the set
    // once.
    count += static_cast<int>(homograph.second.size());
  }
  SONEL_INFO("Extracted %d homographs from combined lexicon.", count);
  SONEL_INFO("Will hardcode total of %d word IDs.", static_cast<int>(fixed->size()));
  return true;
}

// Example: "lead" has the words lead_n and lead_v with codes 40 and 52 and fixed keys 7 and 9.
// spelling_map_ gets lead0 to 40 and lead1 to 52, and spelling_to_fixed_map_ gets lead0 to 7 and
// lead1 to 9. A word that is not fixed appears in the first map only.
bool LexiconCompressionHelper::ConstructMappings(
    const std::set<std::string>& fixed, const std::set<std::string>& removed_spellings,
    const std::map<std::string, unsigned int>& word_codes,
    const std::map<std::string, unsigned int>& fixed_keys, bool append_suffix, bool) {
  SONEL_DEBUG("[trie] Compiling spellings ...");
  spelling_map_.clear();
  spelling_to_fixed_map_.clear();
  removed_spelling_map_.clear();
  const std::vector<std::string> spellings = lexicon_.AllSpellings();
  std::map<std::string, std::string> owners;  // spelling key to its spelling
  std::map<std::string, size_t> counts;       // spelling to its number of words
  int positions = 0;
  for (const std::string& spelling : spellings) {
    const std::vector<std::string> ids = lexicon_.WordIdsFromSpelling(spelling);
    counts[spelling] = ids.size();
    // `positions` runs on across spellings and so totals all pairs of spelling and word, while `i`
    // restarts and forms the key.
    for (size_t i = 0; i < ids.size(); ++i, ++positions) {
      const std::string key = spelling + std::to_string(i);
      const std::string& word_id = ids[i];
      auto code = word_codes.find(word_id);
      // Each word of each spelling needs a code; the last parameter does not soften this.
      if (code == word_codes.end()) {
        SONEL_ERROR("Failed to locate encoding offset for word ID \"%s\"", word_id.c_str());
        return false;
      }
      // emplace leaves an existing entry untouched, so on a clash the first owner is still there
      // to be named in the message.
      auto owner = owners.emplace(key, spelling);
      if (!owner.second) {
        SONEL_ERROR("Spelling key \"%s\" of \"%s\" is also a key of \"%s\"", key.c_str(),
                    spelling.c_str(), owner.first->second.c_str());
        return false;
      }
      spelling_map_.emplace(key, code->second);
      if (fixed.count(word_id) > 0) {
        auto fixed_key = fixed_keys.find(word_id);
        if (fixed_key != fixed_keys.end()) spelling_to_fixed_map_.emplace(key, fixed_key->second);
      }
    }
  }
  // A lookup walks a spelling's keys until one is missing, so the key after
  // a spelling's last word must not belong to another spelling.
  for (const auto& count : counts) {
    // Example: "s" with ten words owns s0 to s9, and "s1" with one word owns s10. No key
    // coincides, yet a lookup of "s" would run on into s10 and return an eleventh word. This needs
    // all owners, hence a second pass.
    auto owner = owners.find(count.first + std::to_string(count.second));
    if (owner != owners.end()) {
      SONEL_ERROR("Spelling key \"%s\" of \"%s\" would continue the words of \"%s\"",
                  owner->first.c_str(), owner->second.c_str(), count.first.c_str());
      return false;
    }
  }
  SONEL_INFO("Done (%d spellings and %d unique out of total %d word IDs)",
             static_cast<int>(spellings.size()), static_cast<int>(spelling_map_.size()),
             positions);
  if (!removed_spellings.empty()) {
    for (const std::string& spelling : removed_spellings) {
      // Only the key carries information; the value 0 fills the map's value type.
      removed_spelling_map_[append_suffix ? spelling + kRemovedSpellSuffix : spelling] = 0;
    }
    SONEL_INFO("Added %d pruned spellings", static_cast<int>(removed_spellings.size()));
  } else {
    // Keeps the map from being empty when nothing was removed, so the dictionary built from it has
    // at least one key.
    removed_spelling_map_["___"] = 0;
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
