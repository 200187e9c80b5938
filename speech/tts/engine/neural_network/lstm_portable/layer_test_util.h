// Test helpers of the layer tests: a small graph of layers over a writable
// model, connected as the network connects them, and a deterministic fill.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_TEST_UTIL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace testing {

inline LayerSpec Spec(const std::string& name, int units,
                      ActivationType activation = ACTIVATION_LINEAR) {
  LayerSpec spec;
  spec.set_name(name);
  spec.set_num_units(units);
  spec.set_activation(activation);
  return spec;
}

inline LayerSpec InputSpec(const std::string& name, int units) {
  LayerSpec spec = Spec(name, units);
  spec.MutableExtension(InputLayerSpec::ext);
  return spec;
}

// Values in [-1, 1) from a fixed linear congruential sequence (independent
// of the lrand48 stream the layers use).
inline void Fill(Matrix* m, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 12345u;
  for (Eigen::Index i = 0; i < m->size(); ++i) {
    state = state * 1664525u + 1013904223u;
    m->data()[i] = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
}

inline Matrix Filled(int rows, int cols, uint32_t seed) {
  Matrix m(rows, cols);
  Fill(&m, seed);
  return m;
}

// Layers over one writable model; the graph owns them.
struct Graph {
  explicit Graph(std::unique_ptr<Model> m = std::unique_ptr<Model>(new Model))
      : model(std::move(m)), nn(model.get()) {}

  template <typename T>
  T* Add(T* layer) {
    layers.emplace_back(layer);
    return layer;
  }

  // As the network connects two layers: both connection lists, then the
  // weights of the connection.
  void Connect(Layer* source, const std::string& source_endpoint,
               Layer* target, const std::string& target_endpoint) {
    source->AddOutConnection(Layer::Connection(target, target_endpoint,
                                               source_endpoint));
    target->AddInConnection(Layer::Connection(source, source_endpoint,
                                              target_endpoint));
    target->AddConnectionParameters(source, source_endpoint, target_endpoint);
  }
  void Connect(Layer* source, Layer* target) {
    Connect(source, Layer::kDefaultOutputEndpoint, target,
            Layer::kDefaultInputEndpoint);
  }

  std::unique_ptr<Model> model;
  NeuralNetwork nn;
  std::vector<std::unique_ptr<Layer>> layers;
};

// Central differences of `loss` over every entry of `values`:
// (loss(v + h) - loss(v - h)) / 2h, restoring each entry.
inline Matrix NumericalGradient(Matrix* values,
                                const std::function<double()>& loss,
                                float h) {
  Matrix gradient(values->rows(), values->cols());
  for (Eigen::Index i = 0; i < values->size(); ++i) {
    const float saved = values->data()[i];
    values->data()[i] = saved + h;
    const double plus = loss();
    values->data()[i] = saved - h;
    const double minus = loss();
    values->data()[i] = saved;
    gradient.data()[i] = static_cast<float>((plus - minus) / (2.0 * h));
  }
  return gradient;
}

// max |a - b| / max(1, max |b|): the gradient checks' measure.
inline double RelativeError(const Matrix& a, const Matrix& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return 1e9;
  const double scale = std::max(1.0, double(b.cwiseAbs().maxCoeff()));
  return (a - b).cwiseAbs().maxCoeff() / scale;
}

}  // namespace testing
}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_LAYER_TEST_UTIL_H_
