// The convolution layer against nested-loop convolutions (with position
// max-pooling in one dimension), and its filter and input gradients
// against central differences.
#include "speech/tts/engine/neural_network/lstm_portable/convolution_layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::InputSpec;
using testing::NumericalGradient;
using testing::RecordingNetwork;
using testing::RelativeError;
using testing::Spec;

// Passing 0 for filters leaves the field unset, which is how the missing num_filters case is
// built; a negative count is written as given and reaches the range check.
LayerSpec ConvSpec(const std::vector<int>& input,
                   const std::vector<int>& filter, int filters,
                   const std::vector<int>& pooling = {}) {
  LayerSpec spec = Spec("conv", 1, ACTIVATION_TANH);
  ConvolutionLayerSpec* c = spec.MutableExtension(ConvolutionLayerSpec::ext);
  for (int d : input) c->add_input_dimension(d);
  for (int d : filter) c->add_filter_dimension(d);
  for (int d : pooling) c->add_pooling_dimension(d);
  if (filters != 0) c->set_num_filters(filters);  // 0: absent
  return spec;
}

// in -> conv (tanh) -> out (linear, squared error), over a network that
// records the gradients handed to the store.
struct Chain {
  // The convolution is built first because the input layer takes its width from it. Both
  // connections must exist before the parameters are filled, since connecting declares conv_in and
  // out_conv. The fixed fill seeds make runs repeatable, and the identity in conv_in matches what
  // the backward pass sets.
  explicit Chain(const LayerSpec& conv_spec) : nn(&model) {
    conv.reset(static_cast<ConvolutionLayer*>(
        ConvolutionLayer::Create(conv_spec, &nn)));
    in.reset(new InputLayer(InputSpec("in", conv->num_input_units()), &nn));
    LayerSpec out_spec = Spec("out", 2);
    out_spec.MutableExtension(OutputLayerSpec::ext)
        ->set_loss_function(LOSS_SQUARED_ERROR);
    out.reset(new OutputLayer(out_spec, &nn));
    Connect(in.get(), conv.get());
    Connect(conv.get(), out.get());
    nn.param("conv_in").setIdentity();
    testing::Fill(&nn.param("conv_filters"), 21);
    testing::Fill(&nn.param("out_conv"), 22);
  }
  // Registers the link at both ends, each naming the other layer, with the endpoints listed from
  // its own side for the source and mirrored for the target. The target then declares the weights,
  // named target_source as in out_conv.
  void Connect(Layer* source, Layer* target) {
    source->AddOutConnection(Layer::Connection(target, "defaultIn", "defaultOut"));
    target->AddInConnection(Layer::Connection(source, "defaultOut", "defaultIn"));
    target->AddConnectionParameters(source, "defaultOut", "defaultIn");
  }
  Matrix Forward(const Matrix& x) {
    // The input is placed straight into the input layer's output, so that layer needs no forward
    // pass. Resetting on each call sizes the buffers for x and lets Loss be called repeatedly
    // without carrying anything over.
    in->SetOutput("defaultOut", x);
    const int steps = static_cast<int>(x.cols());
    conv->ResetForNewSequence(steps);
    out->ResetForNewSequence(steps);
    conv->ForwardPass();
    out->ForwardPass();
    return conv->Output("defaultOut").dense();
  }
  // The factor 0.5 makes the derivative with respect to the output plain out - target. Squares are
  // summed in double so that the small changes made by the numerical gradient are not lost in the
  // sum.
  double Loss(const Matrix& x, const Matrix& target) {
    Forward(x);
    return 0.5 * (out->Output("defaultOut").dense() - target)
                     .cast<double>()
                     .squaredNorm();
  }
  void Backward(const Matrix& x, const Matrix& target) {
    // The forward pass comes first because the backward passes and the update read what it stored.
    // The output layer then goes before the convolution, which gathers its error from it, and
    // UpdateWeights comes last because it needs the convolution's delta.
    Forward(x);
    out->SetDenseTarget(target);
    out->BackwardPass();
    conv->BackwardPass();
    conv->UpdateWeights();
  }
  Model model;
  RecordingNetwork nn;
  std::unique_ptr<ConvolutionLayer> conv;
  std::unique_ptr<InputLayer> in;
  std::unique_ptr<OutputLayer> out;
};

// Up to three dimensions, unused ones of size 1.
struct Grid {
  std::vector<int> input, filter;
  int filters;
  std::vector<int> pooling;
};

// Missing dimensions count as 1, so the same three nested loops in Reference serve grids of one,
// two and three dimensions.
int Dim(const std::vector<int>& d, size_t i) { return i < d.size() ? d[i] : 1; }

// The plain convolution: z(f, o, t) = sum over q of W(f, q) x(o + q, t), in
// linear indices with the first dimension fastest; then tanh, and in one
// dimension the maximum over each group of pooling positions before it.
Matrix Reference(const Grid& g, const Matrix& w, const Matrix& x) {
  const int i0 = Dim(g.input, 0), i1 = Dim(g.input, 1), i2 = Dim(g.input, 2);
  const int f0 = Dim(g.filter, 0), f1 = Dim(g.filter, 1), f2 = Dim(g.filter, 2);
  const int o0 = i0 - f0 + 1, o1 = i1 - f1 + 1, o2 = i2 - f2 + 1;
  const int positions = o0 * o1 * o2;
  Matrix z(g.filters * positions, x.cols());
  for (int t = 0; t < x.cols(); ++t) {
    for (int f = 0; f < g.filters; ++f) {
      for (int c = 0; c < o2; ++c) {
        for (int b = 0; b < o1; ++b) {
          for (int a = 0; a < o0; ++a) {
            double sum = 0.0;
            for (int qc = 0; qc < f2; ++qc) {
              for (int qb = 0; qb < f1; ++qb) {
                for (int qa = 0; qa < f0; ++qa) {
                  // Written out without the layer's index helpers, so a mistake in those cannot
                  // hide in both results. For input 4 by 3 and filter 2 by 2, position (1, 1) with
                  // offset (1, 0) reads x at 2 + 4 * 1 = 6 and weight 1.
                  sum += w(f, qa + f0 * (qb + f1 * qc)) *
                         x((a + qa) + i0 * ((b + qb) + i1 * (c + qc)), t);
                }
              }
            }
            z(f * positions + a + o0 * (b + o1 * c), t) = static_cast<float>(sum);
          }
        }
      }
    }
  }
  if (g.input.size() == 1) {
    const int k = g.pooling.empty() ? 1 : g.pooling[0];
    // Pooling also changes the row order. Before it, the rows of one filter lie together (f *
    // positions + i); afterwards the filters of one group do (group * filters + f), as in the
    // layer's output.
    Matrix pooled(g.filters * (positions / k), x.cols());
    for (int t = 0; t < x.cols(); ++t) {
      for (int group = 0; group < positions / k; ++group) {
        for (int f = 0; f < g.filters; ++f) {
          // Starts from the group's first position, so a group of negative responses gives its
          // true maximum.
          float best = z(f * positions + group * k, t);
          for (int i = group * k; i < group * k + k; ++i) {
            best = std::max(best, z(f * positions + i, t));
          }
          pooled(group * g.filters + f, t) = best;
        }
      }
    }
    z = pooled;
  }
  // Applied after the pooling like the layer's activation; tanh is increasing, so the order does
  // not change the values.
  return z.array().tanh().matrix();
}

const Grid kGrids[] = {
    {{10}, {3}, 2, {4}},        // 8 positions, 2 groups
    {{6}, {2}, 3, {}},          // no pooling
    {{5}, {5}, 2, {1}},         // one position
    {{4, 3}, {2, 2}, 2, {}},
    {{4, 3}, {2, 2}, 2, {2, 3}},  // pooling has no effect in two dimensions
    {{3, 2, 3}, {2, 1, 2}, 1, {}},
    {{3, 3}, {3, 3}, 2, {}},    // one position per filter
};

TEST(ConvolutionLayerTest, OutputMatchesTheNestedLoopConvolution) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(::testing::Message() << g.input.size() << " dimensions, first "
                                      << g.input[0] << " by " << g.filter[0]);
    Chain chain(ConvSpec(g.input, g.filter, g.filters, g.pooling));
    ASSERT_TRUE(chain.conv->valid());
    // Three time steps of different values, so that mixing up columns between steps would show in
    // the comparison.
    const Matrix x = Filled(chain.conv->num_input_units(), 3, 5);
    const Matrix y = chain.Forward(x);
    const Matrix expected =
        Reference(g, chain.nn.const_param("conv_filters"), x);
    EXPECT_EQ(chain.conv->num_output_units("defaultOut"), expected.rows());
    EXPECT_LT(RelativeError(y, expected), 1e-5);
  }
  // 10 by 3, pooled by 4: 8 positions, 2 groups.
  Chain chain(ConvSpec({10}, {3}, 5, {4}));
  // Five filters times two groups gives 10 output rows.
  EXPECT_EQ(chain.conv->num_output_units("defaultOut"), 10);
}

// Loss L = 1/2 |out - T|^2. The filter gradient the layer hands to the
// store and (in two or more dimensions) the input error are the central
// differences of L (h = 1e-3, tolerance 2e-3 of the largest entry); in one
// dimension the max-pooling is piecewise smooth (no near ties among these
// responses) and no error reaches the input.
TEST(ConvolutionLayerTest, GradientsMatchCentralDifferences) {
  for (const Grid& g : kGrids) {
    SCOPED_TRACE(::testing::Message() << g.input.size() << " dimensions, first "
                                      << g.input[0] << " by " << g.filter[0]);
    Chain chain(ConvSpec(g.input, g.filter, g.filters, g.pooling));
    // Not const, because the numerical gradient changes the entries of x in place; the same holds
    // for the filters behind w.
    Matrix x = Filled(chain.conv->num_input_units(), 3, 7);
    const Matrix target = Filled(2, 3, 8);
    Matrix& w = chain.nn.param("conv_filters");
    const Matrix numerical_w = NumericalGradient(
        &w, [&]() { return chain.Loss(x, target); }, 1e-3f);
    const Matrix numerical_x = NumericalGradient(
        &x, [&]() { return chain.Loss(x, target); }, 1e-3f);
    // Runs on the same x and target as the numerical estimates, so both describe the gradient at
    // one point.
    chain.Backward(x, target);
    EXPECT_LT(RelativeError(chain.nn.gradients["conv_filters"], numerical_w),
              2e-3);
    EXPECT_EQ(chain.nn.const_param("conv_in"),
              Matrix::Identity(x.rows(), x.rows()));
    Matrix input_error;
    // Reads the convolution's input error through conv_in. With identity weights it arrives
    // unchanged and can be compared with numerical_x directly.
    ASSERT_TRUE(chain.in->ComputeOutputError("defaultOut", &input_error));
    if (g.input.size() == 1) {
      // The loss does depend on x here as well, but the layer passes no error back in one
      // dimension, so exact zeros are expected and numerical_x is not used.
      EXPECT_EQ(input_error, Matrix::Zero(x.rows(), x.cols()));
    } else {
      EXPECT_LT(RelativeError(input_error, numerical_x), 2e-3);
    }
  }
}

TEST(ConvolutionLayerTest, ConstantFiltersAreNotUpdated) {
  Chain chain(ConvSpec({4}, {2}, 1));
  // Freezing concerns the update alone: both passes still run, and UpdateWeights returns before
  // handing a gradient to the store, so no entry is recorded.
  chain.nn.AddFrozenWeight("conv_filters");
  chain.Backward(Filled(4, 2, 1), Filled(2, 2, 2));
  EXPECT_EQ(chain.nn.gradients.count("conv_filters"), 0u);
}

// Each row breaks one rule and passes the checks that come before it in Initialize, so the
// expected text identifies the check that refused the layer.
TEST(ConvolutionLayerTest, BadGeometriesRefuseTheLayer) {
  struct Case {
    LayerSpec spec;
    const char* message;
  } cases[] = {
      {ConvSpec({4, 4}, {2}, 1),
       "num_dimensions==convolution_spec_.filter_dimension_size()"},
      {ConvSpec({}, {}, 1), "num_dimensions>0"},
      {ConvSpec({3}, {4}, 1),
       "filter_dimension(i)<=convolution_spec_.input_dimension(i) 4 <= 3"},
      {ConvSpec({3}, {2}, 0), "convolution_spec_.has_num_filters()"},
      {ConvSpec({3}, {2}, -1), "num_filters -1 is out of range"},
      {ConvSpec({3}, {0}, 1), "has a size below 1"},
      {ConvSpec({5}, {2}, 1, {3}),
       "the 4 filter positions are not a multiple of the pooling dimension 3"},
      {ConvSpec({5, 2}, {2, 2}, 1, {3}), "pooling_dimension has 1 entries"},
  };
  for (const Case& c : cases) {
    Model model;
    NeuralNetwork nn(&model);
    // The capture has to exist before Create, which is where the refusal is logged.
    android_host::ScopedLogCapture log;
    std::unique_ptr<Layer> layer(ConvolutionLayer::Create(c.spec, &nn));
    EXPECT_FALSE(layer->valid()) << c.message;
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  Model model;
  NeuralNetwork nn(&model);
  // A missing extension ends the process instead of refusing the layer. The dots in the pattern
  // match the parentheses of the logged condition.
  EXPECT_DEATH(ConvolutionLayer::Create(Spec("conv", 1), &nn),
               "spec.HasExtension.ConvolutionLayerSpec::ext.");
}

}  // namespace
}  // namespace lstm_portable
