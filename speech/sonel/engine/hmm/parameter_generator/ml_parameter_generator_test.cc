// Tests of whole-utterance ML parameter generation: the banded solve
// against a dense solve, the layout of the work area, the GV steps and the
// failures.
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Eigen/Dense"
#include "gtest/gtest.h"
#include "speech/mirel3/core/cancel_flag.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/parameter_generator/test_streams.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;
using testing_util::RandomStream;
using testing_util::ThreeWindows;

// A stream over its own zero-filled buffer.
struct StreamFixture {
  StreamFixture(const DynamicWindow* windows, int frames, int statics,
                const gv::Model* gv_model = nullptr) {
    stream.windows = windows;
    stream.num_frames = frames;
    stream.static_size = statics;
    stream.vector_size = statics * windows->num_windows();
    stream.EstimateSize(frames, stream.vector_size, statics, gv_model);
    buffer.assign(stream.size + 1, 0.0f);
    buffer.back() = 12345.0f;  // guard after the work area
    stream.Initialize(buffer.data(), gv_model);
  }
  float parameter(int t, int m) const { return stream.parameters[t * stream.parameter_stride + m]; }

  MlParameterStream stream;
  std::vector<float> buffer;
};

// A GV model of `dimension` dimensions with the given means; its variance
// array is the GV precision.
std::unique_ptr<gv::Model> MakeGvModel(const std::vector<double>& means, double precision) {
  auto model = std::make_unique<gv::Model>(means.size());
  for (size_t i = 0; i < means.size(); ++i) {
    model->mutable_mean()[i] = means[i];
    model->mutable_variance()[i] = precision;
  }
  return model;
}

TEST(MlParameterGeneratorTest, SingleStaticWindowReproducesMeans) {
  std::unique_ptr<DynamicWindow> windows(DynamicWindow::FromString("1 1.0\n"));
  ASSERT_NE(windows, nullptr);
  StreamFixture f(windows.get(), 5, 2);
  EXPECT_EQ(f.stream.band_width, 1);
  EXPECT_EQ(f.stream.size, 2 * 5 * 2 + 5 * 1 + 2 * 5 + 5 * 2);
  for (int i = 0; i < 10; ++i) {
    f.stream.matrices.means[i] = 0.5f * i - 1.0f;
    f.stream.matrices.precisions[i] = 1.0f + i;
  }
  SynthParams params;
  ASSERT_TRUE(MlParameterGenerator(params).Run(&f.stream, false, false));
  for (int t = 0; t < 5; ++t) {
    for (int m = 0; m < 2; ++m) EXPECT_FLOAT_EQ(f.parameter(t, m), 0.5f * (2 * t + m) - 1.0f);
  }
  EXPECT_EQ(f.buffer.back(), 12345.0f);
}

// A cancelled request stops the generation before its first dimension,
// with false and no log line; once the flag is clear it runs.
TEST(MlParameterGeneratorTest, ACancelledRequestStopsIt) {
  std::unique_ptr<DynamicWindow> windows(DynamicWindow::FromString("1 1.0\n"));
  ASSERT_NE(windows, nullptr);
  StreamFixture f(windows.get(), 5, 2);
  for (int i = 0; i < 10; ++i) f.stream.matrices.precisions[i] = 1.0f;
  SynthParams params;
  std::atomic<bool> cancelled{true};
  const mirel::ScopedCancelFlag scope(&cancelled);
  ScopedSonelLog log;
  EXPECT_FALSE(MlParameterGenerator(params).Run(&f.stream, false, false));
  EXPECT_EQ(log.Text(), "");
  cancelled.store(false);
  EXPECT_TRUE(MlParameterGenerator(params).Run(&f.stream, false, false));
}

TEST(MlParameterGeneratorTest, WorkAreaLayout) {
  auto windows = ThreeWindows();
  auto model = MakeGvModel({0.25, 0.5}, 3.0);
  StreamFixture f(windows.get(), 7, 2, model.get());
  const int t = 7, v = 6, s = 2, w = 3;  // half-width 1: 2 * 1 + 1
  EXPECT_EQ(f.stream.band_width, w);
  EXPECT_EQ(f.stream.size, 2 * t * v + t * w + 2 * t + t * s + t + 2 * s);
  const float* base = f.buffer.data();
  EXPECT_EQ(f.stream.matrices.means, base);
  EXPECT_EQ(f.stream.matrices.precisions, base + t * v);
  EXPECT_EQ(f.stream.matrices.wuw, base + 2 * t * v);
  EXPECT_EQ(f.stream.matrices.work, base + 2 * t * v + t * w);
  EXPECT_EQ(f.stream.matrices.wum, base + 2 * t * v + t * w + t);
  EXPECT_EQ(f.stream.parameters, base + 2 * t * v + t * w + 2 * t);
  EXPECT_EQ(f.stream.gv.trajectory, base + 2 * t * v + t * w + 2 * t + t * s);
  EXPECT_EQ(f.stream.gv.gv_mean, f.stream.gv.trajectory + t);
  EXPECT_EQ(f.stream.gv.gv_precision, f.stream.gv.gv_mean + s);
  EXPECT_FLOAT_EQ(f.stream.gv.gv_mean[1], 0.5f);
  EXPECT_FLOAT_EQ(f.stream.gv.gv_precision[0], 3.0f);  // the variance array as it is
  EXPECT_EQ(f.stream.matrices.mean_stride, v);
  EXPECT_EQ(f.stream.matrices.band_stride, w);
  EXPECT_EQ(f.stream.parameter_stride, s);
}

TEST(MlParameterGeneratorTest, BandedSolveMatchesDenseSolve) {
  auto windows = ThreeWindows();
  SynthParams params;
  const MlParameterGenerator generator(params);
  for (int frames : {1, 2, 3, 17, 400}) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << frames << " frames, seed " << seed);
      const RandomStream random(frames, 3, 3, seed);
      StreamFixture f(windows.get(), frames, 3);
      random.Fill(&f.stream);
      ASSERT_TRUE(generator.Run(&f.stream, false, false));
      for (int m = 0; m < 3; ++m) {
        Eigen::MatrixXd r;
        Eigen::VectorXd rhs;
        testing_util::DenseNormalEquations(random, *windows, m, &r, &rhs);
        const Eigen::VectorXd expected = r.ldlt().solve(rhs);
        for (int t = 0; t < frames; ++t) {
          EXPECT_NEAR(f.parameter(t, m), expected(t), 1e-3 * (1.0 + std::fabs(expected(t))))
              << "frame " << t << " dimension " << m;
        }
      }
      EXPECT_EQ(f.buffer.back(), 12345.0f);
    }
  }
}

TEST(MlParameterGeneratorTest, Failures) {
  auto windows = ThreeWindows();
  SynthParams params;
  const MlParameterGenerator generator(params);
  {
    StreamFixture f(windows.get(), 0, 2);
    EXPECT_TRUE(generator.Run(&f.stream, true, true));  // nothing to generate
  }
  {
    // Dimension 1 has no information at all.
    const RandomStream random(20, 2, 3, 5);
    StreamFixture f(windows.get(), 20, 2);
    random.Fill(&f.stream);
    for (int t = 0; t < 20; ++t) {
      for (int d = 0; d < 3; ++d) f.stream.matrices.precisions[t * 6 + d * 2 + 1] = 0;
    }
    ScopedSonelLog log;
    EXPECT_FALSE(generator.Run(&f.stream, false, false));
    EXPECT_TRUE(log.Has("Matrix not positive definite (0.000000 <= 0.0)")) << log.Text();
    EXPECT_NE(f.parameter(10, 0), 0.0f);  // the dimension before it was generated
  }
  {
    MlParameterStream stream;
    stream.windows = windows.get();
    stream.num_frames = 3;
    stream.static_size = 1;
    ScopedSonelLog log;
    EXPECT_FALSE(generator.Run(&stream, false, false));
    EXPECT_TRUE(log.Has("bad band diagonal width (0)"));
  }
}

// The objective the GV steps raise, written from its definition with the
// dense normal equations R, r of the dimension: the HMM log-likelihood term
// w x'(r - R x / 2), w = 1 / (windows x frames), plus the GV term
// -p (v - g)^2 / 2 of the trajectory's variance v (constants left out).
double DenseGvObjective(const Eigen::MatrixXd& r, const Eigen::VectorXd& rhs, int windows,
                        double p, double g, const Eigen::VectorXd& x) {
  const double frames = static_cast<double>(x.size());
  const double w = 1.0 / (windows * frames);
  const double mean = x.mean();
  const double v = (x.array() - mean).square().sum() / frames;
  return w * x.dot(rhs - 0.5 * r * x) - 0.5 * p * (v - g) * (v - g);
}

double VarianceOf(const Eigen::VectorXd& x) {
  return (x.array() - x.mean()).square().sum() / static_cast<double>(x.size());
}

// Runs a random stream with a GV model of precision `precision` whose
// expected variances are `factor` times those of the ML trajectory's
// dimensions.
struct GvRun {
  GvRun(const DynamicWindow* windows, unsigned max_steps, float weight, bool use_gv,
        bool first_dimension, const BitVector* frames_bits, bool with_model = true,
        double precision = 20.0, double factor = 2.0)
      : random(120, 3, 3, 11) {
    SynthParams params;
    const MlParameterGenerator generator(params);
    StreamFixture ml(windows, 120, 3);
    random.Fill(&ml.stream);
    EXPECT_TRUE(generator.Run(&ml.stream, false, false));
    std::vector<double> expected(3);
    for (int m = 0; m < 3; ++m) {
      ml_values.emplace_back();
      for (int t = 0; t < 120; ++t) ml_values.back().push_back(ml.parameter(t, m));
      expected[m] = factor * VarianceOf(Trajectory(ml, m));
    }
    model = MakeGvModel(expected, precision);
    fixture = std::make_unique<StreamFixture>(windows, 120, 3, with_model ? model.get() : nullptr);
    random.Fill(&fixture->stream);
    fixture->stream.gv.gv_weight = weight;
    fixture->stream.gv.max_steps = max_steps;
    ok = generator.Run(&fixture->stream, use_gv, first_dimension, frames_bits);
  }
  static Eigen::VectorXd Trajectory(const StreamFixture& f, int m) {
    Eigen::VectorXd x(f.stream.num_frames);
    for (int t = 0; t < f.stream.num_frames; ++t) x(t) = f.parameter(t, m);
    return x;
  }
  // The oracle objective of dimension m's generated trajectory.
  double Objective(const DynamicWindow& windows, int m) const {
    Eigen::MatrixXd r;
    Eigen::VectorXd rhs;
    testing_util::DenseNormalEquations(random, windows, m, &r, &rhs);
    return DenseGvObjective(r, rhs, windows.num_windows(), model->variance()[m],
                            model->mean()[m], Trajectory(*fixture, m));
  }
  double Variance(int m) const { return VarianceOf(Trajectory(*fixture, m)); }

  RandomStream random;
  std::vector<std::vector<float>> ml_values;
  std::unique_ptr<gv::Model> model;
  std::unique_ptr<StreamFixture> fixture;
  bool ok = false;
};

TEST(MlParameterGeneratorTest, GvScalingGivesTheGvVariance) {
  auto windows = ThreeWindows();
  GvRun scaled(windows.get(), 0, 1.0f, true, true, nullptr);
  ASSERT_TRUE(scaled.ok);
  for (int m = 0; m < 3; ++m) {
    EXPECT_NEAR(scaled.Variance(m), scaled.model->mean()[m], 1e-3 * scaled.model->mean()[m]);
  }
}

// An utterance varying less than kMinGvShare of its GV means is asked for
// share / kMinGvShare of them: the scaling raises its variance at most
// 1 / kMinGvShare times, and the steps then climb the objective of that
// lowered target. Above the share the target is the GV mean itself.
TEST(MlParameterGeneratorTest, LittleVarianceIsRaisedAsASentenceAtTheLeastShare) {
  auto windows = ThreeWindows();
  for (double factor : {2.0, 3.0, 1.0 / kMinGvShare, 4.0, 10.0, 40.0}) {
    SCOPED_TRACE(factor);
    GvRun scaled(windows.get(), 0, 1.0f, true, true, nullptr, true, 20.0, factor);
    ASSERT_TRUE(scaled.ok);
    const double raised = std::min(factor, 1.0 / kMinGvShare);
    for (int m = 0; m < 3; ++m) {
      Eigen::VectorXd ml(120);
      for (int t = 0; t < 120; ++t) ml(t) = scaled.ml_values[m][t];
      const double expected = raised * VarianceOf(ml);
      EXPECT_NEAR(scaled.Variance(m), expected, 1e-3 * expected) << m;
    }
  }
}

// However much variance the GV asks for and however many steps it takes,
// no frame leaves kMaxGvDeviations standard deviations of the asked
// variance around the utterance mean, unless its ML value lies further
// out, where it stays. A long steady utterance with a short stretch its
// states hold weakly (as a word said over and over ends in a phrase-final
// one) sends that stretch to the limit; the frames nearer the mean keep
// what the GV gives them.
TEST(MlParameterGeneratorTest, GvKeepsFramesWithinSixDeviationsOfTheMean) {
  auto windows = ThreeWindows();
  constexpr int kSteady = 1500, kWeak = 20, kFrames = kSteady + kWeak;
  // The weak stretch's ML values lie some 5.5 deviations of the asked
  // variance from the mean: inside the limit, which the scaling (by the
  // square root of 3) would take them past.
  constexpr float kOffset = 3.0f;
  RandomStream random(kFrames, 1, 3, 5);
  for (int t = 0; t < kFrames; ++t) {
    const bool weak = t >= kSteady;
    float* mean = &random.means[t * random.vector_size];
    float* precision = &random.precisions[t * random.vector_size];
    // A pattern of four frames, then a weakly held stretch off the pattern.
    mean[0] = weak ? kOffset : 0.25f * static_cast<float>(t % 4);
    precision[0] = weak ? 4.0f : 40.0f;
    mean[1] = mean[2] = 0.0f;
  }
  SynthParams params;
  const MlParameterGenerator generator(params);
  StreamFixture ml(windows.get(), kFrames, 1);
  random.Fill(&ml.stream);
  ASSERT_TRUE(generator.Run(&ml.stream, false, false));
  double sum = 0, squares = 0;
  for (int t = 0; t < kFrames; ++t) sum += ml.parameter(t, 0);
  const double mu = sum / kFrames;
  for (int t = 0; t < kFrames; ++t) squares += std::pow(ml.parameter(t, 0) - mu, 2);
  const double variance = squares / kFrames;
  for (unsigned steps : {0u, 25u}) {
    SCOPED_TRACE(steps);
    // Three times the ML variance (above the least share) with a GV term
    // that dominates the HMM term.
    std::unique_ptr<gv::Model> model = MakeGvModel({3.0 * variance}, 1e6);
    StreamFixture f(windows.get(), kFrames, 1, model.get());
    random.Fill(&f.stream);
    f.stream.gv.gv_weight = 1;
    f.stream.gv.max_steps = steps;
    ASSERT_TRUE(generator.Run(&f.stream, true, true));
    const double reach = kMaxGvDeviations * std::sqrt(model->mean()[0]);
    int at_limit = 0;
    for (int t = 0; t < kFrames; ++t) {
      const double deviation = f.parameter(t, 0) - mu;
      const double ml_deviation = ml.parameter(t, 0) - mu;
      const double allowed = std::max(reach, std::fabs(ml_deviation)) * (1 + 1e-4);
      EXPECT_LE(std::fabs(deviation), allowed) << t;
      if (std::fabs(deviation) > reach * (1 - 1e-4)) ++at_limit;
    }
    EXPECT_GT(at_limit, 0);
    EXPECT_LT(at_limit, kWeak + 1);
  }
}

// A pause between the words, however long, leaves them alone: the variance
// of the word frames is the GV mean after the scaling, and after the GV
// steps the word frames are the same whatever the pause's length. Without
// the pause mask a long steady pause shrinks the utterance variance, and the
// scaling would blow the words up.
TEST(MlParameterGeneratorTest, PausesStayOutOfTheGvVariance) {
  auto windows = ThreeWindows();
  constexpr int kWords = 120;
  constexpr int kStatics = 3;
  const RandomStream words(kWords, kStatics, 3, 11);
  std::unique_ptr<gv::Model> model = MakeGvModel({0.8, 1.5, 3.0}, 2.0);
  SynthParams params;
  const MlParameterGenerator generator(params);
  // The word frames' values of each run, per pause length.
  std::vector<std::vector<float>> runs;
  for (int pause : {0, 40, 4000}) {
    for (unsigned steps : {0u, 10u}) {
      SCOPED_TRACE(pause);
      SCOPED_TRACE(steps);
      const int frames = kWords + pause;
      StreamFixture f(windows.get(), frames, kStatics, model.get());
      BitVector pauses;
      pauses.resize(frames, false);
      const int vector = words.vector_size;
      for (int t = 0, w = 0; t < frames; ++t) {
        const bool in_pause = t >= kWords / 2 && t < kWords / 2 + pause;
        // A pause holds the last word frame's static means, with flat
        // dynamics and a high precision.
        const int source = in_pause ? kWords / 2 - 1 : w++;
        for (int i = 0; i < vector; ++i) {
          const bool dynamic = i >= kStatics;
          f.stream.matrices.means[t * vector + i] =
              in_pause && dynamic ? 0.0f : words.means[source * vector + i];
          f.stream.matrices.precisions[t * vector + i] =
              in_pause ? 50.0f : words.precisions[source * vector + i];
        }
        if (in_pause) pauses.set(t);
      }
      f.stream.gv.pauses = &pauses;
      f.stream.gv.gv_weight = 1;
      f.stream.gv.max_steps = steps;
      ASSERT_TRUE(generator.Run(&f.stream, true, true));
      std::vector<float> word_values;
      for (int t = 0; t < frames; ++t) {
        if (pauses.test(t)) continue;
        for (int m = 0; m < kStatics; ++m) word_values.push_back(f.parameter(t, m));
      }
      if (steps == 0) {
        for (int m = 0; m < kStatics; ++m) {
          double sum = 0, squares = 0;
          for (int w = 0; w < kWords; ++w) sum += word_values[w * kStatics + m];
          const double mean = sum / kWords;
          for (int w = 0; w < kWords; ++w) {
            squares += std::pow(word_values[w * kStatics + m] - mean, 2);
          }
          EXPECT_NEAR(squares / kWords, model->mean()[m], 1e-3 * model->mean()[m]) << m;
        }
      } else {
        runs.push_back(word_values);
      }
    }
  }
  // The two pauses give the same words, up to where the steps stop (their
  // end test is relative to the whole objective, pause frames included);
  // the word values spread over several units. No pause at all is a
  // different utterance.
  ASSERT_EQ(runs.size(), 3u);
  double largest = 0;
  for (size_t i = 0; i < runs[1].size(); ++i) {
    largest = std::max(largest, static_cast<double>(std::fabs(runs[1][i] - runs[2][i])));
  }
  EXPECT_LT(largest, 2e-2);
}

// Step by step (a run of k steps is the first k steps of a longer run), the
// oracle objective never falls, ends above that of the scaled trajectory,
// and the variance stays nearer the GV mean than that of the ML
// trajectory. The precisions reach from a weak GV term to one that
// dominates the HMM term; the GV means lie above and below the ML
// variances.
TEST(MlParameterGeneratorTest, GvStepsNeverLowerTheObjective) {
  auto windows = ThreeWindows();
  const struct {
    double precision;
    double factor;
  // (A GV mean above 1 / kMinGvShare times the ML variance lowers the
  // target, and with it the objective the steps climb: see below.)
  } kCases[] = {{20.0, 2.0}, {1e3, 2.0}, {1e5, 2.0}, {1e5, 3.0}, {1e3, 0.5}, {1e6, 0.25}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message() << "GV precision " << test.precision << ", GV mean "
                                    << test.factor << " x the ML variance");
    std::vector<double> previous(3, -1e300), first(3);
    for (unsigned steps = 0; steps <= 25; ++steps) {
      GvRun run(windows.get(), steps, 1.0f, true, true, nullptr, true, test.precision,
                test.factor);
      ASSERT_TRUE(run.ok);
      for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(testing::Message() << steps << " steps, dimension " << m);
        const double objective = run.Objective(*windows, m);
        ASSERT_TRUE(std::isfinite(objective));
        EXPECT_GE(objective, previous[m] - 1e-6 * (1.0 + std::fabs(previous[m])));
        previous[m] = objective;
        if (steps == 0) first[m] = objective;
        if (steps == 25) {
          EXPECT_GT(objective, first[m]);
          const double g = run.model->mean()[m];
          Eigen::VectorXd ml(120);
          for (int t = 0; t < 120; ++t) ml(t) = run.ml_values[m][t];
          EXPECT_LT(std::fabs(run.Variance(m) - g), std::fabs(VarianceOf(ml) - g));
        }
      }
    }
  }
}

// The steps climb from the scaled trajectory towards the maximum that a
// dense Newton iteration with the full Hessian finds from the same start,
// never past it; with a weak GV term 400 steps close most of the gap, with
// a dominating one (whose curvature holds the steps short) less.
TEST(MlParameterGeneratorTest, GvStepsApproachTheDenseOptimum) {
  auto windows = ThreeWindows();
  const struct {
    double precision;
    double closed;  // share of the gap that 400 steps close at least
  } kCases[] = {{20.0, 0.8}, {1e4, 0.3}, {1e6, 0.0}};
  for (const auto& test : kCases) {
    const double precision = test.precision;
    SCOPED_TRACE(precision);
    GvRun scaled(windows.get(), 0, 1.0f, true, true, nullptr, true, precision);
    GvRun some(windows.get(), 25, 1.0f, true, true, nullptr, true, precision);
    GvRun stepped(windows.get(), 400, 1.0f, true, true, nullptr, true, precision);
    ASSERT_TRUE(stepped.ok);
    for (int m = 0; m < 3; ++m) {
      SCOPED_TRACE(m);
      Eigen::MatrixXd r;
      Eigen::VectorXd rhs;
      testing_util::DenseNormalEquations(scaled.random, *windows, m, &r, &rhs);
      const double p = scaled.model->variance()[m], g = scaled.model->mean()[m];
      const int n = 120;
      const double w = 1.0 / (3.0 * n);
      auto objective = [&](const Eigen::VectorXd& x) {
        return DenseGvObjective(r, rhs, 3, p, g, x);
      };
      Eigen::VectorXd x = GvRun::Trajectory(*scaled.fixture, m);
      const Eigen::MatrixXd centring =
          Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / n);
      for (int iteration = 0; iteration < 50; ++iteration) {
        const Eigen::VectorXd deviation = x.array() - x.mean();
        const double v = VarianceOf(x);
        const Eigen::VectorXd gradient = w * (rhs - r * x) - 2.0 * p * (v - g) / n * deviation;
        const Eigen::MatrixXd hessian = -w * r - 2.0 * p * (v - g) / n * centring -
                                        4.0 * p / (n * n) * deviation * deviation.transpose();
        Eigen::VectorXd step = -hessian.ldlt().solve(gradient);
        if (gradient.dot(step) <= 0) step = gradient;  // not concave here: climb the gradient
        const double here = objective(x);
        double s = 1.0;
        while (objective(x + s * step) < here && s > 1e-12) s *= 0.5;
        if (s <= 1e-12) break;
        x += s * step;
        if (objective(x) - here < 1e-13 * (1.0 + std::fabs(here))) break;
      }
      const double best = objective(x);
      const double start = scaled.Objective(*windows, m);
      const double after_25 = some.Objective(*windows, m);
      const double reached = stepped.Objective(*windows, m);
      EXPECT_LE(reached, best + 1e-6 * (1.0 + std::fabs(best)));
      EXPECT_GT(after_25, start);
      EXPECT_GE(reached, after_25);
      EXPECT_GE(reached - start, test.closed * (best - start));
    }
  }
}

TEST(MlParameterGeneratorTest, GvBlendsOnlySelectedFrames) {
  auto windows = ThreeWindows();
  BitVector selected(120, false);
  for (uint32_t t = 10; t < 50; ++t) selected.set(t);
  GvRun full(windows.get(), 25, 1.0f, true, true, nullptr);
  GvRun part(windows.get(), 25, 0.5f, true, false, &selected);
  ASSERT_TRUE(part.ok);
  for (int t = 0; t < 120; ++t) {
    SCOPED_TRACE(t);
    // The first dimension is left out unless asked for.
    EXPECT_FLOAT_EQ(part.fixture->parameter(t, 0), part.ml_values[0][t]);
    for (int m = 1; m < 3; ++m) {
      const float ml = part.ml_values[m][t];
      const float expected =
          selected.test(t) ? ml + (full.fixture->parameter(t, m) - ml) * 0.5f : ml;
      EXPECT_NEAR(part.fixture->parameter(t, m), expected, 1e-5f * (1 + std::fabs(expected)));
    }
  }
}

// A window of a sentence: with only_whole_windows the dynamic features
// whose windows reach past the rows count as if their precisions were 0
// (ML, GV scaling and steps), and pauses and selected frames are read
// from first_frame on; the same as a stream of those rows with the
// precisions set to 0 and its own pauses and selection.
TEST(MlParameterGeneratorTest, AWindowLeavesOutTheDynamicsCutOffAtItsEnds) {
  auto windows = ThreeWindows();
  auto model = MakeGvModel({1.0, 1.5, 0.8}, 20.0);
  constexpr int kFrames = 150, kStatics = 3;
  const RandomStream random(kFrames, kStatics, 3, 11);
  BitVector pauses(kFrames, false), selected(kFrames, false);
  for (uint32_t t = 60; t < 75; ++t) pauses.set(t);
  for (uint32_t t = 0; t < kFrames; t += 3) selected.set(t);
  SynthParams params;
  const MlParameterGenerator generator(params);
  struct Window {
    int first, count;
  };
  for (const Window window : {Window{0, kFrames}, Window{0, 40}, Window{37, 80}, Window{120, 30}}) {
    SCOPED_TRACE(window.first);
    StreamFixture cut(windows.get(), window.count, kStatics, model.get());
    StreamFixture oracle(windows.get(), window.count, kStatics, model.get());
    const size_t row = static_cast<size_t>(window.first) * cut.stream.vector_size;
    const size_t values = static_cast<size_t>(window.count) * cut.stream.vector_size;
    for (StreamFixture* f : {&cut, &oracle}) {
      std::copy(random.means.begin() + row, random.means.begin() + row + values,
                f->stream.matrices.means);
      std::copy(random.precisions.begin() + row, random.precisions.begin() + row + values,
                f->stream.matrices.precisions);
      f->stream.gv.gv_weight = 0.8f;
      f->stream.gv.max_steps = 10;
    }
    cut.stream.only_whole_windows = true;
    cut.stream.gv.pauses = &pauses;
    cut.stream.gv.first_frame = window.first;
    for (int t = 0; t < window.count; ++t) {
      for (int d = 1; d < windows->num_windows(); ++d) {
        if (t + windows->left_offset(d) >= 0 && t + windows->right_offset(d) < window.count) {
          continue;
        }
        for (int m = 0; m < kStatics; ++m) {
          oracle.stream.matrices.precisions[t * oracle.stream.vector_size + d * kStatics + m] = 0;
        }
      }
    }
    BitVector oracle_pauses(window.count, false), oracle_selected(window.count, false);
    for (int t = 0; t < window.count; ++t) {
      if (pauses.test(t + window.first)) oracle_pauses.set(t);
      if (selected.test(t + window.first)) oracle_selected.set(t);
    }
    oracle.stream.gv.pauses = &oracle_pauses;
    ASSERT_TRUE(generator.Run(&cut.stream, true, true, &selected));
    ASSERT_TRUE(generator.Run(&oracle.stream, true, true, &oracle_selected));
    for (int t = 0; t < window.count; ++t) {
      for (int m = 0; m < kStatics; ++m) {
        EXPECT_EQ(cut.parameter(t, m), oracle.parameter(t, m)) << t;
      }
    }
  }
}

// A weight of 0 skips the GV work: the GV trajectory is never written.
TEST(MlParameterGeneratorTest, GvWeightZeroSkipsTheSteps) {
  auto windows = ThreeWindows();
  auto model = MakeGvModel({1.0, 1.0}, 20.0);
  const RandomStream random(40, 2, 3, 7);
  StreamFixture f(windows.get(), 40, 2, model.get());
  random.Fill(&f.stream);
  for (int t = 0; t < 40; ++t) f.stream.gv.trajectory[t] = -7.0f;
  f.stream.gv.gv_weight = 0.0f;
  f.stream.gv.max_steps = 25;
  SynthParams params;
  ASSERT_TRUE(MlParameterGenerator(params).Run(&f.stream, true, true));
  for (int t = 0; t < 40; ++t) EXPECT_EQ(f.stream.gv.trajectory[t], -7.0f);
}

TEST(MlParameterGeneratorTest, GvSettingsThatChangeNothing) {
  auto windows = ThreeWindows();
  const struct {
    const char* name;
    float weight;
    bool use_gv;
    bool with_model;
  } kCases[] = {
      {"weight 0", 0.0f, true, true},
      {"GV not asked for", 1.0f, false, true},
      {"no GV model", 1.0f, true, false},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    GvRun run(windows.get(), 25, test.weight, test.use_gv, true, nullptr, test.with_model);
    ASSERT_TRUE(run.ok);
    for (int m = 0; m < 3; ++m) {
      for (int t = 0; t < 120; ++t) EXPECT_FLOAT_EQ(run.fixture->parameter(t, m), run.ml_values[m][t]);
    }
  }
}

// A steady state of 20 frames (static means constant, dynamic means 0, the
// dynamic features of the first and last frame without weight, as the
// synthesizer lays out an utterance's edges) gives the state's mean on every
// frame, with and without GV (its variance is 0: nothing to scale).
TEST(MlParameterGeneratorTest, SteadyStateGivesTheStateMean) {
  auto windows = ThreeWindows();
  auto model = MakeGvModel({0.5, 0.5}, 1e3);
  const float kMeans[2] = {1.75f, -0.4f};
  SynthParams params;
  for (bool use_gv : {false, true}) {
    SCOPED_TRACE(use_gv);
    StreamFixture f(windows.get(), 20, 2, model.get());
    for (int t = 0; t < 20; ++t) {
      for (int d = 0; d < 3; ++d) {
        for (int m = 0; m < 2; ++m) {
          f.stream.matrices.means[t * 6 + d * 2 + m] = d == 0 ? kMeans[m] : 0.0f;
          const bool edge = t == 0 || t == 19;
          f.stream.matrices.precisions[t * 6 + d * 2 + m] =
              d == 0 ? 2.0f + m : (edge ? 0.0f : 10.0f);
        }
      }
    }
    f.stream.gv.gv_weight = 1.0f;
    f.stream.gv.max_steps = 25;
    ASSERT_TRUE(MlParameterGenerator(params).Run(&f.stream, use_gv, true));
    for (int t = 0; t < 20; ++t) {
      for (int m = 0; m < 2; ++m) EXPECT_NEAR(f.parameter(t, m), kMeans[m], 1e-5f) << t;
    }
  }
}

TEST(MlParameterGeneratorTest, FlatTrajectoryKeepsItsValues) {
  // One frame, and a constant stream whose dynamic features carry no
  // information: the trajectories have no variance, so there is nothing to
  // scale.
  auto windows = ThreeWindows();
  auto model = MakeGvModel({1.0}, 1.0);
  SynthParams params;
  for (int frames : {1, 30}) {
    StreamFixture f(windows.get(), frames, 1, model.get());
    for (int t = 0; t < frames; ++t) {
      for (int d = 0; d < 3; ++d) {
        f.stream.matrices.means[t * 3 + d] = d == 0 ? 2.0f : 0.0f;
        f.stream.matrices.precisions[t * 3 + d] = d == 0 ? 1.0f : 0.0f;
      }
    }
    f.stream.gv.gv_weight = 1.0f;
    f.stream.gv.max_steps = 25;
    ASSERT_TRUE(MlParameterGenerator(params).Run(&f.stream, true, true));
    for (int t = 0; t < frames; ++t) EXPECT_NEAR(f.parameter(t, 0), 2.0f, 1e-5f);
  }
}

TEST(MlParameterGeneratorTest, AccMgeWindowsTrajectoryAndError) {
  auto windows = ThreeWindows();
  SynthParams params;
  const MlParameterGenerator generator(params);
  const RandomStream random(12, 2, 3, 3);
  StreamFixture f(windows.get(), 12, 2);
  random.Fill(&f.stream);
  ASSERT_TRUE(generator.Run(&f.stream, false, false));
  std::vector<std::vector<float>> target(12, std::vector<float>(2));
  for (int t = 0; t < 12; ++t) {
    target[t][0] = f.parameter(t, 0);  // no error in dimension 0
    target[t][1] = f.parameter(t, 1) - 1.0f;
  }
  std::vector<std::vector<float>> gradient, trajectory;
  ASSERT_TRUE(generator.AccMge(&f.stream, target, &gradient, &trajectory));
  ASSERT_EQ(gradient.size(), 2u);
  ASSERT_EQ(trajectory[0].size(), 36u);
  for (int t = 0; t < 12; ++t) {
    EXPECT_NEAR(trajectory[1][t * 3], f.parameter(t, 1), 1e-4f);  // static window
    EXPECT_NEAR(gradient[0][t * 3], 0.0f, 1e-4f);
  }
  EXPECT_FALSE(generator.AccMge(&f.stream, {}, &gradient, &trajectory));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
