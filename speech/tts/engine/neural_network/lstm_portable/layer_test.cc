/*
 * Checks the plain layer against small graphs of real layers over a writable model: naming and
 * sharing of parameters, step layout, matrix products, refusal of bad specs, transfer and
 * gradients. In the forward and backward tests, connecting two layers makes a weight named after
 * target and source, the input layer is handed its output, and the later layers are reset to the
 * sequence length and run in order. Backward passes then start at the output layer, and weight
 * updates come last. Fixed fills and weights set by hand make the expected numbers repeatable.
 */
#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

#include <memory>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/bias_layer.h"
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

// A plain layer that shows its net input.
class Probe : public Layer {
 public:
  using Layer::Layer;
  // Returned by reference, so it shows the net input of the latest ForwardPass and changes with
  // the next one.
  const Matrix& net_input() const { return x_; }
};

// A connection's parameter is named target first, then source. A shared name replaces the layer's
// own name, and an endpoint follows after a dot unless it is the default one: output "recurrent"
// of lstm1 into input "second" of reg gives reg.second_lstm1.recurrent.
TEST(LayerTest, ParameterNames) {
  struct Case {
    const char* source;
    const char* source_shared;
    const char* source_endpoint;
    const char* target;
    const char* target_shared;
    const char* target_endpoint;
    const char* expected;
  } cases[] = {
      {"l1", "", "defaultOut", "out", "", "defaultIn", "out_l1"},
      {"bias", "", "defaultOut", "l1", "", "defaultIn", "l1_bias"},
      {"bias", "", "defaultOut", "l1", "tied", "defaultIn", "tied_bias"},
      {"lstm1", "", "recurrent", "out", "", "defaultIn", "out_lstm1.recurrent"},
      {"lstm1", "", "recurrent", "reg", "", "second", "reg.second_lstm1.recurrent"},
      {"l1", "shared", "defaultOut", "out", "", "defaultIn", "out_shared"},
      {"l1", "", "defaultOut", "out", "tied", "first", "tied.first_l1"},
  };
  for (const Case& c : cases) {
    LayerSpec source_spec = Spec(c.source, 2);
    if (*c.source_shared) source_spec.set_shared_name(c.source_shared);
    LayerSpec target_spec = Spec(c.target, 3);
    if (*c.target_shared) target_spec.set_shared_name(c.target_shared);
    // Naming needs no model, so both layers get a null network.
    Layer source(source_spec, nullptr), target(target_spec, nullptr);
    EXPECT_EQ(Layer::ConnectionName(&source, c.source_endpoint, &target,
                                    c.target_endpoint),
              c.expected);
  }
  Graph g;
  Layer* in = g.Add(new Layer(Spec("in", 2), &g.nn));
  Layer* out = g.Add(new Layer(Spec("out", 3), &g.nn));
  g.Connect(in, out);
  // A weight matrix has one row per target unit and one column per source unit, here 3 x 2, so
  // that weights times a column of source outputs gives the target's net input.
  EXPECT_EQ(out->weights(out->in_connections()[0]).rows(), 3);
  EXPECT_EQ(out->weights(out->in_connections()[0]).cols(), 2);
  // Comparing addresses shows that the source's view of the connection and the model's entry are
  // one matrix, not two equal copies.
  EXPECT_EQ(&in->out_weights(in->out_connections()[0]),
            &g.nn.const_param("out_in"));
  EXPECT_EQ(out->GetConnectionParameters(in, "defaultOut"),
            std::vector<std::string>({"out_in"}));
}

TEST(LayerTest, SharedNamesShareInternalParameters) {
  Graph g;
  // Stored under the shared name: internal_param has to build tied_w_hh from param_name(), not
  // from the names a or b.
  g.model->AddParam("tied_w_hh", Matrix::Constant(2, 2, 3.0f));
  LayerSpec a = Spec("a", 2), b = Spec("b", 2);
  a.set_shared_name("tied");
  b.set_shared_name("tied");
  Layer la(a, &g.nn), lb(b, &g.nn);
  EXPECT_EQ(la.param_name(), "tied");
  EXPECT_EQ(la.name(), "a");
  // Equal addresses rather than equal values, so a change made through one layer is seen by the
  // other.
  EXPECT_EQ(&la.internal_param("w_hh"), &lb.internal_param("w_hh"));
}

TEST(LayerTest, AddParameterUsesTheLayersWeightsSpec) {
  Graph g;
  LayerSpec spec = Spec("l", 2);
  // A range of 0 takes the random part away and leaves the identity factor on the diagonal, so the
  // 2 x 3 result can be compared exactly.
  spec.mutable_weights_spec()->set_weight_range(0.0f);
  spec.mutable_weights_spec()->set_identity(2.0f);
  Layer l(spec, &g.nn);
  l.AddParameter("l_w", 2, 3);
  Matrix expected = Matrix::Zero(2, 3);
  expected(0, 0) = expected(1, 1) = 2.0f;
  EXPECT_EQ(g.nn.const_param("l_w"), expected);
  EXPECT_EQ(l.weights_spec().identity(), 2.0f);
  // Without its own spec the layer reads the model's.
  g.model->mutable_model_spec()->mutable_weights_spec()->set_offset(0.25f);
  Layer plain(Spec("p", 1), &g.nn);
  EXPECT_EQ(plain.weights_spec().offset(), 0.25f);
}

// A length above 0 means one sequence of that length, while 0 goes back to the model's batch size.
// With clock period 2, bptt_steps() counts the computed steps, rounded up: of 5 steps, 0, 2 and 4
// are computed, which makes 3.
TEST(LayerTest, ResetForNewSequence) {
  Graph g;
  g.model->set_batch_size(4);
  g.model->set_bptt_steps(5);
  LayerSpec spec = Spec("l", 1);
  spec.set_clock_period(2);
  Layer l(spec, &g.nn);
  EXPECT_EQ(l.batch_size(), 4) << "the constructor takes the network's sizes";
  EXPECT_EQ(l.sequence_steps(), 5);
  EXPECT_EQ(l.bptt_steps(), 3);
  l.ResetForNewSequence(5);
  EXPECT_EQ(l.batch_size(), 1);
  EXPECT_EQ(l.sequence_steps(), 5);
  EXPECT_EQ(l.bptt_steps(), 3);
  l.ResetForNewSequence(0);
  EXPECT_EQ(l.batch_size(), 4);
}

// One unit, identity weights and a linear activation: the layer's output is
// its input as the clocking and the reversal lay it out.
TEST(LayerTest, ClockPeriodAndBackwardsLayout) {
  // net_input lists the computed steps in the order of computation, while output has one value per
  // input step.
  struct Case {
    const char* what;
    int clock_period;
    bool backwards;
    int steps;
    std::vector<float> net_input;
    std::vector<float> output;
  } cases[] = {
      {"clock 3 over 7 steps", 3, false, 7, {0, 3, 6}, {0, 0, 0, 3, 3, 3, 6}},
      {"backwards over (x0, x1, x2)", 1, true, 3, {2, 1, 0}, {0, 1, 2}},
      // Expanded over the reversed steps, then reversed: a computed step is
      // held for the steps before it in input time.
      {"backwards with clock 2 over 5 steps", 2, true, 5, {4, 2, 0},
       {0, 2, 2, 4, 4}},
  };
  for (const Case& c : cases) {
    Graph g;
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 1), &g.nn));
    LayerSpec spec = Spec("l", 1);
    spec.set_clock_period(c.clock_period);
    spec.set_backwards(c.backwards);
    Probe* l = g.Add(new Probe(spec, &g.nn));
    g.Connect(in, l);
    // Connect has just created l_in, so the weight can be set to 1 only after it. Each input value
    // is its own step index, which lets the expected lists be read as step numbers.
    g.nn.param("l_in").setOnes();
    Matrix x(1, c.steps);
    for (int i = 0; i < c.steps; ++i) x(0, i) = i;
    in->SetOutput("defaultOut", x);
    // The reset comes before the forward pass because it fixes how many steps are computed, such
    // as 3 for 5 steps at period 2.
    l->ResetForNewSequence(c.steps);
    l->ForwardPass();
    EXPECT_EQ(std::vector<float>(l->net_input().data(),
                                 l->net_input().data() + l->net_input().size()),
              c.net_input)
        << c.what;
    // For the last case, the reversed input 4 3 2 1 0 is sampled to 4 2 0, held to 4 4 2 2 0, and
    // turned back to 0 2 2 4 4.
    const Matrix y = l->Output("defaultOut").dense();
    EXPECT_EQ(std::vector<float>(y.data(), y.data() + y.size()), c.output)
        << c.what;
  }
}

TEST(LayerTest, MultiplyDenseAndSparse) {
  const Matrix w = Filled(3, 4, 1);
  Matrix x = Matrix::Zero(4, 3);
  x(1, 0) = 2.0f;
  x(3, 0) = -1.0f;
  x(2, 2) = 0.5f;
  const Matrix dense = matrix::Multiply(w, Oneof(x));
  const Matrix sparse = matrix::Multiply(w, Oneof(SparseMatrix(x.sparseView())));
  EXPECT_LT((dense - w * x).cwiseAbs().maxCoeff(), 1e-6);
  EXPECT_LT((sparse - w * x).cwiseAbs().maxCoeff(), 1e-6);
  // Column 1 of x has no nonzero entry to visit, so the sparse product must still write zeros
  // there instead of leaving the memory as allocated.
  EXPECT_EQ(sparse.col(1), Eigen::VectorXf::Zero(3));
}

// Frame inputs through the key columns: the products must be the plain
// ones (naive sums) whatever the columns repeat.
TEST(LayerTest, MultiplyThroughRepeatedColumns) {
  struct Case {
    const char* what;
    int changing_rows;  // rows that change every column within a run
    int run;            // columns per run of one key
  };
  // With 64 rows a sixteenth is 4: the cases with 3 and 2 changing rows stay below that bound and
  // the one with 40 goes beyond it. A run of 1 leaves no neighbour to share a key with.
  const Case cases[] = {
      {"runs of 10 columns, 3 rows changing", 3, 10},
      {"runs of 3 columns (every third a key)", 2, 3},
      {"every column its own key", 2, 1},
      {"runs where more than a sixteenth of the rows change", 40, 10},
  };
  const int rows = 64;
  const int cols = 50;
  Matrix w(5, rows);
  for (int i = 0; i < w.size(); ++i) w.data()[i] = std::sin(0.37f * i);
  Matrix e(7, cols);
  for (int i = 0; i < e.size(); ++i) e.data()[i] = std::cos(0.11f * i);
  for (const Case& c : cases) {
    Matrix x(rows, cols);
    for (int j = 0; j < cols; ++j) {
      // Rows from changing_rows on depend on the run number alone and so repeat through the run,
      // while the rows before them grow by 0.1 per column. In the first case columns 10 and 11
      // therefore differ in rows 0 to 2 only.
      const int run = j / c.run;
      for (int r = 0; r < rows; ++r) {
        x(r, j) = r < c.changing_rows ? 0.1f * (j % c.run) + r
                                       : static_cast<float>((r * 7 + run * 3) % 5 == 0);
      }
    }
    // A NaN inside a run, and one in a key column (column 20 in the first
    // case): only their own columns' products and their rows' gradients
    // may be NaN.
    x(rows - 1, 13) = std::numeric_limits<float>::quiet_NaN();
    x(rows - 2, 20) = std::numeric_limits<float>::quiet_NaN();
    // The reference is summed entry by entry, so it takes no shortcut through repeated columns:
    // product is w times x, gradient is e times x transposed.
    Matrix product = Matrix::Zero(w.rows(), cols);
    Matrix gradient = Matrix::Zero(e.rows(), rows);
    for (int j = 0; j < cols; ++j) {
      for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < w.rows(); ++i) product(i, j) += w(i, r) * x(r, j);
        for (int i = 0; i < e.rows(); ++i) gradient(i, r) += e(i, j) * x(r, j);
      }
    }
    const Matrix got = matrix::Multiply(w, Oneof(x));
    const Matrix got_gradient = matrix::MultiplyTransposed(e, Oneof(x));
    for (int j = 0; j < cols; ++j) {
      for (int i = 0; i < w.rows(); ++i) {
        // A NaN reaches every row of its own product column. Column 14 shares a run with column 13
        // in the first case and must still be finite, since EXPECT_NEAR fails on a NaN.
        if (j == 13 || j == 20) {
          EXPECT_TRUE(std::isnan(got(i, j))) << c.what;
        } else {
          EXPECT_NEAR(got(i, j), product(i, j), 1e-4) << c.what << " column " << j;
        }
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < e.rows(); ++i) {
        // Column r of the gradient sums row r of x over all the columns. The NaNs sit in rows 62
        // and 63, so the last two gradient columns are NaN and the others must not be.
        if (r >= rows - 2) {
          EXPECT_TRUE(std::isnan(got_gradient(i, r))) << c.what;
        } else {
          EXPECT_NEAR(got_gradient(i, r), gradient(i, r), 1e-4) << c.what << " row " << r;
        }
      }
    }
    // The first 12 columns end before both NaNs, at columns 13 and 20, so the ordinary product can
    // serve as the reference.
    const Matrix sparse_gradient = matrix::MultiplyTransposed(
        e.leftCols(12), Oneof(SparseMatrix(x.leftCols(12).sparseView())));
    EXPECT_LT((sparse_gradient - e.leftCols(12) * x.leftCols(12).transpose())
                  .cwiseAbs().maxCoeff(), 1e-4) << c.what;
  }
}

// A bad spec does not end the process: the constructor logs the reason and the layer reports it
// through valid(). The null network shows that the refusal rests on the spec alone.
TEST(LayerTest, UnusableSpecsRefuseTheLayer) {
  // (A parsed spec cannot hold a value outside the enum: proto2 keeps an
  // unknown value as an unknown field, and the field reads its default.)
  for (int type : {int(ACTIVATION_EXPONENTIAL)}) {
    android_host::ScopedLogCapture log;
    Layer l(Spec("odd", 2, static_cast<ActivationType>(type)), nullptr);
    EXPECT_FALSE(l.valid());
    EXPECT_THAT(log.Text(), HasSubstr("WARNING: Unknown activation function type: " +
                                      std::to_string(type)));
    EXPECT_THAT(log.Text(), HasSubstr("ERROR: Layer odd refused: activation type"));
  }
  // Each case breaks one field and keeps the other usable, so the logged message has a single
  // cause.
  struct Case {
    int units;
    int clock_period;
    const char* message;
  } cases[] = {{-1, 1, "num_units -1 is negative"},
               {2, 0, "clock_period 0 is below 1"}};
  for (const Case& c : cases) {
    LayerSpec spec = Spec("odd", c.units);
    spec.set_clock_period(c.clock_period);
    // A new capture for each case keeps an earlier message from satisfying a later expectation.
    android_host::ScopedLogCapture log;
    Layer l(spec, nullptr);
    EXPECT_FALSE(l.valid()) << c.message;
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  // The counterpart to the cases above: with usable values, a null network is no reason for
  // refusal.
  EXPECT_TRUE(Layer(Spec("fine", 2), nullptr).valid());
}

// A plain layer with one internal parameter, for the transfer.
class WithInternal : public Layer {
 public:
  using Layer::Layer;
  // The name is built from param_name(), so layer l reports l_w_hh. The transfer looks up the same
  // suffix under the prefix it is given, here old_w_hh.
  std::vector<std::string> GetInternalParameters() const override {
    return {param_name() + "_w_hh"};
  }
};

// The source model uses other layer names, and the connection spec maps them: from src and to dst
// select dst_src as the source of l_in. The constants 4, 5 and 6 tell which matrix landed where.
TEST(LayerTest, TransferParametersFromAnotherModel) {
  Model source;
  source.AddParam("dst_src", Matrix::Constant(2, 3, 4.0f));
  source.AddParam("dst_bias", Matrix::Constant(2, 1, 5.0f));
  source.AddParam("old_w_hh", Matrix::Constant(2, 2, 6.0f));
  Graph g;
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 3), &g.nn));
  WithInternal* l = g.Add(new WithInternal(Spec("l", 2), &g.nn));
  BiasLayer* bias = g.Add(new BiasLayer(Spec("bias", 1), &g.nn));
  g.Connect(in, l);
  g.Connect(bias, l);
  // WithInternal reports the name of its parameter but does not create it, so the test makes the 2
  // x 2 matrix that the transfer fills.
  g.model->AddParam("l_w_hh", 2, 2);
  ConnectionSpec connection;
  connection.set_from("src");
  connection.set_to("dst");
  {
    android_host::ScopedLogCapture log;
    // With the last argument true, this one call carries over the bias weights as well as the
    // weights of the connection.
    l->TransferConnectionParameters(in, "defaultOut", source, connection, true);
    l->TransferInternalParameters(source, "old");
    EXPECT_THAT(log.Text(), HasSubstr("INFO: Transfer parameter: l_in <- dst_src"));
    EXPECT_THAT(log.Text(), HasSubstr("INFO: Transfer parameter: l_bias <- dst_bias"));
    EXPECT_THAT(log.Text(), HasSubstr("INFO: Transfer parameter: l_w_hh <- old_w_hh"));
  }
  EXPECT_EQ(g.nn.const_param("l_in"), Matrix::Constant(2, 3, 4.0f));
  EXPECT_EQ(g.nn.const_param("l_bias"), Matrix::Constant(2, 1, 5.0f));
  EXPECT_EQ(g.nn.const_param("l_w_hh"), Matrix::Constant(2, 2, 6.0f));
  // Here dst_src has 3 rows against the 2 of l_in, so the shape check must stop the transfer.
  Model wrong;
  wrong.AddParam("dst_src", Matrix::Zero(3, 3));
  EXPECT_DEATH(l->TransferConnectionParameters(in, "defaultOut", wrong,
                                               connection, false),
               "Check failed: this_wm.rows..==source_wm.rows..");
}

// EXPECT_DEATH runs its statement in a child process, so the failing calls leave this graph as it
// was. The dots in the patterns stand for parentheses, which a regular expression could read as a
// group.
TEST(LayerDeathTest, Misuse) {
  Graph g;
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 1), &g.nn));
  Layer* l = g.Add(new Layer(Spec("l", 1), &g.nn));
  EXPECT_DEATH(l->ForwardPass(), "Check failed: in_connections_.size..>0");
  EXPECT_DEATH(l->BackwardPass(), "Check failed: out_connections_.size..>0");
  EXPECT_DEATH(l->Output("other"), "Check failed: endpoint==kDefaultOutputEndpoint");
  EXPECT_DEATH(l->InputError("other"), "Check failed: endpoint==kDefaultInputEndpoint");
  EXPECT_DEATH(l->input_endpoints("other"), "Map key not found: other");
  EXPECT_DEATH(l->SetSparseOutput("defaultOut", SparseMatrix(1, 1)),
               "SetSparseOutput is not supported by layer l since it is assumed "
               "to always output a dense matrix.");
  // The two layers were never connected, so the model holds no l_in.
  EXPECT_DEATH(l->GetConnectionParameters(in, "defaultOut"),
               "Check failed: nn_->HasParam.connection_name.");
  // This layer lives on the stack and is connected without Add, because the graph deletes the
  // layers it is given. A refused layer can still be constructed and connected; the failure comes
  // when it is run.
  Layer refused(Spec("odd", 1, ACTIVATION_EXPONENTIAL), &g.nn);
  g.Connect(in, &refused);
  in->SetOutput("defaultOut", Matrix::Ones(1, 1));
  EXPECT_DEATH(refused.ForwardPass(), "has no activation function");
}

// A chain in -> hidden -> out (linear output, squared error) with biases,
// over one sequence or a batch. The loss L = 1/2 |y - T|^2 is differentiated
// numerically (central differences, h = 1e-2, float forward passes; stated
// tolerance 2e-3 of the largest gradient entry) against
//   - the input error (the input layer's ComputeOutputError),
//   - every weight gradient (UpdateWeights with a plain step of rate 1).
TEST(LayerTest, PlainLayerGradientsMatchNumericalGradients) {
  struct Case {
    const char* what;
    ActivationType activation;
    int clock_period;
    bool backwards;
    int steps;       // one sequence of this length, or
    int batch_size;  // with steps 0: the model's batch of bptt steps
    int bptt_steps;
  } cases[] = {
      {"tanh", ACTIVATION_TANH, 1, false, 4, 0, 0},
      {"logistic, backwards", ACTIVATION_LOGISTIC, 1, true, 5, 0, 0},
      {"softsign, clock 2, backwards, 5 steps", ACTIVATION_SOFTSIGN, 2, true, 5,
       0, 0},
      {"tanh, clock 3, 7 steps", ACTIVATION_TANH, 3, false, 7, 0, 0},
      {"softplus, batch of 2 x 3, backwards", ACTIVATION_SOFTPLUS, 1, true, 0, 2,
       3},
      {"logistic, batch of 2 x 4, clock 2", ACTIVATION_LOGISTIC, 2, false, 0, 2,
       4},
  };
  for (const Case& c : cases) {
    Graph g;
    g.model->set_learning_rate(1.0f);
    if (c.steps == 0) {
      g.model->set_batch_size(c.batch_size);
      g.model->set_bptt_steps(c.bptt_steps);
    }
    // Batch cases lay all steps of all sequences side by side, so 2 x 3 gives 6 columns.
    const int columns = c.steps != 0 ? c.steps : c.batch_size * c.bptt_steps;
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 3), &g.nn));
    LayerSpec hidden_spec = Spec("hid", 4, c.activation);
    hidden_spec.set_clock_period(c.clock_period);
    hidden_spec.set_backwards(c.backwards);
    // A factor other than 1 shows whether the layer's own rate reaches both its input weights and
    // its bias weights.
    hidden_spec.set_learning_rate_multiplier(0.5f);
    Layer* hidden = g.Add(new Layer(hidden_spec, &g.nn));
    LayerSpec out_spec = Spec("out", 2, ACTIVATION_LINEAR);
    out_spec.MutableExtension(OutputLayerSpec::ext)
        ->set_loss_function(LOSS_SQUARED_ERROR);
    OutputLayer* out = g.Add(new OutputLayer(out_spec, &g.nn));
    LayerSpec bias_spec = Spec("bias", 1);
    BiasLayer* bias = g.Add(new BiasLayer(bias_spec, &g.nn));
    g.Connect(in, hidden);
    g.Connect(hidden, out);
    g.Connect(bias, hidden);
    g.Connect(bias, out);
    const std::vector<std::string> names = {"hid_in", "hid_bias", "out_hid",
                                            "out_bias"};
    uint32_t seed = 7;
    // Seeds 7 to 10 make the four matrices differ from each other yet repeat from run to run.
    for (const std::string& name : names) testing::Fill(&g.nn.param(name), seed++);
    Matrix x = Filled(3, columns, 20);
    const Matrix target = Filled(2, columns, 21);

    // x is handed over again on each call because NumericalGradient changes it in place between
    // calls. A length of 0 in the reset selects the model's batch sizes.
    auto forward = [&]() {
      in->SetOutput("defaultOut", x);
      for (Layer* layer : {static_cast<Layer*>(bias), hidden,
                           static_cast<Layer*>(out)}) {
        layer->ResetForNewSequence(c.steps);
      }
      hidden->ForwardPass();
      out->ForwardPass();
    };
    // Summed in double, as the numerical gradient divides the small difference of two losses by 2h
    // = 0.02, which enlarges a rounding error fifty times.
    auto loss = [&]() {
      forward();
      const Matrix y = out->Output("defaultOut").dense();
      return 0.5 * (y - target).cast<double>().squaredNorm();
    };
    const float h = 1e-2f;
    const Matrix numerical_input = NumericalGradient(&x, loss, h);
    // All numerical gradients are taken before the first update, so that they belong to the same
    // weights as the backward pass.
    std::vector<Matrix> numerical_weights;
    for (const std::string& name : names) {
      numerical_weights.push_back(NumericalGradient(&g.nn.param(name), loss, h));
    }

    // The last loss was computed with one weight moved by -h, and the layers still hold the
    // activations of that run. They have to be recomputed with the restored weight before going
    // backwards.
    forward();
    out->SetDenseTarget(target);
    // The output layer goes first, since the hidden layer's error is derived from the errors of
    // the layer it feeds.
    out->BackwardPass();
    hidden->BackwardPass();
    Matrix input_error;
    ASSERT_TRUE(in->ComputeOutputError("defaultOut", &input_error));
    EXPECT_LT(RelativeError(input_error, numerical_input), 2e-3) << c.what;

    std::vector<Matrix> before;
    for (const std::string& name : names) before.push_back(g.nn.const_param(name));
    hidden->UpdateWeights();
    out->UpdateWeights();
    for (size_t i = 0; i < names.size(); ++i) {
      // The hidden layer's gradients are scaled by its learning-rate
      // multiplier 0.5.
      const float multiplier = names[i].rfind("hid", 0) == 0 ? 0.5f : 1.0f;
      // At rate 1 the drop in a weight is its gradient times the multiplier. The prefix test
      // matches hid_in and hid_bias but not out_hid, which belongs to the output layer.
      const Matrix step = before[i] - g.nn.const_param(names[i]);
      EXPECT_LT(RelativeError(step, multiplier * numerical_weights[i]), 2e-3)
          << c.what << ", " << names[i];
    }
  }
}

TEST(LayerTest, FrozenWeightsAreNotUpdated) {
  Graph g;
  g.model->set_learning_rate(1.0f);
  InputLayer* in = g.Add(new InputLayer(InputSpec("in", 1), &g.nn));
  Layer* l = g.Add(new Layer(Spec("l", 1), &g.nn));
  LayerSpec out_spec = Spec("out", 1);
  out_spec.MutableExtension(OutputLayerSpec::ext)
      ->set_loss_function(LOSS_SQUARED_ERROR);
  OutputLayer* out = g.Add(new OutputLayer(out_spec, &g.nn));
  g.Connect(in, l);
  g.Connect(l, out);
  // With weights and inputs of 1 and linear units, both layers output 1 at both steps, which gives
  // round numbers to check.
  g.nn.param("l_in").setOnes();
  g.nn.param("out_l").setOnes();
  g.nn.AddFrozenWeight("l_in");
  in->SetOutput("defaultOut", Matrix::Ones(1, 2));
  l->ResetForNewSequence(2);
  out->ResetForNewSequence(2);
  l->ForwardPass();
  out->ForwardPass();
  out->SetDenseTarget(Matrix::Zero(1, 2));
  out->BackwardPass();
  l->BackwardPass();
  l->UpdateWeights();
  out->UpdateWeights();
  // The backward pass still runs through the frozen layer, and the gradient of l_in is 2 as well:
  // an update that ignored the freeze would leave -1 here.
  EXPECT_EQ(g.nn.const_param("l_in")(0, 0), 1.0f) << "frozen";
  // dL/dw = sum over steps of (y - 0) * 1 = 2.
  EXPECT_EQ(g.nn.const_param("out_l")(0, 0), -1.0f);
}

}  // namespace
}  // namespace lstm_portable
