// Training of one layer-graph LSTM model on whole-sentence sequences, with
// a linear output and squared error on normalised targets, through the
// network's own passes (SetTarget, BackwardPass, UpdateModel) and the
// parameter store's optimiser (Model::UpdateWeight).
//
// Parallel and deterministic: each of `threads` workers runs its sentences
// of a minibatch (sentence i to worker i mod threads) through a network
// over a GradientStore, which reads the weights of the shared model and
// keeps each sentence's gradients apart instead of stepping. The gradients
// are summed in sentence order, divided by the minibatch's frame count and
// applied in one optimiser step per parameter. A minibatch holds sentences
// of similar lengths (its window of the shuffled order sorted by length),
// so that its workers wait little for the longest. lrand48 is seeded with the
// seed before the weights are drawn (the model spec's weights_spec) and
// the epochs are shuffled by a generator of the trainer's own, so the same
// seed gives the same model bits whatever the thread count. Dropout layers
// are refused: their draws would depend on which thread runs a sentence.
#ifndef TOOLS_LSTM_TRAINER_TRAINER_H_
#define TOOLS_LSTM_TRAINER_TRAINER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/voice_building/nn/trainer/nn_data_stats.pb.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"
#include "tools/lstm_trainer/training_data.h"

namespace lstm_trainer {

struct TrainerOptions {
  // Architecture (neural_network), optimiser (learning_rate, momentum,
  // gradient and weight limits) and initial weights (weights_spec).
  lstm_portable::ModelSpec spec;
  int epochs = 10;
  uint64_t seed = 1;
  int threads = 1;
  // Sentences per optimiser step.
  int batch_sentences = 4;
  // Loss weights of chosen target dimensions (index, weight > 0; the others
  // weigh 1): a dimension of weight w is normalised by its standard
  // deviation over sqrt(w), so that its squared error counts w times, and
  // the model stores that deviation, which its users denormalise with.
  std::vector<std::pair<int, float>> target_weights;
  // The learning rate of the last epoch over the model file's (in (0, 1]): epoch
  // e of E steps with the model file's rate times final_rate^((e - 1) / (E - 1)).
  float final_rate = 1.0f;
};

struct EpochReport {
  int epoch = 0;                // 0: the initial weights
  double training_loss = 0;     // mean squared error per target value, normalised
  double heldout_loss = 0;
  int64_t frames = 0;           // training frames of the epoch
  double seconds = 0;           // wall time of the epoch's training
};

// Trains for options.epochs over `training`, measuring the held-out loss
// before the first epoch and after each, and fills `best` with the model
// of the best held-out epoch: the architecture, every parameter (the
// training step counter excepted) and the normalisation of `stats`. Each
// report goes to `on_epoch` (may be empty) as it is made. The sentences of
// `training` and `heldout` are normalised in place, so that the data is
// held once (their values are the normalised ones afterwards). False (with
// `error`) for an architecture the trainer does not take, data that do not
// fit it, statistics of other lengths, or a loss that is not finite.
bool Train(const TrainerOptions& options, std::vector<Sequence>* training,
           std::vector<Sequence>* heldout, const speech::sonel::nn::NNDataStatsProto& stats,
           lstm_portable::SerializedModel* best, std::vector<EpochReport>* reports,
           const std::function<void(const EpochReport&)>& on_epoch, std::string* error);

}  // namespace lstm_trainer

#endif  // TOOLS_LSTM_TRAINER_TRAINER_H_
