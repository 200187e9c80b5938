/*
 * Checks the output layer against losses and counts worked out independently on small matrices.
 * The first test runs a real forward pass and compares the backward results with numerical
 * gradients. The others place outputs by hand, through SetOutput or SetSparseOutput, so the
 * expected numbers can be followed on paper. Local helpers supply a model with a symbol table, a
 * layer description carrying the loss, and one-hot matrices in which -1 marks an untargeted
 * column. Misuse that ends the process is kept in a death test at the end.
 */
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/bias_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"

namespace lstm_portable {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using testing::Filled;
using testing::Graph;
using testing::InputSpec;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

// Labels a, b, c, d are rows 0 to 3; e is id 4.
std::unique_ptr<Model> ModelWithLabels() {
  SerializedModel file;
  // Five symbols against the four units used by the tests that look labels up: e is found in the
  // table yet has no row, which tells the range refusal apart from the unknown-label one.
  file.set_output_symbol_table("a 0\nb 1\nc 2\nd 3\ne 4\n");
  return BuildModelFromSerialized(file);
}

LayerSpec OutSpec(int units, ActivationType activation, LossFunctionType loss,
                  float multiplier = 1.0f) {
  LayerSpec spec = Spec("out", units, activation);
  // Touching the extension is what makes the description acceptable to the constructor, which dies
  // on a description without it.
  OutputLayerSpec* output = spec.MutableExtension(OutputLayerSpec::ext);
  output->set_loss_function(loss);
  output->set_loss_multiplier(multiplier);
  return spec;
}

void AddWeightedLoss(LayerSpec* spec, float weight,
                     const std::vector<std::string>& labels) {
  // Each call appends a separate entry, so calling it twice can list one label under two entries,
  // as the duplicate case below does.
  WeightedLoss* weighted =
      spec->MutableExtension(OutputLayerSpec::ext)->add_weighted_loss();
  weighted->set_weight(weight);
  for (const std::string& label : labels) weighted->add_label(label);
}

// Columns of `rows` units, one-hot at each label; -1 is an all-zero column.
Matrix OneHot(int rows, const std::vector<int>& labels) {
  Matrix m = Matrix::Zero(rows, labels.size());
  for (size_t c = 0; c < labels.size(); ++c) {
    if (labels[c] >= 0) m(labels[c], c) = 1.0f;
  }
  return m;
}

// in (3 units) -> out (4 units) with a bias, over 6 frames. The loss is
// written from its definition:
//   softmax, cross entropy:  -m sum_c w_c sum_k T_kc log y_kc
//   logistic, cross entropy: -m sum [T log y + (1 - T) log(1 - y)]
//   linear, squared error:   m/2 sum (y - T)^2
// with m the loss multiplier and w_c the weight of the label whose target is
// 1 in column c (1 without one). Central differences (h = 1e-2, float forward
// passes, tolerance 2e-3 of the largest entry) against the input error and
// the weight gradients (a plain step of rate 1).
TEST(OutputLayerTest, BackwardMatchesTheLossesNumericalGradient) {
  struct Case {
    const char* what;
    ActivationType activation;
    LossFunctionType loss;
    float multiplier;
    bool weighted;  // label b (row 1) weighs 2.5
  } cases[] = {
      {"softmax, cross entropy", ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY, 1.0f,
       false},
      {"softmax, cross entropy, weighted label, multiplier 0.5",
       ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY, 0.5f, true},
      {"linear, squared error, multiplier 2", ACTIVATION_LINEAR,
       LOSS_SQUARED_ERROR, 2.0f, false},
      {"logistic, cross entropy", ACTIVATION_LOGISTIC, LOSS_CROSS_ENTROPY,
       1.0f, false},
  };
  for (const Case& c : cases) {
    // The symbol table is needed for the weighted case, whose label b is resolved to row 1 while
    // the layer is constructed.
    Graph g(ModelWithLabels());
    g.model->set_learning_rate(1.0f);
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 3), &g.nn));
    LayerSpec spec = OutSpec(4, c.activation, c.loss, c.multiplier);
    if (c.weighted) AddWeightedLoss(&spec, 2.5f, {"b"});
    OutputLayer* out = g.Add(new OutputLayer(spec, &g.nn));
    ASSERT_TRUE(out->valid());
    BiasLayer* bias = g.Add(new BiasLayer(Spec("bias", 1), &g.nn));
    g.Connect(in, out);
    g.Connect(bias, out);
    testing::Fill(&g.nn.param("out_in"), 1);
    testing::Fill(&g.nn.param("out_bias"), 2);
    Matrix x = Filled(3, 6, 3);
    Matrix target;
    if (c.activation == ACTIVATION_SOFTMAX) {
      // Label 1 appears in columns 0, 2 and 5, so the weighted case mixes columns scaled by 2.5
      // with columns that keep weight 1.
      target = OneHot(4, {1, 0, 1, 3, 2, 1});
    } else if (c.activation == ACTIVATION_LOGISTIC) {
      // Adding 1 and halving maps -1 to 0 and 1 to 1, giving soft targets rather than one-hot ones
      // for the logistic loss.
      target = (Filled(4, 6, 4).array() + 1.0f) * 0.5f;
    } else {
      target = Filled(4, 6, 4);
    }
    // Reads x and the parameters afresh on each call, so a change made through the pointers given
    // to NumericalGradient shows up in the next loss. The eval() returns a matrix of its own;
    // without it the lambda would return a cast expression still tied to the layer's output.
    auto forward = [&]() {
      in->SetOutput("defaultOut", x);
      out->ResetForNewSequence(6);
      bias->ResetForNewSequence(6);
      out->ForwardPass();
      return out->Output("defaultOut").dense().cast<double>().eval();
    };
    auto loss = [&]() {
      const Eigen::MatrixXd y = forward();
      // Summing in double keeps the accumulation from adding float rounding to the small
      // differences that the numerical gradient divides by h.
      const Eigen::MatrixXd t = target.cast<double>();
      double sum = 0.0;
      for (int col = 0; col < y.cols(); ++col) {
        double column = 0.0;
        if (c.activation == ACTIVATION_SOFTMAX) {
          column = -(t.col(col).array() * y.col(col).array().log()).sum();
          // The weight multiplies the whole column's loss and leaves y alone. BackwardPass reaches
          // the same gradient by scaling both y and the target entry.
          if (c.weighted && t(1, col) == 1.0) column *= 2.5;
        } else if (c.activation == ACTIVATION_LOGISTIC) {
          column = -(t.col(col).array() * y.col(col).array().log() +
                     (1.0 - t.col(col).array()) *
                         (1.0 - y.col(col).array()).log())
                        .sum();
        } else {
          // The factor 0.5 cancels the 2 from the square, so the derivative is y - T, as in
          // BackwardPass.
          column = 0.5 * (y.col(col) - t.col(col)).squaredNorm();
        }
        sum += column;
      }
      return c.multiplier * sum;
    };
    const float h = 1e-2f;
    const Matrix numerical_x = NumericalGradient(&x, loss, h);
    const Matrix numerical_w = NumericalGradient(&g.nn.param("out_in"), loss, h);
    const Matrix numerical_b =
        NumericalGradient(&g.nn.param("out_bias"), loss, h);

    // The last loss evaluation ran with a nudged parameter, so the output is computed again from
    // the restored values before the backward pass uses it.
    forward();
    out->SetDenseTarget(target);
    out->BackwardPass();
    Matrix input_error;
    // Taken before UpdateWeights, because the input error is the output error passed back through
    // the weights that the update changes.
    ASSERT_TRUE(in->ComputeOutputError("defaultOut", &input_error));
    EXPECT_LT(RelativeError(input_error, numerical_x), 2e-3) << c.what;
    // Copies from before the update. With a learning rate of 1, old minus new is the gradient
    // itself and can be compared directly with the numerical one.
    const Matrix w = g.nn.const_param("out_in");
    const Matrix b = g.nn.const_param("out_bias");
    out->UpdateWeights();
    EXPECT_LT(RelativeError(w - g.nn.const_param("out_in"), numerical_w), 2e-3)
        << c.what;
    EXPECT_LT(RelativeError(b - g.nn.const_param("out_bias"), numerical_b),
              2e-3)
        << c.what;
  }
}

// The Part's steps, where they are not a derivative: only target entries
// exactly 1.0 of a weighted label are re-weighted (with the output column
// scaled in place), and output gradients replace the whole computation.
TEST(OutputLayerTest, WeightingStepsAndOutputGradients) {
  Graph g(ModelWithLabels());
  // Multiplier 3 and weight 2 differ, so a result that lacks either factor, or has one in the
  // wrong place, cannot match.
  LayerSpec spec = OutSpec(4, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR, 3.0f);
  AddWeightedLoss(&spec, 2.0f, {"b"});
  OutputLayer out(spec, &g.nn);
  out.ResetForNewSequence(2);
  Matrix y(4, 2);
  y << 0.1f, 0.2f,  //
      0.3f, 0.4f,   //
      0.5f, 0.6f,   //
      0.7f, 0.8f;
  Matrix t = Matrix::Zero(4, 2);
  t(1, 0) = 1.0f;
  // Just short of 1.0 in the weighted row: column 1 must be neither scaled nor re-weighted, which
  // shows that the comparison is exact.
  t(1, 1) = 0.999f;
  out.SetOutput("defaultOut", y);
  out.SetDenseTarget(t);
  out.BackwardPass();
  Matrix expected(4, 2);
  // Column 0: (2 y - T') * 3 with T'(1, 0) = 2; column 1: (y - T) * 3.
  expected.col(0) = (2.0f * y.col(0) - 2.0f * Eigen::Vector4f(0, 1, 0, 0)) * 3.0f;
  expected.col(1) = (y.col(1) - t.col(1)) * 3.0f;
  EXPECT_LT((out.output_error() - expected).cwiseAbs().maxCoeff(), 1e-6);
  // Row 0 is not the weighted row, so its change from 0.1 to 0.2 shows that the whole column is
  // scaled and not just the labelled cell.
  EXPECT_FLOAT_EQ(out.Output("defaultOut").dense()(0, 0), 0.2f)
      << "the output column was scaled in place";

  Matrix gradients = Matrix::Zero(4, 2);
  // Had the multiplier been applied, this entry would come out as -4.5.
  gradients(2, 1) = -1.5f;
  // The first backward pass doubled column 0 of the output, so the original values are put back.
  out.SetOutput("defaultOut", y);
  out.SetOutputGradients(gradients.sparseView());
  out.BackwardPass();
  EXPECT_EQ(out.output_error(), gradients)
      << "no label weights, no multiplier";
}

TEST(OutputLayerTest, SettersReplaceEachOther) {
  OutputLayer out(OutSpec(2, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR), nullptr);
  const Matrix dense = Matrix::Ones(2, 3);
  const SparseMatrix sparse = dense.sparseView();
  struct Step {
    int setter;  // 0 dense target, 1 sparse target, 2 output gradients
    bool dense, sparse, gradients;
  } steps[] = {{0, true, false, false},
               {1, false, true, false},
               {2, false, false, true},
               {0, true, false, false},
               {2, false, false, true},
               {1, false, true, false}};
  // One layer goes through all the steps, so each setter has to clear what the step before it left
  // behind.
  for (const Step& s : steps) {
    if (s.setter == 0) out.SetDenseTarget(dense);
    if (s.setter == 1) out.SetSparseTarget(sparse);
    if (s.setter == 2) out.SetOutputGradients(sparse);
    EXPECT_EQ(out.dense_target().size() > 0, s.dense) << s.setter;
    // size() of a sparse matrix is rows times columns, not the number of stored values, so this
    // sees the resize to 0x0.
    EXPECT_EQ(out.sparse_target().size() > 0, s.sparse) << s.setter;
    EXPECT_EQ(out.output_gradients().size() > 0, s.gradients) << s.setter;
  }
}

TEST(OutputLayerTest, BadWeightedLabelsRefuseTheLayer) {
  struct Case {
    const char* what;
    // The outer list holds weighted_loss entries, the inner ones their labels. The duplicate case
    // repeats b across two entries, not within one.
    std::vector<std::vector<std::string>> labels;
    const char* message;
  } cases[] = {
      {"unknown label", {{"zz"}}, "Check failed: zz"},
      {"id not below num_units", {{"e"}}, "weighted label e has id 4, not below num_units 4"},
      {"listed twice", {{"b"}, {"c", "b"}}, "duplicate key: 1"},
  };
  for (const Case& c : cases) {
    Graph g(ModelWithLabels());
    LayerSpec spec = OutSpec(4, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY);
    for (const auto& labels : c.labels) AddWeightedLoss(&spec, 2.0f, labels);
    // Capture has to start before the layer is built, since the refusal is logged by the
    // constructor.
    android_host::ScopedLogCapture log;
    OutputLayer out(spec, &g.nn);
    EXPECT_FALSE(out.valid()) << c.what;
    EXPECT_THAT(log.Text(), HasSubstr("ERROR: Layer out refused: "));
    EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.what;
  }
  Graph g(ModelWithLabels());
  LayerSpec spec = OutSpec(4, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY);
  // Ids 0 and 3 are the lowest and highest that four units admit, so both ends of the range must
  // be accepted.
  AddWeightedLoss(&spec, 2.0f, {"a", "d"});
  EXPECT_TRUE(OutputLayer(spec, &g.nn).valid());
}

TEST(OutputLayerTest, NumLabelErrors) {
  Matrix negative(3, 1);
  // Without a zero in the column the largest value is -1 at row 1. It is not exactly 0, so the
  // column counts as labelled.
  negative << -3.0f, -1.0f, -2.0f;
  struct Case {
    const char* what;
    Matrix target;  // empty: none set
    bool sparse_target;
    Matrix output;
    std::pair<int, int> expected;
  } cases[] = {
      {"identical", OneHot(3, {0, 1, 2}), false, OneHot(3, {0, 1, 2}), {0, 3}},
      {"repeated output labels merge", OneHot(3, {0, 1, 2}), false,
       OneHot(3, {0, 2, 2}), {1, 3}},
      {"a zero frame is ignored and its neighbours merge", OneHot(3, {0, 1}),
       false, OneHot(3, {1, -1, 1}), {1, 2}},
      {"no target", Matrix(), false, OneHot(3, {0, 1}), {2, 0}},
      {"a column of negative values still has a label", OneHot(3, {1}), false,
       negative, {0, 1}},
      {"sparse target", OneHot(3, {2, 2, 0}), true, OneHot(3, {2, 1, 0}),
       {1, 2}},
  };
  // In the sparse case the target 2, 2, 0 shrinks to {2, 0} while the output stays {2, 1, 0}: one
  // insertion over a reference of length 2, hence (1, 2). In the zero-frame case the output 1, -1,
  // 1 shrinks to {1}, one edit away from {0, 1}.
  for (const Case& c : cases) {
    OutputLayer out(OutSpec(3, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY),
                    nullptr);
    out.ResetForNewSequence(static_cast<int>(c.output.cols()));
    out.SetOutput("defaultOut", c.output);
    if (c.target.size() > 0) {
      if (c.sparse_target) {
        // If this target survived, the reference would be {0} and the result (2, 1) instead of (1,
        // 2).
        out.SetDenseTarget(OneHot(3, {0}));  // replaced by the sparse one
        out.SetSparseTarget(c.target.sparseView());
      } else {
        out.SetDenseTarget(c.target);
      }
    }
    EXPECT_EQ(out.NumLabelErrors(), c.expected) << c.what;
  }
}

TEST(OutputLayerTest, GetTargetsHits) {
  struct Case {
    const char* what;
    Matrix target;
    bool sparse_target;
    Matrix output;
    std::vector<std::pair<int, bool>> expected;
  } cases[] = {
      {"hit, untargeted, miss", OneHot(3, {0, -1, 2}), false,
       OneHot(3, {0, 1, 1}), {{0, true}, {2, false}}},
      {"no targeted column", OneHot(3, {-1, -1}), false, OneHot(3, {0, 1}), {}},
      {"an output column storing nothing predicts 1", OneHot(3, {1, 2}), true,
       OneHot(3, {-1, -1}), {{1, true}, {2, false}}},
  };
  // In the first case column 1 has an output but no target, so it adds no entry and the list is
  // shorter than the frame count. In the last case both output columns are empty and count as row
  // 1, which hits target 1 and misses target 2.
  for (const Case& c : cases) {
    OutputLayer out(OutSpec(3, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY),
                    nullptr);
    out.ResetForNewSequence(static_cast<int>(c.output.cols()));
    out.SetOutput("defaultOut", c.output);
    if (c.sparse_target) {
      out.SetSparseTarget(c.target.sparseView());
    } else {
      out.SetDenseTarget(c.target);
    }
    EXPECT_EQ(out.GetTargetsHits(), c.expected) << c.what;
  }
}

TEST(OutputLayerTest, ComputeScoreIsTheNetInputAtTheFirstStep) {
  for (bool sparse : {false, true}) {
    Graph g;
    InputLayer* in = g.Add(new InputLayer(InputSpec("in", 3), &g.nn));
    OutputLayer* out = g.Add(
        new OutputLayer(OutSpec(2, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY), &g.nn));
    BiasLayer* bias = g.Add(new BiasLayer(Spec("bias", 1), &g.nn));
    g.Connect(in, out);
    g.Connect(bias, out);
    testing::Fill(&g.nn.param("out_in"), 1);
    testing::Fill(&g.nn.param("out_bias"), 2);
    Matrix x = Filled(3, 2, 3);
    // A zero in the first column leaves a gap in the sparse form, so the sparse run sums fewer
    // products and must still reach the dense result.
    x(1, 0) = 0.0f;
    if (sparse) {
      in->SetSparseOutput("defaultOut", x.sparseView());
    } else {
      in->SetOutput("defaultOut", x);
    }
    // The bias contributes through its own output, which must have a column before scoring. No
    // forward pass of the scored layer is needed.
    bias->ResetForNewSequence(2);
    for (int unit = 0; unit < 2; ++unit) {
      double expected = g.nn.const_param("out_bias")(unit, 0);
      // Only column 0 of x enters the sum, so a score that also took in the second frame would not
      // match.
      for (int k = 0; k < 3; ++k) expected += g.nn.const_param("out_in")(unit, k) * x(k, 0);
      EXPECT_NEAR(out->ComputeScore(unit, nullptr), expected, 1e-6);
    }
  }
}

TEST(OutputLayerTest, DeactivateNonTargets) {
  OutputLayer out(OutSpec(2, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY), nullptr);
  out.ResetForNewSequence(3);
  const Matrix y = Matrix::Constant(2, 3, 0.5f);
  out.SetOutput("defaultOut", y);
  out.DeactivateNonTargets();
  EXPECT_EQ(out.Output("defaultOut").dense(), y) << "no target: no change";
  // Column 1 has no target and is the one expected to become zero; the other two keep 0.5.
  out.SetDenseTarget(OneHot(2, {0, -1, 1}));
  out.DeactivateNonTargets();
  Matrix expected = y;
  expected.col(1).setZero();
  EXPECT_EQ(out.Output("defaultOut").dense(), expected);
  // Restores the column zeroed above, so that the sparse target is tested on a full output and
  // column 0 alone should change.
  out.SetOutput("defaultOut", y);
  out.SetSparseTarget(OneHot(2, {-1, 1, 1}).sparseView());
  out.DeactivateNonTargets();
  expected = y;
  expected.col(0).setZero();
  EXPECT_EQ(out.Output("defaultOut").dense(), expected);
}

TEST(OutputLayerTest, EvaluationDefaults) {
  OutputLayer out(OutSpec(2, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY), nullptr);
  EXPECT_EQ(out.NumGraphemeWordErrors(), std::make_pair(0, 0));
  EXPECT_EQ(out.CalculateMultiDistributionMetric(), 0.0f);
  EXPECT_EQ(out.CalculateLogLikelihood(), 0.0f);
  // A null scratchpad is fine here because the base method has an empty body.
  out.PopulateScoringScratchpad(nullptr);
}

TEST(OutputLayerDeathTest, Misuse) {
  // Softmax belongs with cross entropy; paired with squared error it fails the check at the top of
  // BackwardPass, before the target is looked at.
  OutputLayer out(OutSpec(2, ACTIVATION_SOFTMAX, LOSS_SQUARED_ERROR), nullptr);
  out.ResetForNewSequence(1);
  out.SetOutput("defaultOut", Matrix::Ones(2, 1));
  out.SetDenseTarget(Matrix::Ones(2, 1));
  // The dots in these patterns match any character and so cover the parentheses without escaping.
  EXPECT_DEATH(out.BackwardPass(),
               "Check failed: .spec_.activation.. == ACTIVATION_SOFTMAX");
  EXPECT_DEATH(OutputLayer(Spec("plain", 1), nullptr),
               "spec.HasExtension.OutputLayerSpec::ext.");
  OutputLayer hits(OutSpec(2, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY), nullptr);
  hits.ResetForNewSequence(1);
  hits.SetOutput("defaultOut", Matrix::Ones(2, 1));
  // Three target rows against two output rows: the columns agree, so the row check is the one that
  // has to fire.
  hits.SetDenseTarget(Matrix::Ones(3, 1));
  EXPECT_DEATH(hits.GetTargetsHits(), "Check failed: output.rows..==target.rows..2==3");
}

}  // namespace
}  // namespace lstm_portable
