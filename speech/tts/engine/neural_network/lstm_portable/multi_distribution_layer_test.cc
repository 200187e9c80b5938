// The multi-distribution layer: sub-layer rows, each loss against its
// formula, the Itakura-Saito schedule, the error against central
// differences of the metric, and the refusals.
#include "speech/tts/engine/neural_network/lstm_portable/multi_distribution_layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

// A network with a chosen training step and output standard deviations.
class FakeNetwork : public NeuralNetwork {
 public:
  explicit FakeNetwork(Model* model) : NeuralNetwork(model) {}
  // Read each time ComputeBeta runs, so a test can move along the schedule after the layer is
  // built.
  int64_t training_time_step() const override { return step; }
  // Initialize compares the length with the row count, so sigma has to be set before the layer is
  // made.
  const std::vector<float>& output_std_devs() const override { return sigma; }
  int64_t step = 0;
  std::vector<float> sigma;
};

struct Sub {
  int units;
  ActivationType activation;
  LossFunctionType loss;
};

// Builds a spec whose num_units is the sum over subs, so it is valid unless the arguments
// themselves are not. Each entry of deps is a (child, parent) pair of indices into subs.
LayerSpec MdSpec(const std::vector<Sub>& subs,
                 const std::vector<float>& loss_weights = {},
                 const std::vector<std::pair<int, int>>& deps = {}) {
  int units = 0;
  for (const Sub& s : subs) units += s.units;
  LayerSpec spec = Spec("md", units);
  MultiDistributionLayerSpec* md = spec.MutableExtension(OutputLayerSpec::ext)
                                       ->MutableExtension(MultiDistributionLayerSpec::ext);
  for (const Sub& s : subs) {
    LayerSpec* sub = md->add_sub_layer();
    *sub = Spec("sub", s.units, s.activation);
    sub->MutableExtension(OutputLayerSpec::ext)->set_loss_function(s.loss);
  }
  for (float w : loss_weights) md->add_loss_weight(w);
  for (const auto& d : deps) {
    auto* dep = md->add_weight_dep();
    dep->set_child(d.first);
    dep->set_parent(d.second);
  }
  // A short ramp, so steps below 100, between the two and from 200 on reach the three branches of
  // ComputeBeta.
  md->set_isd_time_step_t0(100);
  md->set_isd_time_step_t1(200);
  return spec;
}

// The downcast holds because Create builds exactly this type. The result may be a refused layer,
// so tests that run it check valid() first where that matters.
std::unique_ptr<MultiDistributionLayer> Make(const LayerSpec& spec,
                                             NeuralNetwork* nn) {
  return std::unique_ptr<MultiDistributionLayer>(
      static_cast<MultiDistributionLayer*>(MultiDistributionLayer::Create(spec, nn)));
}

const Sub kSquared = {2, ACTIVATION_LINEAR, LOSS_SQUARED_ERROR};
const Sub kSquaredTanh = {2, ACTIVATION_TANH, LOSS_SQUARED_ERROR};
const Sub kItakuraSaito = {2, ACTIVATION_LINEAR, LOSS_ITAKURA_SAITO_DIVERGENCE};
const Sub kLogistic = {3, ACTIVATION_LOGISTIC, LOSS_CROSS_ENTROPY};
const Sub kSoftmax = {3, ACTIVATION_SOFTMAX, LOSS_CROSS_ENTROPY};

TEST(MultiDistributionLayerTest, SubLayersOwnConsecutiveRows) {
  Model model;
  FakeNetwork nn(&model);
  auto md = Make(MdSpec({kSquared, {1, ACTIVATION_TANH, LOSS_SQUARED_ERROR},
                         kLogistic}),
                 &nn);
  ASSERT_TRUE(md->valid());
  EXPECT_EQ(md->offsets(), std::vector<int>({0, 2, 3, 6}));
  const Matrix x = Filled(6, 4, 1) * 3.0f;
  md->ForwardPass(x);
  const Matrix y = md->Output("defaultOut").dense();
  // Linear rows have to come through bit for bit, so this comparison is exact, while the other two
  // activations get a tolerance.
  EXPECT_EQ(Matrix(y.topRows(2)), Matrix(x.topRows(2)));
  for (int t = 0; t < 4; ++t) {
    EXPECT_FLOAT_EQ(y(2, t), std::tanh(x(2, t)));
    for (int r = 3; r < 6; ++r) {
      EXPECT_NEAR(y(r, t), 1.0 / (1.0 + std::exp(-double(x(r, t)))), 1e-6);
    }
  }
}

TEST(MultiDistributionLayerTest, BetaSchedule) {
  Model model;
  FakeNetwork nn(&model);
  // One squared-error sub-layer is enough, since ComputeBeta looks at the step and the schedule
  // and not at the losses.
  auto md = Make(MdSpec({kSquared}), &nn);
  // Step 100 still gives 0, because the ramp starts at (100 - 100) / 100, and 200 gives 1. The
  // last step does not fit in 32 bits, so a narrower step type would show up here.
  const struct {
    int64_t step;
    float beta;
  } cases[] = {{0, 0.0f}, {99, 0.0f}, {100, 0.0f}, {150, 0.5f},
               {175, 0.75f}, {200, 1.0f}, {5000000000LL, 1.0f}};
  for (const auto& c : cases) {
    nn.step = c.step;
    EXPECT_FLOAT_EQ(md->ComputeBeta(), c.beta) << c.step;
  }
  // The default schedule starts at 5e9 steps.
  LayerSpec spec = MdSpec({kSquared});
  spec.MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(MultiDistributionLayerSpec::ext)
      ->clear_isd_time_step_t0();
  // Below the default start, so beta is 0 even though the end of the ramp is still 200: the
  // comparison with the start comes first.
  nn.step = 4000000000LL;
  EXPECT_EQ(Make(spec, &nn)->ComputeBeta(), 0.0f);
}

// The losses written from their definitions, per element, before loss
// weights and dependencies.
double SquaredError(double y, double t) { return 0.5 * (y - t) * (y - t); }
double CrossEntropy(double y, double t) {
  // The same bounds as in the layer; without them a saturated output would make this reference
  // infinite.
  y = std::min(std::max(y, 1e-6), 0.999999);
  return -t * std::log(y) - (1 - t) * std::log(1 - y);
}
double ItakuraSaito(double y, double t) { return std::exp(t - y) - 1 - (t - y); }
double ScaledItakuraSaito(double y, double t, double sigma, double beta) {
  const double d = (t - y) * std::pow(sigma, beta);
  // The 10 is there at beta 0 as well, where the scale is 1 and the rest equals the unscaled form.
  return std::exp(d) - d - 1 + (beta != 1 ? 10 : 0);
}

TEST(MultiDistributionLayerTest, MetricMatchesTheLossFormulas) {
  // Sub-layers: squared (rows 0-1), Itakura-Saito (2-3), logistic (4-6);
  // loss weights per row; the logistic child (3 units) gated by the squared
  // parent (2 units), reusing its rows cyclically: 4<-0, 5<-1, 6<-0.
  const std::vector<float> weights = {1.0f, 2.0f, 0.5f, 1.5f, 1.0f, 3.0f, 0.25f};
  const int parent_row[] = {0, 1, 0};
  for (int with_sigma = 0; with_sigma < 2; ++with_sigma) {
    for (int64_t step : {50, 150, 250}) {
      // Without deviations the step has no influence on the loss, so one step covers that half.
      if (!with_sigma && step != 50) continue;
      Model model;
      FakeNetwork nn(&model);
      nn.step = step;
      // Only rows 2 and 3 belong to the Itakura-Saito sub-layer. The 9s would change the metric if
      // another loss used them or the row offset were wrong.
      if (with_sigma) nn.sigma = {9, 9, 0.5f, 4.0f, 9, 9, 9};
      auto md = Make(MdSpec({kSquared, kItakuraSaito, kLogistic}, weights, {{2, 0}}), &nn);
      ASSERT_TRUE(md->valid());
      const Matrix x = Filled(7, 3, 2);
      // Targets of the squared parent also multiply the child's loss, so absolute values keep
      // those factors from turning negative.
      Matrix target = Filled(7, 3, 3).cwiseAbs();
      target(4, 0) = 1.0f;  // a cross-entropy target of exactly 1
      md->ForwardPass(x);
      md->SetDenseTarget(target);
      const Matrix y = md->Output("defaultOut").dense();
      // Works out the schedule apart from ComputeBeta: steps 50, 150 and 250 give 0, 0.5 and 1.
      const double beta = step < 100 ? 0 : step < 200 ? (step - 100) / 100.0 : 1;
      double expected = 0;
      for (int t = 0; t < 3; ++t) {
        for (int r = 0; r < 7; ++r) {
          double l;
          if (r < 2) {
            l = SquaredError(y(r, t), target(r, t));
          } else if (r < 4) {
            l = with_sigma ? ScaledItakuraSaito(y(r, t), target(r, t), nn.sigma[r], beta)
                           : ItakuraSaito(y(r, t), target(r, t));
          } else {
            l = CrossEntropy(y(r, t), target(r, t)) * target(parent_row[r - 4], t);
          }
          expected += weights[r] * l;
        }
      }
      // The tolerance is relative because the size of the sum varies: while beta is below 1, the
      // added constant alone contributes 10 x (0.5 + 1.5) x 3 columns = 60.
      EXPECT_NEAR(md->CalculateMultiDistributionMetric(), expected,
                  1e-5 * std::abs(expected))
          << "sigma " << with_sigma << " step " << step;
    }
  }
}

TEST(MultiDistributionLayerTest, CrossEntropyOfSaturatedOutputsIsFinite) {
  Model model;
  FakeNetwork nn(&model);
  auto md = Make(MdSpec({{2, ACTIVATION_LOGISTIC, LOSS_CROSS_ENTROPY}}), &nn);
  Matrix x(2, 1);
  // In single precision the logistic of these inputs rounds to 1 and 0, where an unclamped
  // logarithm would be infinite.
  x << 200, -200;
  md->ForwardPass(x);
  Matrix target(2, 1);
  target << 0, 1;  // both wrong: the clamped outputs bound the loss
  md->SetDenseTarget(target);
  // Each wrong element costs about 13.8, the negative logarithm of roughly 1e-6, so the metric
  // comes to about 27.6.
  const float metric = md->CalculateMultiDistributionMetric();
  EXPECT_TRUE(std::isfinite(metric));
  // The clamp bounds in single precision.
  EXPECT_NEAR(metric,
              -std::log(double(1e-6f)) - std::log(1.0 - double(0.999999f)),
              1e-4);
}

// The error at the net input against the central differences of the
// metric (h = 1e-2, tolerance 2e-3 of the largest entry); loss weights and
// a dependency included. For a softmax sub-layer the error is (y - T) * w,
// the gradient of the categorical cross entropy over a one-hot target,
// while the metric sums the binary form over every row: they differ, so
// the softmax error is checked against that formula.
TEST(MultiDistributionLayerTest, ErrorMatchesCentralDifferences) {
  const struct {
    const char* what;
    std::vector<Sub> subs;
    bool sigma;
  } cases[] = {
      {"squared, linear and tanh", {kSquared, kSquaredTanh}, false},
      {"Itakura-Saito", {kItakuraSaito, kSquared}, false},
      {"Itakura-Saito with deviations", {kItakuraSaito, kSquared}, true},
      {"logistic cross entropy", {kLogistic, kSquared}, false},
  };
  for (const auto& c : cases) {
    Model model;
    FakeNetwork nn(&model);
    // Half way up the ramp, so deviations 0.5 and 2 scale by their square roots, about 0.71 and
    // 1.41. The cases without deviations ignore the step.
    nn.step = 150;
    // Five entries for a layer of four rows: a list that is too long is accepted, only a shorter
    // one is refused.
    if (c.sigma) nn.sigma = {0.5f, 2.0f, 1.0f, 1.0f, 1.0f};
    int units = 0;
    for (const Sub& s : c.subs) units += s.units;
    std::vector<float> weights;
    // Weights of 0.5, 0.75, 1 and so on differ in each row, so picking up a neighbour's weight
    // would show.
    for (int r = 0; r < units; ++r) weights.push_back(0.5f + 0.25f * r);
    // The second sub-layer is gated by the first, so the comparison covers the gate in the error
    // as well as in the metric.
    auto md = Make(MdSpec(c.subs, weights, {{1, 0}}), &nn);
    ASSERT_TRUE(md->valid()) << c.what;
    Matrix x = Filled(units, 4, 4);
    const Matrix target = Filled(units, 4, 5).cwiseAbs();
    md->SetDenseTarget(target);
    const Matrix numerical = NumericalGradient(
        &x,
        [&]() {
          // The metric reads the stored output and not x, so each shifted input needs its own
          // forward pass.
          md->ForwardPass(x);
          return double(md->CalculateMultiDistributionMetric());
        },
        1e-2f);
    // The last evaluation above left the output of a shifted input behind, and BackwardPass would
    // use that.
    md->ForwardPass(x);
    md->BackwardPass();
    EXPECT_LT(RelativeError(md->output_error(), numerical), 2e-3) << c.what;
  }
  Model model;
  FakeNetwork nn(&model);
  auto md = Make(MdSpec({kSoftmax}, {1.0f, 2.0f, 3.0f}), &nn);
  md->ForwardPass(Filled(3, 2, 6));
  // One-hot by column: row 1 is the class of the first column, row 0 that of the second.
  Matrix target(3, 2);
  target << 0, 1,  //
      1, 0,        //
      0, 0;
  md->SetDenseTarget(target);
  md->BackwardPass();
  const Matrix y = md->Output("defaultOut").dense();
  for (int r = 0; r < 3; ++r) {
    for (int t = 0; t < 2; ++t) {
      // The factor r + 1 reproduces the loss weights 1, 2, 3 given above.
      EXPECT_FLOAT_EQ(md->output_error()(r, t), (y(r, t) - target(r, t)) * (r + 1));
    }
  }
}

TEST(MultiDistributionLayerTest, BadSpecsRefuseTheLayer) {
  // Adds one extension to the second sub-layer of an otherwise valid spec, so the checks have to
  // get past a good first sub-layer. Asking for the mutable extension is enough to make it count
  // as present.
  auto with_sub_extension = [](void (*add)(OutputLayerSpec*)) {
    LayerSpec spec = MdSpec({kSquared, kLogistic});
    add(spec.MutableExtension(OutputLayerSpec::ext)
            ->MutableExtension(MultiDistributionLayerSpec::ext)
            ->mutable_sub_layer(1)
            ->MutableExtension(OutputLayerSpec::ext));
    return spec;
  };
  // This spec and the next two start out valid and are then broken in one place, so each reaches
  // the check it is meant for.
  LayerSpec no_subs = MdSpec({kSquared});
  no_subs.MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(MultiDistributionLayerSpec::ext)
      ->clear_sub_layer();
  LayerSpec no_output = MdSpec({kSquared});
  no_output.MutableExtension(OutputLayerSpec::ext)
      ->MutableExtension(MultiDistributionLayerSpec::ext)
      ->mutable_sub_layer(0)
      ->ClearExtension(OutputLayerSpec::ext);
  LayerSpec too_many_units = MdSpec({kSquared});
  // The sub-layer keeps its two units, hence the 2 vs 3 in the expected message.
  too_many_units.set_num_units(3);
  // In the last row the dependency names parent 2, while two sub-layers only have indices 0 and 1.
  const struct {
    LayerSpec spec;
    const char* message;
  } cases[] = {
      {with_sub_extension([](OutputLayerSpec* o) { o->MutableExtension(CTCLayerSpec::ext); }),
       "Not implemented."},
      {with_sub_extension([](OutputLayerSpec* o) { o->MutableExtension(AlignerLayerSpec::ext); }),
       "Not implemented."},
      {with_sub_extension(
           [](OutputLayerSpec* o) { o->MutableExtension(RecurrentOutputLayerSpec::ext); }),
       "Not implemented."},
      {with_sub_extension(
           [](OutputLayerSpec* o) { o->MutableExtension(MultiDistributionLayerSpec::ext); }),
       "Not supported."},
      {MdSpec({kSquared}, {1.0f}), "md_spec_.loss_weight_size()==spec_.num_units() 1 vs 2"},
      {no_subs, "md_spec_.sub_layer_size()>0"},
      {no_output, "md_spec_.sub_layer(i).HasExtension(OutputLayerSpec::ext)"},
      {too_many_units, "num_sublayer_units==spec_.num_units() 2 vs 3"},
      {MdSpec({{2, ACTIVATION_TANH, LOSS_CROSS_ENTROPY}}),
       "sub_layer_spec.activation() == ACTIVATION_SOFTMAX"},
      {MdSpec({kSquared, kSquared}, {}, {{0, 2}}), "weight_dep (0, 2) names no sub-layer"},
  };
  for (const auto& c : cases) {
    Model model;
    FakeNetwork nn(&model);
    // A new capture for each case, opened before Make because Initialize logs the refusal during
    // creation.
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(Make(c.spec, &nn)->valid()) << c.message;
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
  Model model;
  FakeNetwork nn(&model);
  // One deviation for two rows. Leaving the list empty would be accepted, so this needs a list
  // that is present but too short.
  nn.sigma = {1.0f};
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(Make(MdSpec({kItakuraSaito}), &nn)->valid());
  EXPECT_THAT(log.Text(), HasSubstr("1 output standard deviations for 2 rows"));
}

TEST(MultiDistributionLayerDeathTest, OutputGradientsAreFatal) {
  Model model;
  FakeNetwork nn(&model);
  auto md = Make(MdSpec({kSquared}), &nn);
  md->ForwardPass(Matrix::Zero(2, 1));
  // Gives the output gradients a size of 2, and BackwardPass insists on 0.
  md->SetOutputGradients(Matrix::Ones(2, 1).sparseView());
  EXPECT_DEATH(md->BackwardPass(), "output_gradients_ not supported");
  // The spec carries no output extension, and the constructor alone has to abort: Initialize is
  // not called on this path.
  EXPECT_DEATH(MultiDistributionLayer(Spec("md", 1), &nn), "OutputLayerSpec");
}

}  // namespace
}  // namespace lstm_portable
