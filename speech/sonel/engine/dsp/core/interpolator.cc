/*
 * Solves once for the second-order coefficients of a natural cubic spline when the knots are set,
 * then evaluates one cubic per query from them. SetInternalState must succeed before Value runs,
 * since Value reads c_ at i and i + 1. The arithmetic is in double even for float knots.
 */
#include "speech/sonel/engine/dsp/core/interpolator.h"

#include <string>

#include "speech/sonel/engine/dsp/core/numeric_utils.h"

namespace speech {
namespace sonel {
namespace sigmod {

namespace internal {
void LogSizeMismatch(size_t x_size, size_t y_size) {
  SONEL_ERROR("condition failed: x_data.size() (%zu) == y_data.size() (%zu).", x_size, y_size);
}
}  // namespace internal

namespace {
// 1/h, with the reciprocal of a zero step taken as 0.
double Reciprocal(double h) { return h == 0 ? 0.0 : 1.0 / h; }
}  // namespace

template <typename T>
bool InterpolatorSplines<T>::SetInternalState(const T* x, const T* y, int n) {
  if (n < 3) {
    SONEL_ERROR(
        "InterpolatorSplines: insufficient number of points (%d) for splines interpolation. At "
        "least 3 are needed. x_data = { %s }, y_data = { %s }",
        n, string_utils::ToString(x, n, " ").c_str(), string_utils::ToString(y, n, " ").c_str());
    return false;
  }
  const int m = n - 2;
  std::vector<double> diagonal(m), off(m), rhs(m);
  for (int i = 0; i < m; ++i) {
    const double h0 = static_cast<double>(x[i + 1]) - x[i];
    const double h1 = static_cast<double>(x[i + 2]) - x[i + 1];
    // Row i belongs to knot i + 1. For x = 0, 1, 2 and y = 0, 1, 0 the single row reads 4 * c =
    // -6, so c_[1] = -1.5.
    diagonal[i] = 2.0 * (h0 + h1);
    off[i] = h1;
    rhs[i] = 3.0 * ((static_cast<double>(y[i + 2]) - y[i + 1]) * Reciprocal(h1) -
                    (static_cast<double>(y[i + 1]) - y[i]) * Reciprocal(h0));
  }
  // The two end entries stay 0, which is the natural end condition; the solve fills only the n - 2
  // between them.
  c_.assign(n, 0.0);
  if (n == 3) {
    c_[1] = rhs[0] / diagonal[0];
  } else {
    SolveLinearSystem_TriDiagonalSymmetric(diagonal.data(), off.data(), rhs.data(), &c_[1], m);
  }
  return true;
}

template <typename T>
T InterpolatorSplines<T>::Value(const T* x, const T* y, int i, T q) const {
  const double t = static_cast<double>(q) - x[i];
  const double h = static_cast<double>(x[i + 1]) - x[i];
  // At t = h the terms add up to y[i + 1], so neighbouring segments meet at their shared knot.
  const double slope = (static_cast<double>(y[i + 1]) - y[i]) / h;
  return static_cast<T>(y[i] + t * (slope - (2.0 * c_[i] + c_[i + 1]) * h / 3.0 +
                                    t * (c_[i] + t * (c_[i + 1] - c_[i]) / (3.0 * h))));
}

template class InterpolatorSplines<float>;
template class InterpolatorSplines<double>;

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
