// The learners of crf_trainer: L-BFGS over the L2-regularised negative
// log-likelihood of a linear-chain CRF (TaggerImpl::gradient), and the
// averaged perceptron (TaggerImpl::collins). Both are deterministic for a
// given training file: the CRF objective is summed in eight fixed blocks of
// sentences, whatever the number of threads, and the perceptron visits the
// sentences in file order.
#ifndef TOOLS_CRF_TRAINER_CRF_LEARNER_H_
#define TOOLS_CRF_TRAINER_CRF_LEARNER_H_

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "crfpp_tts/encoder_feature_index.h"
#include "crfpp_tts/lattice.h"
#include "crfpp_tts/tagger.h"

namespace crfpp_tts {
namespace trainer {

// The training sentences with their feature lists, numbered by one
// EncoderFeatureIndex.
class TrainingSet {
 public:
  // Sentences are summed in this many blocks.
  static constexpr size_t kBlocks = 8;

  // Reads the templates and the training rows (tab- or space-separated
  // columns, the tag last, a blank line between sentences). False with the
  // reason in *error.
  bool Open(const std::string& template_file, const std::string& train_file, std::string* error);

  EncoderFeatureIndex* index() { return &index_; }
  const std::vector<std::unique_ptr<TaggerImpl>>& sentences() const { return sentences_; }
  size_t tokens() const { return tokens_; }

 private:
  EncoderFeatureIndex index_;
  std::unique_ptr<Allocator> allocator_;
  std::vector<std::unique_ptr<TaggerImpl>> sentences_;
  size_t tokens_ = 0;
};

struct LearnerOptions {
  // L2 regularisation: the objective adds |w|^2 / (2 c).
  double c = 1.0;
  int iterations = 100;
  int threads = 1;
  // L-BFGS stops when the objective's relative change stays below this for
  // three iterations.
  double tolerance = 1e-5;
  // One progress line per iteration, or none.
  std::ostream* log = nullptr;
};

// The objective and its gradient at `alpha` (one evaluation of an L-BFGS
// iteration); *errors receives the tokens Viterbi tags wrongly.
double CrfObjective(TrainingSet* set, const std::vector<double>& alpha,
                    const LearnerOptions& options, std::vector<double>* gradient, size_t* errors);

// L-BFGS from zero weights; *alpha receives the learned weights.
void TrainCrf(TrainingSet* set, const LearnerOptions& options, std::vector<double>* alpha);

// One perceptron pass over the sentences in order: w and the averaging sum
// u are updated at every mistake (step `*step`, counted per sentence).
// Returns the tokens tagged wrongly during the pass.
size_t PerceptronPass(TrainingSet* set, std::vector<double>* w, std::vector<double>* u,
                      double* step);

// Averaged perceptron from zero weights; stops early after a pass without
// mistakes.
void TrainPerceptron(TrainingSet* set, const LearnerOptions& options, std::vector<double>* alpha);

}  // namespace trainer
}  // namespace crfpp_tts

#endif  // TOOLS_CRF_TRAINER_CRF_LEARNER_H_
