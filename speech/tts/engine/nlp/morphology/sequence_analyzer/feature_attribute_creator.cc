/*
 * Turns a lexicon lookup into a candidate list that holds at least one entry whenever the call
 * returns true. The two languages differ in how they treat a failed lookup and in which candidates
 * they patch. The lexicon is only borrowed, while each features maker is a new heap object.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/feature_attribute_creator.h"

#include "speech/portable/compat/logging.h"

namespace nlp {
namespace morphology {

bool RussianFeatureAttributeCreator::GetLexiconAttributes(
    bool /*sentence_initial*/, const std::string& word,
    std::vector<AttributeMap>* analyses) const {
  if (!lexicon_->Analyses(word, AttributeMap(), analyses)) {
    LOG(ERROR) << "Lexicon analyses failed for '" << word << "'";
    return false;
  }
  // An empty candidate is added first, so that back() is valid and the defaults below have
  // something to fill.
  if (analyses->empty()) analyses->emplace_back();
  // Inserting leaves a key that is already there untouched: a last candidate with POS NOUN keeps
  // it and gains only the missing BASE_FORM.
  analyses->back().insert({"BASE_FORM", word});
  analyses->back().insert({"POS", "UNK"});
  return true;
}

void RussianFeatureAttributeCreator::GetCompatibleValues(const std::string& attribute,
                                                         const std::string& value,
                                                         std::set<std::string>* values) const {
  values->clear();
  // Attribute and value must both match, so number "locative" yields only itself.
  if (attribute == "case" && value == "locative") {
    *values = {"prepositional", "locative"};
  } else if (attribute == "case" && value == "vocative") {
    *values = {"nominative", "vocative"};
  } else {
    // Every other case value agrees with itself, as every other attribute.
    values->insert(value);
  }
}

FeaturesMaker* RussianFeatureAttributeCreator::CreateFeaturesMaker() const {
  return new RussianFeaturesMaker(1, 1, 5);
}

PolishFeatureAttributeCreator::PolishFeatureAttributeCreator(const Lexicon* lexicon)
    : FeatureAttributeCreator(lexicon), case_converter_(i18n::languages::POLISH) {}

bool PolishFeatureAttributeCreator::GetLexiconAttributes(
    bool sentence_initial, const std::string& word,
    std::vector<AttributeMap>* analyses) const {
  // Clearing after a failure drops partial results and sends the word down the unknown-word path.
  if (!lexicon_->Analyses(word, AttributeMap(), analyses)) analyses->clear();
  // Comes before the lower-casing, so an unknown initial "Kot" also ends with the lemma "kot".
  if (analyses->empty()) analyses->push_back({{"POS", "UNKN"}, {"BASE_FORM", word}});
  if (sentence_initial) {
    for (AttributeMap& analysis : *analyses) {
      const auto it = analysis.find("BASE_FORM");
      if (it != analysis.end()) it->second = case_converter_.ToLower(it->second);
    }
  }
  return true;
}

void PolishFeatureAttributeCreator::GetCompatibleValues(const std::string& /*attribute*/,
                                                        const std::string& value,
                                                        std::set<std::string>* values) const {
  values->clear();
  values->insert(value);
}

FeaturesMaker* PolishFeatureAttributeCreator::CreateFeaturesMaker() const {
  return new PolishFeaturesMaker(1, 1, 5);
}

}  // namespace morphology
}  // namespace nlp
