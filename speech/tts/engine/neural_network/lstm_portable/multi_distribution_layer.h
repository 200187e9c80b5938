// An output layer cut into consecutive row ranges, the sub-layers, each with
// its own activation and loss (squared error, cross entropy after a
// logistic or softmax, Itakura-Saito divergence); the loss of a child
// sub-layer can be gated by the target of a parent (weight_dep: child row j
// times parent target row j mod parent units). Rows carry loss weights
// (loss_weight, else 1).
//
// Itakura-Saito with the model's output standard deviations sigma scales
// the difference by sigma_r^beta, beta rising linearly from 0 at training
// step isd_time_step_t0 to 1 at isd_time_step_t1 (ComputeBeta); while beta
// is not 1 every loss value of such a sub-layer carries an added 10.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MULTI_DISTRIBUTION_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MULTI_DISTRIBUTION_LAYER_H_

#include <memory>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/activation.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {

class MultiDistributionLayer : public OutputLayer {
 public:
  // Constructs and runs Initialize(). The OutputLayerSpec must carry the
  // MultiDistributionLayerSpec extension (a fatal check).
  static Layer* Create(const LayerSpec& spec, NeuralNetwork* network);

  MultiDistributionLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~MultiDistributionLayer() override;

  // Refuses the layer for: loss weights whose count is not num_units, no
  // sub-layers, a sub-layer without an OutputLayerSpec, sub-layer units
  // that do not add up to num_units, an activation and loss that do not
  // pair, a sub-layer that is itself CTC, aligner or recurrent output ("Not
  // implemented.") or multi-distribution ("Not supported."), a weight_dep
  // naming no sub-layer, and output standard deviations fewer than the
  // rows.
  void Initialize();

  using OutputLayer::ForwardPass;
  // Each sub-layer's rows through its own activation.
  void ForwardPass(const Matrix& input) override;
  // Training: the gradient of the metric at the net input (cross entropy:
  // (y - T) * w directly). Output gradients are fatal.
  void BackwardPass() override;
  // Sum over rows of loss weight times the row's summed loss.
  float CalculateMultiDistributionMetric() const override;

  float ComputeBeta() const;

  // Row offsets: sub-layer i owns rows offsets[i] .. offsets[i + 1] - 1.
  const std::vector<int>& offsets() const { return offsets_; }

 private:
  // The target as a dense matrix (fatal when its shape is not y_'s).
  Matrix Target() const;
  // The per-element loss L, gated by weight_dep.
  Matrix Loss() const;
  // Multiplies each child's rows of `m` by its parent's target rows.
  void ApplyDependencies(const Matrix& target, Matrix* m) const;

  MultiDistributionLayerSpec md_spec_;
  std::vector<float> loss_weights_;
  std::vector<std::unique_ptr<Activation>> activations_;
  std::vector<int> offsets_;
  bool usable_ = false;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_MULTI_DISTRIBUTION_LAYER_H_
