// Drops units at random while training: each output entry is the input
// entry times 1/(1 - p), or 0 with probability p (p the layer's dropout probability).
// Built for inference it passes its input through unchanged. The mask draws
// from the process-wide lrand48 stream (see random_weights.h).
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_DROPOUT_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_DROPOUT_LAYER_H_

#include <map>
#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class DropoutLayer : public Layer {
 public:
  // The layer description must carry the DropoutLayerSpec extension (a fatal check); an
  // activation other than linear, or a probability outside [0, 1), refuses
  // the layer. `pass_through` is true for a network built for inference.
  DropoutLayer(const LayerSpec& spec, NeuralNetwork* network,
               bool pass_through);

  void ForwardPass() override;
  using Layer::ForwardPass;
  // Training: the error passes back through the kept entries (the
  // 1/(1 - p) factor is not applied to it). Needs the mask of a training
  // forward pass of the same shape (a fatal check).
  void BackwardPass() override;
  void RequestParameters(const std::map<Connection, const SparseMatrix*>&,
                         const SparseMatrix*) override {}
  void UpdateWeights() override {}
  void UpdateSequence(int, bool) override {}

 private:
  DropoutLayerSpec dropout_spec_;
  bool pass_through;
  Matrix mask;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_DROPOUT_LAYER_H_
