/*
 * Exercises the activation functions on three levels: single values pushed through 1x1 matrices,
 * backward results against central differences of the forward function, and whole-matrix forms
 * against the per-element functors. The backward side takes the output y and not the input x, so
 * the derivative tests run Forward first and hand its result on. Where signed zeros or NaN matter,
 * the tests look at the sign bit or use isnan, because plain equality treats -0 and +0 as equal
 * and NaN as unequal to itself.
 */
#include "speech/tts/engine/neural_network/lstm_portable/activation.h"

#include <cmath>
#include <limits>
#include <memory>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<Activation> Make(ActivationType type) {
  std::unique_ptr<Activation> a(Activation::Create(type));
  EXPECT_NE(a, nullptr) << type;
  return a;
}

float ForwardOne(const Activation& a, float x) {
  Matrix m(1, 1);
  m(0, 0) = x;
  return a.Forward(m)(0, 0);
}

// `y` is a value the activation has already put out, not an input. A caller that has x must go
// through ForwardOne first.
float BackwardOne(const Activation& a, float y, float dy) {
  Matrix ym(1, 1), dym(1, 1);
  ym(0, 0) = y;
  dym(0, 0) = dy;
  return a.Backward(ym, dym)(0, 0);
}

TEST(ActivationTest, ForwardValuesAndClamps) {
  struct Case {
    const char* what;
    ActivationType type;
    float x;
    double expected;
  } cases[] = {
      {"tanh of 0", ACTIVATION_TANH, 0.0f, 0.0},
      {"tanh of 0.5", ACTIVATION_TANH, 0.5f, std::tanh(0.5)},
      {"tanh of 100 is tanh of 30", ACTIVATION_TANH, 100.0f, 1.0},
      {"tanh of -100 is tanh of -30", ACTIVATION_TANH, -100.0f, -1.0},
      {"logistic of 0", ACTIVATION_LOGISTIC, 0.0f, 0.5},
      {"logistic of 2", ACTIVATION_LOGISTIC, 2.0f, 1.0 / (1.0 + std::exp(-2.0))},
      {"logistic of 100 is logistic of 30 (1 in float)", ACTIVATION_LOGISTIC,
       100.0f, 1.0},
      {"logistic of -100 is logistic of -30", ACTIVATION_LOGISTIC, -100.0f,
       1.0 / (1.0 + std::exp(30.0))},
      {"softsign of 1", ACTIVATION_SOFTSIGN, 1.0f, 0.5},
      {"softsign of -3", ACTIVATION_SOFTSIGN, -3.0f, -0.75},
      {"rectifier of 2", ACTIVATION_RECTIFIED_LINEAR, 2.0f, 2.0},
      {"rectifier of -2", ACTIVATION_RECTIFIED_LINEAR, -2.0f, 0.0},
      {"softplus of 0", ACTIVATION_SOFTPLUS, 0.0f, std::log(2.0)},
      {"softplus of 3", ACTIVATION_SOFTPLUS, 3.0f, std::log1p(std::exp(3.0))},
      {"linear copies", ACTIVATION_LINEAR, -7.25f, -7.25},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Activation> a = Make(c.type);
    // The tolerance is absolute up to a magnitude of 1 and relative above it: softplus of 3 is
    // about 3.05, so about 3.05e-6 is allowed there.
    EXPECT_NEAR(ForwardOne(*a, c.x), c.expected,
                1e-6 * std::max(1.0, std::fabs(c.expected)))
        << c.what;
  }
  // The clamp: the values at 100 and at 30 are the same floats.
  for (ActivationType type : {ACTIVATION_TANH, ACTIVATION_LOGISTIC}) {
    std::unique_ptr<Activation> a = Make(type);
    EXPECT_EQ(ForwardOne(*a, 100.0f), ForwardOne(*a, 30.0f));
    // The table above cannot settle this case: 1 / (1 + e^30) is about 9.4e-14, far below its
    // tolerance of 1e-6, so a plain 0 would pass there. Exact equality pins the clamp.
    EXPECT_EQ(ForwardOne(*a, -100.0f), ForwardOne(*a, -30.0f));
    // NaN never equals anything, so this equality also proves that the result is a number.
    EXPECT_EQ(ForwardOne(*a, std::numeric_limits<float>::quiet_NaN()),
              ForwardOne(*a, 30.0f))
        << "NaN counts as 30";
  }
}

TEST(ActivationTest, RectifierOfNegativeZeroAndNaN) {
  std::unique_ptr<Activation> a = Make(ACTIVATION_RECTIFIED_LINEAR);
  const float y = ForwardOne(*a, -0.0f);
  EXPECT_EQ(y, 0.0f);
  // EXPECT_EQ accepts -0.0 for 0.0, so only the sign bit shows which zero came back.
  EXPECT_FALSE(std::signbit(y)) << "-0.0 becomes +0";
  EXPECT_EQ(BackwardOne(*a, y, 5.0f), 0.0f) << "no error passes at 0";
  EXPECT_TRUE(std::isnan(ForwardOne(*a, std::nanf(""))));
  // The two directions differ on NaN: forward lets it through, while backward turns a NaN output
  // into a zero error.
  EXPECT_EQ(BackwardOne(*a, std::nanf(""), 5.0f), 0.0f);
}

TEST(ActivationTest, SoftsignBackwardAtOneHalf) {
  std::unique_ptr<Activation> a = Make(ACTIVATION_SOFTSIGN);
  // With y = x / (1 + |x|) the slope is (1 - |y|)^2, so y = 0.5 gives 0.25, and 0.25 * 4 = 1.
  EXPECT_FLOAT_EQ(BackwardOne(*a, 0.5f, 4.0f), 1.0f);
}

TEST(ActivationTest, SoftmaxColumns) {
  std::unique_ptr<Activation> a = Make(ACTIVATION_SOFTMAX);
  // Each column is normalised by itself. Two equal entries of 1000 must give one half each,
  // although e^1000 overflows even a double.
  Matrix x(2, 3);
  x << 1000.0f, 1.0f, -5.0f,  //
      1000.0f, 2.0f, 90.0f;
  const Matrix y = a->Forward(x);
  EXPECT_FLOAT_EQ(y(0, 0), 0.5f) << "no overflow";
  EXPECT_FLOAT_EQ(y(1, 0), 0.5f);
  // Column 0 is left out because the plain formula would compute infinity / infinity. Column 2
  // stays in: e^90, about 1.2e39, is too large for a float but fits a double.
  for (int c = 1; c < 3; ++c) {
    const double e0 = std::exp(double(x(0, c))), e1 = std::exp(double(x(1, c)));
    EXPECT_NEAR(y(0, c), e0 / (e0 + e1), 1e-6);
    EXPECT_NEAR(y(1, c), e1 / (e0 + e1), 1e-6);
  }
  // An empty column set and a zero-row matrix pass.
  EXPECT_EQ(a->Forward(Matrix(0, 4)).cols(), 4);
}

// Every element-wise backward function against the central difference of its
// forward function, dx = f'(x) * dy. Step 1e-2 in float: truncation and
// rounding stay well below the stated tolerance of 1e-3 (relative to
// max(1, |dx|)). Points avoid the rectifier's kink at 0; at +-40 the clamp
// makes both sides 0 (the backward functions compute from y, which is
// exactly +-1 or 0/1 there).
TEST(ActivationTest, BackwardMatchesNumericalDerivative) {
  const ActivationType types[] = {
      ACTIVATION_TANH,     ACTIVATION_LINEAR,           ACTIVATION_LOGISTIC,
      ACTIVATION_SOFTSIGN, ACTIVATION_RECTIFIED_LINEAR, ACTIVATION_SOFTPLUS};
  const float points[] = {-40.0f, -3.1f, -1.0f, -0.3f, 0.2f, 0.9f, 2.5f, 40.0f};
  const float h = 1e-2f;
  for (ActivationType type : types) {
    std::unique_ptr<Activation> a = Make(type);
    Matrix x(2, 4), dy(2, 4);
    for (int i = 0; i < 8; ++i) {
      // Filling goes by storage order, column after column, so points[0] = -40 lands in x(0, 0)
      // and points[7] = 40 in x(1, 3).
      x.data()[i] = points[i];
      dy.data()[i] = 0.5f + 0.25f * i;
    }
    // These two corners hold -40 and 40. Softplus is checked at -9 and 9 instead, where its slopes
    // are about 0.00012 and 0.99988.
    if (type == ACTIVATION_SOFTPLUS) x(0, 0) = -9.0f, x(1, 3) = 9.0f;
    const Matrix y = a->Forward(x);
    const Matrix dx = a->Backward(y, dy);
    ASSERT_EQ(dx.rows(), 2);
    ASSERT_EQ(dx.cols(), 4);
    for (int i = 0; i < 8; ++i) {
      // The float results are widened before the subtraction, so the difference itself adds no
      // float rounding. For tanh at x = 0.2 the slope is about 0.961, and with dy = 1.5 the
      // expected dx is about 1.44.
      const double slope = (double(ForwardOne(*a, x.data()[i] + h)) -
                            double(ForwardOne(*a, x.data()[i] - h))) /
                           (2.0 * h);
      const double expected = slope * dy.data()[i];
      EXPECT_NEAR(dx.data()[i], expected,
                  1e-3 * std::max(1.0, std::fabs(expected)))
          << "type " << type << " at x = " << x.data()[i];
    }
  }
}

// Softmax: dx = J^T dy with J the Jacobian of one column, against the central
// difference of L(x) = dy . softmax(x) (tolerance 1e-3).
TEST(ActivationTest, SoftmaxBackwardMatchesNumericalGradient) {
  std::unique_ptr<Activation> a = Make(ACTIVATION_SOFTMAX);
  Matrix x(3, 2), dy(3, 2);
  x << 0.3f, -1.0f,  //
      -0.7f, 2.0f,   //
      1.1f, 0.5f;
  dy << 1.0f, -0.5f,  //
      0.25f, 2.0f,    //
      -1.5f, 0.75f;
  const Matrix dx = a->Backward(a->Forward(x), dy);
  const float h = 1e-2f;
  for (int i = 0; i < x.size(); ++i) {
    Matrix plus = x, minus = x;
    plus.data()[i] += h;
    minus.data()[i] -= h;
    // Changing one input moves every output of its column, so the whole weighted sum is
    // differenced, not one entry. The other column is the same in both sums and cancels. What
    // remains is the sum over k of dy_k * dy_k's output slope, which is one entry of J^T dy.
    const double slope =
        (double(dy.cwiseProduct(a->Forward(plus)).sum()) -
         double(dy.cwiseProduct(a->Forward(minus)).sum())) /
        (2.0 * h);
    EXPECT_NEAR(dx.data()[i], slope, 1e-3) << "entry " << i;
  }
}

TEST(ActivationTest, BackwardReadsTheErrorInStorageOrder) {
  std::unique_ptr<Activation> a = Make(ACTIVATION_LINEAR);
  Matrix y = Matrix::Zero(2, 2);
  // The error has as many entries as y but another shape. The result must take its shape from y,
  // and since storage runs down the columns, 2 belongs at (1, 0) and 3 at (0, 1).
  Matrix dy(1, 4);
  dy << 1, 2, 3, 4;
  const Matrix dx = a->Backward(y, dy);
  EXPECT_EQ(dx.rows(), 2);
  EXPECT_EQ(dx(1, 0), 2.0f);
  EXPECT_EQ(dx(0, 1), 3.0f);
}

// The whole-matrix forms against the element functions of the table, entry
// by entry (exact, NaN for NaN).
template <typename Forward, typename Backward>
void ExpectSameAsElementFunctions(const char* what) {
  // The values lie on both sides of the clamp at 30 and include both zeros, a tiny number and NaN.
  // The second row of x holds their negatives, so each magnitude is tried with both signs.
  const float values[] = {-100.0f, -30.0f, -2.5f, -1.0f, -0.0f, 0.0f, 1e-8f,
                          0.5f,    1.0f,   3.0f,  29.9f, 30.0f, 88.0f,
                          std::numeric_limits<float>::quiet_NaN()};
  const int n = sizeof(values) / sizeof(values[0]);
  Matrix x(2, n), dy(2, n);
  for (int i = 0; i < n; ++i) {
    x(0, i) = values[i];
    x(1, i) = -values[i];
    dy(0, i) = 0.25f * i - 1.0f;
    // The second row of errors reuses the special values, so NaN, signed zeros and large numbers
    // also arrive as dy and not only as y.
    dy(1, i) = values[i];
  }
  const Matrix y = Forward::Apply(x);
  const Matrix dx = Backward::Apply(y, Eigen::Map<const Matrix>(dy.data(), 2, n));
  for (int i = 0; i < x.size(); ++i) {
    const float fy = Forward()(x.data()[i]);
    // The element function gets the y that the matrix form produced, so both backward results
    // start from the same input and a forward mismatch is not reported twice.
    const float fdx = Backward()(y.data()[i], dy.data()[i]);
    if (std::isnan(fy)) {
      EXPECT_TRUE(std::isnan(y.data()[i])) << what << " forward at " << x.data()[i];
    } else {
      EXPECT_EQ(y.data()[i], fy) << what << " forward at " << x.data()[i];
      EXPECT_EQ(std::signbit(y.data()[i]), std::signbit(fy))
          << what << " forward at " << x.data()[i];
    }
    if (std::isnan(fdx)) {
      EXPECT_TRUE(std::isnan(dx.data()[i])) << what << " backward " << i;
    } else {
      EXPECT_EQ(dx.data()[i], fdx) << what << " backward " << i;
      EXPECT_EQ(std::signbit(dx.data()[i]), std::signbit(fdx))
          << what << " backward " << i;
    }
  }
}

TEST(ActivationTest, WholeMatrixFormsEqualTheElementFunctions) {
  using namespace activation_ops;  // NOLINT(build/namespaces)
  ExpectSameAsElementFunctions<scalar_tanh_op, scalar_tanh_derivative_op>("tanh");
  ExpectSameAsElementFunctions<scalar_logistic_op,
                               scalar_logistic_derivative_op>("logistic");
  ExpectSameAsElementFunctions<scalar_rectifier_op,
                               scalar_rectifier_derivative_op>("rectifier");
  ExpectSameAsElementFunctions<scalar_softplus_op,
                               scalar_softplus_derivative_op>("softplus");
  ExpectSameAsElementFunctions<scalar_softsign_op,
                               scalar_softsign_derivative_op>("softsign");
}

TEST(ActivationTest, TypesWithoutAFunctionGiveNullAndAWarning) {
  for (int type : {int(ACTIVATION_EXPONENTIAL), 0, 9, -1}) {
    // The capture is made inside the loop, so a warning logged for one type cannot satisfy the
    // check for the next.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(Activation::Create(static_cast<ActivationType>(type)), nullptr);
    EXPECT_THAT(log.Text(), HasSubstr("WARNING: Unknown activation function "
                                      "type: " + std::to_string(type)));
  }
}

}  // namespace
}  // namespace lstm_portable
