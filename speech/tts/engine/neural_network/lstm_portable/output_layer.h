// The layer that ends a layer graph. At inference it is a plain layer; for
// training and evaluation it holds the targets (a dense or a sparse target,
// or output gradients supplied from outside; each setter empties the other
// two), computes its error with the loss its activation pairs with (softmax
// or logistic with cross entropy, linear with squared error), weights the
// loss of chosen labels, and counts label errors and hits.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_OUTPUT_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_OUTPUT_LAYER_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

// Caller-owned scratch space of ComputeScore; no layer here reads or fills it.
class ScoringScratchpad {
 public:
  virtual ~ScoringScratchpad() = default;
};

class OutputLayer : public Layer {
 public:
  // The layer description must carry the OutputLayerSpec extension (a fatal check). With
  // a network, every weighted_loss label is looked up in the network's
  // output symbol table; a label it lacks, a label listed twice, or one whose
  // id is not below num_units refuses the layer.
  OutputLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~OutputLayer() override;

  // Training: dy_ = (y - T) * loss_multiplier, where T is the target with
  // every entry exactly 1.0 of a weighted label replaced by its weight (and
  // that column of y scaled by it, in place); or the output gradients when
  // they are set. An activation and loss that do not pair is a fatal check.
  void BackwardPass() override;

  virtual void SetDenseTarget(const Matrix& target);
  virtual void SetSparseTarget(const SparseMatrix& target);
  virtual void SetOutputGradients(const SparseMatrix& gradients);
  // (edit distance between the label sequences of target and output, the
  // length of the target's).
  virtual std::pair<int, int> NumLabelErrors();
  // (0, 0) here.
  virtual std::pair<int, int> NumGraphemeWordErrors();
  virtual float CalculateMultiDistributionMetric() const;
  virtual float CalculateLogLikelihood();
  // (target label, whether the output's largest unit is it) per targeted
  // column.
  virtual std::vector<std::pair<int, bool>> GetTargetsHits();
  // The net input of one unit at the first step (bias included).
  virtual float ComputeScore(int unit, ScoringScratchpad* scratchpad);
  virtual void PopulateScoringScratchpad(ScoringScratchpad* scratchpad);
  // Zeroes the output columns that have no target.
  virtual void DeactivateNonTargets();

  int index() const { return output_spec_.index(); }
  const Matrix& dense_target() const { return dense_target_; }
  const SparseMatrix& sparse_target() const { return sparse_target_; }
  const SparseMatrix& output_gradients() const { return output_gradients_; }
  // The error at the net input after BackwardPass.
  const Matrix& output_error() const { return dy_; }

 protected:
  // Helpers of the output layers that learn label sequences.

  // Levenshtein distance with unit costs.
  static int EditDistance(const std::vector<int>& reference,
                          const std::vector<int>& hypothesis);
  static int EditDistance(const std::vector<std::string>& reference,
                          const std::vector<std::string>& hypothesis);
  // (reference label i, whether hypothesis label i is it) per reference
  // label.
  static std::vector<std::pair<int, bool>> SequenceHits(
      const std::vector<int>& reference, const std::vector<int>& hypothesis);
  // The target as a sparse matrix: the dense target when one is set, else
  // the sparse one.
  SparseMatrix SparseTarget() const;
  // The row of "<epsilon>" in the network's output symbol table;
  // `without_network` without a network; the last row (with a warning) when
  // the table lacks it.
  int BlankRow(int without_network) const;
  // A fatal check that every label is a row of the output.
  void CheckTargetLabels(const std::vector<int>& labels) const;
  // Writes every stored output gradient, times the loss multiplier, into
  // dy_ (already sized like the gradients).
  void ScaleOutputGradientsIntoError();

  OutputLayerSpec output_spec_;

 private:
  Matrix dense_target_;
  SparseMatrix sparse_target_;
  SparseMatrix output_gradients_;
  std::unordered_map<int64_t, float> label_weights_;
  float loss_multiplier_ = 1.0f;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_OUTPUT_LAYER_H_
