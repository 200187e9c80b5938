// Feature-attribute creators: the language policy of the sequence analyzer.
// A creator fetches a token's lexicon candidates with the language's
// defaults, names the model classes that agree with a lexicon value, and
// makes the language's features maker.
//
//   Russian: unknown words get {"BASE_FORM": word, "POS": "UNK"}; the last
//   candidate gets those defaults where it lacks them; a lexicon failure
//   fails. Compatible values: case "locative" -> {prepositional, locative},
//   "vocative" -> {nominative, vocative}, any other value -> {value}.
//   Polish: unknown words get {"POS": "UNKN", "BASE_FORM": word};
//   sentence-initial lemmas are lower-cased; never fails. Compatible
//   values: {value}.
#ifndef SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURE_ATTRIBUTE_CREATOR_H_
#define SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURE_ATTRIBUTE_CREATOR_H_

#include <set>
#include <string>
#include <vector>

#include "i18n/unicode/utf8_case_converter.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/features_maker.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"

namespace nlp {
namespace morphology {

class FeatureAttributeCreator {
 public:
  // `lexicon` is not owned and must outlive the creator.
  explicit FeatureAttributeCreator(const Lexicon* lexicon) : lexicon_(lexicon) {}
  virtual ~FeatureAttributeCreator() = default;

  // The candidates of `word` with the language's defaults.
  virtual bool GetLexiconAttributes(bool sentence_initial, const std::string& word,
                                    std::vector<AttributeMap>* analyses) const = 0;
  // Clears `values` and adds the model classes that agree with `value`.
  virtual void GetCompatibleValues(const std::string& attribute, const std::string& value,
                                   std::set<std::string>* values) const = 0;
  virtual bool HasLexiconIds() const { return false; }
  // A new features maker, owned by the caller.
  virtual FeaturesMaker* CreateFeaturesMaker() const = 0;

 protected:
  const Lexicon* lexicon_;
};

class RussianFeatureAttributeCreator : public FeatureAttributeCreator {
 public:
  using FeatureAttributeCreator::FeatureAttributeCreator;
  bool GetLexiconAttributes(bool sentence_initial, const std::string& word,
                            std::vector<AttributeMap>* analyses) const override;
  void GetCompatibleValues(const std::string& attribute, const std::string& value,
                           std::set<std::string>* values) const override;
  FeaturesMaker* CreateFeaturesMaker() const override;
};

class PolishFeatureAttributeCreator : public FeatureAttributeCreator {
 public:
  explicit PolishFeatureAttributeCreator(const Lexicon* lexicon);
  bool GetLexiconAttributes(bool sentence_initial, const std::string& word,
                            std::vector<AttributeMap>* analyses) const override;
  void GetCompatibleValues(const std::string& attribute, const std::string& value,
                           std::set<std::string>* values) const override;
  FeaturesMaker* CreateFeaturesMaker() const override;

 private:
  speech::tts::Utf8CaseConverter case_converter_;
};

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

// The engine's creators, over a stored lexicon.
class RussianFeatureAttributeCreator : public ::nlp::morphology::RussianFeatureAttributeCreator {
 public:
  explicit RussianFeatureAttributeCreator(const MorphologicalLexicon* lexicon)
      : ::nlp::morphology::RussianFeatureAttributeCreator(lexicon) {}
};

class PolishFeatureAttributeCreator : public ::nlp::morphology::PolishFeatureAttributeCreator {
 public:
  explicit PolishFeatureAttributeCreator(const MorphologicalLexicon* lexicon)
      : ::nlp::morphology::PolishFeatureAttributeCreator(lexicon) {}
};

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURE_ATTRIBUTE_CREATOR_H_
