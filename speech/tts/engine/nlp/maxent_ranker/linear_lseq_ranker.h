// speech::tts::LinearLseqRanker: tags each character of a word with A (read
// as a word) or L (spelled as letters), admitting only one run of each kind
// in either order, by a linear model over hashed string features.
//
// speech::tts::LseqFeatureExtractor describes one candidate tagging by
// character n-grams (2 to 5) of "#word#", of its abstraction by a grammar
// rule (one character per character) and of "#tagging#", the word length
// and, for mixed taggings, whether the read part is a lexicon spelling.
//
// The model is a CompactRankerModel: weights indexed by the FarmHash32
// fingerprint of a feature modulo the number of weights. Set up once; every
// other call is const. The grammar manager and lexicon are borrowed.
#ifndef SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_LINEAR_LSEQ_RANKER_H_
#define SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_LINEAR_LSEQ_RANKER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/tts/engine/nlp/maxent_ranker/ranker_model.pb.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

namespace speech {
namespace tts {

class LseqFeatureExtractor {
 public:
  // Stores both (either may be null); true.
  bool Setup(const GrmManager* grm, const Lexicon* lexicon);

  // Appends the features of `tagging` for `word`, abstracted by `rule`.
  // False when the rewrite fails (nothing logged) or the lengths disagree
  // ("Size mismatch between ..." at ERROR).
  bool ExtractFeatures(const std::string& word, const std::string& tagging,
                       const std::string& rule, std::vector<std::string>* features) const;
  // The same with the abstraction already made (`abstract` is the
  // rewritten word, without boundary marks).
  bool ExtractFeaturesWithAbstraction(const std::string& word, const std::string& tagging,
                                      const std::string& abstract,
                                      std::vector<std::string>* features) const;
  // The grammar's byte rewrite of `input` by `rule`; false without a
  // grammar or when the rule rejects it.
  bool ApplyRule(const std::string& rule, const std::string& input, std::string* output) const;
  // False without a lexicon.
  bool ContainsSpelling(const std::string& spelling) const;
  // *text = chars[begin] ... chars[end - 1] concatenated.
  void Slice(const std::vector<std::string>& chars, int begin, int end, std::string* text) const;

 private:
  const GrmManager* grm_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
};

class LinearLseqRanker {
 public:
  // `rule` is the abstraction rule of the feature extractor.
  explicit LinearLseqRanker(const std::string& rule);

  bool Setup(const GrmManager* grm, const Lexicon* lexicon);

  // Copies the weights. False after "Unknown hash function: <name>" unless
  // the model names "FarmHash32", and after "Ranker model has no weights."
  // for a model without weights (its hash modulus would be zero).
  bool LoadModel(const CompactRankerModel& model);
  // Always false: only compact models are loaded.
  bool LoadModel(const LinearRankerModel& model);

  // The 2n admissible taggings of a word of n characters: all A, all L,
  // then L^i A^(n-i) and A^i L^(n-i) for i = 1 ... n-1.
  void MakeVariants(const std::string& word, std::vector<std::string>* variants) const;
  // The best tagging (the earliest of equal scores); empty when features
  // cannot be extracted or no candidate scores above the lowest float.
  void PredictTagging(const std::string& word, std::string* best) const;
  // The sum of the weights of the features.
  float ScoreVariantFarmHash32(const std::vector<std::string>& features) const;

 private:
  typedef float (LinearLseqRanker::*ScoreFunction)(const std::vector<std::string>&) const;

  ScoreFunction score_ = nullptr;
  int64_t size_ = 0;
  std::vector<float> weights_;
  LseqFeatureExtractor extractor_;
  const std::string rule_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_NLP_MAXENT_RANKER_LINEAR_LSEQ_RANKER_H_
