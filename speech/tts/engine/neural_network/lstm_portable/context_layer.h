// Stacks a window of past frames: the output at step t is the concatenation
// of the input frames t - k for the layer's offsets k (window_size w gives
// 0, 1, ..., w - 1), zero before the start of the history. The history
// carries over between forward passes of one batch entry until
// UpdateSequence resets it. No weights are applied.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONTEXT_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONTEXT_LAYER_H_

#include <map>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class ContextLayer : public Layer {
 public:
  // The most frames one context layer stacks (offsets 0 to 1,023).
  static constexpr int kMaxFrames = 1024;

  // The layer description must carry the ContextLayerSpec extension (a fatal check).
  // Offsets that are missing, negative, not strictly increasing or from
  // kMaxFrames on, a window_size below 1 or above kMaxFrames, an index
  // beside a window_size, or an output wider than kMaxUnits refuse the layer.
  ContextLayer(const LayerSpec& spec, NeuralNetwork* network);

  // Offsets times the width of one input frame.
  int num_output_units(const std::string& endpoint) const override;
  void ForwardPass() override;
  void ForwardPass(const Matrix& input) override;
  // Training: the error at the input frames, each frame gathering the error
  // of every output step it was copied into.
  void BackwardPass() override;
  void UpdateSequence(int batch_index, bool reset) override;
  void ResetForNewSequence(int sequence_length) override;
  void RequestParameters(const std::map<Connection, const SparseMatrix*>&,
                         const SparseMatrix*) override {}
  void UpdateWeights() override {}
  // Fatal: not implemented.
  void GetState(std::map<std::string, Matrix>* state) const override;
  void SetState(const std::map<std::string, Matrix>& state) override;

 private:
  ContextLayerSpec context_spec_;
  int num_context_frames = 0;
  int history_length = 0;
  Matrix history;
  std::vector<bool> reset_flags;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONTEXT_LAYER_H_
