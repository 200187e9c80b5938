// The sequence analyzer: one chosen morphological analysis per word token of
// a sentence. For every token it asks the language's creator for the lexicon
// candidates, makes the sentence's context features, and per token lets the
// classifier models of the pack choose a candidate (each model scores the
// candidates by the probability of their value for its attribute), decides
// whether the word is out of vocabulary (the predicted part of speech agrees
// with no candidate, or a predicted prefix differs), and writes the output
// analysis: part of speech and the configured attributes of that part of
// speech resolved against the models, the lemma from the candidate (or the
// word with its predicted prefixes peeled off, out of vocabulary). Russian
// then marks forms of "быть" and suppletive plurals and fixes the case of
// numbers and animate accusatives (russian_lexicon_utils.h).
//
//   MorphologyPack pack;           // outlives the analyzer
//   pack.Load(resource);
//   PortableSequenceAnalyzer analyzer;
//   analyzer.Init("ru", &pack);
//   std::vector<AttributeMap> analyses;
//   analyzer.Analyze({"Мама", "мыла", "раму", "."}, &analyses, nullptr);
//
// Failures log an ERROR line and return false: a token without candidates
// ("No analyses for word: ..."), and a pack whose parts disagree (a
// candidate without "POS" or "BASE_FORM", no model for "POS" or for a
// configured attribute, a part of speech the configuration does not know).
#ifndef SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SEQUENCE_ANALYZER_H_
#define SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SEQUENCE_ANALYZER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "speech/tts/engine/learning/grad_boost/model.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/feature_attribute_creator.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/morphology_pack.h"

BASE_DECLARE_string(sequence_analyzer_debug_attribute);

namespace nlp {
namespace morphology {

// The analyzer interface.
class Analyzer {
 public:
  virtual ~Analyzer() = default;
  // One analysis per token in `analyses`; `other` is not written.
  virtual bool Analyze(const std::vector<std::string>& tokens, std::vector<AttributeMap>* analyses,
                       std::vector<AttributeMap>* other) const = 0;
  bool Analyze(const std::vector<std::string>& tokens, std::vector<AttributeMap>* analyses) const {
    return Analyze(tokens, analyses, nullptr);
  }
};

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

typedef std::vector<grad_boost::Event> Instance;

class SequenceAnalyzer : public ::nlp::morphology::Analyzer {
 public:
  SequenceAnalyzer() = default;
  ~SequenceAnalyzer() override;

  // Takes `creator`; `pack` is not owned and must outlive the analyzer.
  // False after "The pack has no model for attribute " and the name when
  // the pack lacks a model its configuration needs (MissingModel); the
  // analyzer is then not initialised.
  bool Init(::nlp::morphology::FeatureAttributeCreator* creator, const MorphologyPack* pack);

  using ::nlp::morphology::Analyzer::Analyze;
  bool Analyze(const std::vector<std::string>& tokens, std::vector<AttributeMap>* analyses,
               std::vector<AttributeMap>* other) const override;
  // The language's rules after disambiguation; none here.
  virtual void PostProcess(const std::vector<std::string>& /*tokens*/,
                           std::vector<AttributeMap>* /*analyses*/) const {}

  // Disambiguation steps, in the order Analyze runs them per token.
  void FeaturesToInstance(const std::set<std::string>& features, Instance* instance) const;
  // The index of the chosen candidate (0 for one candidate); `candidates`
  // must not be empty.
  int ChooseBestAnalysis(const std::vector<AttributeMap>& candidates,
                         const Instance& instance) const;
  // *oov: the word is to be treated as out of vocabulary. False (after an
  // ERROR line) when the pack's parts disagree.
  bool ShouldAssumeOOV(const std::vector<AttributeMap>& candidates, const Instance& instance,
                       int best, bool* oov) const;
  // The output value of `attribute`: the lexicon-compatible value when it is
  // among the most probable classes (within `ratio`), else the most probable
  // value other than "NONE" (empty when there is none). False without a
  // model for the attribute.
  bool ResolveWithPrediction(const std::string& attribute, const Instance& instance, double ratio,
                             const std::string& lexicon_value, std::string* value) const;
  bool ConvertAnalysis(const AttributeMap& candidate, const Instance& instance,
                       AttributeMap* out) const;
  bool ConvertAnalysisAsOOV(const AttributeMap& candidate, const Instance& instance,
                            const std::string& token, AttributeMap* out) const;

  // The largest probability among `values` (0.0 when none has one), and in
  // *best (when given) its value, the first one listed on a tie.
  static double GetMax(const std::map<std::string, double>& probabilities,
                       const std::set<std::string>& values, std::string* best);
  // `word` with the analysis' "PRE_" values cut from its front, longest
  // first; *ok (when given): every one was cut.
  static std::string PeelPrefixes(const std::string& word, const AttributeMap& analysis,
                                  bool* ok = nullptr);

 private:
  const grad_boost::Model* FindModel(const std::string& name) const;

  std::unique_ptr<::nlp::morphology::FeatureAttributeCreator> creator_;
  std::unique_ptr<::nlp::morphology::FeaturesMaker> features_maker_;
  std::map<std::string, const grad_boost::Model*> models_;
  const ::nlp::morphology::Config* config_ = nullptr;
  const speech::sonel::MarisaDictionary* feature_ids_ = nullptr;
  double attribute_ratio_threshold_ = 1.0;
  double pos_ratio_threshold_ = 1.0;
  std::set<std::string> freely_predicted_attributes_;  // never filled
};

class RussianSequenceAnalyzer : public SequenceAnalyzer {
 public:
  bool Init(const MorphologyPack* pack);
  // Analyses the tokens with every "-" read as "--".
  bool Analyze(const std::vector<std::string>& tokens, std::vector<AttributeMap>* analyses,
               std::vector<AttributeMap>* other) const override;
  void PostProcess(const std::vector<std::string>& tokens,
                   std::vector<AttributeMap>* analyses) const override;
};

// The language switch over one pack: "ru" or "pl".
class PortableSequenceAnalyzer {
 public:
  // False (after an ERROR line) for another language, keeping the analyzer
  // made before; "Failed to initialize analyzer for language " and the code
  // when the new one fails.
  bool Init(const std::string& language, const MorphologyPack* pack);
  // False before a successful Init.
  bool Analyze(const std::vector<std::string>& tokens, std::vector<AttributeMap>* analyses,
               std::vector<AttributeMap>* other) const;

 private:
  std::unique_ptr<::nlp::morphology::Analyzer> analyzer_;
};

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_SEQUENCE_ANALYZER_H_
