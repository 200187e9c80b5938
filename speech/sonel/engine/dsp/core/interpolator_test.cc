/*
 * Checks the interpolation policies against a plain linear search, hand-worked values and
 * properties such as symmetry and held end values. An interpolator remembers the segment of its
 * last query, so the order of queries decides which branch of the lookup runs, and several tests
 * choose that order on purpose. The knot vectors are named variables wherever a query follows,
 * because the interpolator keeps pointers to them. The later tests cover the numeric helpers,
 * among them the tridiagonal solver behind the splines, and the time warper.
 */
#include "speech/sonel/engine/dsp/core/interpolator.h"

#include <cmath>
#include <random>
#include <vector>

#include "Eigen/Dense"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/dsp/core/numeric_utils.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/dsp/core/time_warper.h"

namespace speech {
namespace sonel {
namespace sigmod {
namespace {

using testing::HasSubstr;
using Linear = InterpolatorBase<float, InterpolatorLinear<float>>;
using Voicemod = InterpolatorBase<float, InterpolatorVoicemod<float>>;
using Splines = InterpolatorBase<float, InterpolatorSplines<float>>;

// Reference: linear search for the segment, end values held.
float ReferenceLinear(const std::vector<float>& x, const std::vector<float>& y, float q) {
  if (q <= x.front()) return y.front();
  if (q >= x.back()) return y.back();
  // The two returns above guarantee x.front() < q < x.back(), so the search stops before k + 1
  // runs off the end.
  size_t k = 0;
  while (x[k + 1] < q) ++k;
  return y[k] + (q - x[k]) * (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
}

TEST(InterpolatorTest, LinearMatchesReferenceForQueriesInAnyOrder) {
  std::mt19937 gen(5);
  // Steps of at least 0.1 keep the abscissae strictly increasing, which Initialize demands.
  // Queries start at -3, left of the first knot at 0, so the held start value is exercised too.
  std::uniform_real_distribution<float> step(0.1f, 2.0f), value(-5, 5), query(-3, 40);
  std::vector<float> x = {0}, y = {value(gen)};
  for (int i = 1; i < 25; ++i) {
    x.push_back(x.back() + step(gen));
    y.push_back(value(gen));
  }
  Linear interpolator;
  ASSERT_TRUE(interpolator.Initialize(x, y));
  // Increasing queries (the remembered segment), then jumps both ways.
  for (float q = -2; q < 40; q += 0.37f) {
    ASSERT_NEAR(interpolator.Interpolate(q), ReferenceLinear(x, y, q), 1e-4) << q;
  }
  // Random jumps leave the neighbouring segments and so reach the bisection in both directions,
  // which the sweep above hardly touches.
  for (int i = 0; i < 500; ++i) {
    const float q = query(gen);
    ASSERT_NEAR(interpolator.Interpolate(q), ReferenceLinear(x, y, q), 1e-4) << q;
  }
  // A query exactly on a knot can be answered from the segment on either side, and both must give
  // the knot's value.
  for (float q : x) EXPECT_NEAR(interpolator.Interpolate(q), ReferenceLinear(x, y, q), 1e-5);
}

TEST(InterpolatorTest, BadAbscissaeFailWithTheirMessages) {
  struct Case {
    const char* name;
    std::vector<float> x;
    const char* message;
  };
  // Comparisons with NaN are false, so a NaN slips through the ordering check and needs the
  // separate isnan tests. The last element has its own message because the loop stops at n - 2.
  const Case cases[] = {
      {"equal", {0, 1, 1, 2},
       "InterpolatorBase::Initialize: xData are not ordered or contain equal values (X[2] <= "
       "X[1]) (1.00000e+00 <= 1.00000e+00)"},
      {"decreasing", {0, 2, 1}, "(X[2] <= X[1])"},
      {"nan inside", {0, NAN, 3}, "NaN found in x_data[1]"},
      {"nan last", {0, 1, NAN}, "NaN found in last element of x_data: x_data[2]"},
  };
  for (const Case& c : cases) {
    testing_util::ScopedSonelLog log;
    const std::vector<float> y(c.x.size(), 1.0f);
    Linear linear;
    EXPECT_FALSE(linear.Initialize(c.x, y)) << c.name;
    EXPECT_FALSE(linear.valid()) << c.name;
    EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.name;
  }
  testing_util::ScopedSonelLog log;
  Linear linear;
  EXPECT_FALSE(linear.Initialize(std::vector<float>{0, 1}, std::vector<float>{0}));
  EXPECT_THAT(log.Text(), HasSubstr("condition failed: x_data.size() (2) == y_data.size() (1)."));
}

TEST(InterpolatorTest, EndValuesAreHeldForEveryPolicy) {
  const std::vector<float> x = {1, 2, 4}, y = {3, -1, 7};
  Linear linear;
  Voicemod voicemod;
  Splines splines;
  ASSERT_TRUE(linear.Initialize(x, y));
  ASSERT_TRUE(voicemod.Initialize(x, y));
  ASSERT_TRUE(splines.Initialize(x, y));
  for (float q : {-100.0f, 0.0f, 1.0f}) {
    EXPECT_EQ(linear.Interpolate(q), 3);
    EXPECT_EQ(voicemod.Interpolate(q), 3);
    EXPECT_EQ(splines.Interpolate(q), 3);
  }
  // The first query, 4, comes while segment 0 is remembered and is computed by the policy at the
  // right edge of segment 1. The later ones lie past the last knot and return the stored end
  // value. Both routes must give exactly 7.
  for (float q : {4.0f, 5.0f, 1e6f}) {
    EXPECT_EQ(linear.Interpolate(q), 7);
    EXPECT_EQ(voicemod.Interpolate(q), 7);
    EXPECT_EQ(splines.Interpolate(q), 7);
  }
}

TEST(InterpolatorTest, VoicemodHoldsEachKnotOverAnEighthOfTheGap) {
  Voicemod voicemod;
  const float x[] = {0, 1}, y[] = {1, 2};
  ASSERT_TRUE(voicemod.Initialize(x, y, 2));
  // With a gap of 1 the flat parts end at 0.125 and start again at 0.875. At 0.5 the line gives 1
  // + 0.375 / 0.75 = 1.5.
  const struct {
    float q, want;
  } cases[] = {{0.0f, 1}, {0.1f, 1}, {0.125f, 1}, {0.5f, 1.5f}, {0.875f, 2}, {0.95f, 2}, {1, 2}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(voicemod.Interpolate(c.q), c.want) << c.q;
}

TEST(InterpolatorTest, InterpolateSamplesOnARegularGrid) {
  const std::vector<float> x = {0, 1}, y = {0, 10};
  std::vector<float> out(200, -1.0f);
  ASSERT_TRUE((Interpolate<float, InterpolatorLinear<float>>(x, y, 0.0f, 0.005f, &out)));
  EXPECT_FLOAT_EQ(out[0], 0);
  // The abscissa is a running float sum of 0.005, so rounding builds up and the later samples get
  // a tolerance.
  EXPECT_NEAR(out[100], 5.0f, 1e-4);
  EXPECT_NEAR(out[199], 9.95f, 1e-4);  // the last sample sits at 0.995 s

  std::vector<float> untouched(3, -1.0f);
  testing_util::ScopedSonelLog log;
  // Two abscissae against one value fail before the first write, so the -1 fill must survive.
  EXPECT_FALSE((Interpolate<float, InterpolatorVoicemod<float>>(x, {1}, 0.0f, 1.0f, &untouched)));
  EXPECT_EQ(untouched, std::vector<float>(3, -1.0f));
}

TEST(InterpolatorTest, SearchIndexAndSet) {
  EXPECT_EQ(SearchIndex<float>(nullptr, 3.0f, 4, 5), 4);  // never reads the array
  const float x[] = {0, 1, 2, 3, 4, 5};
  // The first middle index is 2, which raises lo to 2; the next is 3, which lowers hi to 3, and 2
  // is returned. A value equal to a knot, as in the next check, belongs to the segment that starts
  // there.
  EXPECT_EQ(SearchIndex(x, 2.5f, 0, 5), 2);
  EXPECT_EQ(SearchIndex(x, 3.0f, 0, 5), 3);
  std::vector<float> v(4, 1.0f);
  Set(2.5f, &v);
  EXPECT_EQ(v, std::vector<float>(4, 2.5f));
  std::vector<double> d(2);
  Set(7.0, &d);
  EXPECT_EQ(d, std::vector<double>(2, 7.0));
}

TEST(InterpolatorTest, UniformGridQueriesUseDivision) {
  const std::vector<float> x = {0, 0.005f, 0.010f, 0.015f}, y = {1, 2, 4, 8};
  Linear grid;
  ASSERT_TRUE(grid.Initialize(x, y));
  // This has to follow Initialize, which switches the uniform mode off again.
  grid.SetUniformGrid(0.0f, 0.005f);
  EXPECT_EQ(grid.Interpolate(-1.0f), 1);
  // 0.0075 / 0.005 is position 1.5, so the value is halfway between y[1] = 2 and y[2] = 4.
  // Position 4, from 0.02, is past the last knot at position 3 and takes the end value.
  EXPECT_NEAR(grid.Interpolate(0.0075f), 3.0f, 1e-4);
  EXPECT_EQ(grid.Interpolate(0.02f), 8);
  // Far and NaN abscissae take the last value.
  EXPECT_EQ(grid.Interpolate(1e30f), 8);
  EXPECT_EQ(grid.Interpolate(std::nanf("")), 8);
}

TEST(InterpolatorTest, DoubleLinearInstance) {
  InterpolatorBase<double, InterpolatorLinear<double>> linear;
  const double x[] = {0, 1}, y[] = {0, 10};
  ASSERT_TRUE(linear.Initialize(x, y, 2));
  EXPECT_DOUBLE_EQ(linear.Interpolate(0.25), 2.5);
  EXPECT_DOUBLE_EQ(linear.Interpolate(-5), 0);
  EXPECT_DOUBLE_EQ(linear.Interpolate(7), 10);
}

TEST(InterpolatorTest, SplinesAreNaturalAndSymmetric) {
  Splines spline;
  const std::vector<float> x = {0, 1, 2}, y = {0, 1, 0};
  ASSERT_TRUE(spline.Initialize(x, y));
  EXPECT_FLOAT_EQ(spline.Interpolate(1.0f), 1.0f);
  // The knots mirror around x = 1, so the curve must as well. On the left half it is 1.5 * t - 0.5
  // * t^3.
  for (float t : {0.1f, 0.3f, 0.7f, 0.9f}) {
    EXPECT_NEAR(spline.Interpolate(1 - t), spline.Interpolate(1 + t), 1e-5) << t;
  }
  // Second differences vanish at both ends.
  const float h = 1e-2f;
  auto second = [&](float at) {
    return (spline.Interpolate(at + 2 * h) - 2 * spline.Interpolate(at + h) +
            spline.Interpolate(at)) / (h * h);
  };
  // The difference is centred one step inside the end, where the second derivative is -3 * 0.01 =
  // -0.03 rather than 0; at the middle knot it is -3. The tolerance of 0.1 separates the two.
  EXPECT_NEAR(second(0.0f), 0, 0.1);
  EXPECT_NEAR(second(2.0f - 2 * h), 0, 0.1);
}

TEST(InterpolatorTest, SplinesPassThroughTheirKnotsAndNeedThree) {
  std::vector<float> x, y;
  for (int i = 0; i < 12; ++i) {
    // The remainder term makes the gaps uneven (0.8, 0.8, 0.5, repeating), so a solver that
    // assumed equal spacing would fail.
    x.push_back(i * 0.7f + (i % 3) * 0.1f);
    y.push_back(std::sin(x.back()));
  }
  Splines spline;
  ASSERT_TRUE(spline.Initialize(x, y));
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(spline.Interpolate(x[i]), y[i], 1e-5);
  // Between knots a smooth curve is followed much closer than by a line.
  EXPECT_NEAR(spline.Interpolate(3.0f), std::sin(3.0f), 5e-3);

  testing_util::ScopedSonelLog log;
  Splines two;
  EXPECT_FALSE(two.Initialize(std::vector<float>{0, 1}, std::vector<float>{2, 3}));
  EXPECT_THAT(log.Text(),
              HasSubstr("InterpolatorSplines: insufficient number of points (2) for splines "
                        "interpolation. At least 3 are needed. x_data = { 0 1 }, y_data = { 2 3 }"));
}

TEST(NumericUtilsTest, TridiagonalSolverMatchesADenseSolve) {
  for (int n : {1, 2, 3, 10, 57}) {
    std::mt19937 gen(n);
    std::uniform_real_distribution<double> u(0.1, 1.0);
    // One row has no off-diagonal entry, but the vector still gets one element so that data()
    // points at real storage.
    std::vector<double> diagonal(n), off(std::max(n - 1, 1)), rhs(n), x(n);
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd b(n);
    for (int i = 0; i < n; ++i) {
      // Diagonal entries of at least 3.1 outweigh the two neighbours, which add up to at most 2.
      // The system is therefore well conditioned and a tolerance of 1e-12 is realistic.
      diagonal[i] = 3 + u(gen);
      rhs[i] = u(gen) - 0.5;
      a(i, i) = diagonal[i];
      b(i) = rhs[i];
    }
    for (int i = 0; i + 1 < n; ++i) {
      off[i] = u(gen);
      a(i, i + 1) = a(i + 1, i) = off[i];
    }
    ASSERT_TRUE(
        SolveLinearSystem_TriDiagonalSymmetric(diagonal.data(), off.data(), rhs.data(), x.data(), n));
    const Eigen::VectorXd want = a.fullPivLu().solve(b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want(i), 1e-12) << n << " " << i;
  }
}

TEST(NumericUtilsTest, FixDuplicateXAxisEntries) {
  std::vector<float> x = {1, 1, 2}, y = {2, 4, 5};
  ASSERT_TRUE(FixDuplicateXAxisEntries(&x, &y));
  EXPECT_EQ(x, (std::vector<float>{1, 2}));
  EXPECT_EQ(y, (std::vector<float>{3, 5}));
  // A run is averaged as a whole: 1, 2, 3 gives 2, whereas averaging pair by pair would give 2.25.
  // The pair 8 and 10 gives 9.
  std::vector<float> runs_x = {0, 3, 3, 3, 4, 4}, runs_y = {1, 1, 2, 3, 8, 10};
  ASSERT_TRUE(FixDuplicateXAxisEntries(&runs_x, &runs_y));
  EXPECT_EQ(runs_x, (std::vector<float>{0, 3, 4}));
  EXPECT_EQ(runs_y, (std::vector<float>{1, 2, 9}));

  testing_util::ScopedSonelLog log;
  std::vector<float> a = {1}, b = {1, 2};
  EXPECT_FALSE(FixDuplicateXAxisEntries(&a, &b));
  EXPECT_THAT(log.Text(), HasSubstr("Error: !(x_data->size() == y_data->size())"));
}

TEST(NumericUtilsTest, PowersWindowsAndBitStrings) {
  const struct {
    unsigned in;
    // Zero maps to 1. The largest power of two an int can hold is 2^30, so anything above that
    // reports -1.
    int want;
  } powers[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {600, 1024}, {1024, 1024}, {1025, 2048},
                  {1u << 30, 1 << 30}, {(1u << 30) + 1, -1}, {~0u, -1}};
  for (const auto& p : powers) EXPECT_EQ(UpperPowerOfTwo(p.in), p.want) << p.in;

  std::vector<double> w(8, -1);
  // Only indices 2 to 4 of a 7-point window are written, and their sum is returned. Index 3 is the
  // peak with weight 1 and its neighbours are about 0.854, so the sum is about 2.707.
  const double sum = Hanning<double>(7, 2, 5, w.data());
  double want_sum = 0;
  for (int i = 2; i < 5; ++i) {
    const double v = (1 - std::cos(2 * M_PI * (i + 1) / 8)) / 2;
    EXPECT_DOUBLE_EQ(w[i], v);
    want_sum += v;
  }
  EXPECT_EQ(w[1], -1);
  EXPECT_EQ(w[5], -1);
  EXPECT_DOUBLE_EQ(sum, want_sum);

  EXPECT_EQ(ToBitString(1.0f), "0:01111111:00000000000000000000000");
  // -2.5 is -1.25 * 2^1: sign 1, exponent 1 + 127 = 128, and a fraction of 0.25, which sets the
  // second fraction bit.
  EXPECT_EQ(ToBitString(-2.5f), "1:10000000:01000000000000000000000");
  EXPECT_EQ(ToBitString(5u), "00000000000000000000000000000101");
  const float values[] = {1, 2.5f};
  EXPECT_EQ(string_utils::ToString(values, 2, ", "), "1, 2.5");
}

TEST(TimeWarperTest, KeepsPairsIncreasingInBothTimes) {
  // The pair (150, 330) goes back in analysis time, so it is not kept as an inner point. The
  // expected lists also carry an extra pair at each end, the last being 1000 times the final input
  // pair, so the range extends far beyond the given times.
  TimeWarper warper({100, 200, 150}, {100, 220, 330});
  ASSERT_TRUE(warper.valid());
  EXPECT_EQ(warper.analysis_points(), (std::vector<float>{-1000, 100, 200, 150000}));
  EXPECT_EQ(warper.synthesis_points(), (std::vector<float>{-1000, 100, 220, 330000}));
  // 150 is halfway from 100 to 200, and halfway from 100 to 220 is 160; the reverse query must
  // undo it.
  EXPECT_FLOAT_EQ(warper.AnalysisToSynthesis(150), 160);
  EXPECT_FLOAT_EQ(warper.SynthesisToAnalysis(160), 150);

  testing_util::ScopedSonelLog log;
  TimeWarper bad({1, 2}, {1});
  EXPECT_FALSE(bad.valid());
  EXPECT_THAT(log.Text(), HasSubstr("TimeWarper: number of analysis time instants (2) should be  "
                                    "equal to the number of synthesis time instants (1)"));
}

}  // namespace
}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
