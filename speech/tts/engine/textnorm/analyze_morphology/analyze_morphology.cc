/*
 * Flattens the names of all tokens into one word list, has it analysed in a single call, and hands
 * the results back through a parallel list of token indexes. Run therefore walks the tokens twice:
 * first to collect words and give nameless class tokens their defaults, then to write analyses and
 * composed features. Init must come before Run, which dereferences both pointers that Init stores.
 */
#include "speech/tts/engine/textnorm/analyze_morphology/analyze_morphology.h"

#include "grammar/utf8/utf8_utils.h"
#include "nlp/morphology/morphology_utilities.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/stress_assigner.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {

using ::nlp::morphology::MorphologyUtilities;

std::vector<std::string> CurrentFeatureValues(const std::string& features) {
  std::vector<std::string> values;
  std::string piece;
  // The added comma ends the last piece like the others, so no flush is needed after the loop.
  // Underscores are deleted wherever they stand: "__sg,,gen" gives "sg" and "gen", and "a_b" would
  // give "ab".
  for (const char c : features + ",") {
    if (c == '_') continue;
    if (c != ',') {
      piece += c;
    } else if (!piece.empty()) {
      values.push_back(piece);
      piece.clear();
    }
  }
  return values;
}

std::vector<std::string> TokenNameWords(const std::string& name, const std::string& stress_mark) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(' ', start);
    if (end == std::string::npos) end = name.size();
    if (end > start)
      words.push_back(RemoveStressIfAny(name.substr(start, end - start), stress_mark));
    start = end + 1;
  }
  return words;
}

void AnalyzeMorphology::Init(const nlp::morphology::PortableSequenceAnalyzer& analyzer,
                             const AttributeMap& attribute_map, const std::string& stress_mark) {
  analyzer_ = &analyzer;
  attribute_map_ = &attribute_map;
  stress_mark_ = stress_mark;
}

bool AnalyzeMorphology::Run(Utterance* utterance) const {
  LinguisticStructure* linguistic = utterance->mutable_linguistic();
  std::vector<std::string> words;
  std::vector<int> owners;
  for (int i = 0; i < linguistic->tokens_size(); ++i) {
    Token* token = linguistic->mutable_tokens(i);
    if (token->has_name()) {
      const std::string& name = token->name();
      // Checked before the name is split. A failure ends Run at once and undoes nothing: nameless
      // class tokens earlier in the utterance keep the defaults they have just received.
      if (!Utf8Utils::IsStructurallyValid(name.data(), static_cast<int>(name.size()))) {
        LOG(ERROR) << "Token name is not valid UTF8: [" << name << "].";
        return false;
      }
      for (std::string& word : TokenNameWords(name, stress_mark_)) {
        // owners[k] is the token index of words[k], so the two lists must grow together. Indexes
        // never decrease, which keeps the words of one token adjacent.
        owners.push_back(i);
        words.push_back(std::move(word));
      }
    } else if (token->type() == Token::SEMIOTIC_CLASS) {
      // The last argument, false, keeps features the token already has; the write in the second
      // loop passes true and replaces them.
      if (!TokenMorphoSyntaxManipulator::PutOnToken(attribute_map_->default_features(), token,
                                                    false)) {
        LOG(ERROR) << "Failed to set default morphosyntactic features!";
        return false;
      }
    }
  }
  std::vector<nlp::morphology::AttributeMap> analyses;
  if (!analyzer_->Analyze(words, &analyses, nullptr)) {
    LOG(ERROR) << "Morphological analysis failed!";
  }
  // Words the analyzer did not reach have empty analyses.
  analyses.resize(words.size());
  VLOG(1) << "Morphological attributes: " << MorphologyUtilities::AttributesToString(analyses);
  for (size_t j = 0; j < words.size(); ++j) {
    Token* token = linguistic->mutable_tokens(owners[j]);
    if (token->has_name() && !token->name().empty()) {
      token->mutable_syntax()->add_ondrima_analyzer_features(
          MorphologyUtilities::AttributesToString(analyses[j]));
    }
    // True for the first word of each token, as its words are adjacent. Later words add their
    // analysis strings but do not affect the features.
    const bool first = j == 0 || owners[j] != owners[j - 1];
    if (token->type() != Token::SEMIOTIC_CLASS || !first) continue;
    std::string current;
    TokenMorphoSyntaxManipulator::GetFromToken(*token, &current);
    std::string features;
    attribute_map_->ComposeFeatures(analyses[j], CurrentFeatureValues(current), &features);
    // With the analysis POS=OTHER and current features "__xyz" no slot is filled, so the default
    // replaces "__xyz".
    if (features.empty()) {
      features = attribute_map_->default_features();
      VLOG(1) << "Empty analysis for token \"" << token->name() << "\", "
              << "setting features to default \"" << features << "\"";
    }
    if (!TokenMorphoSyntaxManipulator::PutOnToken(features, token, true)) {
      LOG(ERROR) << "Failed to set morphosyntactic features on token \"" << token->name() << "\"!";
      return false;
    }
  }
  VLOG(1) << "AnalyzeMorphology: Tokens\n"
          << LinguisticStructureHelper(*linguistic).TokensToString() << "\n\n";
  return true;
}

}  // namespace tts
}  // namespace speech
