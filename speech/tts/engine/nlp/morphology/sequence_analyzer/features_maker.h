// nlp::morphology::FeaturesMaker and its Russian and Polish forms: one
// ordered set of feature strings per token of a sentence, from the tokens'
// texts and their lexicon candidates. The strings are the vocabulary of the
// classifier models, so their exact text is the contract with the models:
//   "Lex:<token>", a script class ("Ascii,LatinOnly", "Utf8,Digits", ...),
//   "<attribute>:<POS>:<value>" per candidate attribute (":ONLY" when every
//   candidate has it, "<attribute>:" when some lack it), each window feature
//   suffixed with ":<offset>" (-1, 0, 1); "Offset:<from start>,<from end>"
//   near the sentence edges; Russian adds "Suffix-<i>:<last i characters>"
//   and, after a token with a digit, "DigitFollowedBy-" + the next token's
//   features.
#ifndef SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURES_MAKER_H_
#define SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURES_MAKER_H_

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "nlp/morphology/morphology_utilities.h"

namespace nlp {
namespace morphology {

typedef std::vector<std::vector<AttributeMap>> CandidateLists;
typedef std::vector<std::set<std::string>> FeatureSets;

class FeaturesMaker {
 public:
  FeaturesMaker(int left_context = 1, int right_context = 1, int edge_window = 5);
  virtual ~FeaturesMaker() = default;

  // Both clear `features` and call GetFeatures; the part-of-speech
  // sequence is not used.
  virtual void GetPosFeatures(const CandidateLists& candidates,
                              const std::vector<std::string>& tokens,
                              const std::vector<AttributeMap>* reference,
                              FeatureSets* features) const;
  virtual void GetAttrFeaturesGivenPos(const std::vector<std::string>& pos_sequence,
                                       const CandidateLists& candidates,
                                       const std::vector<std::string>& tokens,
                                       const std::vector<AttributeMap>* reference,
                                       FeatureSets* features) const;
  // Features that are not spread over the window; none here.
  virtual void GetCustomizedFeaturesNotForWindow(const CandidateLists& candidates,
                                                 const std::vector<std::string>& tokens,
                                                 const std::vector<AttributeMap>* reference,
                                                 FeatureSets* features) const;
  // One token's own features: its attribute and lexical features.
  virtual void GetTokenFeatures(const std::vector<AttributeMap>& candidates,
                                const std::string& token, std::set<std::string>* out) const;
  virtual void GetAttributeFeatures(const std::vector<AttributeMap>& candidates,
                                    std::set<std::string>* out) const;
  virtual void GetLexicalFeatures(const std::string& token, std::set<std::string>* out) const;

  // The feature sets of a sentence; `candidates` has one list per token
  // (a different count is a fatal check).
  void GetFeatures(const CandidateLists& candidates, const std::vector<std::string>& tokens,
                   const std::vector<AttributeMap>* reference, FeatureSets* features) const;

  // Tools' configuration; the engine keeps these empty.
  void SetPrefixes(const std::unordered_set<std::string>& prefixes);
  void SetSuffixes(const std::unordered_set<std::string>& suffixes);
  void AddAttributeToIgnore(const std::string& name) { ignored_attributes_.insert(name); }
  bool IsIgnoredAttribute(const std::string& name) const {
    return ignored_attributes_.count(name) > 0;
  }

 private:
  std::unordered_set<std::string> prefixes_, suffixes_;
  size_t longest_prefix_ = 0, longest_suffix_ = 0;
  int left_context_, right_context_, edge_window_;
  std::unordered_set<std::string> ignored_attributes_;
};

class PolishFeaturesMaker : public FeaturesMaker {
 public:
  using FeaturesMaker::FeaturesMaker;
};

class RussianFeaturesMaker : public FeaturesMaker {
 public:
  using FeaturesMaker::FeaturesMaker;

  // Adds "Suffix-1" to "Suffix-3" to the base features.
  void GetLexicalFeatures(const std::string& token, std::set<std::string>* out) const override;
  // "DigitFollowedBy-" features after tokens with an ASCII digit.
  void GetCustomizedFeaturesNotForWindow(const CandidateLists& candidates,
                                         const std::vector<std::string>& tokens,
                                         const std::vector<AttributeMap>* reference,
                                         FeatureSets* features) const override;

 private:
  int suffix_feature_count_ = 3;
};

}  // namespace morphology
}  // namespace nlp

#endif  // SPEECH_TTS_ENGINE_NLP_MORPHOLOGY_SEQUENCE_ANALYZER_FEATURES_MAKER_H_
