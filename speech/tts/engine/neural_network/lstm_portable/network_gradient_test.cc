// Gradient checks by central differences: the LSTM (with and without a
// projection, with a cell error limit), the recurrent layer, the recurrent
// output layer and whole networks, for every parameter and the input.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"

namespace lstm_portable {
namespace {

using testing::AddConnection;
using testing::AddInput;
using testing::AddLstm;
using testing::AddOutput;
using testing::AddRecurrent;
using testing::FillWeights;
using testing::Filled;
using testing::NumericalGradient;
using testing::RecordingNetwork;
using testing::RelativeError;

// One network to check. Check relies on conventions the build function has to keep: the input
// layer is named "in0" and has kInputs units, the output has kOutputs units, and the loss function
// in the spec agrees with the softmax flag.
struct GradientCase {
  const char* name;
  std::function<void(ArchitectureSpec*)> build;
  bool softmax;  // cross entropy on a softmax output, else squared error
};

constexpr int kInputs = 3;
constexpr int kOutputs = 2;
// Odd on purpose of coverage: five steps do not divide evenly by the clock period of 2 that one
// case uses.
constexpr int kSteps = 5;

// Runs one forward and backward pass for the analytic gradients, then perturbs each weight and
// input entry and reruns the loss for the numerical ones. Both must be taken at the same weights
// and input, so nothing here may train the network.
void Check(const GradientCase& c) {
  SCOPED_TRACE(c.name);
  ArchitectureSpec arch;
  c.build(&arch);
  Model model;
  RecordingNetwork nn(&model);
  nn.BuildArchitecture(arch, true);
  FillWeights(&nn, 0.8f, 21);
  Matrix x = Filled(kInputs, kSteps, 4);
  Matrix target = Filled(kOutputs, kSteps, 9);
  if (c.softmax) {
    target.setZero();
    // One-hot targets that alternate: steps 0, 2 and 4 have class 0, steps 1 and 3 class 1.
    for (int t = 0; t < kSteps; ++t) target(t % kOutputs, t) = 1.0f;
  }
  // Captures by reference, so a change NumericalGradient makes to x or to a weight in the model
  // shows up in the next call. The reset starts each call as a new sequence; otherwise recurrent
  // state from the previous call could leak into the loss.
  auto loss = [&]() {
    nn.ResetForNewSequence(kSteps);
    nn.SetInput(x);
    nn.ForwardPass();
    const Matrix y = nn.DenseOutput();
    double sum = 0;
    for (Eigen::Index k = 0; k < y.size(); ++k) {
      if (c.softmax) {
        // Only the target class of each step counts, 5 of the 10 entries; skipping the others also
        // avoids 0 * log(0), which is NaN.
        if (target.data()[k] != 0) sum -= std::log(double(y.data()[k]));
      } else {
        const double e = double(y.data()[k]) - target.data()[k];
        // The factor 0.5 makes the derivative exactly y - target.
        sum += 0.5 * e * e;
      }
    }
    return sum;
  };
  // Called for its side effect: BackwardPass needs the activations of this forward pass. The sum
  // is dropped.
  loss();
  nn.SetTarget(target);
  nn.BackwardPass();
  // Ends in RecordingNetwork::UpdateWeight, which stores each gradient and leaves the weight as it
  // was.
  nn.UpdateModel();
  // The error at the input: what every connection from the input layer
  // carries back.
  Matrix input_gradient = Matrix::Zero(kInputs, kSteps);
  // Chain rule through each connection: transposed weights (3 x units) times the error at the
  // target endpoint (units x 5) give a 3 x 5 term, and the terms add up. This has to come before
  // the numerical passes, whose resets touch every layer again.
  for (const Layer* layer : nn.layers()) {
    for (const Layer::Connection& connection : layer->in_connections()) {
      // Other sources, such as the bias layer or a hidden layer, do not read x directly, and their
      // weights need not have kInputs columns.
      if (std::get<0>(connection)->name() != "in0") continue;
      input_gradient +=
          nn.const_param(Layer::ConnectionName(std::get<0>(connection),
                                               std::get<1>(connection), layer,
                                               std::get<2>(connection)))
              .transpose() *
          layer->InputError(std::get<2>(connection));
    }
  }
  const std::map<std::string, Matrix> gradients = nn.gradients;
  int checked = 0;
  for (const Layer* layer : nn.layers()) {
    std::vector<std::string> names;
    for (const Layer::ParameterShape& shape : layer->InternalParameterShapes()) {
      names.push_back(shape.name);
    }
    for (const Layer::Connection& connection : layer->in_connections()) {
      names.push_back(Layer::ConnectionName(std::get<0>(connection),
                                            std::get<1>(connection), layer,
                                            std::get<2>(connection)));
    }
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      auto it = gradients.find(name);
      // A failed assertion leaves Check only, so the remaining cases still run.
      ASSERT_NE(it, gradients.end());
      // The truncation error of central differences shrinks with the square of the step, here on
      // the order of 1e-4; a much smaller step would lose the difference in float rounding.
      const Matrix numerical = NumericalGradient(&nn.param(name), loss, 1e-2f);
      EXPECT_LT(RelativeError(it->second, numerical), 2e-3)
          << "analytic\n" << it->second << "\nnumerical\n" << numerical;
      ++checked;
    }
  }
  // The loop shows that each parameter has a gradient; the equal count shows that no gradient was
  // recorded under a name outside the loop.
  EXPECT_EQ(checked, static_cast<int>(gradients.size()));
  const Matrix numerical = NumericalGradient(&x, loss, 1e-2f);
  EXPECT_LT(RelativeError(input_gradient, numerical), 2e-3)
      << "analytic\n" << input_gradient << "\nnumerical\n" << numerical;
}

// AddOutput sets a linear activation with squared error; softmax replaces both together, so that
// they match the loss Check computes.
LayerSpec* AddRecurrentOutput(ArchitectureSpec* arch, bool softmax) {
  LayerSpec* spec = AddOutput(arch, "out", kOutputs);
  if (softmax) {
    spec->set_activation(ACTIVATION_SOFTMAX);
    spec->MutableExtension(OutputLayerSpec::ext)
        ->set_loss_function(LOSS_CROSS_ENTROPY);
  }
  // Merely touching the nested extension marks it present, which is what selects the recurrent
  // kind; no field needs a value.
  spec->MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(RecurrentOutputLayerSpec::ext);
  return spec;
}

TEST(NetworkGradientTest, BackwardPassesMatchCentralDifferences) {
  const GradientCase cases[] = {
      {"LSTM",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddLstm(a, "l1", 4);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "l1");
         AddConnection(a, "l1", "out");
       },
       false},
      {"LSTM with a projection",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddLstm(a, "l1", 4, 2);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "l1");
         AddConnection(a, "l1", "out");
         // With the output fed from two endpoints of the LSTM, the backward pass has to combine
         // both errors.
         AddConnection(a, "l1.recurrent", "out");
       },
       false},
      {"LSTM with a cell error limit",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         // A limit of 100 is meant to stay out of reach: a binding one would alter the analytic
         // gradient but not the loss, and the two would disagree.
         AddLstm(a, "l1", 4, 2)
             ->MutableExtension(LSTMLayerSpec::ext)
             ->set_cell_gradient_limit(100.0f);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "l1");
         AddConnection(a, "l1.recurrent", "out");
       },
       false},
      {"recurrent layer",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddRecurrent(a, "r1", 3);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "r1");
         AddConnection(a, "r1", "out");
       },
       false},
      {"recurrent output layer, linear",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddRecurrentOutput(a, false);
         AddConnection(a, "in0", "out");
       },
       false},
      {"recurrent output layer, softmax",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddRecurrentOutput(a, true);
         AddConnection(a, "in0", "out");
       },
       true},
      {"two layers, one backwards at clock period 2",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddLstm(a, "l1", 3, 2);
         LayerSpec* l2 = AddLstm(a, "l2", 3);
         // A backwards layer depends on later steps, so this network needs the whole sequence in
         // one pass, as the loss gives it.
         l2->set_backwards(true);
         l2->set_clock_period(2);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "l1");
         AddConnection(a, "l1.recurrent", "l2");
         AddConnection(a, "l2", "out");
       },
       false},
      {"LSTM into a recurrent layer",
       [](ArchitectureSpec* a) {
         AddInput(a, "in0", kInputs);
         AddLstm(a, "l1", 3);
         AddRecurrent(a, "l2", 3);
         AddOutput(a, "out", kOutputs);
         AddConnection(a, "in0", "l1");
         AddConnection(a, "l1", "l2");
         AddConnection(a, "l2", "out");
       },
       false},
  };
  for (const GradientCase& c : cases) Check(c);
}

// A binding cell error limit bounds the error at the cell input and the
// input and forget gates: |g'| <= 1 and the gates' logistic slopes <= 1/4
// (times |c| <= the cell limit for the forget gate), so every entry of those
// blocks stays within the limit (the cell input's at most the limit
// itself); without the limit they exceed it.
TEST(NetworkGradientTest, CellErrorLimitBoundsTheGateErrors) {
  const float kLimit = 1e-3f;
  double largest[2] = {0, 0};
  // Both rounds use the same seeds and differ only in the limit. Round 0 is the control: it shows
  // that the errors would exceed the limit without it.
  for (int limited = 0; limited < 2; ++limited) {
    ArchitectureSpec arch;
    AddInput(&arch, "in0", kInputs);
    LSTMLayerSpec* lstm =
        AddLstm(&arch, "l1", 4)->MutableExtension(LSTMLayerSpec::ext);
    // Keeps the forget gate inside the bound: 3 * 1/4 = 0.75, so its error is at most 0.75 *
    // kLimit. A cell limit above 4 would break that argument.
    lstm->set_cell_limit(3.0f);
    if (limited) lstm->set_cell_gradient_limit(kLimit);
    AddOutput(&arch, "out", kOutputs);
    AddConnection(&arch, "in0", "l1");
    AddConnection(&arch, "l1", "out");
    Model model;
    RecordingNetwork nn(&model);
    nn.BuildArchitecture(arch, true);
    FillWeights(&nn, 2.0f, 5);
    nn.ResetForNewSequence(kSteps);
    nn.SetInput(Filled(kInputs, kSteps, 1));
    nn.ForwardPass();
    // Targets ten times larger make large output errors, so that the limit really binds.
    nn.SetTarget(Filled(kOutputs, kSteps, 2) * 10.0f);
    nn.BackwardPass();
    const Matrix error = nn.layer("l1").InputError("defaultIn");
    // Three blocks of 4 cells each: cell input, input gate and forget gate. The 12 has to follow
    // the cell count given to AddLstm.
    largest[limited] = error.bottomRows(12).cwiseAbs().maxCoeff();
  }
  EXPECT_GT(largest[0], kLimit);
  // The cell input may reach the limit itself, so a relative slack of 1e-5 absorbs float rounding.
  EXPECT_LE(largest[1], kLimit * (1 + 1e-5));
}

}  // namespace
}  // namespace lstm_portable
