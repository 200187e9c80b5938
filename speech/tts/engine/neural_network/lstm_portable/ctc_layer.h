// An output layer trained with connectionist temporal classification: its
// target is a label sequence l without timing (the rows of the 1 entries of
// the target, column by column), and its error comes from a forward-backward
// pass in log space over every alignment of the extended sequence
// l' = blank, l1, blank, ..., lU, blank to the output frames after the
// network's output delay. With repeated_labels (the default) a label may
// last several frames and equal neighbours need a blank between them;
// without, a label lasts one frame and equal neighbours may touch. It
// decodes its own output greedily (best row per frame, repeats merged,
// blanks dropped) to count label errors, word errors and hits. One batch
// entry: every column is one time step.
//
// alpha(s, t) includes the output at t, beta(s, t) excludes it; both are
// natural logarithms, -infinity outside the band of states that can still
// reach the end.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CTC_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CTC_LAYER_H_

#include <string>
#include <utility>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {

class CTCLayer : public OutputLayer {
 public:
  // The OutputLayerSpec must carry the CTCLayerSpec extension (a fatal
  // check).
  static Layer* Create(const LayerSpec& spec, NeuralNetwork* network,
                       int output_delay);

  // The blank is the row of "<epsilon>" in the network's output symbol
  // table; without a network, or when the table lacks it (a warning), the
  // last row. A blank outside the rows refuses the layer.
  CTCLayer(const LayerSpec& spec, NeuralNetwork* network, int output_delay);
  ~CTCLayer() override;

  // Training: dy_ = y - posterior of each row per frame, times the loss
  // multiplier; zero (with a warning) when the frames after the delay
  // cannot hold the target; the output itself when no alignment is
  // possible; the output gradients when they are set.
  void BackwardPass() override;
  void SetDenseTarget(const Matrix& target) override;
  void SetSparseTarget(const SparseMatrix& target) override;
  // (edit distance of target and decoded labels, target length).
  std::pair<int, int> NumLabelErrors() override;
  // The same over words: labels spelled by the output symbol table, a
  // "<space>" symbol ending a non-empty word.
  std::pair<int, int> NumGraphemeWordErrors() override;
  // (target label i, whether decoded label i is it).
  std::vector<std::pair<int, bool>> GetTargetsHits() override;
  // Greedy decoding of the output after the delay.
  virtual void GetActivationIndices();

  void CalculateForwardVariables();
  void CalculateBackwardVariables();
  void CalculateGradient();
  // Rebuilds the target and extended label lists from the target (an entry
  // other than 0 and 1 is fatal).
  void GetTargetIndices();

  // exp(x), 0 for -infinity.
  static float ExpWithInfinity(float x);
  // ln(e^a + e^b) with -infinity as zero.
  static float AddLogProb(float a, float b);

  int blank_index() const { return blank_index_; }
  int output_delay() const { return output_delay_; }
  const std::vector<int>& target_indices() const { return target_indices_; }
  const std::vector<int>& extended_labels() const { return extended_labels_; }
  const std::vector<int>& activation_indices() const {
    return activation_indices_;
  }
  const Matrix& forward_variables() const { return alpha_; }
  const Matrix& backward_variables() const { return beta_; }

 private:
  // The frames after the delay (0 when there are none).
  int Frames() const;
  // Whether state s at frame t lies in the band.
  bool Allowed(int s, int t, int frames) const;
  float LogOutput(int row, int t) const;

  int output_delay_;
  CTCLayerSpec ctc_spec_;
  int blank_index_;
  std::vector<int> target_indices_;
  std::vector<int> extended_labels_;
  std::vector<int> activation_indices_;
  Matrix alpha_;
  Matrix beta_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CTC_LAYER_H_
