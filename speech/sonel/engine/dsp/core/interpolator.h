// Curve interpolators on strictly increasing abscissae.
//
// InterpolatorBase<T, Policy> resamples a curve given at knots (x[i], y[i]);
// the policy forms the value between two knots: InterpolatorLinear (straight
// line), InterpolatorVoicemod (each knot held flat over the eighth of the gap
// next to it, the change over the middle three quarters) or
// InterpolatorSplines (natural cubic spline). Outside the knots the curve is
// held at its end values. The knot arrays belong to the caller and must
// outlive the interpolator; queries in increasing order cost constant time.
// Initialize returns false (and logs why) for unordered or NaN abscissae; an
// interpolator that failed stays invalid and must not be queried.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_INTERPOLATOR_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_INTERPOLATOR_H_

#include <cmath>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace sigmod {

// Bisection between lo and hi: the index i in [lo, hi) with
// x[i] <= value < x[i + 1] (lo when hi <= lo + 1, without reading x).
template <typename T>
int SearchIndex(const T* x, T value, int lo, int hi) {
  while (hi > lo + 1) {
    const int mid = (lo + hi) / 2;
    if (value < x[mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

// Every element of *v becomes value.
template <typename V, typename T>
void Set(V value, std::vector<T>* v) {
  for (T& e : *v) e = static_cast<T>(value);
}

// Straight line between the knots of segment k.
template <typename T>
class InterpolatorLinear {
 protected:
  bool SetInternalState(const T*, const T*, int) { return true; }
  T Value(const T* x, const T* y, int k, T q) const {
    return y[k] + (q - x[k]) * (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
  }
};

// Holds y[k] over the first eighth of the segment and y[k + 1] over the last
// eighth, with a straight line in between.
template <typename T>
class InterpolatorVoicemod {
 protected:
  bool SetInternalState(const T*, const T*, int) { return true; }
  T Value(const T* x, const T* y, int k, T q) const {
    const T gap = x[k + 1] - x[k];
    const T a = x[k] + hold_fraction_ * gap;
    const T b = x[k + 1] - hold_fraction_ * gap;
    if (q <= a) return y[k];
    if (q >= b) return y[k + 1];
    return y[k] + (q - a) * (y[k + 1] - y[k]) / (b - a);
  }

 private:
  T hold_fraction_ = static_cast<T>(0.125);
};

// Natural cubic spline (second derivative 0 at both ends); needs at least 3
// knots.
template <typename T>
class InterpolatorSplines {
 protected:
  // Computes the second-order coefficients; false (with a log line) for
  // fewer than 3 knots.
  bool SetInternalState(const T* x, const T* y, int n);
  T Value(const T* x, const T* y, int k, T q) const;

 private:
  std::vector<double> c_;
};

template <typename T, typename Policy>
class InterpolatorBase : public Policy {
 public:
  InterpolatorBase() = default;

  // Records the arrays (not copied) and validates x; the result is the
  // validity flag.
  bool Initialize(const T* x, const T* y, int n);
  // The same over two vectors, which must have equal lengths.
  bool Initialize(const std::vector<T>& x, const std::vector<T>& y);

  // Treats the knots as a regular grid from `origin` with the given
  // spacing: a query then finds its segment by division instead of a search.
  void SetUniformGrid(T origin, T spacing) {
    uniform_ = true;
    origin_ = origin;
    inverse_spacing_ = static_cast<T>(1) / spacing;
  }

  bool valid() const { return valid_; }
  int size() const { return n_; }

  // The curve's value at q; remembers the segment for the next query.
  T Interpolate(T q);

 private:
  bool valid_ = false;
  int k_ = 0;
  const T* x_ = nullptr;
  const T* y_ = nullptr;
  int n_ = 0;
  int last_ = -1;
  bool uniform_ = false;
  T origin_ = 0;
  T inverse_spacing_ = 0;
};

// Fills every element i of *out (whose length the caller sets) with the
// curve's value at start + i * step (the abscissa accumulated by repeated
// addition). Returns false, leaving *out untouched, when the knots are bad
// or the vectors differ in length.
template <typename T, typename Policy>
bool Interpolate(const std::vector<T>& x, const std::vector<T>& y, T start, T step,
                 std::vector<T>* out);

// ---------------------------------------------------------------------------
// Implementation.

namespace internal {
// Logs the failed length comparison of two knot vectors.
void LogSizeMismatch(size_t x_size, size_t y_size);
}  // namespace internal

template <typename T, typename Policy>
bool InterpolatorBase<T, Policy>::Initialize(const T* x, const T* y, int n) {
  x_ = x;
  y_ = y;
  n_ = n;
  last_ = n - 1;
  k_ = 0;
  uniform_ = false;
  valid_ = false;
  if (n < 1 || x == nullptr || y == nullptr) {
    SONEL_ERROR("InterpolatorBase::Initialize: no data points (%d)", n);
    return false;
  }
  for (int i = 0; i + 1 < n; ++i) {
    if (x[i + 1] <= x[i]) {
      SONEL_ERROR(
          "InterpolatorBase::Initialize: xData are not ordered or contain equal values "
          "(X[%d] <= X[%d]) (%.5e <= %.5e)",
          i + 1, i, static_cast<double>(x[i + 1]), static_cast<double>(x[i]));
      return false;
    }
    if (std::isnan(x[i])) {
      SONEL_ERROR("NaN found in x_data[%d]", i);
      return false;
    }
  }
  if (std::isnan(x[n - 1])) {
    SONEL_ERROR("NaN found in last element of x_data: x_data[%d]", n - 1);
    return false;
  }
  valid_ = Policy::SetInternalState(x, y, n);
  return valid_;
}

template <typename T, typename Policy>
bool InterpolatorBase<T, Policy>::Initialize(const std::vector<T>& x, const std::vector<T>& y) {
  if (x.size() != y.size()) {
    internal::LogSizeMismatch(x.size(), y.size());
    valid_ = false;
    return false;
  }
  return Initialize(x.data(), y.data(), static_cast<int>(x.size()));
}

template <typename T, typename Policy>
T InterpolatorBase<T, Policy>::Interpolate(T q) {
  if (uniform_) {
    if (q < origin_) return y_[0];
    const T position = (q - origin_) * inverse_spacing_;
    // At or past the last knot (or NaN) before any conversion to int, which
    // a far or NaN abscissa would overflow.
    if (!(position < static_cast<T>(n_ - 1))) return y_[n_ - 1];
    return Policy::Value(x_, y_, static_cast<int>(position), q);
  }
  const int k = k_;
  int segment;
  if (q > x_[k]) {
    if (k == last_) {
      return y_[last_];
    } else if (q <= x_[k + 1]) {
      segment = k;
    } else if (k + 1 == last_) {
      k_ = last_ - 1;
      return y_[last_];
    } else if (q <= x_[k + 2]) {
      segment = k + 1;
    } else if (q < x_[last_]) {
      segment = SearchIndex(x_, q, k, last_);
    } else {
      k_ = last_ - 1;
      return y_[last_];
    }
  } else {
    if (k <= 0) {
      k_ = 0;
      return y_[0];
    } else if (q >= x_[k - 1]) {
      segment = k - 1;
    } else if (q <= x_[0]) {
      k_ = 0;
      return y_[0];
    } else {
      segment = SearchIndex(x_, q, 0, k);
    }
  }
  k_ = segment;
  return Policy::Value(x_, y_, segment, q);
}

template <typename T, typename Policy>
bool Interpolate(const std::vector<T>& x, const std::vector<T>& y, T start, T step,
                 std::vector<T>* out) {
  InterpolatorBase<T, Policy> interpolator;
  if (!interpolator.Initialize(x, y)) return false;
  T q = start;
  for (T& v : *out) {
    v = interpolator.Interpolate(q);
    q += step;
  }
  return true;
}

extern template class InterpolatorSplines<float>;
extern template class InterpolatorSplines<double>;

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_INTERPOLATOR_H_
