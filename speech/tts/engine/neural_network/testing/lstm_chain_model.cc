#include "speech/tts/engine/neural_network/testing/lstm_chain_model.h"

#include <random>

namespace speech {
namespace tts {
namespace testing {
namespace {

// Both packages share their message numbers and names; one template fills
// either.
template <typename Serialized>
void AddWeights(const LstmChainModel& chain, Serialized* model) {
  for (const auto& [name, m] : chain.weights) {
    auto* matrix = model->mutable_parameters()->add_weight_matrix();
    matrix->set_name(name);
    for (int c = 0; c < m.cols(); ++c) {
      auto* column = matrix->add_column_vector();
      for (int r = 0; r < m.rows(); ++r) column->add_value(m(r, c));
    }
  }
  auto* in = model->mutable_input_mean_std_dev();
  for (float v : chain.input_means) in->add_mean(v);
  for (float v : chain.input_std_devs) in->add_std_dev(v);
  auto* out = model->mutable_output_mean_std_dev();
  for (float v : chain.output_means) out->add_mean(v);
  for (float v : chain.output_std_devs) out->add_std_dev(v);
}

template <typename Architecture>
void AddConnection(const std::string& from, const std::string& to, Architecture* arch) {
  auto* connection = arch->add_connection();
  connection->set_from(from);
  connection->set_to(to);
}

}  // namespace

Eigen::MatrixXf* LstmChainModel::Find(const std::string& name) {
  for (auto& [n, m] : weights) {
    if (n == name) return &m;
  }
  return nullptr;
}

LstmChainModel RandomLstmChain(int inputs, int cells, int outputs, float scale, uint32_t seed,
                               float output_mean) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  auto random = [&](int rows, int cols) {
    Eigen::MatrixXf m(rows, cols);
    for (int c = 0; c < cols; ++c) {
      for (int r = 0; r < rows; ++r) m(r, c) = scale * uniform(rng);
    }
    return m;
  };
  LstmChainModel chain;
  chain.inputs = inputs;
  chain.cells = cells;
  chain.outputs = outputs;
  const int n = cells;
  if (n > 0) {
    chain.weights = {{"h_in", random(4 * n, inputs)}, {"h_bias", random(4 * n, 1)},
                     {"h_w_mh", random(4 * n, n)},    {"h_w_lc", random(n, 1)},
                     {"h_w_fc", random(n, 1)},        {"h_w_oc", random(n, 1)},
                     {"out_h", random(outputs, n)}};
  } else {
    chain.weights = {{"out_in", random(outputs, inputs)}};
  }
  chain.weights.push_back({"out_bias", random(outputs, 1)});
  for (int i = 0; i < inputs; ++i) {
    chain.input_means.push_back(0.1f * i);
    chain.input_std_devs.push_back(1.0f + 0.5f * (i % 3));
  }
  for (int o = 0; o < outputs; ++o) {
    chain.output_means.push_back(output_mean + 0.01f * o);
    chain.output_std_devs.push_back(0.5f + 0.1f * (o % 4));
  }
  return chain;
}

lstm::SerializedModel ToLstmModel(const LstmChainModel& chain) {
  lstm::SerializedModel model;
  lstm::ArchitectureSpec* arch = model.mutable_neural_network();
  arch->set_bias(true);
  lstm::LayerSpec* in = arch->add_layer();
  in->set_name("in");
  in->set_num_units(chain.inputs);
  in->set_activation(lstm::ACTIVATION_LINEAR);
  in->MutableExtension(lstm::InputLayerSpec::ext);
  if (chain.cells > 0) {
    lstm::LayerSpec* h = arch->add_layer();
    h->set_name("h");
    h->set_num_units(chain.cells);
    h->set_activation(lstm::ACTIVATION_TANH);
    // No projection: num_recurrent_units stays unset here.
    h->MutableExtension(lstm::LSTMLayerSpec::ext);
  }
  lstm::LayerSpec* out = arch->add_layer();
  out->set_name("out");
  out->set_num_units(chain.outputs);
  out->set_activation(lstm::ACTIVATION_LINEAR);
  out->MutableExtension(lstm::OutputLayerSpec::ext);
  if (chain.cells > 0) {
    AddConnection("in", "h", arch);
    AddConnection("h", "out", arch);
  } else {
    AddConnection("in", "out", arch);
  }
  AddWeights(chain, &model);
  return model;
}

lstm_portable::SerializedModel ToPortableModel(const LstmChainModel& chain) {
  lstm_portable::SerializedModel model;
  lstm_portable::ArchitectureSpec* arch = model.mutable_neural_network();
  arch->set_bias(true);
  lstm_portable::LayerSpec* in = arch->add_layer();
  in->set_name("in");
  in->set_num_units(chain.inputs);
  in->MutableExtension(lstm_portable::InputLayerSpec::ext);
  if (chain.cells > 0) {
    lstm_portable::LayerSpec* h = arch->add_layer();
    h->set_name("h");
    h->set_num_units(chain.cells);
    // No projection: 0 recurrent units in the layer graph.
    h->MutableExtension(lstm_portable::LSTMLayerSpec::ext)->set_num_recurrent_units(0);
  }
  lstm_portable::LayerSpec* out = arch->add_layer();
  out->set_name("out");
  out->set_num_units(chain.outputs);
  out->set_activation(lstm_portable::ACTIVATION_LINEAR);
  out->MutableExtension(lstm_portable::OutputLayerSpec::ext)
      ->set_loss_function(lstm_portable::LOSS_SQUARED_ERROR);
  if (chain.cells > 0) {
    AddConnection("in", "h", arch);
    AddConnection("h", "out", arch);
  } else {
    AddConnection("in", "out", arch);
  }
  AddWeights(chain, &model);
  return model;
}

}  // namespace testing
}  // namespace tts
}  // namespace speech
