// Test helpers of the network tests: architecture specs in a few lines, a
// network that records the gradients its layers hand to the store, and a
// deterministic fill of every weight of a built network.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NETWORK_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NETWORK_TEST_UTIL_H_

#include <cstdint>
#include <map>
#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace testing {

inline LayerSpec* AddInput(ArchitectureSpec* arch, const std::string& name,
                           int units, int index = 0) {
  LayerSpec* spec = arch->add_layer();
  *spec = InputSpec(name, units);
  spec->MutableExtension(InputLayerSpec::ext)->set_index(index);
  return spec;
}

inline LayerSpec* AddLstm(ArchitectureSpec* arch, const std::string& name,
                          int cells, int recurrent_units = 0) {
  LayerSpec* spec = arch->add_layer();
  spec->set_name(name);
  spec->set_num_units(cells);
  spec->MutableExtension(LSTMLayerSpec::ext)
      ->set_num_recurrent_units(recurrent_units);
  return spec;
}

inline LayerSpec* AddRecurrent(ArchitectureSpec* arch, const std::string& name,
                               int units) {
  LayerSpec* spec = arch->add_layer();
  *spec = Spec(name, units, ACTIVATION_TANH);
  spec->MutableExtension(RecurrentLayerSpec::ext);
  return spec;
}

inline LayerSpec* AddOutput(ArchitectureSpec* arch, const std::string& name,
                            int units) {
  LayerSpec* spec = arch->add_layer();
  *spec = Spec(name, units, ACTIVATION_LINEAR);
  spec->MutableExtension(OutputLayerSpec::ext)
      ->set_loss_function(LOSS_SQUARED_ERROR);
  return spec;
}

inline void AddConnection(ArchitectureSpec* arch, const std::string& from,
                          const std::string& to, bool constant = false) {
  ConnectionSpec* connection = arch->add_connection();
  connection->set_from(from);
  connection->set_to(to);
  if (constant) connection->set_constant_weights(true);
}

// Keeps the gradients instead of applying them.
class RecordingNetwork : public NeuralNetwork {
 public:
  explicit RecordingNetwork(Model* model) : NeuralNetwork(model) {}
  void UpdateWeight(const std::string& name, const Matrix& gradient) override {
    gradients[name] = gradient;
  }
  std::map<std::string, Matrix> gradients;
};

// Every internal and connection weight of the built network, filled with
// deterministic values in [-scale, scale).
inline void FillWeights(NeuralNetwork* nn, float scale, uint32_t seed) {
  for (const Layer* layer : nn->layers()) {
    for (const Layer::ParameterShape& shape : layer->InternalParameterShapes()) {
      Matrix& w = nn->param(shape.name);
      Fill(&w, seed++);
      w *= scale;
    }
    for (const Layer::Connection& c : layer->in_connections()) {
      Matrix& w = nn->param(Layer::ConnectionName(std::get<0>(c), std::get<1>(c),
                                                  layer, std::get<2>(c)));
      Fill(&w, seed++);
      w *= scale;
    }
  }
}

}  // namespace testing
}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_NETWORK_TEST_UTIL_H_
