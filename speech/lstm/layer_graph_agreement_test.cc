// The CPU network and the layer-graph network compute the same function of
// the same weights: one random draw of an input -> LSTM -> linear output
// chain is written as an `lstm` model file and as a layer-graph model, and
// both networks run the same frames. The layer-graph network runs each slot
// as its own sequence; the CPU network advances every slot together.

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/lstm/lstm_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace portable_lstm {
namespace {

using testing::AddMatrix;
using testing::RandomMatrix;

struct Shape {
  const char* name;
  int inputs, cells, projection, outputs;  // projection 0: none
  float cell_limit;
  int slots, frames;
};

// The weights both models are written from, by matrix name.
std::vector<std::pair<std::string, Eigen::MatrixXd>> DrawWeights(const Shape& s,
                                                                 const std::string& source,
                                                                 std::mt19937* rng) {
  const int n = s.cells;
  const int d = s.projection > 0 ? s.projection : n;
  std::vector<std::pair<std::string, Eigen::MatrixXd>> w = {
      {"h_in", RandomMatrix(4 * n, s.inputs, rng, 1.0)},
      {"h_bias", RandomMatrix(4 * n, 1, rng, 1.0)},
      {"h_w_mh", RandomMatrix(4 * n, d, rng, 1.0)},
      {"h_w_lc", RandomMatrix(n, 1, rng, 1.0)},
      {"h_w_fc", RandomMatrix(n, 1, rng, 1.0)},
      {"h_w_oc", RandomMatrix(n, 1, rng, 1.0)},
      {"out_" + source, RandomMatrix(s.outputs, d, rng, 1.0)},
      {"out_bias", RandomMatrix(s.outputs, 1, rng, 1.0)},
  };
  if (s.projection > 0) w.push_back({"h_w_ph", RandomMatrix(s.projection, n, rng, 1.0)});
  return w;
}

lstm::SerializedModel LstmModel(const Shape& s, const std::string& source,
                                const std::vector<std::pair<std::string, Eigen::MatrixXd>>& w) {
  lstm::SerializedModel model;
  lstm::ArchitectureSpec* arch = model.mutable_neural_network();
  arch->set_bias(true);
  lstm::LayerSpec* in = arch->add_layer();
  in->set_name("in");
  in->set_num_units(s.inputs);
  in->set_activation(lstm::ACTIVATION_LINEAR);
  in->MutableExtension(lstm::InputLayerSpec::ext);
  lstm::LayerSpec* h = arch->add_layer();
  h->set_name("h");
  h->set_num_units(s.cells);
  h->set_activation(lstm::ACTIVATION_TANH);
  lstm::LSTMLayerSpec* lstm_spec = h->MutableExtension(lstm::LSTMLayerSpec::ext);
  // Here an LSTM without projection leaves num_recurrent_units unset (a set
  // value is the output count); the layer-graph LayerSpec sets 0.
  if (s.projection > 0) lstm_spec->set_num_recurrent_units(s.projection);
  lstm_spec->set_cell_limit(s.cell_limit);
  lstm::LayerSpec* out = arch->add_layer();
  out->set_name("out");
  out->set_num_units(s.outputs);
  out->set_activation(lstm::ACTIVATION_LINEAR);
  out->MutableExtension(lstm::OutputLayerSpec::ext);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"in", "h"}, {source, "out"}}) {
    lstm::ConnectionSpec* connection = arch->add_connection();
    connection->set_from(from);
    connection->set_to(to);
  }
  for (const auto& [name, m] : w) AddMatrix(&model, name, m);
  return model;
}

lstm_portable::ArchitectureSpec GraphArchitecture(const Shape& s, const std::string& source) {
  lstm_portable::ArchitectureSpec arch;
  arch.set_bias(true);
  lstm_portable::LayerSpec* in = arch.add_layer();
  in->set_name("in");
  in->set_num_units(s.inputs);
  in->MutableExtension(lstm_portable::InputLayerSpec::ext);
  lstm_portable::LayerSpec* h = arch.add_layer();
  h->set_name("h");
  h->set_num_units(s.cells);
  lstm_portable::LSTMLayerSpec* lstm_spec = h->MutableExtension(lstm_portable::LSTMLayerSpec::ext);
  lstm_spec->set_num_recurrent_units(s.projection);
  lstm_spec->set_cell_limit(s.cell_limit);
  lstm_portable::LayerSpec* out = arch.add_layer();
  out->set_name("out");
  out->set_num_units(s.outputs);
  out->set_activation(lstm_portable::ACTIVATION_LINEAR);
  out->MutableExtension(lstm_portable::OutputLayerSpec::ext)
      ->set_loss_function(lstm_portable::LOSS_SQUARED_ERROR);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"in", "h"}, {source, "out"}}) {
    lstm_portable::ConnectionSpec* connection = arch.add_connection();
    connection->set_from(from);
    connection->set_to(to);
  }
  return arch;
}

TEST(LayerGraphAgreementTest, SameWeightsGiveTheSameOutputs) {
  const Shape shapes[] = {
      {"no projection, 2 slots", 5, 4, 0, 3, 50.0f, 2, 6},
      {"projection, 2 slots", 5, 6, 3, 2, 50.0f, 2, 6},
      {"projection, clamped cells, 1 slot", 4, 5, 2, 3, 0.3f, 1, 8},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    // The output layer reads the projection where there is one.
    const std::string source = s.projection > 0 ? "h.recurrent" : "h";
    std::mt19937 rng(11);
    const auto weights = DrawWeights(s, source, &rng);
    std::vector<Eigen::MatrixXd> frames;  // inputs x frames per slot
    for (int slot = 0; slot < s.slots; ++slot) {
      frames.push_back(RandomMatrix(s.inputs, s.frames, &rng, 2.0));
    }

    // The layer-graph network over a constant store: every weight must be
    // there under its name and with its shape.
    lstm_portable::Model store;
    for (const auto& [name, m] : weights) {
      ASSERT_TRUE(store.AddParam(name, lstm_portable::Matrix(m.cast<float>()))) << name;
    }
    const lstm_portable::Model& constant = store;
    std::string error;
    std::unique_ptr<lstm_portable::NeuralNetwork> graph =
        lstm_portable::NeuralNetwork::CreateChecked(GraphArchitecture(s, source), &constant,
                                                    &error);
    ASSERT_NE(graph, nullptr) << error;
    std::vector<lstm_portable::Matrix> expected;  // outputs x frames per slot
    bool clamped = false;                          // some cell reached the limit
    for (int slot = 0; slot < s.slots; ++slot) {
      graph->ResetForNewSequence(s.frames);
      graph->SetInput(lstm_portable::Matrix(frames[slot].cast<float>()));
      graph->ForwardPass();
      expected.push_back(graph->DenseOutput());
      clamped = clamped || graph->DenseOutput("h", "state").cwiseAbs().maxCoeff() >= s.cell_limit;
      ASSERT_EQ(expected.back().rows(), s.outputs);
      ASSERT_EQ(expected.back().cols(), s.frames);
    }

    LstmNetworkCpu cpu(s.slots, 1);
    ASSERT_TRUE(cpu.InitChecked(LstmModel(s, source, weights)));
    ASSERT_EQ(cpu.GetInputCount(), s.inputs);
    ASSERT_EQ(cpu.GetOutputCount(), s.outputs);
    double largest = 0;
    for (int t = 0; t < s.frames; ++t) {
      cpu.StartBatch();
      for (int slot = 0; slot < s.slots; ++slot) {
        float* x = cpu.GetInputBuffer(slot);
        for (int i = 0; i < s.inputs; ++i) x[i] = static_cast<float>(frames[slot](i, t));
      }
      ASSERT_TRUE(cpu.Compute());
      for (int slot = 0; slot < s.slots; ++slot) {
        const float* y = cpu.GetOutputBuffer(slot);
        for (int o = 0; o < s.outputs; ++o) {
          EXPECT_NEAR(y[o], expected[slot](o, t), 1e-5)
              << "slot " << slot << " frame " << t << " output " << o;
          largest = std::max(largest, std::abs(static_cast<double>(expected[slot](o, t))));
        }
      }
    }
    // The outputs are not trivially small, and the limit binds where it is low.
    EXPECT_GT(largest, 0.1);
    EXPECT_EQ(clamped, s.cell_limit < 1.0f);
  }
}

}  // namespace
}  // namespace portable_lstm
