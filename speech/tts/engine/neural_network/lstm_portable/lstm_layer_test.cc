// LSTM layer: forward against a naive reference, the clamp, state carried
// between calls, and endpoints.
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/lstm_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"

namespace lstm_portable {
namespace {

using testing::AddConnection;
using testing::AddInput;
using testing::AddLstm;
using testing::FillWeights;
using testing::Filled;

// These tests drive the LSTM layer through small networks: a spec is built, a network is created
// over a model, and ResetForNewSequence, SetInput and ForwardPass run in that order. The forward
// test recomputes the recurrence from the network's own weights in double precision, with Sigmoid
// as the gate function, and compares endpoints within a small tolerance. The other tests rely on
// properties that need no reference, such as a hand-computed cell sequence, a split run matching a
// whole one, or a state surviving a round trip. Weights and inputs are refilled per network, so no
// state is shared between tests.
double Sigmoid(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// One column per step. Without a projection r has zero rows, so it must not be compared then.
struct Sequences {
  Matrix m, r, c;
};

// The LSTM recurrence written out element by element from the weights the
// network holds, in double precision.
Sequences NaiveLstm(const NeuralNetwork& nn, const Matrix& x, int n, int p,
                    double limit) {
  // The parameter names are fixed, so the network under test must call its layer "l1" and its
  // input "in0".
  const Matrix& w_in = nn.const_param("l1_in0");
  const Matrix& bias = nn.const_param("l1_bias");
  const Matrix& w_mh = nn.const_param("l1_w_mh");
  const Matrix& w_lc = nn.const_param("l1_w_lc");
  const Matrix& w_fc = nn.const_param("l1_w_fc");
  const Matrix& w_oc = nn.const_param("l1_w_oc");
  // Width of the fed-back vector. With n = 4 and p = 2 the recurrent weights are 16 x 2; without a
  // projection they are 16 x 4.
  const int d = p > 0 ? p : n;
  const int steps = static_cast<int>(x.cols());
  // Both start at zero, as after a sequence reset, and live outside the step loop because they
  // carry the recurrence.
  std::vector<double> c(n, 0.0), y(d, 0.0);
  Sequences out{Matrix(n, steps), Matrix(std::max(p, 0), steps),
                Matrix(n, steps)};
  for (int t = 0; t < steps; ++t) {
    // All 4n sums are taken before any cell is updated, so every row sees the previous step's y.
    std::vector<double> a(4 * n);
    for (int row = 0; row < 4 * n; ++row) {
      double sum = bias(row, 0);
      for (int k = 0; k < x.rows(); ++k) sum += w_in(row, k) * x(k, t);
      for (int k = 0; k < d; ++k) sum += w_mh(row, k) * y[k];
      a[row] = sum;
    }
    std::vector<double> m(n);
    for (int j = 0; j < n; ++j) {
      // The row offsets follow the layer's block order. For n = 4 and cell j = 1, the input gate
      // reads a[13], the forget gate a[9], the cell input a[5] and the output gate a[1]. Both
      // gates here look at c[j] before it is overwritten below.
      const double i = Sigmoid(a[3 * n + j] + w_lc(j, 0) * c[j]);
      const double f = Sigmoid(a[2 * n + j] + w_fc(j, 0) * c[j]);
      const double g = std::tanh(a[n + j]);
      double cell = f * c[j] + i * g;
      // The clamp comes before the output gate and tanh, so the output, the peephole and the next
      // step all see the limited value.
      if (cell < -limit) cell = -limit;
      if (cell > limit) cell = limit;
      c[j] = cell;
      // Unlike the other two peepholes, this one reads the new cell value.
      const double o = Sigmoid(a[j] + w_oc(j, 0) * cell);
      m[j] = o * std::tanh(cell);
      out.m(j, t) = static_cast<float>(m[j]);
      out.c(j, t) = static_cast<float>(cell);
    }
    // The projection is a plain linear sum. It needs every m[j], so it runs after the cell loop,
    // and y then holds p values for the next step.
    if (p > 0) {
      const Matrix& w_ph = nn.const_param("l1_w_ph");
      for (int k = 0; k < p; ++k) {
        double sum = 0;
        for (int j = 0; j < n; ++j) sum += w_ph(k, j) * m[j];
        y[k] = sum;
        out.r(k, t) = static_cast<float>(sum);
      }
    } else {
      for (int j = 0; j < n; ++j) y[j] = m[j];
    }
  }
  return out;
}

struct Case {
  const char* name;
  int recurrent_units;
  float cell_limit;
  bool backwards;
  int clock_period;
};

TEST(LstmLayerTest, ForwardMatchesNaiveReference) {
  // Each step adds less than 1 to a cell's magnitude, because the gates lie below 1 and tanh
  // within 1. Five steps therefore stay under 5, and a limit of 50 never acts, while 0.25 is low
  // enough to be reached.
  const Case cases[] = {
      {"peepholes", 0, 50.0f, false, 1},
      {"clamped cells", 0, 0.25f, false, 1},
      {"projection", 2, 50.0f, false, 1},
      {"backwards", 2, 50.0f, true, 1},
      {"clock period 2", 0, 50.0f, false, 2},
  };
  const int d = 3, n = 4, steps = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchitectureSpec arch;
    AddInput(&arch, "in0", d);
    LayerSpec* l1 = AddLstm(&arch, "l1", n, c.recurrent_units);
    l1->MutableExtension(LSTMLayerSpec::ext)->set_cell_limit(c.cell_limit);
    l1->set_backwards(c.backwards);
    l1->set_clock_period(c.clock_period);
    AddConnection(&arch, "in0", "l1");
    Model model;
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
    FillWeights(nn.get(), 1.5f, 7);
    const Matrix x = Filled(d, steps, 3) * 2.0f;
    nn->ResetForNewSequence(steps);
    nn->SetInput(x);
    nn->ForwardPass();
    // The reference sees the input as the layer does: sampled every clock
    // period and in reverse for a backwards layer.
    Matrix seen(d, (steps + c.clock_period - 1) / c.clock_period);
    // With 5 steps and period 2, seen has (5 + 1) / 2 = 3 columns, taken from frames 0, 2 and 4.
    for (int t = 0; t < seen.cols(); ++t) seen.col(t) = x.col(t * c.clock_period);
    // The explicit Matrix evaluates the reversal into a temporary; assigning the expression
    // directly would read columns already overwritten.
    if (c.backwards) seen = Matrix(seen.rowwise().reverse());
    Sequences ref = NaiveLstm(*nn, seen, n, c.recurrent_units, c.cell_limit);
    // The reference ran in reversed time, so its columns are turned back to frame order before the
    // comparison.
    if (c.backwards) {
      ref.m = ref.m.rowwise().reverse().eval();
      ref.r = ref.r.rowwise().reverse().eval();
      ref.c = ref.c.rowwise().reverse().eval();
    }
    Matrix expected_m(n, steps), expected_c(n, steps);
    for (int t = 0; t < steps; ++t) {
      // A slower layer holds its output between updates: with period 2, frames 0 to 4 expect
      // reference columns 0, 0, 1, 1, 2.
      expected_m.col(t) = ref.m.col(t / c.clock_period);
      expected_c.col(t) = ref.c.col(t / c.clock_period);
    }
    EXPECT_LT((nn->DenseOutput("l1") - expected_m).cwiseAbs().maxCoeff(), 1e-5);
    EXPECT_LT((nn->DenseOutput("l1", "state") - expected_c).cwiseAbs().maxCoeff(),
              1e-5);
    // No tolerance here: the clamp has to hold exactly.
    EXPECT_LE(nn->DenseOutput("l1", "state").cwiseAbs().maxCoeff(), c.cell_limit);
    if (c.recurrent_units > 0) {
      const Matrix r = nn->DenseOutput("l1", "recurrent");
      ASSERT_EQ(r.rows(), c.recurrent_units);
      // ref.r is compared without repeating columns, which works because the projection cases all
      // use clock period 1.
      EXPECT_LT((r - ref.r).cwiseAbs().maxCoeff(), 1e-5);
      // The default output stays the n-row m even when a projection is fed back.
      EXPECT_EQ(nn->DenseOutput("l1").rows(), n);
    }
  }
}

TEST(LstmLayerTest, SaturatedGatesGrowTheCellByOnePerStepUpToTheLimit) {
  ArchitectureSpec arch;
  AddInput(&arch, "in0", 1);
  AddLstm(&arch, "l1", 2)->MutableExtension(LSTMLayerSpec::ext)->set_cell_limit(
      3.5f);
  AddConnection(&arch, "in0", "l1");
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
  // Zero weights but the biases: every gate and the cell input saturate at 1.
  nn->param("l1_bias").setConstant(40.0f);
  nn->ResetForNewSequence(6);
  nn->SetInput(Matrix::Ones(1, 6));
  nn->ForwardPass();
  Matrix expected(2, 6);
  // In float, the logistic and tanh of 40 both round to 1, so each step computes c + 1 exactly.
  // The fourth step would reach 4 and is cut to 3.5, and later steps return to 3.5 from 4.5. This
  // is why exact equality can be asked for.
  expected.row(0) << 1, 2, 3, 3.5, 3.5, 3.5;
  expected.row(1) = expected.row(0);
  EXPECT_EQ(nn->DenseOutput("l1", "state"), expected);
  const Matrix h = nn->DenseOutput("l1", "state_activation");
  // The activation is taken from the clamped state, not from the unclamped 4.5.
  EXPECT_FLOAT_EQ(h(0, 5), std::tanh(3.5f));
  EXPECT_FLOAT_EQ(nn->DenseOutput("l1", "input_gate")(0, 0), 1.0f);
}

TEST(LstmLayerTest, UpdateSequenceCarriesStateBetweenCalls) {
  const int d = 2, n = 3, steps = 6;
  // Without a projection the recurrence feeds back m, with one it feeds back r; both have to
  // survive the carry.
  for (int p : {0, 2}) {
    SCOPED_TRACE(p);
    ArchitectureSpec arch;
    AddInput(&arch, "in0", d);
    AddLstm(&arch, "l1", n, p);
    AddConnection(&arch, "in0", "l1");
    Model model;
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
    FillWeights(nn.get(), 1.0f, 11);
    const Matrix x = Filled(d, steps, 5);
    nn->ResetForNewSequence(steps);
    nn->SetInput(x);
    nn->ForwardPass();
    const Matrix whole = nn->DenseOutput("l1");

    nn->ResetForNewSequence(steps / 2);
    nn->SetInput(Matrix(x.leftCols(steps / 2)));
    nn->ForwardPass();
    const Matrix first = nn->DenseOutput("l1");
    // Carries the end of the first half over as the start of the second. No ResetForNewSequence
    // follows, since that would begin again from zero state.
    nn->UpdateSequence(0, false);
    nn->SetInput(Matrix(x.rightCols(steps / 2)));
    nn->ForwardPass();
    const Matrix second = nn->DenseOutput("l1");
    EXPECT_LT((first - whole.leftCols(steps / 2)).cwiseAbs().maxCoeff(), 1e-6);
    // Columns 3 to 5 match the unbroken run only if both the cell state and the fed-back output
    // were carried.
    EXPECT_LT((second - whole.rightCols(steps / 2)).cwiseAbs().maxCoeff(), 1e-6);

    // With reset the second half starts from zero state, as a fresh run.
    nn->UpdateSequence(0, true);
    nn->SetInput(Matrix(x.rightCols(steps / 2)));
    nn->ForwardPass();
    const Matrix restarted = nn->DenseOutput("l1");
    nn->ResetForNewSequence(steps / 2);
    nn->SetInput(Matrix(x.rightCols(steps / 2)));
    nn->ForwardPass();
    EXPECT_LT((restarted - nn->DenseOutput("l1")).cwiseAbs().maxCoeff(), 1e-6);
  }
}

TEST(LstmLayerTest, ConstantActivationRepeatsFlaggedSteps) {
  ArchitectureSpec arch;
  AddInput(&arch, "in0", 2);
  AddLstm(&arch, "l1", 3, 2)->set_constant_activation(true);
  AddConnection(&arch, "in0", "l1");
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
  FillWeights(nn.get(), 1.0f, 4);
  Matrix x = Filled(2, 4, 3);
  x.col(2).setZero();  // flagged: the layer holds step 2's state
  nn->ResetForNewSequence(4);
  nn->SetInput(x);
  nn->ForwardPass();
  for (const char* endpoint : {"defaultOut", "recurrent", "state"}) {
    const Matrix out = nn->DenseOutput("l1", endpoint);
    // The held step must be an exact copy, while the next unflagged step must move on again.
    EXPECT_EQ(out.col(2), out.col(1)) << endpoint;
    EXPECT_NE(out.col(3), out.col(2)) << endpoint;
  }
}

TEST(LstmLayerDeathTest, FlaggedFirstStepIsFatal) {
  ArchitectureSpec arch;
  AddInput(&arch, "in0", 2);
  AddLstm(&arch, "l1", 3)->set_constant_activation(true);
  AddConnection(&arch, "in0", "l1");
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
  nn->ResetForNewSequence(2);
  nn->SetInput(Matrix::Zero(2, 2));
  // An all-zero first column is flagged but has no earlier step to repeat. The pattern accepts the
  // check's text with or without spaces.
  EXPECT_DEATH(nn->ForwardPass(), "t > 1|t>1");
}

TEST(LstmLayerTest, StateRoundTripsThroughGetAndSetState) {
  ArchitectureSpec arch;
  AddInput(&arch, "in0", 2);
  AddLstm(&arch, "l1", 3, 2);
  AddConnection(&arch, "in0", "l1");
  Model model;
  std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
  FillWeights(nn.get(), 1.0f, 2);
  nn->ResetForNewSequence(3);
  nn->SetInput(Filled(2, 3, 1));
  nn->ForwardPass();
  // The final step has to be carried over before the state is read, as between two consecutive
  // calls.
  nn->UpdateSequence(0, false);
  std::map<std::string, Matrix> state;
  nn->mutable_layer("l1")->GetState(&state);
  ASSERT_EQ(state.size(), 2u);
  EXPECT_EQ(state.count("l1.b_p"), 1u);
  EXPECT_EQ(state.at("l1.sc").rows(), 3);
  // Clearing the layer first makes the comparison meaningful: without it, a SetState that did
  // nothing would also pass.
  nn->UpdateSequence(0, true);
  nn->mutable_layer("l1")->SetState(state);
  std::map<std::string, Matrix> again;
  nn->mutable_layer("l1")->GetState(&again);
  EXPECT_EQ(again.at("l1.sc"), state.at("l1.sc"));
  EXPECT_EQ(again.at("l1.b_p"), state.at("l1.b_p"));
}

// A sequence too long for the memory fails with std::bad_alloc and leaves
// the layer usable: a shorter sequence runs as on a fresh layer, and the
// layer is destroyed without freeing any storage twice.
TEST(LstmLayerTest, SequenceBeyondTheMemoryLeavesTheLayerUsable) {
  const int d = 2, n = 2, steps = 4;
  for (int p : {0, 1}) {
    SCOPED_TRACE(p);
    ArchitectureSpec arch;
    AddInput(&arch, "in0", d);
    AddLstm(&arch, "l1", n, p);
    AddConnection(&arch, "in0", "l1");
    Model model;
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
    FillWeights(nn.get(), 1.0f, 3);
    const Matrix x = Filled(d, steps, 9);
    nn->ResetForNewSequence(steps);
    nn->SetInput(x);
    nn->ForwardPass();
    const Matrix expected = nn->DenseOutput("l1");
    // The network's batch of 2^20 sequences of 2^27 steps: 2^50 bytes per
    // state matrix, beyond any address space. A 32-bit index holds no such
    // count: there 2^15 sequences of 2^15 steps, 4 GB per state row.
    const bool wide = sizeof(void*) == 8;
    // On 64 bits this gives 2^47 columns of 2 cells at 4 bytes each. The column count no longer
    // fits an int, so sizes must be multiplied as Eigen::Index.
    model.set_batch_size(wide ? 1 << 20 : 1 << 15);
    model.set_bptt_steps(wide ? 1 << 27 : 1 << 15);
    EXPECT_THROW(nn->mutable_layer("l1")->ResetForNewSequence(0), std::bad_alloc);
    // The test does not put the model's sizes back itself, so it depends on this network-level
    // reset to return to a length that fits.
    nn->ResetForNewSequence(steps);
    nn->SetInput(x);
    nn->ForwardPass();
    // Same weights, input and zero start, so the result must be identical bit for bit.
    EXPECT_EQ(expected, nn->DenseOutput("l1"));
  }
}

}  // namespace
}  // namespace lstm_portable
