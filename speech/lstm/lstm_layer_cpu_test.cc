/*
 * Checks the CPU LSTM layer against a reference step computed in double precision, and against
 * values that follow by hand from saturated or zero weights. Weights are built as plain matrices,
 * written into a model and loaded through Init, and each frame is then driven through both steps
 * by hand. The main test runs one layer per shard count on the same inputs and expects bit-equal
 * outputs, so comparing the first layer with the reference covers them all. The others cover the
 * cell limit, clearing one slot, the fatal checks and the clipping of the activations.
 */
#include "speech/lstm/lstm_layer_cpu.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "speech/lstm/lstm_test_util.h"

namespace portable_lstm {
namespace {

using testing::LstmWeights;
using testing::RandomMatrix;
using testing::ToWeightMatrix;

// Loads the weights the way a model does (the projection flag is set there).
void Load(const LstmWeights& w, LstmLayerCpu* layer) {
  lstm::SerializedModel model;
  testing::AddMatrix(&model, "h_in", w.input);
  testing::AddMatrix(&model, "h_w_mh", w.recurrent);
  // An empty projection matrix stands for a layer without one, and its name is then left out of
  // the model.
  if (w.projection.size() > 0) testing::AddMatrix(&model, "h_w_ph", w.projection);
  testing::AddMatrix(&model, "h_bias", w.bias);
  testing::AddMatrix(&model, "h_w_lc", w.ic);
  testing::AddMatrix(&model, "h_w_fc", w.fc);
  testing::AddMatrix(&model, "h_w_oc", w.oc);
  layer->Init(model, "h", "in");
  EXPECT_EQ(layer->HasProjectionMatrix(), w.projection.size() > 0);
}

LstmWeights RandomWeights(int inputs, int cells, int outputs, bool projection, std::mt19937* rng) {
  LstmWeights w;
  w.input = RandomMatrix(4 * cells, inputs, rng);
  w.recurrent = RandomMatrix(4 * cells, outputs, rng);
  if (projection) w.projection = RandomMatrix(outputs, cells, rng);
  w.bias = RandomMatrix(4 * cells, 1, rng);
  w.ic = RandomMatrix(cells, 1, rng);
  w.fc = RandomMatrix(cells, 1, rng);
  w.oc = RandomMatrix(cells, 1, rng);
  w.cell_limit = 1.5;  // low enough that some cells reach it
  return w;
}

// Runs both steps of one time step in `shards` shards.
void Step(LstmLayerCpu* layer, int b, const int* flags, const float* input, int shards) {
  // The shards run one after another, but the order of the loops matters: all shards finish step 0
  // before any starts step 1.
  for (int step = 0; step < 2; ++step) {
    for (int shard = 0; shard < shards; ++shard) {
      layer->PerformStep(step, b, flags, input, shard, shards);
    }
  }
}

TEST(LstmLayerCpuTest, MatchesReferenceWithAnInactiveSlotAndAnyShardCount) {
  struct Case {
    int inputs, cells, outputs;
    bool projection;
    // Inputs that repeat the last one but for two values, a new one every
    // third step (frame inputs, whose products go through the slot's key).
    bool repeating = false;
  };
  // The first three cases have fewer than 16 inputs, so a changed input is always multiplied in
  // full. The third has a single cell, fewer rows than most of the shard counts. Only the last,
  // with 40 inputs, can use a key despite changes, up to 40 / 16 = 2.
  for (const Case& c : {Case{3, 4, 4, false}, Case{5, 6, 3, true}, Case{2, 1, 2, true},
                        Case{40, 5, 3, true, true}}) {
    SCOPED_TRACE(c.cells);
    std::mt19937 rng(c.cells);
    const LstmWeights w = RandomWeights(c.inputs, c.cells, c.outputs, c.projection, &rng);
    lstm::LSTMLayerSpec spec;
    spec.set_cell_limit(static_cast<float>(w.cell_limit));
    if (c.projection) spec.set_num_recurrent_units(c.outputs);
    const int kSlots = 3;
    std::vector<std::unique_ptr<LstmLayerCpu>> layers;
    for (int shards = 1; shards <= 4; ++shards) {
      layers.emplace_back(new LstmLayerCpu(c.inputs, c.cells, spec, kSlots));
      Load(w, layers.back().get());
    }
    std::vector<Eigen::VectorXd> cell(kSlots, Eigen::VectorXd::Zero(c.cells));
    std::vector<Eigen::VectorXd> out(kSlots, Eigen::VectorXd::Zero(c.outputs));
    Eigen::MatrixXd x;
    for (int t = 0; t < 9; ++t) {
      // The changes pile up on the running x. For slot 0, t = 1 differs from the key of t = 0 at
      // rows 7 and 4, which is within the limit of 2. At t = 2 rows 4, 7 and 14 differ, so that
      // input becomes a new key. Both paths are therefore taken.
      if (c.repeating && t % 3 != 0) {
        for (int s = 0; s < kSlots; ++s) {
          x((t * 7 + s) % c.inputs, s) += 0.5;
          x((t * 3 + 1) % c.inputs, s) -= 0.25;
        }
      } else {
        // Taken at t = 0 as well, which gives x its size before the branch above adds to it.
        x = RandomMatrix(c.inputs, kSlots, &rng, 2.0);
      }
      std::vector<float> input(c.inputs * kSlots);
      for (int s = 0; s < kSlots; ++s) {
        for (int i = 0; i < c.inputs; ++i) input[s * c.inputs + i] = static_cast<float>(x(i, s));
      }
      // Slot 1 is inactive at t = 0 too, so its first check is that the zero output of a new layer
      // stays zero.
      const int flags[kSlots] = {1, t % 2, 1};  // slot 1 active every other step
      // A copy is needed because the layer overwrites its output buffer in place.
      const std::vector<float> before(layers[0]->GetOutputBuffer(),
                                      layers[0]->GetOutputBuffer() + c.outputs * kSlots);
      for (int shards = 1; shards <= 4; ++shards) {
        // Each layer keeps its own state and sees the same shard count in every frame.
        Step(layers[shards - 1].get(), kSlots, flags, input.data(), shards);
      }
      for (int s = 0; s < kSlots; ++s) {
        // Skipping inactive slots leaves the reference state where the layer's backups should be.
        if (flags[s]) testing::ReferenceLstmStep(w, x.col(s).cast<double>(), &cell[s], &out[s]);
      }
      const float* y = layers[0]->GetOutputBuffer();
      for (int s = 0; s < kSlots; ++s) {
        for (int o = 0; o < c.outputs; ++o) {
          const float got = y[s * c.outputs + o];
          if (flags[s]) {
            EXPECT_NEAR(got, out[s](o), 1e-5) << "t " << t << " slot " << s << " output " << o;
          } else {
            EXPECT_EQ(got, before[s * c.outputs + o]) << "inactive slot changed";
          }
        }
      }
      for (int shards = 2; shards <= 4; ++shards) {
        const float* other = layers[shards - 1]->GetOutputBuffer();
        for (int k = 0; k < c.outputs * kSlots; ++k) {
          // Exact equality, not a tolerance: the shard count must not change even the rounding.
          ASSERT_EQ(y[k], other[k]) << shards << " shards, value " << k;
        }
      }
    }
  }
}

LstmWeights ZeroWeights(int cells) {
  LstmWeights w;
  w.input = Eigen::MatrixXd::Zero(4 * cells, 1);
  w.recurrent = Eigen::MatrixXd::Zero(4 * cells, cells);
  w.bias = Eigen::MatrixXd::Zero(4 * cells, 1);
  w.ic = w.fc = w.oc = Eigen::MatrixXd::Zero(cells, 1);
  return w;
}

TEST(LstmLayerCpuTest, SaturatedCellsGrowByOneUntilTheLimit) {
  LstmWeights w = ZeroWeights(2);
  // The clip turns 100 into 30. There expf(-30) is too small to change 1 in float, so the gates
  // are exactly 1, and the cell input is exactly 1 as well.
  w.bias.setConstant(100);  // every gate and the cell input saturate
  lstm::LSTMLayerSpec spec;
  spec.set_cell_limit(5);
  LstmLayerCpu layer(1, 2, spec, 1);
  Load(w, &layer);
  const float input = 0;
  const int flag = 1;
  const float gate = 1.0f / (expf(-30.0f) + 1.0f);
  EXPECT_EQ(gate, 1.0f);
  for (int t = 1; t <= 8; ++t) {
    Step(&layer, 1, &flag, &input, 1);
    // Each step computes 1 * c + 1 * 1, so the cell runs 1, 2, 3, 4, 5; from then on 6 is cut back
    // to 5.
    const float cell = static_cast<float>(std::min(t, 5));
    EXPECT_EQ(layer.GetOutputBuffer()[0], LstmTanh(cell) / (expf(-30.0f) + 1.0f)) << t;
  }
}

TEST(LstmLayerCpuTest, ZeroWeightsGiveZero) {
  LstmLayerCpu layer(1, 3, lstm::LSTMLayerSpec(), 1);
  Load(ZeroWeights(3), &layer);
  const float input = 0;
  const int flag = 1;
  Step(&layer, 1, &flag, &input, 1);
  // Exact, because LstmTanh(0) is (1 - 1) / (1 + 1) = 0: both the cell input and the cell stay 0,
  // whatever the gates are.
  for (int o = 0; o < 3; ++o) EXPECT_EQ(layer.GetOutputBuffer()[o], 0.0f);
}

TEST(LstmLayerCpuTest, ClearStateOfOneSlot) {
  LstmWeights w = ZeroWeights(1);
  w.bias.setConstant(1);
  LstmLayerCpu layer(1, 1, lstm::LSTMLayerSpec(), 2);
  Load(w, &layer);
  const float input[2] = {0, 0};
  const int both[2] = {1, 1};
  Step(&layer, 2, both, input, 1);
  const float slot1 = layer.GetOutputBuffer()[1];
  EXPECT_NE(layer.GetOutputBuffer()[0], 0.0f);
  layer.ClearState(0);
  const int only1[2] = {0, 1};
  // Slot 0 is inactive here, so its output comes from the backup. The zero expected below shows
  // that ClearState cleared the backup and not just the live values.
  Step(&layer, 2, only1, input, 1);
  EXPECT_EQ(layer.GetOutputBuffer()[0], 0.0f);
  EXPECT_NE(layer.GetOutputBuffer()[1], slot1);  // slot 1 went on
  // The patterns match the conditions as spelled in the CHECK calls, so respacing or renaming
  // there breaks these tests.
  EXPECT_DEATH(layer.ClearState(-1), "0<=index");
  EXPECT_DEATH(layer.ClearState(2), "max_batch_size_>index");
  EXPECT_DEATH(layer.PerformStep(2, 2, both, input, 0, 1), "Unexpected step index: 2");
}

TEST(LstmLayerCpuTest, ActivationsClipTheirArgument) {
  const float high = 1.0f / (expf(-30.0f) + 1.0f);
  const float low = 1.0f / (expf(30.0f) + 1.0f);
  // The bounds are computed with the same float expression as the function, so exact comparison
  // holds.
  EXPECT_EQ(LstmSigmoid(30), high);
  EXPECT_EQ(LstmSigmoid(1000), high);
  EXPECT_EQ(LstmSigmoid(std::numeric_limits<float>::quiet_NaN()), high);
  EXPECT_EQ(LstmSigmoid(-30), low);
  EXPECT_EQ(LstmSigmoid(-1000), low);
  EXPECT_EQ(LstmTanh(0), 0.0f);
  EXPECT_NEAR(LstmTanh(0.5f), std::tanh(0.5), 1e-6);
}

}  // namespace
}  // namespace portable_lstm
