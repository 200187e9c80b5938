// The layer that holds one of the network's inputs.
//
// The network hands it its data with SetOutput (dense) or SetSparseOutput
// (sparse); Output returns what was set last, without clocking or reversal.
// It computes and learns nothing. With constant_activation, a column whose
// step flag is set repeats the previous column.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_INPUT_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_INPUT_LAYER_H_

#include <map>
#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class InputLayer : public Layer {
 public:
  // The layer description must carry the InputLayerSpec extension (a fatal check).
  InputLayer(const LayerSpec& spec, NeuralNetwork* network);

  int index() const { return input_spec_.index(); }

  void ForwardPass() override {}
  void ForwardPass(const Matrix&) override {}
  void BackwardPass() override {}
  void UpdateWeights() override {}
  void UpdateSequence(int, bool) override {}
  void GetState(std::map<std::string, Matrix>*) const override {}
  void SetState(const std::map<std::string, Matrix>&) override {}
  Oneof Output(const std::string& endpoint) const override;
  // Fatal: nothing flows back into the network's input.
  Matrix InputError(const std::string& endpoint) const override;
  void SetOutput(const std::string& endpoint, const Matrix& value) override;
  void SetSparseOutput(const std::string& endpoint,
                       const SparseMatrix& value) override;

 private:
  void RepeatFlaggedSteps();

  InputLayerSpec input_spec_;
  Matrix dense_input_;
  SparseMatrix sparse_input_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_INPUT_LAYER_H_
