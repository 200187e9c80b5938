// The stacking layer: frames stacked k at a time, and its input error
// against central differences.
#include "speech/tts/engine/neural_network/lstm_portable/stacking_layer.h"

#include <string>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::Graph;
using testing::InputSpec;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

// The factor goes in unchecked, so that refused values such as 0 reach the constructor under test.
LayerSpec StackSpec(int units, int factor) {
  LayerSpec spec = Spec("stack", units);
  spec.MutableExtension(StackingLayerSpec::ext)->set_stacking_factor(factor);
  return spec;
}

// in -> stack -> out (linear, squared error).
struct Chain {
  // Builds the graph from input to output. The weights into the stack are set to the identity by
  // hand because a test that only runs forward never reaches the backward pass that would set
  // them, and its expected output is the raw frames. Parameter names put the receiving layer
  // first, as in "stack_in".
  Chain(int rows, int factor) {
    in = g.Add(new InputLayer(InputSpec("in", rows), &g.nn));
    stack = g.Add(new StackingLayer(StackSpec(rows, factor), &g.nn));
    LayerSpec out_spec = Spec("out", 2);
    out_spec.MutableExtension(OutputLayerSpec::ext)
        ->set_loss_function(LOSS_SQUARED_ERROR);
    out = g.Add(new OutputLayer(out_spec, &g.nn));
    g.Connect(in, stack);
    g.Connect(stack, out);
    g.nn.param("stack_in").setIdentity();
    testing::Fill(&g.nn.param("out_stack"), 4);
  }
  // Runs the layers in order and returns the stack's output, not that of the last layer. The
  // output layer is reset to the stacked length: 5 frames by 2 make it a sequence of 3 steps.
  Matrix Forward(const Matrix& x) {
    in->SetOutput("defaultOut", x);
    stack->ResetForNewSequence(static_cast<int>(x.cols()));
    stack->ForwardPass();
    const Matrix y = stack->Output("defaultOut").dense();
    out->ResetForNewSequence(static_cast<int>(y.cols()));
    out->ForwardPass();
    return y;
  }
  // The layers are handed to the graph as they are created; the pointers below only refer to them,
  // and Chain deletes none.
  Graph g;
  InputLayer* in;
  StackingLayer* stack;
  OutputLayer* out;
};

TEST(StackingLayerTest, OutputIsTheReshapedFrames) {
  // Factor 1 must leave the frames as they are. One frame is shorter than a group of 2 or 3, 5
  // frames leave both factors an incomplete last group, and 6 frames divide evenly by all three.
  for (int factor : {1, 2, 3}) {
    for (int frames : {1, 5, 6}) {
      Chain chain(2, factor);
      ASSERT_TRUE(chain.stack->valid());
      EXPECT_EQ(chain.stack->num_output_units("defaultOut"), 2 * factor);
      const Matrix x = Filled(2, frames, 7);
      const Matrix y = chain.Forward(x);
      // Output column j: frames j*k .. j*k + k - 1 one under the other,
      // zeros past the last frame.
      const int columns = (frames + factor - 1) / factor;
      Matrix expected = Matrix::Zero(2 * factor, columns);
      for (int j = 0; j < columns; ++j) {
        for (int part = 0; part < factor; ++part) {
          const int frame = j * factor + part;
          // Skipped cells keep the zero of the initial matrix. With factor 3 and 5 frames, column
          // 1 and part 2 give frame 5, so rows 4 and 5 of that column stay zero.
          if (frame >= frames) continue;
          expected(2 * part, j) = x(0, frame);
          expected(2 * part + 1, j) = x(1, frame);
        }
      }
      // Exact equality is right here, since stacking moves values without rounding them.
      EXPECT_EQ(y, expected) << "k " << factor << ", frames " << frames;
    }
  }
  // 5 frames by 2: 3 output frames, the last one zero in its second half.
  Chain chain(1, 2);
  Matrix x(1, 5);
  x << 1, 2, 3, 4, 5;
  Matrix expected(2, 3);
  expected << 1, 3, 5,  //
      2, 4, 0;
  EXPECT_EQ(chain.Forward(x), expected);
}

TEST(StackingLayerTest, GradientMatchesNumericalGradient) {
  // With a factor of 2, 4 frames fill every group, while 5 leave half of the last one as padding
  // that must send no error back.
  for (int frames : {4, 5}) {
    Chain chain(3, 2);
    Matrix x = Filled(3, frames, 2);
    // The target needs the stacked number of columns: 4 frames give 2, 5 give 3.
    const Matrix target = Filled(2, (frames + 1) / 2, 3);
    // Captures x by reference, so changes made through the pointer given to NumericalGradient show
    // up in each evaluation. The factor 0.5 makes the derivative by an output simply output minus
    // target.
    auto loss = [&]() {
      chain.Forward(x);
      return 0.5 * (chain.out->Output("defaultOut").dense() - target)
                       .cast<double>()
                       .squaredNorm();
    };
    const Matrix numerical = NumericalGradient(&x, loss, 1e-2f);
    // The loss evaluations have overwritten the layers' stored values, so the forward pass is
    // repeated before the analytic gradient is taken.
    chain.Forward(x);
    chain.out->SetDenseTarget(target);
    // The output layer goes first, because the stack's backward pass reads the error coming from
    // its outgoing connection.
    chain.out->BackwardPass();
    chain.stack->BackwardPass();
    EXPECT_EQ(chain.g.nn.const_param("stack_in"), Matrix::Identity(3, 3));
    Matrix error;
    // The input layer collects the error that the stack has just left in dy_, which is the
    // gradient by x.
    ASSERT_TRUE(chain.in->ComputeOutputError("defaultOut", &error));
    EXPECT_LT(RelativeError(error, numerical), 2e-3) << frames;
  }
}

TEST(StackingLayerTest, BadSpecsRefuseTheLayer) {
  Graph g;
  {
    // Each case has its own capture, so a match can only come from the layer built in that block.
    android_host::ScopedLogCapture log;
    LayerSpec spec = StackSpec(2, 2);
    spec.set_activation(ACTIVATION_TANH);
    EXPECT_FALSE(StackingLayer(spec, &g.nn).valid());
    EXPECT_THAT(log.Text(), HasSubstr("spec.activation()==ACTIVATION_LINEAR"));
  }
  {
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(StackingLayer(StackSpec(2, 0), &g.nn).valid());
    EXPECT_THAT(log.Text(), HasSubstr("stacking_factor 0 is below 1"));
  }
  {
    android_host::ScopedLogCapture log;
    // Both numbers fit an int, but their product is 2^25, twice the limit.
    EXPECT_FALSE(StackingLayer(StackSpec(1 << 10, 1 << 15), &g.nn).valid());
    EXPECT_THAT(log.Text(), HasSubstr("units is above 2^24"));
  }
  // This spec carries no extension, which ends the process instead of refusing the layer. The dots
  // in the pattern stand in for the parentheses of the message.
  EXPECT_DEATH(StackingLayer(Spec("s", 2), &g.nn),
               "spec.HasExtension.StackingLayerSpec::ext.");
}

}  // namespace
}  // namespace lstm_portable
