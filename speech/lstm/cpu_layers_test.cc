/*
 * Checks each layer kind against a plain double-precision computation of the same formula, then
 * checks that every shard count gives bit-identical results. The same weights go into one layer
 * per shard count, RunAllSteps drives each over three slots with the middle one inactive, and the
 * output buffers are compared. The reference comparison allows for float rounding, while the
 * comparison between shard counts is exact. Death tests cover bad step and slot indexes.
 */
#include "speech/lstm/cpu_layers.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "speech/lstm/lstm_test_util.h"

namespace portable_lstm {
namespace {

using testing::RandomMatrix;
using testing::ToWeightMatrix;

constexpr int kSlots = 3;
// The inactive slot sits between two active ones, so a mistake in slot offsets would show in slot
// 2.
const int kFlags[kSlots] = {1, 0, 1};  // slot 1 inactive

// Lays the columns out one after another, one slot vector per column, which is the input layout
// PerformStep expects.
std::vector<float> Flatten(const Eigen::MatrixXd& x) {
  std::vector<float> out;
  for (int s = 0; s < x.cols(); ++s) {
    for (int i = 0; i < x.rows(); ++i) out.push_back(static_cast<float>(x(i, s)));
  }
  return out;
}

// Finishes all shards of a step before starting the next, the order the layers depend on. The
// shards run one after another here, so this tests how the work is divided, not how it behaves on
// several threads.
void RunAllSteps(CpuLayerInterface* layer, const float* input, int shards) {
  for (int step = 0; step < layer->GetStepCount(); ++step) {
    for (int shard = 0; shard < shards; ++shard) {
      layer->PerformStep(step, kSlots, kFlags, input, shard, shards);
    }
  }
}

TEST(ShardRangeTest, SplitsAsEvenlyAsPossible) {
  struct Case {
    int count, shards;
    std::vector<std::pair<int, int>> ranges;  // start, size
  };
  // The third case has more shards than items, so its last two shards are empty; the last case has
  // one shard that takes everything.
  const Case cases[] = {
      {10, 4, {{0, 3}, {3, 3}, {6, 2}, {8, 2}}},
      {10, 3, {{0, 4}, {4, 3}, {7, 3}}},
      {2, 4, {{0, 1}, {1, 1}, {2, 0}, {2, 0}}},
      {5, 1, {{0, 5}}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < c.shards; ++k) {
      int start = -1, size = -1;
      const bool some = ShardRange(c.count, k, c.shards, &start, &size);
      EXPECT_EQ(size, c.ranges[k].second) << c.count << "/" << c.shards << " shard " << k;
      EXPECT_EQ(some, size > 0);
      // An empty shard's start is not compared, as callers return without using it.
      if (some) {
        EXPECT_EQ(start, c.ranges[k].first);
      }
    }
  }
}

TEST(DnnLayerCpuTest, MatchesReferenceForEachActivation) {
  for (const lstm::ActivationType activation :
       {lstm::ACTIVATION_LINEAR, lstm::ACTIVATION_RECTIFIED_LINEAR, lstm::ACTIVATION_SOFTMAX,
        lstm::ACTIVATION_TANH /* computed as linear */}) {
    SCOPED_TRACE(activation);
    // Seeding with the activation gives each case its own data, the same on every run.
    std::mt19937 rng(activation);
    const int inputs = 7, outputs = 10;
    const Eigen::MatrixXd w = RandomMatrix(outputs, inputs, &rng);
    const Eigen::MatrixXd bias = RandomMatrix(outputs, 1, &rng);
    const Eigen::MatrixXd x = RandomMatrix(inputs, kSlots, &rng, 2.0);
    const std::vector<float> input = Flatten(x);
    std::vector<std::unique_ptr<DnnLayerCpu>> layers;
    for (int shards = 1; shards <= 4; ++shards) {
      layers.emplace_back(new DnnLayerCpu(inputs, outputs, activation, kSlots));
      layers.back()->SetWeights(ToWeightMatrix("out_in", w));
      layers.back()->SetBiases(ToWeightMatrix("out_bias", bias));
      RunAllSteps(layers.back().get(), input.data(), shards);
    }
    EXPECT_EQ(layers[0]->GetStepCount(), activation == lstm::ACTIVATION_SOFTMAX ? 2 : 1);
    EXPECT_FALSE(layers[0]->IsStateful());
    const float* y = layers[0]->GetOutputBuffer();
    // Steps by two to visit only the active slots, 0 and 2.
    for (int s = 0; s < kSlots; s += 2) {
      Eigen::VectorXd ref(outputs);
      for (int o = 0; o < outputs; ++o) {
        double sum = bias(o, 0);
        for (int i = 0; i < inputs; ++i) sum += w(o, i) * x(i, s);
        ref(o) = activation == lstm::ACTIVATION_RECTIFIED_LINEAR ? std::max(0.0, sum) : sum;
      }
      if (activation == lstm::ACTIVATION_SOFTMAX) {
        double total = 0;
        for (int o = 0; o < outputs; ++o) total += std::exp(ref(o));
        // Subtracting the log of the summed exponentials directly is fine here: the values are
        // small and held in double, so the layer's shift by the maximum is not needed.
        for (int o = 0; o < outputs; ++o) ref(o) -= std::log(total);
      }
      double probability = 0;
      for (int o = 0; o < outputs; ++o) {
        EXPECT_NEAR(y[s * outputs + o], ref(o), 1e-5) << "slot " << s << " output " << o;
        probability += std::exp(y[s * outputs + o]);
      }
      // The outputs are logarithms, so their exponentials must sum to one. The sum means nothing
      // for the other activations.
      if (activation == lstm::ACTIVATION_SOFTMAX) EXPECT_NEAR(probability, 1.0, 1e-5);
    }
    for (int shards = 2; shards <= 4; ++shards) {
      for (int k = 0; k < outputs * kSlots; k += 1) {
        if (k / outputs == 1) continue;  // the inactive slot's output is undefined
        // Exact equality, not a tolerance: splitting the rows differently must not change a single
        // bit.
        ASSERT_EQ(y[k], layers[shards - 1]->GetOutputBuffer()[k]) << shards << " shards";
      }
    }
  }
}

TEST(DnnLayerCpuTest, EqualLinearOutputsGiveMinusLogCountAndLegacyInitIsInputMajor) {
  // With zero input and zero biases all four outputs are 0 before the softmax, so each becomes
  // -log(4), about -1.386, whatever the weights are.
  DnnLayerCpu layer(2, 4, lstm::ACTIVATION_SOFTMAX, 1);
  const float weights[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // input 0's four, then input 1's
  const float biases[4] = {0, 0, 0, 0};
  layer.LegacyInit(weights, biases);
  const float input[2] = {0, 0};
  const int flag = 1;
  layer.PerformStep(0, 1, &flag, input, 0, 1);
  layer.PerformStep(1, 1, &flag, input, 0, 1);
  for (int o = 0; o < 4; ++o) EXPECT_NEAR(layer.GetOutputBuffer()[o], -std::log(4.0), 1e-6);
  // An input of 1 and 0 picks out the weights of input 0, so the outputs must be 1, 2, 3, 4.
  // Reading the array output by output would give 1, 3, 5, 7 instead.
  const float one[2] = {1, 0};
  DnnLayerCpu linear(2, 4, lstm::ACTIVATION_LINEAR, 1);
  linear.LegacyInit(weights, biases);
  linear.PerformStep(0, 1, &flag, one, 0, 1);
  for (int o = 0; o < 4; ++o) EXPECT_EQ(linear.GetOutputBuffer()[o], weights[o]);
  // Step 2 is out of range for every dense layer. Step 1 on this linear one would stop at the
  // activation check, with a different message.
  EXPECT_DEATH(linear.PerformStep(2, 1, &flag, one, 0, 1), "Unexpected step index: 2");
}

TEST(RecurrentLayerCpuTest, MatchesReferenceAndKeepsAnInactiveSlotsState) {
  std::mt19937 rng(5);
  const int inputs = 4, outputs = 5;
  const Eigen::MatrixXd w = RandomMatrix(outputs, inputs, &rng);
  const Eigen::MatrixXd r = RandomMatrix(outputs, outputs, &rng);
  const Eigen::MatrixXd bias = RandomMatrix(outputs, 1, &rng);
  std::vector<std::unique_ptr<RecurrentLayerCpu>> layers;
  for (int shards = 1; shards <= 3; ++shards) {
    layers.emplace_back(new RecurrentLayerCpu(inputs, outputs, lstm::ACTIVATION_LINEAR, kSlots));
    layers.back()->SetWeights(ToWeightMatrix("out_in", w));
    layers.back()->SetBiases(ToWeightMatrix("out_bias", bias));
    layers.back()->SetRecurrentWeights(ToWeightMatrix("out_w_hh", r));
  }
  // The reference state, kept in double and carried across the time steps. Entry 1 stays unused
  // because its slot is inactive in the loop.
  std::vector<Eigen::VectorXd> h(kSlots, Eigen::VectorXd::Zero(outputs));
  for (int t = 0; t < 4; ++t) {
    const Eigen::MatrixXd x = RandomMatrix(inputs, kSlots, &rng, 2.0);
    const std::vector<float> input = Flatten(x);
    // The layers live through all four time steps, so each step also tests the state left by the
    // one before.
    for (int shards = 1; shards <= 3; ++shards) {
      RunAllSteps(layers[shards - 1].get(), input.data(), shards);
    }
    for (int s = 0; s < kSlots; s += 2) {
      // Reads the previous h[s] before the next line replaces it, just as the layer reads its
      // state in step 0 and updates it in step 1.
      Eigen::VectorXd next = bias.col(0) + w * x.col(s) + r * h[s];
      h[s] = next;
      for (int o = 0; o < outputs; ++o) {
        EXPECT_NEAR(layers[0]->GetOutputBuffer()[s * outputs + o], next(o), 1e-5);
      }
    }
    for (int shards = 2; shards <= 3; ++shards) {
      for (int k = 0; k < outputs * kSlots; ++k) {
        if (k / outputs == 1) continue;
        ASSERT_EQ(layers[0]->GetOutputBuffer()[k], layers[shards - 1]->GetOutputBuffer()[k]);
      }
    }
  }
  // Slot 1 was never active: its state is still zero, so its first active
  // step gives the bias plus the input product alone.
  const Eigen::MatrixXd x = RandomMatrix(inputs, kSlots, &rng, 2.0);
  const std::vector<float> input = Flatten(x);
  const int only1[kSlots] = {0, 1, 0};
  // The products of the four earlier steps have piled up in slot 1's output, but an active step
  // first overwrites that with the biases, so only a wrongly updated state could disturb the
  // result.
  layers[0]->PerformStep(0, kSlots, only1, input.data(), 0, 1);
  layers[0]->PerformStep(1, kSlots, only1, input.data(), 0, 1);
  const Eigen::VectorXd first = bias.col(0) + w * x.col(1);
  for (int o = 0; o < outputs; ++o) {
    EXPECT_NEAR(layers[0]->GetOutputBuffer()[outputs + o], first(o), 1e-5);
  }
  EXPECT_TRUE(layers[0]->IsStateful());
  // The nearest invalid index on each side of the range 0 to 2.
  EXPECT_DEATH(layers[0]->ClearState(-1), "0<=index");
  EXPECT_DEATH(layers[0]->ClearState(kSlots), "max_batch_size_>index");
  EXPECT_DEATH(layers[0]->PerformStep(2, 1, only1, input.data(), 0, 1), "Unexpected step index: 2");
}

TEST(ConvolutionLayerCpuTest, MatchesReferenceMaxPoolingAndRelu) {
  std::mt19937 rng(9);
  // Ten inputs with a filter of width 3 give 10 - 3 + 1 = 8 positions. Pooling by 4 leaves 2
  // windows, and 2 filters make 4 outputs per slot.
  lstm::ConvolutionLayerSpec spec;
  spec.add_input_dimension(10);
  spec.add_filter_dimension(3);
  spec.set_num_filters(2);
  spec.add_pooling_dimension(4);
  const Eigen::MatrixXd filters = RandomMatrix(2, 3, &rng);  // F x W
  const Eigen::MatrixXd bias = RandomMatrix(2, 1, &rng);
  const Eigen::MatrixXd x = RandomMatrix(10, kSlots, &rng, 2.0);
  const std::vector<float> input = Flatten(x);
  std::vector<std::unique_ptr<ConvolutionLayerCpu>> layers;
  for (int shards = 1; shards <= 4; ++shards) {
    layers.emplace_back(new ConvolutionLayerCpu(10, spec, kSlots));
    lstm::SerializedModel model;
    testing::AddMatrix(&model, "c_filters", filters);
    testing::AddMatrix(&model, "c_bias", bias);
    // Loads the weights through Init from a serialized model, where the other tests call the
    // setters; the check below confirms that the biases were found.
    layers.back()->Init(model, "c", "in");
    ASSERT_TRUE(layers.back()->HasBiases());
    RunAllSteps(layers.back().get(), input.data(), shards);
  }
  ASSERT_EQ(layers[0]->GetOutputCount(), 4);
  EXPECT_EQ(layers[0]->GetStepCount(), 3);
  const float* y = layers[0]->GetOutputBuffer();
  for (int s = 0; s < kSlots; s += 2) {
    for (int q = 0; q < 2; ++q) {
      for (int f = 0; f < 2; ++f) {
        double best = 0;  // ReLU
        // Window q covers positions 4q to 4q + 3. For q = 1 these are 4 to 7, and the last one
        // reads inputs 7 to 9, the end of the slot.
        for (int p = 4 * q; p < 4 * q + 4; ++p) {
          double sum = bias(f, 0);
          for (int i = 0; i < 3; ++i) sum += filters(f, i) * x(p + i, s);
          best = std::max(best, sum);
        }
        // Within a slot the filters of one window lie side by side: slot 2, window 1, filter 0 is
        // at 2 * 4 + 1 * 2 + 0 = 10.
        EXPECT_NEAR(y[s * 4 + q * 2 + f], best, 1e-5) << s << " " << q << " " << f;
      }
    }
  }
  for (int shards = 2; shards <= 4; ++shards) {
    // Slot 1 is compared too, unlike in the tests above, because pooling writes zeros for an
    // inactive slot at any shard count.
    for (int k = 0; k < 4 * kSlots; ++k) {
      ASSERT_EQ(y[k], layers[shards - 1]->GetOutputBuffer()[k]) << shards << " shards";
    }
  }
  EXPECT_DEATH(layers[0]->PerformStep(3, 1, kFlags, input.data(), 0, 1),
               "Unexpected step index: 3");
}

}  // namespace
}  // namespace portable_lstm
