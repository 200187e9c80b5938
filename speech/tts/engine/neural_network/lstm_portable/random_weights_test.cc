/*
 * Checks the generated matrices in three ways. Where the draws are predictable, a test seeds
 * lrand48, repeats the arithmetic by hand and compares entries. Where they are not, it bounds a
 * statistic such as the largest entry, the variance or the share of zeros, or recomputes the
 * singular values. Contradictory specs are run as death tests. The lrand48 state is shared by the
 * whole process, so tests that compare exact values seed it right before the draws.
 */
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

#include <stdlib.h>

#include <cmath>

#include <Eigen/SVD>
#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;

// Works in double so that its own rounding stays far below the 1e-5 tolerances used on the float
// results. Eigen returns the values in decreasing order: s(0) is the largest, the last one the
// smallest.
Eigen::VectorXd SingularValues(const Matrix& m) {
  return Eigen::JacobiSVD<Eigen::MatrixXd>(m.cast<double>()).singularValues();
}

TEST(RandomWeightsTest, UniformDrawsFollowTheStream) {
  srand48(5);
  RandomMatrixSpec spec;
  spec.set_weight_range(0.5f);
  const Matrix m = RandomWeights(3, 2, spec);
  srand48(5);
  // Walks data() in storage order, since the draws are assigned in that order and not row by row.
  for (int i = 0; i < m.size(); ++i) {
    const float u = static_cast<float>(lrand48()) / 1073741824.0f - 1.0f;
    EXPECT_FLOAT_EQ(m.data()[i], u * 0.5f) << "storage order, entry " << i;
  }
}

TEST(RandomWeightsTest, GlorotBound) {
  struct Case {
    int rows, cols;
    bool has_in_plus_out;
    int in_plus_out;
  } cases[] = {{20, 30, false, 0}, {20, 30, true, 6}};
  for (const Case& c : cases) {
    RandomMatrixSpec spec;
    spec.set_glorot(true);
    if (c.has_in_plus_out) spec.set_glorot_in_plus_out(c.in_plus_out);
    const double n = c.has_in_plus_out ? c.in_plus_out : c.rows + c.cols;
    const float bound = static_cast<float>(std::sqrt(6.0 / n));
    android_host::ScopedLogCapture log;
    srand48(11);
    const Matrix m = RandomWeights(c.rows, c.cols, spec);
    EXPECT_THAT(log.Text(),
                HasSubstr("INFO: Glorot and Bengio uniform initialization: "));
    EXPECT_LE(m.cwiseAbs().maxCoeff(), bound);
    // 600 uniform draws reach close to the bound.
    EXPECT_GT(m.cwiseAbs().maxCoeff(), 0.95f * bound);
  }
}

TEST(RandomWeightsTest, GaussianScaleAndReseeding) {
  RandomMatrixSpec spec;
  spec.set_std_dev(0.25f);
  const Matrix a = RandomWeights(40, 50, spec);
  lrand48();  // whatever came before, SetGaussian reseeds
  const Matrix b = RandomWeights(40, 50, spec);
  // Exact equality is intended: both calls restart from the same seed, so the extra draw in
  // between must leave no trace.
  EXPECT_EQ(a, b);
  const double mean = a.cast<double>().mean();
  const double variance =
      (a.cast<double>().array() - mean).square().sum() / (a.size() - 1);
  // 2000 samples: the standard error of the mean is 0.0056, of the standard
  // deviation about 0.004.
  EXPECT_NEAR(mean, 0.0, 0.02);
  EXPECT_NEAR(std::sqrt(variance), 0.25, 0.015);

  // Entries come from the polar method after srand48(814).
  Matrix g(1, 1);
  // A 1 x 1 matrix uses just the first accepted pair, so the loop below can reproduce it without
  // tracking further rejections.
  SetGaussian(&g);
  srand48(814);
  double u, v, r;
  do {
    u = 2.0 * ((lrand48() >> 16) * 3.0518509e-05 - 0.5);
    v = 2.0 * ((lrand48() >> 16) * 3.0518509e-05 - 0.5);
    r = u * u + v * v;
  } while (r >= 1.0);
  // The float cast inside the log mirrors SetGaussian, which takes the logarithm in single
  // precision.
  EXPECT_FLOAT_EQ(g(0, 0), float(u * std::sqrt(-2.0 * std::log(float(r)) / r)));
}

TEST(RandomWeightsTest, SparsityZeroesTheExpectedFraction) {
  struct Case {
    float sparsity;
    double low, high;
  } cases[] = {{0.0f, 0.0, 0.0}, {0.3f, 0.26, 0.34}, {1.0f, 1.0, 1.0}};
  for (const Case& c : cases) {
    RandomMatrixSpec spec;
    spec.set_sparsity(c.sparsity);
    const Matrix m = RandomWeights(50, 40, spec);
    const double zeros = (m.array() == 0.0f).count() / double(m.size());
    EXPECT_GE(zeros, c.low) << c.sparsity;
    EXPECT_LE(zeros, c.high) << c.sparsity;
  }
}

TEST(RandomWeightsTest, SpectralShapingClampsTheSingularValues) {
  struct Case {
    const char* what;
    bool has_radius, has_max, has_min;
    float radius, max_gain, min_gain;
    double largest_low, largest_high, smallest_low;
  } cases[] = {
      {"radius 1", true, false, false, 1.0f, 0, 0, 1.0, 1.0, 0.0},
      {"radius 2, gains [0.5, 1.5]", true, true, true, 2.0f, 1.5f, 0.5f, 1.5,
       1.5, 0.5},
      {"max gain 0.8 alone", false, true, false, 0, 0.8f, 0, 0.0, 0.8, 0.0},
      {"min gain 0.9 up to max 3", false, true, true, 0, 3.0f, 0.9f, 0.9, 3.0,
       0.9},
  };
  // No seed is set here: the expected ranges follow from scaling and clamping, not from particular
  // draws.
  for (const Case& c : cases) {
    RandomMatrixSpec spec;
    if (c.has_radius) spec.set_spectral_radius(c.radius);
    if (c.has_max) spec.set_max_gain(c.max_gain);
    if (c.has_min) spec.set_min_gain(c.min_gain);
    android_host::ScopedLogCapture log;
    const Matrix m = RandomWeights(6, 4, spec);
    EXPECT_THAT(log.Text(), HasSubstr("INFO: Gain scale-to-max "));
    EXPECT_THAT(log.Text(), HasSubstr("6x4 matrix has 4 singular values: "));
    const Eigen::VectorXd s = SingularValues(m);
    EXPECT_GE(s(0), c.largest_low - 1e-5) << c.what;
    EXPECT_LE(s(0), c.largest_high + 1e-5) << c.what;
    EXPECT_GE(s(s.size() - 1), c.smallest_low - 1e-5) << c.what;
  }
  // Without gain limits, the spectral radius alone: the largest singular
  // value is the radius and the ratios of the others stay.
  RandomMatrixSpec plain;
  // Seeding alike before both calls gives them the same starting matrix, so their singular values
  // can be compared one by one.
  srand48(3);
  const Eigen::VectorXd before = SingularValues(RandomWeights(5, 5, plain));
  RandomMatrixSpec radius;
  radius.set_spectral_radius(1.0f);
  srand48(3);
  const Eigen::VectorXd after = SingularValues(RandomWeights(5, 5, radius));
  EXPECT_NEAR(after(0), 1.0, 1e-5);
  for (int k = 1; k < 5; ++k) {
    EXPECT_NEAR(after(k), before(k) / before(0), 1e-5);
  }
}

TEST(RandomWeightsTest, OffsetAndIdentity) {
  RandomMatrixSpec spec;
  // A weight range of 0 wipes out the random part. What remains is 0.5 everywhere plus 1 on the
  // two diagonal entries of the 2 x 3 matrix.
  spec.set_weight_range(0.0f);
  spec.set_offset(0.5f);
  spec.set_identity(1.0f);
  const Matrix m = RandomWeights(2, 3, spec);
  Matrix expected(2, 3);
  expected << 1.5f, 0.5f, 0.5f,  //
      0.5f, 1.5f, 0.5f;
  EXPECT_EQ(m, expected);
}

TEST(RandomWeightsDeathTest, ContradictorySpecs) {
  struct Case {
    const char* what;
    RandomMatrixSpec spec;
    const char* message;
  };
  Case cases[4];
  cases[0] = {"glorot with std_dev", {}, "Check failed: !spec.has_std_dev()"};
  cases[0].spec.set_glorot(true);
  cases[0].spec.set_std_dev(1);
  cases[1] = {"std_dev with weight_range", {},
              "Check failed: !spec.has_weight_range()"};
  cases[1].spec.set_std_dev(1);
  cases[1].spec.set_weight_range(1);
  cases[2] = {"glorot_in_plus_out alone", {},
              "Check failed: !spec.has_glorot_in_plus_out()"};
  cases[2].spec.set_glorot_in_plus_out(4);
  cases[3] = {"min_gain without max_gain", {},
              "Check failed: min_gain<=spec.max_gain()"};
  cases[3].spec.set_min_gain(0.5f);
  // The radius is needed to enter the singular value branch, where min_gain is compared with the
  // unset max_gain.
  cases[3].spec.set_spectral_radius(1);
  for (const Case& c : cases) {
    EXPECT_DEATH(RandomWeights(3, 3, c.spec), c.message) << c.what;
  }
}

}  // namespace
}  // namespace lstm_portable
