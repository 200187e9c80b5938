// speech::tts::nlp::morphology::SuffixLexicon: every candidate analysis of a
// word form with its lemma. Whole word forms are stored in one trie, word
// endings in another (both reversed, normalised to NFC and, when the lexicon
// is case-insensitive, lower-cased); a form that is not stored whole takes
// the attribute set of its longest stored ending. Each analysis carries an
// "edit" rule that rebuilds the lemma from the form:
//   - empty: the lemma is the form;
//   - seven "_"-separated fields strip_new-ending_keep_drop_infix_prefix_
//     new-beginning: remove strip characters at the end and append
//     new-ending ('#' there copies an aligned digit of the form, from
//     digit_copy_offset characters before the end on); with keep > 0,
//     replace the drop characters before the kept keep characters by infix;
//     remove prefix characters at the start and put new-beginning there;
//   - anything else: the lemma itself.
// Lemmas follow the casing of the form when the lexicon is case-insensitive.
//
// Stored form (little-endian): the language code (int32 length and bytes);
// int32 digit_copy_offset; int32 digit_param2; one byte case-insensitive;
// the whole-form and ending tries (MarisaKeyValueTrie<uint16>: reversed key
// -> attribute-set id); int32 set_count (at least 1); the attribute sets
// (ShrunkArrayStorage of uint32: set_count index entries, then the sets'
// elements; index[k] ends set k, the last entry is the last set's length;
// an element is (name id << 16 | value id), 0xFFFFFFFF between analyses);
// the dictionary of names (each with one trailing separator character) and
// values ("+++" for the empty value).
//
// Loading checks the index of the attribute sets and the element count, so
// that no later lookup reads outside the stored arrays. The tries are
// checked only for their sizes (see the report in suffix_lexicon.cc).
// Failures log an ERROR line and return false.
#ifndef SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SUFFIX_LEXICON_H_
#define SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SUFFIX_LEXICON_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/packed/shrunk_array.h"
#include "i18n/unicode/utf8_case_converter.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace nlp {
namespace morphology {

// Constants shared by the lexicon and its builder.
struct SuffixLexiconUtils {
  static const char kEditAttribute[];  // "edit"
  static const char kNormalizedDigit;  // '#'
};

// A lexicon of analyses.
class Lexicon {
 public:
  virtual ~Lexicon() = default;
  // Every candidate analysis of `word` that agrees with `required`.
  virtual bool Analyses(const std::string& word, const AttributeMap& required,
                        std::vector<AttributeMap>* analyses) const = 0;
};

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

using ::nlp::morphology::AttributeMap;

// A lexicon stored in a data file.
class MorphologicalLexicon : public ::nlp::morphology::Lexicon {
 public:
  virtual bool Load(FileResource* resource) = 0;
  virtual bool Save(FileResource* resource) const = 0;
};

class SuffixLexiconBuilder;

class SuffixLexicon : public MorphologicalLexicon {
 public:
  SuffixLexicon();
  ~SuffixLexicon() override;

  // Clears `analyses` and fills it with the candidates whose attributes
  // agree with `required` (an attribute they lack agrees), each with
  // "BASE_FORM" set. True with no analyses for an unknown word; false when
  // the word cannot be normalised, the stored set is damaged, or a candidate
  // has no "edit" attribute.
  bool Analyses(const std::string& word, const AttributeMap& required,
                std::vector<AttributeMap>* analyses) const override;

  bool Load(FileResource* resource) override;
  bool Save(FileResource* resource) const override;

  // The lookup key of `word`: NFC, lower case when case-insensitive, and
  // reversed by character. False when normalisation fails.
  bool NormalizeAndReverse(const std::string& word, std::string* key) const;
  // The lemma of `word` by `rule`; empty when the rule cannot apply.
  std::string MapBetweenFullAndBaseForm(const std::string& word, const std::string& rule) const;
  // `text` in the casing of `word`.
  std::string MatchOriginalCasing(const std::string& word, const std::string& text) const;

  // The analyses of attribute set `set_id`.
  bool UncompressAttributeSet(uint32_t set_id, std::set<AttributeMap>* analyses) const;

  int32_t set_count() const { return set_count_; }
  bool case_insensitive() const { return case_insensitive_; }
  int32_t digit_copy_offset() const { return digit_copy_offset_; }

 private:
  friend class SuffixLexiconBuilder;

  bool GetAttributeSetOffset(uint32_t set_id, uint32_t* count, uint32_t* start) const;
  bool Element(uint64_t position, uint32_t* value) const;
  std::string MatchMixedCase(const std::string& word, const std::string& text) const;
  bool SelectMatchingCandidatesAndAddMappingWordForm(const std::set<AttributeMap>& candidates,
                                                     const AttributeMap& required,
                                                     const std::string& word,
                                                     std::vector<AttributeMap>* out) const;
  // Checks the attribute-set index and binds the element reader.
  bool BindAttributeSets();

  std::string language_code_;
  int32_t digit_copy_offset_ = 0;
  int32_t digit_param2_ = 0;
  bool case_insensitive_ = true;
  std::unique_ptr<Utf8CaseConverter> case_converter_;
  speech::sonel::MarisaKeyValueTrie<unsigned short> explicit_forms_;
  speech::sonel::MarisaKeyValueTrie<unsigned short> suffixes_;
  int32_t set_count_ = 0;
  speech::sonel::ShrunkArrayStorage attribute_sets_;
  std::unique_ptr<ShrunkArray::Reader> set_reader_;
  uint64_t element_count_ = 0;  // 0 until the sets are bound
  speech::sonel::MarisaDictionary names_and_values_;
};

// Builds a SuffixLexicon in memory from whole forms and endings with their
// analyses (each analysis an attribute map with an "edit" rule).
class SuffixLexiconBuilder {
 public:
  // The separator that ends every stored attribute name.
  static const char kNameSeparator = '\x1f';

  SuffixLexiconBuilder(const std::string& language_code, bool case_insensitive,
                       int32_t digit_copy_offset, int32_t digit_param2 = 0);

  // Whole forms and endings as written (normalised and reversed here); a
  // second call for one key replaces its analyses.
  void AddForm(const std::string& form, const std::vector<AttributeMap>& analyses);
  void AddEnding(const std::string& ending, const std::vector<AttributeMap>& analyses);

  // Replaces the content of `lexicon`; false (after an ERROR line) when a
  // key cannot be normalised, an analysis is empty, or there are more than
  // 65536 sets, names or values.
  bool Build(SuffixLexicon* lexicon) const;

 private:
  std::string language_code_;
  bool case_insensitive_;
  int32_t digit_copy_offset_;
  int32_t digit_param2_;
  std::map<std::string, std::set<AttributeMap>> forms_;
  std::map<std::string, std::set<AttributeMap>> endings_;
};

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SUFFIX_LEXICON_H_
