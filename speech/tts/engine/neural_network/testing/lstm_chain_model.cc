/*
 * Builds a small network as named matrices plus statistics and writes it into either of two
 * protocol buffer packages. RandomLstmChain draws the values; ToLstmModel and ToPortableModel both
 * go through ToModel, which takes the layer details that differ from a package struct and copies
 * the rest with shared templates. Whether `cells` is positive decides the matrices at creation and
 * the layers and connections at conversion, so a chain whose `cells` is edited later needs its
 * weights changed to match.
 */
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
    // The format holds one column_vector per column, so columns form the outer loop: a 2 x 3
    // matrix becomes three vectors of two values each.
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

// What each package's layers of the chain carry besides name and width.
struct LstmPackage {
  using Model = lstm::SerializedModel;
  static void Input(lstm::LayerSpec* in) {
    in->set_activation(lstm::ACTIVATION_LINEAR);
    // Called for its side effect: asking for the mutable extension marks it as present, even
    // though no field in it is set.
    in->MutableExtension(lstm::InputLayerSpec::ext);
  }
  static void Lstm(lstm::LayerSpec* h) {
    h->set_activation(lstm::ACTIVATION_TANH);
    // No projection: num_recurrent_units stays unset here.
    h->MutableExtension(lstm::LSTMLayerSpec::ext);
  }
  static void Output(lstm::LayerSpec* out) {
    out->set_activation(lstm::ACTIVATION_LINEAR);
    out->MutableExtension(lstm::OutputLayerSpec::ext);
  }
};

// Must offer the same four names as LstmPackage (Model, Input, Lstm, Output), because ToModel
// resolves them at compile time. Here the input and LSTM layers leave `activation` unset.
struct PortablePackage {
  using Model = lstm_portable::SerializedModel;
  static void Input(lstm_portable::LayerSpec* in) {
    in->MutableExtension(lstm_portable::InputLayerSpec::ext);
  }
  static void Lstm(lstm_portable::LayerSpec* h) {
    // No projection: 0 recurrent units in the layer graph.
    h->MutableExtension(lstm_portable::LSTMLayerSpec::ext)->set_num_recurrent_units(0);
  }
  static void Output(lstm_portable::LayerSpec* out) {
    out->set_activation(lstm_portable::ACTIVATION_LINEAR);
    out->MutableExtension(lstm_portable::OutputLayerSpec::ext)
        ->set_loss_function(lstm_portable::LOSS_SQUARED_ERROR);
  }
};

// The chain as a model file of `Package`: layers in, h (with cells) and
// out, connected in that order, then the weights and statistics.
template <typename Package>
typename Package::Model ToModel(const LstmChainModel& chain) {
  typename Package::Model model;
  auto* arch = model.mutable_neural_network();
  arch->set_bias(true);
  // The new layer belongs to `arch`; the pointer returned is only for the package function to fill
  // in the remaining fields.
  auto add_layer = [arch](const char* name, int units) {
    auto* layer = arch->add_layer();
    layer->set_name(name);
    layer->set_num_units(units);
    return layer;
  };
  Package::Input(add_layer("in", chain.inputs));
  if (chain.cells > 0) Package::Lstm(add_layer("h", chain.cells));
  Package::Output(add_layer("out", chain.outputs));
  // Connections refer to layers by name, so this condition has to agree with the one that added
  // "h" above.
  if (chain.cells > 0) {
    AddConnection("in", "h", arch);
    AddConnection("h", "out", arch);
  } else {
    AddConnection("in", "out", arch);
  }
  AddWeights(chain, &model);
  return model;
}

}  // namespace

// Linear search returning a pointer into `weights`, so writing through it edits the chain itself.
// Adding to or removing from `weights` may invalidate the pointer. Null when the chain has no such
// matrix, for example "h_in" with 0 cells.
Eigen::MatrixXf* LstmChainModel::Find(const std::string& name) {
  for (auto& [n, m] : weights) {
    if (n == name) return &m;
  }
  return nullptr;
}

LstmChainModel RandomLstmChain(int inputs, int cells, int outputs, float scale, uint32_t seed,
                               float output_mean) {
  // The standard fixes the numbers mt19937 yields for a seed but not how the distribution maps
  // them, so exact weights may differ between standard libraries.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  // Each call advances the shared generator, so a matrix's values depend on the sizes of those
  // drawn before it.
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
    // Braced lists are evaluated left to right, which fixes the drawing order; inserting a matrix
    // changes the values of those after it. The first three have four rows per cell: 2 cells and 3
    // inputs give h_in 8 x 3, h_bias 8 x 1 and h_w_mh 8 x 2.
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
    // Runs 1, 1.5, 2 and then 1 again, so neighbouring inputs are scaled differently and no
    // deviation is zero.
    chain.input_std_devs.push_back(1.0f + 0.5f * (i % 3));
  }
  for (int o = 0; o < outputs; ++o) {
    chain.output_means.push_back(output_mean + 0.01f * o);
    chain.output_std_devs.push_back(0.5f + 0.1f * (o % 4));
  }
  return chain;
}

lstm::SerializedModel ToLstmModel(const LstmChainModel& chain) {
  return ToModel<LstmPackage>(chain);
}

lstm_portable::SerializedModel ToPortableModel(const LstmChainModel& chain) {
  return ToModel<PortablePackage>(chain);
}

}  // namespace testing
}  // namespace tts
}  // namespace speech
