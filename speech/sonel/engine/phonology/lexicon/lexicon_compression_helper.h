// What compiling a text lexicon into format 05 needs beside the coder:
//
// - ParamsWordIdExtractor collects the word ids the voice parameters name
//   (grammars and parameters refer to them by name, so they must keep their
//   text): "text_norm.all_explicit_wordids" lists dotted paths to parameter
//   entries holding word ids (nested maps are walked whole; lists of
//   strings hold space-separated ids); "text_norm.exclude_wordids" lists ids
//   never to collect; "sil" is always collected.
// - LexiconCompressionHelper adds every homograph's ids to those ("fixed"
//   ids; the others become numbers) and computes the spelling keys: the
//   word at position i of a spelling's sorted word ids has the key spelling
//   + i in decimal ("lead0", "lead1"). Spellings whose keys would coincide
//   ("s" + 10 and "s1" + 0) are refused: a compiled lexicon could not tell
//   them apart.
//
// Failures log through the engine-core logger and return false, leaving the
// sets and maps partly filled.
#ifndef SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_COMPRESSION_HELPER_H_
#define SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_COMPRESSION_HELPER_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {

class CombinedLexicon;

extern const char kSilence[];            // "sil"
extern const char kAllWordIdsKey[];      // "all_explicit_wordids"
extern const char kExcludeWordIdsKey[];  // "exclude_wordids"

// Every byte is a digit 0 to 9 (true for the empty string).
bool IsNumericWordId(const std::string& word_id);

class ParamsWordIdExtractor {
 public:
  explicit ParamsWordIdExtractor(const TreeMap& params) : params_(params) {}

  // The ids named through "text_norm.all_explicit_wordids", and "sil".
  bool ExtractWordIds(std::set<std::string>* word_ids) const;
  // The ids under each dotted path (except `excluded`), and "sil". A path
  // must end in a nested map or a list of strings.
  bool ExtractWordIds(const std::vector<std::string>& paths, const std::set<std::string>& excluded,
                      std::set<std::string>* word_ids) const;

 private:
  const TreeMap& params_;
};

class LexiconCompressionHelper {
 public:
  static const char kPronEndMarker[];        // "|"
  static const char kRemovedSpellSuffix[];   // "$"
  static const char kWordIdListEndMarker[];  // "$"
  static const char kSilence[];              // "sil"
  static constexpr int kMaxProns = 3;

  // Neither argument is owned; both must outlive the helper.
  LexiconCompressionHelper(const TreeMap& params, const CombinedLexicon& lexicon)
      : params_(params), lexicon_(lexicon) {}

  // Adds the parameters' ids and every homograph's ids to *fixed.
  bool ExtractFixedWordIds(std::set<std::string>* fixed) const;
  // Fills the three maps: spelling key to the word's code, spelling key to
  // the fixed-dictionary key of a fixed word, removed spelling (followed by
  // "$" with `append_suffix`) to 0, or the single key "___" when there are
  // none. `allow_missing` is not read.
  bool ConstructMappings(const std::set<std::string>& fixed,
                         const std::set<std::string>& removed_spellings,
                         const std::map<std::string, unsigned int>& word_codes,
                         const std::map<std::string, unsigned int>& fixed_keys, bool append_suffix,
                         bool allow_missing);

  const std::map<std::string, unsigned int>& spelling_map() const { return spelling_map_; }
  const std::map<std::string, unsigned int>& spelling_to_fixed_map() const {
    return spelling_to_fixed_map_;
  }
  const std::map<std::string, unsigned int>& removed_spelling_map() const {
    return removed_spelling_map_;
  }

 private:
  const TreeMap& params_;
  const CombinedLexicon& lexicon_;
  std::map<std::string, unsigned int> spelling_map_;
  std::map<std::string, unsigned int> spelling_to_fixed_map_;
  std::map<std::string, unsigned int> removed_spelling_map_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_PHONOLOGY_LEXICON_LEXICON_COMPRESSION_HELPER_H_
