// speech::sonel::AnalyzeMorphology (declared in analyze_morphology_module.h).
#include <utility>
#include <vector>

#include "grammar/utf8/utf8_utils.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel2/arch/converters.h"
#include "speech/sonel2/modules/analyze_morphology/analyze_morphology_module.h"
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology.h"

namespace speech {
namespace sonel {

using ::nlp::morphology::MorphologyUtilities;

// Init decides the ownership. When owns_ is false the caller must keep both objects alive for as
// long as Run may be called.
AnalyzeMorphology::~AnalyzeMorphology() {
  if (owns_) {
    delete attribute_map_;
    delete analyzer_;
  }
}

// Stores the two pointers as they are and copies only the stress mark. Run uses both pointers
// without a null check, so Init has to come first.
void AnalyzeMorphology::Init(const tts::nlp::morphology::PortableSequenceAnalyzer* analyzer,
                             const tts::AttributeMap* attribute_map,
                             const std::string& stress_mark, bool owns) {
  analyzer_ = analyzer;
  attribute_map_ = attribute_map;
  stress_mark_ = stress_mark;
  owns_ = owns;
}

// Collects the words of all tokens into one list, analyzes them in a single call and hands the
// results back to the tokens. owners runs parallel to words: if token 0 gives two words and token
// 1 gives one, it is {0, 0, 1}.
bool AnalyzeMorphology::Run(Utterance* utterance) const {
  std::vector<std::string> words;
  std::vector<int> owners;
  for (int i = 0; utterance->Token(i) != nullptr; ++i) {
    sonel::Token* token = utterance->Token(i);
    if (token->has_name()) {
      const std::string& name = token->name();
      // Checked before the name is split into words. On failure no analysis has been added, though
      // earlier nameless tokens may already have their default features.
      if (!Utf8Utils::IsStructurallyValid(name.data(), static_cast<int>(name.size()))) {
        SONEL_ERROR("Token name is not valid UTF8: [%s]", name.c_str());
        return false;
      }
      for (std::string& word : tts::TokenNameWords(name, stress_mark_)) {
        owners.push_back(i);
        words.push_back(std::move(word));
      }
    } else if (token->type() == sonel::Token::SEMIOTIC_CLASS) {
      if (!TokenMorphoSyntaxManipulator::PutOnToken(attribute_map_->default_features(), token,
                                                    false)) {
        SONEL_ERROR("Failed to set default morphosyntactic features!");
        return false;
      }
    }
  }
  std::vector<::nlp::morphology::AttributeMap> analyses;
  if (!analyzer_->Analyze(words, &analyses, nullptr)) {
    SONEL_ERROR("Morphological analysis failed!");
  }
  // A failed analysis is logged but does not end the run. Resizing keeps analyses[j] valid for
  // every word, with an empty map where no result came back.
  analyses.resize(words.size());
  // The texts of the debug lines are made only when they are written.
  const bool debug = Logger::GetLevel() <= LOG_LEVEL_DEBUG;
  if (debug) {
    SONEL_DEBUG("Ondrima analyzer attributes:%s",
                MorphologyUtilities::AttributesToString(analyses).c_str());
  }
  for (size_t j = 0; j < words.size(); ++j) {
    sonel::Token* token = utterance->Token(owners[j]);
    // Runs for every word, so a token of two words gets two entries in word order.
    if (token->has_name() && !token->name().empty()) {
      token->mutable_syntax()->add_ondrima_analyzer_features(
          MorphologyUtilities::AttributesToString(analyses[j]));
    }
    // Only a token's first word sets its morphosyntactic features; with owners {0, 0, 1} those are
    // words 0 and 2.
    const bool first = j == 0 || owners[j] != owners[j - 1];
    if (token->type() != sonel::Token::SEMIOTIC_CLASS || !first) continue;
    std::string current;
    TokenMorphoSyntaxManipulator::GetFromToken(*token, &current);
    std::string features;
    // The values already on the token go into the composition. If nothing comes out, the defaults
    // are used.
    attribute_map_->ComposeFeatures(analyses[j], tts::CurrentFeatureValues(current), &features);
    if (features.empty()) {
      features = attribute_map_->default_features();
      SONEL_DEBUG("Empty analysis for token \"%s\", setting features to default \"%s\"",
                  token->name().c_str(), features.c_str());
    }
    if (!TokenMorphoSyntaxManipulator::PutOnToken(features, token, true)) {
      SONEL_ERROR("Failed to set morphosyntactic features on token \"%s\"",
                  token->name().c_str());
      // Tokens handled before this one keep their new features.
      return false;
    }
  }
  if (debug) SONEL_DEBUG("AnalyzeMorphology: Tokens\n%s\n\n", utterance->PrintTokens().c_str());
  return true;
}

}  // namespace sonel
}  // namespace speech
