/*
 * Runs small random models, built in memory, through the CPU network and compares outputs exactly.
 * One test compares thread counts and a cleared network against a first run; the other compares a
 * slot that advances now and then against a network running that slot alone. The helpers write
 * layers, connections and matrices under the names the loader looks up, and fixed seeds make runs
 * repeatable. The death tests match the text of the failed checks.
 */
#include "speech/lstm/lstm_network_cpu.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/lstm/lstm_test_util.h"

namespace portable_lstm {
namespace {

using testing::AddMatrix;
using testing::RandomMatrix;

// Returns the new spec, which the model owns, so that the caller can attach the extension that
// decides the layer's kind.
lstm::LayerSpec* AddLayer(lstm::SerializedModel* model, const std::string& name, int units,
                          lstm::ActivationType activation) {
  lstm::LayerSpec* layer = model->mutable_neural_network()->add_layer();
  layer->set_name(name);
  layer->set_num_units(units);
  layer->set_activation(activation);
  return layer;
}

void Connect(lstm::SerializedModel* model, const std::string& from, const std::string& to) {
  lstm::ConnectionSpec* connection = model->mutable_neural_network()->add_connection();
  connection->set_from(from);
  connection->set_to(to);
}

// Adds the matrices the LSTM table requires, with four stacked blocks of `cells` rows where gates
// and cell input share a matrix. The projection is added just when outputs and cells differ: h,
// with 5 cells and 3 outputs, gets a 3 by 5 "h_w_ph", while g gets none.
void AddLstmMatrices(lstm::SerializedModel* model, const std::string& name,
                     const std::string& input, int inputs, int cells, int outputs,
                     std::mt19937* rng) {
  AddMatrix(model, name + "_" + input, RandomMatrix(4 * cells, inputs, rng));
  AddMatrix(model, name + "_bias", RandomMatrix(4 * cells, 1, rng));
  AddMatrix(model, name + "_w_mh", RandomMatrix(4 * cells, outputs, rng));
  if (outputs != cells) AddMatrix(model, name + "_w_ph", RandomMatrix(outputs, cells, rng));
  for (const char* peephole : {"_w_lc", "_w_fc", "_w_oc"}) {
    AddMatrix(model, name + peephole, RandomMatrix(cells, 1, rng));
  }
}

// in (6) -> LSTM h (5 cells, 3 outputs) -> dense ReLU d (10) -> convolution c
// (filter 3, 2 filters, pooling 4: 4 outputs) -> LSTM g (4) -> softmax out (3).
lstm::SerializedModel EveryKindModel() {
  std::mt19937 rng(17);
  lstm::SerializedModel model;
  model.mutable_neural_network()->set_bias(true);
  AddLayer(&model, "in", 6, lstm::ACTIVATION_LINEAR)->MutableExtension(lstm::InputLayerSpec::ext);
  AddLayer(&model, "h", 5, lstm::ACTIVATION_TANH)
      ->MutableExtension(lstm::LSTMLayerSpec::ext)
      ->set_num_recurrent_units(3);
  // Without an extension the walk treats the layer as dense.
  AddLayer(&model, "d", 10, lstm::ACTIVATION_RECTIFIED_LINEAR);
  // The unit count is 0 because the width follows from the spec: 10 - 3 + 1 = 8 positions, pooled
  // by 4 to 2, times 2 filters gives the 4 inputs of g.
  lstm::ConvolutionLayerSpec* conv = AddLayer(&model, "c", 0, lstm::ACTIVATION_RECTIFIED_LINEAR)
                                         ->MutableExtension(lstm::ConvolutionLayerSpec::ext);
  conv->add_input_dimension(10);
  conv->add_filter_dimension(3);
  conv->set_num_filters(2);
  conv->add_pooling_dimension(4);
  AddLayer(&model, "g", 4, lstm::ACTIVATION_TANH)->MutableExtension(lstm::LSTMLayerSpec::ext);
  AddLayer(&model, "out", 3, lstm::ACTIVATION_SOFTMAX)
      ->MutableExtension(lstm::OutputLayerSpec::ext);
  Connect(&model, "in", "h");
  // A layer with a recurrent unit count is left under its name plus ".recurrent", so both this
  // connection and the matrix "d_h.recurrent" carry the suffix.
  Connect(&model, "h.recurrent", "d");
  Connect(&model, "d", "c");
  Connect(&model, "c", "g");
  Connect(&model, "g", "out");
  AddLstmMatrices(&model, "h", "in", 6, 5, 3, &rng);
  AddMatrix(&model, "d_h.recurrent", RandomMatrix(10, 3, &rng, 2.0));
  AddMatrix(&model, "d_bias", RandomMatrix(10, 1, &rng));
  AddMatrix(&model, "c_filters", RandomMatrix(2, 3, &rng, 2.0));
  AddMatrix(&model, "c_bias", RandomMatrix(2, 1, &rng));
  AddLstmMatrices(&model, "g", "c", 4, 4, 4, &rng);
  AddMatrix(&model, "out_g", RandomMatrix(3, 4, &rng, 2.0));
  AddMatrix(&model, "out_bias", RandomMatrix(3, 1, &rng));
  return model;
}

// Runs `steps` time steps; at step t the slots with t % (s + 1) == 0 advance.
// Returns every output read after each step.
std::vector<float> RunSteps(LstmNetworkCpu* network, int steps) {
  // The generator restarts with the same seed on each call, so two runs over the same slots and
  // steps see equal inputs.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> outputs;
  for (int t = 0; t < steps; ++t) {
    network->StartBatch();
    for (int s = 0; s < network->GetMaxBatchSize(); ++s) {
      // With 3 slots, step 0 advances all of them, step 1 slot 0, step 2 slots 0 and 1, and step 3
      // slots 0 and 2. Six steps give 6 + 3 + 2 = 11 outputs.
      if (t % (s + 1) != 0) continue;
      float* x = network->GetInputBuffer(s);
      for (int i = 0; i < network->GetInputCount(); ++i) x[i] = uniform(rng);
    }
    EXPECT_TRUE(network->Compute());
    for (int s = 0; s < network->GetMaxBatchSize(); ++s) {
      if (t % (s + 1) != 0) continue;
      const float* y = network->GetOutputBuffer(s);
      outputs.insert(outputs.end(), y, y + network->GetOutputCount());
    }
  }
  return outputs;
}

TEST(LstmNetworkCpuTest, AnyThreadCountGivesTheSameBits) {
  const lstm::SerializedModel model = EveryKindModel();
  std::vector<float> single;
  for (int threads = 1; threads <= 3; ++threads) {
    SCOPED_TRACE(threads);
    LstmNetworkCpu network(3, threads);
    ASSERT_TRUE(network.InitChecked(model));
    EXPECT_EQ(network.GetInputCount(), 6);
    EXPECT_EQ(network.GetOutputCount(), 3);
    EXPECT_TRUE(network.IsStateful());
    const std::vector<float> outputs = RunSteps(&network, 6);
    // The single-threaded run comes first and becomes the reference for the later thread counts.
    if (threads == 1) {
      single = outputs;
      double total = 0;
      // The first three values are slot 0's output at step 0; their exponentials must sum to 1.
      for (int o = 0; o < 3; ++o) total += std::exp(outputs[o]);
      EXPECT_NEAR(total, 1.0, 1e-5);  // log-softmax
    } else {
      ASSERT_EQ(outputs.size(), single.size());
      for (size_t k = 0; k < outputs.size(); ++k) ASSERT_EQ(outputs[k], single[k]) << k;
    }
    // A cleared network reproduces its first run exactly.
    network.ClearState();
    EXPECT_EQ(RunSteps(&network, 6), single);
  }
}

TEST(LstmNetworkCpuTest, UnflaggedSlotsKeepTheirState) {
  const lstm::SerializedModel model = EveryKindModel();
  LstmNetworkCpu network(4, 1);
  ASSERT_TRUE(network.InitChecked(model));
  // Nothing flagged: nothing computed.
  EXPECT_TRUE(network.Compute());
  // Slot 0 alone, three steps.
  LstmNetworkCpu alone(1, 1);
  ASSERT_TRUE(alone.InitChecked(model));
  std::vector<float> expected;
  for (int t = 0; t < 3; ++t) {
    // Asking for the buffer twice is harmless: it sets the same flag and returns the same address.
    std::fill(alone.GetInputBuffer(0), alone.GetInputBuffer(0) + 6, 0.25f * t);
    alone.Compute();
    expected.assign(alone.GetOutputBuffer(0), alone.GetOutputBuffer(0) + 3);
  }
  // In the batch: slot 2 advances at every step, slot 0 only at steps 0, 2, 4
  // with the inputs above; slot 0's result must be that of the lone run.
  // Slot 0's output is read after its last flagged step: the dense output
  // layer leaves an unflagged slot's output undefined.
  for (int t = 0; t < 5; ++t) {
    network.StartBatch();
    // Slot 2 keeps three slots in use, so on odd steps slot 0 lies inside the computed range with
    // its flag clear.
    std::fill(network.GetInputBuffer(2), network.GetInputBuffer(2) + 6, 1.0f);
    // Steps 0, 2 and 4 give 0, 0.25 and 0.5, exactly the lone run's inputs at its steps 0, 1 and
    // 2.
    if (t % 2 == 0) std::fill(network.GetInputBuffer(0), network.GetInputBuffer(0) + 6, 0.125f * t);
    network.Compute();
  }
  for (int o = 0; o < 3; ++o) EXPECT_EQ(network.GetOutputBuffer(0)[o], expected[o]);
  network.ClearState(0);
  // Index 4 is the first one past a batch of 4.
  EXPECT_DEATH(network.GetInputBuffer(4), "max_batch_size_>index");
  EXPECT_DEATH(network.GetOutputBuffer(4), "max_batch_size_>index");
  EXPECT_DEATH(network.GetInputBuffer(-1), "0<=index");
  EXPECT_DEATH(network.ClearState(-1), "0<=index");
  // The batch size passes its check first, so the thread count of 0 reaches the shard runner's own
  // check.
  EXPECT_DEATH(LstmNetworkCpu(1, 0), "0<num_shards");
  EXPECT_DEATH(LstmNetworkCpu(0, 1), "0<max_batch_size");
}

}  // namespace
}  // namespace portable_lstm
