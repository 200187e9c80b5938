// Input, bias, context, dropout and regression layers.
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/bias_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/context_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/dropout_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/regression_layer.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::Graph;
using testing::InputSpec;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

// Linear output with squared error, matching the loss 1/2 |y - T|^2 that the gradient tests
// compute by hand.
LayerSpec OutputSpec(const std::string& name, int units) {
  LayerSpec spec = Spec(name, units, ACTIVATION_LINEAR);
  spec.MutableExtension(OutputLayerSpec::ext)
      ->set_loss_function(LOSS_SQUARED_ERROR);
  return spec;
}

// A window of 0 or less leaves window_size unset, so the layer is described by the index list
// alone.
LayerSpec ContextSpec(const std::string& name, int units, int window,
                      const std::vector<int>& index) {
  LayerSpec spec = Spec(name, units);
  ContextLayerSpec* context = spec.MutableExtension(ContextLayerSpec::ext);
  if (window > 0) context->set_window_size(window);
  for (int i : index) context->add_index(i);
  return spec;
}

LayerSpec DropoutSpec(const std::string& name, int units, float p,
                      ActivationType activation = ACTIVATION_LINEAR) {
  LayerSpec spec = Spec(name, units, activation);
  spec.MutableExtension(DropoutLayerSpec::ext)->set_probability(p);
  return spec;
}

TEST(InputLayerTest, DenseAndSparseInputsReplaceEachOther) {
  Graph g;
  InputLayer in(InputSpec("in", 2), &g.nn);
  Matrix dense(2, 2);
  dense << 1, 2, 3, 4;
  // Halving the values makes the two forms differ in content as well as in type, so a stale matrix
  // would show up.
  const SparseMatrix sparse = Matrix(dense * 0.5f).sparseView();
  in.SetSparseOutput("defaultOut", sparse);
  ASSERT_FALSE(in.Output("defaultOut").is_dense());
  EXPECT_EQ(Matrix(in.Output("defaultOut").sparse()), Matrix(sparse));
  in.SetOutput("defaultOut", dense);
  ASSERT_TRUE(in.Output("defaultOut").is_dense());
  EXPECT_EQ(in.Output("defaultOut").dense(), dense);
  in.SetSparseOutput("defaultOut", sparse);
  EXPECT_FALSE(in.Output("defaultOut").is_dense());
}

TEST(InputLayerTest, ConstantActivationRepeatsFlaggedSteps) {
  Graph g;
  LayerSpec spec = InputSpec("in", 1);
  spec.set_constant_activation(true);
  InputLayer in(spec, &g.nn);
  // Step 0 is flagged but has nothing before it and keeps its 1. Step 1 repeats that 1, step 2 is
  // unflagged and keeps 3, and step 3 repeats the 3. The sparse path must give the same result.
  const std::vector<bool> flags = {true, true, false, true};
  in.set_step_flags(&flags);
  Matrix x(1, 4);
  x << 1, 2, 3, 4;
  in.SetOutput("defaultOut", x);
  Matrix expected(1, 4);
  expected << 1, 1, 3, 3;
  EXPECT_EQ(in.Output("defaultOut").dense(), expected);
  in.SetSparseOutput("defaultOut", x.sparseView());
  EXPECT_EQ(in.Output("defaultOut").ToDense(), expected);
}

TEST(InputLayerDeathTest, Misuse) {
  Graph g;
  InputLayer in(InputSpec("in", 1), &g.nn);
  EXPECT_DEATH(in.InputError("defaultIn"), "Should not be called");
  // Death messages are regular expressions, so a dot is put where the real text has a parenthesis.
  EXPECT_DEATH(in.Output("other"),
               "Check failed: endpoint==.Layer::kDefaultOutputEndpoint.");
  EXPECT_DEATH(InputLayer(Spec("plain", 1), &g.nn),
               "spec.HasExtension.InputLayerSpec::ext.");
}

TEST(BiasLayerTest, OnesForTheSequence) {
  Graph g;
  g.model->set_batch_size(2);
  g.model->set_bptt_steps(3);
  BiasLayer bias(Spec("bias", 1), &g.nn);
  // An explicit length sets the column count directly. The length 0 below falls back to the
  // model's shape, 2 batch entries times 3 steps, hence 6 columns.
  bias.ResetForNewSequence(7);
  EXPECT_EQ(bias.Output("defaultOut").dense(), Matrix::Ones(1, 7));
  bias.ResetForNewSequence(0);
  EXPECT_EQ(bias.Output("defaultOut").dense(), Matrix::Ones(1, 6));
}

// Frames a = (1, 2), b = (3, 4), c = (5, 6) of one batch entry.
Matrix ThreeFrames() {
  Matrix x(2, 3);
  x << 1, 3, 5,  //
      2, 4, 6;
  return x;
}

TEST(ContextLayerTest, StacksPastFrames) {
  struct Case {
    const char* what;
    int window;
    std::vector<int> index;
    std::vector<float> output;  // column-major
  } cases[] = {
      {"window 3: [a,0,0], [b,a,0], [c,b,a]", 3, {},
       {1, 2, 0, 0, 0, 0, 3, 4, 1, 2, 0, 0, 5, 6, 3, 4, 1, 2}},
      {"index 0, 2: [x_t, x_t-2]", 0, {0, 2}, {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 1, 2}},
      {"index 1: [x_t-1]", 0, {1}, {0, 0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Graph g;
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 2), &g.nn));
    ContextLayer* context =
        g.Add(new ContextLayer(ContextSpec("ctx", 2, c.window, c.index), &g.nn));
    ASSERT_TRUE(context->valid()) << c.what;
    g.Connect(in, context);
    // The three frames of two units take 6 floats per stacked offset: the window case has 18
    // values, so 3 offsets and 6 output units.
    EXPECT_EQ(context->num_output_units("defaultOut"),
              2 * static_cast<int>(c.output.size() / 6));
    in->SetOutput("defaultOut", ThreeFrames());
    context->ResetForNewSequence(3);
    context->ForwardPass();
    const Matrix y = context->Output("defaultOut").dense();
    // Flattening both sides to vectors compares shape and order in storage order, where each group
    // of values is the stacked output of one step.
    EXPECT_EQ(std::vector<float>(y.data(), y.data() + y.size()), c.output)
        << c.what;
  }
}

// Window 2 stacks the current frame in rows 0-1 and the previous one in rows 2-3, so rows 2-3 of
// the first column show what was kept from the call before.
TEST(ContextLayerTest, HistoryCarriesOverUnlessReset) {
  Graph g;
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 2), &g.nn));
  ContextLayer* context =
      g.Add(new ContextLayer(ContextSpec("ctx", 2, 2, {}), &g.nn));
  g.Connect(in, context);
  context->ResetForNewSequence(3);
  in->SetOutput("defaultOut", ThreeFrames());
  context->ForwardPass();
  context->UpdateSequence(0, false);
  // Scaling by 10 keeps the new frames distinct from the remembered ones: a 5 or 6 in the output
  // can come just from the first call.
  in->SetOutput("defaultOut", ThreeFrames() * 10.0f);
  context->ForwardPass();
  Matrix y = context->Output("defaultOut").dense();
  // First frame of the second call: (10, 20) then the last frame c = (5, 6).
  EXPECT_EQ(y(2, 0), 5.0f);
  EXPECT_EQ(y(3, 0), 6.0f);
  // The input stays the same for this third pass, so the zeros expected below are due to the reset
  // alone.
  context->UpdateSequence(0, true);
  context->ForwardPass();
  y = context->Output("defaultOut").dense();
  EXPECT_EQ(y(2, 0), 0.0f);
  EXPECT_EQ(y(3, 0), 0.0f);
}

TEST(ContextLayerTest, BadOffsetsRefuseTheLayer) {
  struct Case {
    const char* what;
    int window;
    std::vector<int> index;
    const char* message;
  } cases[] = {
      {"decreasing", 0, {2, 0}, "context_spec_.index(i) > context_spec_.index(i - 1)"},
      {"repeated", 0, {1, 1}, "context_spec_.index(i) > context_spec_.index(i - 1)"},
      {"negative", 0, {-1}, "context_spec_.index(i)>=0"},
      {"none", 0, {}, "context_spec_.index_size()>0"},
      {"window and index", 2, {0}, "context_spec_.index_size()==0"},
      {"window 0", -1, {}, "window_size 0 is below 1"},
  };
  for (const Case& c : cases) {
    Graph g;
    LayerSpec spec = ContextSpec("ctx", 2, c.window, c.index);
    // The -1 is a marker of this table: ContextSpec skips it, and the explicit 0 set here tests a
    // window that is present but too small.
    if (c.window < 0) {
      spec.MutableExtension(ContextLayerSpec::ext)->set_window_size(0);
    }
    android_host::ScopedLogCapture log;
    ContextLayer context(spec, &g.nn);
    // A refused layer is still constructed; the refusal shows in valid() and in the error log, not
    // as a fatal check.
    EXPECT_FALSE(context.valid()) << c.what;
    EXPECT_THAT(log.Text(), HasSubstr("ERROR: Layer ctx refused: "));
    EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.what;
  }
}

// in -> context -> out (linear, squared error, with bias): the input error
// against the central differences of L = 1/2 |y - T|^2 (h = 1e-2, tolerance
// 2e-3 of the largest entry). Each input frame gathers the error of every
// output step it was copied into.
TEST(ContextLayerTest, GradientMatchesNumericalGradient) {
  struct Case {
    int window;
    std::vector<int> index;
    int batch;  // 0: one sequence of 5 steps; else a batch of 3 steps
  } cases[] = {{3, {}, 0}, {0, {0, 2}, 0}, {0, {1, 3}, 2}};
  for (const Case& c : cases) {
    Graph g;
    int steps = 5, columns = 5;
    // With a batch, steps = 0 makes the layers take their shape from the model: 2 entries times 3
    // steps give 6 columns. Offset 3 of that case reaches before the start of a 3-step sequence,
    // so it also covers frames that have no input column.
    if (c.batch > 0) {
      g.model->set_batch_size(c.batch);
      g.model->set_bptt_steps(3);
      steps = 0;
      columns = 3 * c.batch;
    }
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 2), &g.nn));
    ContextLayer* context =
        g.Add(new ContextLayer(ContextSpec("ctx", 2, c.window, c.index), &g.nn));
    OutputLayer* out = g.Add(new OutputLayer(OutputSpec("out", 3), &g.nn));
    BiasLayer* bias = g.Add(new BiasLayer(Spec("bias", 1), &g.nn));
    g.Connect(in, context);
    g.Connect(context, out);
    g.Connect(bias, out);
    testing::Fill(&g.nn.param("out_ctx"), 3);
    testing::Fill(&g.nn.param("out_bias"), 4);
    Matrix x = Filled(2, columns, 5);
    const Matrix target = Filled(3, columns, 6);
    // Captures x by reference, so each change that NumericalGradient makes to an entry reaches the
    // graph through SetOutput. The layers are reset before they run, since their buffers must fit
    // the sequence.
    auto forward = [&]() {
      in->SetOutput("defaultOut", x);
      for (Layer* layer : {static_cast<Layer*>(context), static_cast<Layer*>(out),
                           static_cast<Layer*>(bias)}) {
        layer->ResetForNewSequence(steps);
      }
      context->ForwardPass();
      out->ForwardPass();
    };
    auto loss = [&]() {
      forward();
      // The sum of squares is taken in double, because the central difference subtracts two nearly
      // equal losses and would lose digits in float.
      return 0.5 * (out->Output("defaultOut").dense() - target)
                       .cast<double>()
                       .squaredNorm();
    };
    const Matrix numerical = NumericalGradient(&x, loss, 1e-2f);
    // The last loss evaluation ran on a perturbed x. Another pass brings the stored outputs back
    // to the point where the gradient is wanted.
    forward();
    out->SetDenseTarget(target);
    // Backward runs against the direction of the graph, because the context layer takes its error
    // from the output layer.
    out->BackwardPass();
    context->BackwardPass();
    // The context layer does not learn its incoming weight. An identity there lets the input layer
    // read the context error without any mixing of units.
    EXPECT_EQ(g.nn.const_param("ctx_in"), Matrix::Identity(2, 2));
    Matrix input_error;
    ASSERT_TRUE(in->ComputeOutputError("defaultOut", &input_error));
    EXPECT_LT(RelativeError(input_error, numerical), 2e-3)
        << "window " << c.window << ", batch " << c.batch;
  }
}

TEST(DropoutLayerTest, PassThroughAndTrainingDraws) {
  Graph g;
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 4), &g.nn));
  // The last constructor argument selects inference. This layer has probability 0.5 and must still
  // return x unchanged, while the next one trains with probability 0 and has nothing to drop.
  DropoutLayer* inference =
      g.Add(new DropoutLayer(DropoutSpec("d", 4, 0.5f), &g.nn, true));
  DropoutLayer* keep_all =
      g.Add(new DropoutLayer(DropoutSpec("k", 4, 0.0f), &g.nn, false));
  DropoutLayer* half =
      g.Add(new DropoutLayer(DropoutSpec("h", 4, 0.5f), &g.nn, false));
  for (DropoutLayer* d : {inference, keep_all, half}) {
    g.Connect(in, d);
    d->ResetForNewSequence(100);
  }
  // Since no input entry is 0, a 0 in the output can be counted as a dropped entry.
  const Matrix x = Filled(4, 100, 9).array() + 2.0f;  // no zeros
  in->SetOutput("defaultOut", x);
  inference->ForwardPass();
  EXPECT_EQ(inference->Output("defaultOut").dense(), x);
  keep_all->ForwardPass();
  EXPECT_EQ(keep_all->Output("defaultOut").dense(), x);
  srand48(1);
  half->ForwardPass();
  const Matrix y = half->Output("defaultOut").dense();
  int dropped = 0;
  for (int i = 0; i < y.size(); ++i) {
    if (y.data()[i] == 0.0f) {
      ++dropped;
    } else {
      // Kept entries are scaled by 1 / (1 - p), which is 2 for p = 0.5, so the expected value of
      // an entry stays the same.
      EXPECT_FLOAT_EQ(y.data()[i], 2.0f * x.data()[i]);
    }
  }
  // 400 entries at p = 0.5: the standard deviation of the count is 10.
  EXPECT_GT(dropped, 160);
  // Both limits lie four standard deviations from the mean of 200, and the fixed seed makes the
  // count repeatable.
  EXPECT_LT(dropped, 240);
}

TEST(DropoutLayerTest, BadSpecsRefuseTheLayer) {
  struct Case {
    float p;
    ActivationType activation;
    const char* message;
  } cases[] = {
      {1.0f, ACTIVATION_LINEAR, "dropout_spec_.probability()<1.0"},
      {-0.1f, ACTIVATION_LINEAR, "dropout_spec_.probability()>=0.0"},
      {0.2f, ACTIVATION_TANH, "spec_.activation()==ACTIVATION_LINEAR"},
  };
  // The accepted range is 0 up to but not including 1; at 1 the factor 1 / (1 - p) would divide by
  // zero. The check after the loop confirms that the lower end, 0, is valid.
  for (const Case& c : cases) {
    Graph g;
    android_host::ScopedLogCapture log;
    DropoutLayer d(DropoutSpec("d", 2, c.p, c.activation), &g.nn, false);
    EXPECT_FALSE(d.valid()) << c.message;
    // HasSubstr compares literally, so unlike the death test patterns these messages keep their
    // parentheses.
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  Graph g;
  EXPECT_TRUE(DropoutLayer(DropoutSpec("d", 2, 0.0f), &g.nn, false).valid());
}

// in -> dropout -> out (linear, squared error). With p = 0 the input error is
// the numerical gradient (h = 1e-2, tolerance 2e-3). With p = 0.5 the mask is
// redrawn at every training forward pass, so the loss is evaluated under one
// fixed mask (srand48 before each pass); the layer passes the error back
// through the kept entries without the 1/(1 - p) factor of its forward pass,
// so its input error is the numerical gradient times (1 - p).
TEST(DropoutLayerTest, GradientMatchesNumericalGradient) {
  for (float p : {0.0f, 0.5f}) {
    Graph g;
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 3), &g.nn));
    DropoutLayer* drop =
        g.Add(new DropoutLayer(DropoutSpec("drop", 3, p), &g.nn, false));
    OutputLayer* out = g.Add(new OutputLayer(OutputSpec("out", 2), &g.nn));
    g.Connect(in, drop);
    g.Connect(drop, out);
    testing::Fill(&g.nn.param("out_drop"), 1);
    Matrix x = Filled(3, 6, 2);
    const Matrix target = Filled(2, 6, 3);
    auto forward = [&]() {
      in->SetOutput("defaultOut", x);
      drop->ResetForNewSequence(6);
      out->ResetForNewSequence(6);
      // Reseeding directly before the draw gives every evaluation the same mask. Otherwise the two
      // sides of a central difference would use different masks and the quotient would be
      // meaningless.
      srand48(77);
      drop->ForwardPass();
      out->ForwardPass();
    };
    auto loss = [&]() {
      forward();
      return 0.5 * (out->Output("defaultOut").dense() - target)
                       .cast<double>()
                       .squaredNorm();
    };
    const Matrix numerical = NumericalGradient(&x, loss, 1e-2f);
    // Restores the unperturbed outputs and, through the seed, the very mask used for the numerical
    // gradient.
    forward();
    out->SetDenseTarget(target);
    out->BackwardPass();
    drop->BackwardPass();
    Matrix input_error;
    ASSERT_TRUE(in->ComputeOutputError("defaultOut", &input_error));
    // For p = 0.5 the forward pass doubles kept entries, so the numerical gradient is twice the
    // layer's input error and is halved here before the comparison.
    EXPECT_LT(RelativeError(input_error, (1.0f - p) * numerical), 2e-3) << p;
  }
}

TEST(DropoutLayerDeathTest, BackwardWithoutATrainingForwardPass) {
  Graph g;
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 1), &g.nn));
  DropoutLayer* drop =
      g.Add(new DropoutLayer(DropoutSpec("drop", 1, 0.5f), &g.nn, true));
  OutputLayer* next = g.Add(new OutputLayer(OutputSpec("next", 1), &g.nn));
  g.Connect(in, drop);
  g.Connect(drop, next);
  in->SetOutput("defaultOut", Matrix::Ones(1, 2));
  drop->ResetForNewSequence(2);
  next->ResetForNewSequence(2);
  drop->ForwardPass();  // built for inference: no mask
  // The following layer gets a complete forward and backward pass, so an error is available and
  // the missing mask is what stops the dropout layer.
  next->ForwardPass();
  next->SetDenseTarget(Matrix::Zero(1, 2));
  next->BackwardPass();
  EXPECT_DEATH(drop->BackwardPass(), "needs a training forward pass");
}

// Two inputs into "first" and "second" of a regression layer (tanh, loss
// multiplier 0.7): L = 0.7/2 |tanh(a) - tanh(b)|^2, differentiated
// numerically (h = 1e-2, tolerance 2e-3) against both inputs' errors.
TEST(RegressionLayerTest, GradientMatchesNumericalGradient) {
  Graph g;
  InputLayer* a = g.Add(new InputLayer(InputSpec("a", 3), &g.nn));
  InputLayer* b = g.Add(new InputLayer(InputSpec("b", 3), &g.nn));
  LayerSpec spec = Spec("reg", 3, ACTIVATION_TANH);
  spec.MutableExtension(RegressionLayerSpec::ext)->set_loss_multiplier(0.7f);
  RegressionLayer* reg = g.Add(new RegressionLayer(spec, &g.nn));
  // "first" is connected before "second" because the layer's ForwardPass reads its inputs by
  // position.
  g.Connect(a, "defaultOut", reg, "first");
  g.Connect(b, "defaultOut", reg, "second");
  // Each connection gets its own parameter, and the endpoint is part of its name, which keeps the
  // two incoming weights apart.
  EXPECT_TRUE(g.nn.HasParam("reg.first_a"));
  EXPECT_TRUE(g.nn.HasParam("reg.second_b"));
  Matrix xa = Filled(3, 4, 1), xb = Filled(3, 4, 2);
  // Sets both inputs again on each call, so the same function serves for differentiating by xa and
  // by xb. The factor 0.35 is half the loss multiplier 0.7.
  auto loss = [&]() {
    a->SetOutput("defaultOut", xa);
    b->SetOutput("defaultOut", xb);
    reg->ResetForNewSequence(4);
    reg->ForwardPass();
    return 0.35 * (reg->first_input() - reg->second_input())
                      .cast<double>()
                      .squaredNorm();
  };
  const Matrix numerical_a = NumericalGradient(&xa, loss, 1e-2f);
  const Matrix numerical_b = NumericalGradient(&xb, loss, 1e-2f);
  // Called for its side effect: it stores the activations of the unperturbed inputs, which
  // BackwardPass reads.
  loss();
  reg->BackwardPass();
  Matrix error_a, error_b;
  ASSERT_TRUE(a->ComputeOutputError("defaultOut", &error_a));
  ASSERT_TRUE(b->ComputeOutputError("defaultOut", &error_b));
  // The two errors are checked separately because they are not simply negatives of each other:
  // tanh has a different slope at each input.
  EXPECT_LT(RelativeError(error_a, numerical_a), 2e-3);
  EXPECT_LT(RelativeError(error_b, numerical_b), 2e-3);
}

TEST(RegressionLayerDeathTest, Misuse) {
  Graph g;
  LayerSpec spec = Spec("reg", 1);
  // Asking for the mutable extension is enough to mark it as present, which the constructor
  // requires; its fields keep their defaults.
  spec.MutableExtension(RegressionLayerSpec::ext);
  RegressionLayer reg(spec, &g.nn);
  EXPECT_DEATH(reg.InputError("defaultIn"),
               "Unknown endpoint, it must be 'first' or 'second'");
  EXPECT_DEATH(reg.Output("defaultOut"), "not implemented");
  // Nothing is connected, so the count check fires before the layer touches in_connections_[0].
  EXPECT_DEATH(reg.ForwardPass(), "Check failed: in_connections_.size..==2");
}

}  // namespace
}  // namespace lstm_portable
