// The constant-one source of every bias of the network: a layer of one unit
// named "bias" whose output is a row of ones, one per column of the sequence.
// Each layer that takes a bias has its own weights from it (prefix + "_bias").
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_BIAS_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_BIAS_LAYER_H_

#include <map>
#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class BiasLayer : public Layer {
 public:
  BiasLayer(const LayerSpec& spec, NeuralNetwork* network)
      : Layer(spec, network) {}

  void ForwardPass() override {}
  void ForwardPass(const Matrix&) override {}
  void UpdateSequence(int, bool) override {}
  void GetState(std::map<std::string, Matrix>*) const override {}
  void SetState(const std::map<std::string, Matrix>&) override {}
  // Ones for L columns (L > 0) or the network's batch size x unroll length;
  // the step counts are left alone.
  void ResetForNewSequence(int sequence_length) override;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_BIAS_LAYER_H_
