/*
 * Fits all-pole models and filters signals through them. Lags come from AutoCorr or, inside
 * DurbinRecursion, from the inverse transform of a power spectrum; LevinsonDurbin turns them into
 * a polynomial and reflection coefficients, and the lattice filters need only the latter. Both
 * public lattice forms get their per-sample steps from LatticeSetUp and then run RunLattice on
 * memory the caller owns. The random stream behind NormalNoise is shared by the whole process.
 */
#include "speech/sonel/engine/dsp/core/lpc.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/djbfft/djbfft.h"

namespace speech {
namespace sonel {
namespace sigmod {

// The sums are not divided by n, so r[0] is the energy of x. A lag of n or more has no pairs and
// gives 0.
void AutoCorr(const double* x, int n, int max_lag, double* r) {
  for (int i = 0; i <= max_lag; ++i) {
    double sum = 0;
    for (int j = 0; j < n - i; ++j) sum += x[j + i] * x[j];
    r[i] = sum;
  }
}

// Raises the order by one per round. For r = (4, 2, 2): k1 = -0.5, the energy falls to 4 - 0.5 * 2
// = 3, q = 2 + 2 * -0.5 = 1, so k2 = -1/3 and a = (1, -1/3, -1/3).
template <typename T>
bool LevinsonDurbin(int p, const T* r, T* a, T* k) {
  a[0] = 1;
  T energy = r[0];
  if (energy <= 0) {
    SONEL_WARN("LevinsonDurbin: zero energy");
    for (int i = 1; i <= p; ++i) a[i] = 0;
    for (int i = 0; i < p; ++i) k[i] = 0;
    return false;
  }
  if (p < 1) return true;
  k[0] = -r[1] / r[0];
  a[1] = k[0];
  T q = r[1];
  std::vector<T> previous(p + 1);
  for (int i = 1; i < p; ++i) {
    // q still holds the previous round's numerator here, so this scales the energy by 1 - k^2; it
    // has to happen before q is recomputed.
    energy += k[i - 1] * q;
    q = r[i + 1];
    for (int j = 1; j <= i; ++j) q += r[j] * a[i + 1 - j];
    k[i] = -q / energy;
    // Each a[j] needs its mirror a[i + 1 - j] from the lower order, which an update in place could
    // already have overwritten.
    std::copy(a, a + i + 1, previous.begin());
    for (int j = 1; j <= i; ++j) a[j] = previous[j] + k[i] * previous[i + 1 - j];
    a[i + 1] = k[i];
  }
  return true;
}

// Repeats the order-raising step of LevinsonDurbin without the lags: k = (-0.5, 0.25) gives a1 =
// -0.5, then a1 = -0.5 + 0.25 * -0.5 = -0.625 and a2 = 0.25.
void ReflectionCoeffsToPolynomial(const double* k, int p, double* a) {
  std::vector<double> t(p + 1);
  for (int i = 1; i <= p; ++i) {
    t[i] = k[i - 1];
    for (int j = 1; j < i; ++j) t[j] = a[j] + k[i - 1] * a[i - j];
    for (int j = 1; j <= i; ++j) a[j] = t[j];
  }
  a[0] = 1;
}

template <typename T, unsigned N, typename W>
T Spectrum2AutoRegressive<T, N, W>::DurbinRecursion(const T* magnitude, unsigned p, T* a, T* k) {
  std::vector<W> poly(p + 1), reflection(p);
  // The inverse transform yields lags 0 .. 2N - 1, and order p needs lag p.
  if (p >= 2 * N) {
    SONEL_ERROR("DurbinRecursion: order %u exceeds the autocorrelation length %u", p, 2 * N);
    a[0] = 1;
    for (unsigned i = 1; i <= p; ++i) a[i] = 0;
    if (k != nullptr) {
      for (unsigned i = 0; i < p; ++i) k[i] = 0;
    }
    return 0;
  }
  std::vector<dsp::djbfft::cmplx<float>> power(N);
  for (unsigned i = 0; i < N; ++i) power[i] = {static_cast<float>(magnitude[i] * magnitude[i]), 0};
  // Bins 0 and N of a real signal's spectrum are purely real, so the packed half spectrum carries
  // bin N in the imaginary slot of bin 0.
  power[0].im = static_cast<float>(magnitude[N] * magnitude[N]);
  std::vector<float> r(2 * N);
  dsp::djbfft::RealInvFFT<2 * N>(power.data(), r.data());
  std::vector<W> rw(r.begin(), r.begin() + p + 1);
  // A false result needs no branch: the flat polynomial it leaves makes the error below equal
  // r[0], and the gain comes out as 0.
  LevinsonDurbin<W>(static_cast<int>(p), rw.data(), poly.data(), reflection.data());
  W error = 0;
  for (unsigned j = 0; j <= p; ++j) error += rw[j] * poly[j];
  for (unsigned j = 0; j <= p; ++j) a[j] = static_cast<T>(poly[j]);
  if (k != nullptr) {
    for (unsigned j = 0; j < p; ++j) k[j] = static_cast<T>(reflection[j]);
  }
  // Rounding can push a tiny error below zero, where the square root would be NaN.
  return static_cast<T>(std::sqrt(std::max<W>(error, 0)));
}

namespace {

// One lattice run; the coefficients are moved in `current` by `delta` after
// each use, and the gain likewise.
template <typename T, typename W>
void RunLattice(const T* x, int n, W gain, W gain_delta, std::vector<W>* current,
                const std::vector<W>& delta, int p, W* s, T* y) {
  std::vector<W>& kc = *current;
  for (int i = 0; i < n; ++i) {
    W f = gain * x[i];
    if (p > 0) {
      // s[0] belongs to the highest stage and s[p - 1] holds the last output. Order 1 is y[n] =
      // x[n] - k1 y[n - 1]: k1 = -0.5 turns the input 1, 0, 0 into 1, 0.5, 0.25.
      f -= kc[p - 1] * s[0];
      kc[p - 1] += delta[p - 1];
      for (int j = 1; j < p; ++j) {
        const int m = p - 1 - j;
        f -= kc[m] * s[j];
        // The slot s[j - 1] was read one stage earlier, so it can now take its value for the next
        // sample. f must already include this stage, and kc[m] may move only after both uses.
        s[j - 1] = s[j] + f * kc[m];
        kc[m] += delta[m];
      }
      s[p - 1] = f;
    }
    y[i] = static_cast<T>(f);
    gain += gain_delta;
  }
}

// Dividing by n - 1 makes the last sample use k_end, up to rounding. With one sample or none the
// steps stay 0 and k_start holds. The working copy leaves the caller's coefficients unchanged.
template <typename T, typename W>
void LatticeSetUp(int n, const T* k_start, const T* k_end, int p, std::vector<W>* current,
                  std::vector<W>* delta) {
  current->assign(k_start, k_start + p);
  delta->assign(p, 0);
  if (n > 1) {
    for (int m = 0; m < p; ++m) {
      (*delta)[m] = (static_cast<W>(k_end[m]) - static_cast<W>(k_start[m])) / (n - 1);
    }
  }
}

}  // namespace

template <typename T, typename W>
bool AutoRegressiveVariableLatticeFilter(const T* x, int n, const T* k_start, const T* k_end,
                                         std::vector<W>* state, T* y) {
  if (n < 0) return false;
  const int p = static_cast<int>(state->size());
  std::vector<W> current, delta;
  LatticeSetUp(n, k_start, k_end, p, &current, &delta);
  RunLattice<T, W>(x, n, 1, 0, &current, delta, p, state->data(), y);
  return true;
}

template <typename T, typename W>
bool AutoRegressiveVariableLatticeFilter(const T* x, int n, T gain_start, T gain_end,
                                         const T* k_start, const T* k_end, int p, W* state,
                                         T* y) {
  if (n < 0 || p < 0) return false;
  std::vector<W> current, delta;
  LatticeSetUp(n, k_start, k_end, p, &current, &delta);
  const W gain_delta = n > 1 ? (static_cast<W>(gain_end) - gain_start) / (n - 1) : 0;
  RunLattice<T, W>(x, n, gain_start, gain_delta, &current, delta, p, state, y);
  return true;
}

// Each accepted call clears the state, so neighbouring segments do not run into each other as they
// can with the filters above. A refused call returns earlier and leaves state and y as they were.
bool FilterSegmentWithLattice(const std::vector<float>& x, int first, int last, float gain_start,
                              float gain_end, const std::vector<float>& k_start,
                              const std::vector<float>& k_end, std::vector<float>* state,
                              std::vector<float>* y) {
  if (k_start.size() != k_end.size()) {
    SONEL_ERROR("Reflection coefficients have different sizes (%d != %d)",
                static_cast<int>(k_start.size()), static_cast<int>(k_end.size()));
    return false;
  }
  const int length = last - first + 1;
  if (length <= 0 || first < 0 || last >= static_cast<int>(y->size()) ||
      last >= static_cast<int>(x.size())) {
    SONEL_ERROR("incorrect start/end sample indices (%d, %d, respectively)", first, last);
    return false;
  }
  const int p = static_cast<int>(k_start.size());
  state->assign(p, 0.0f);
  return AutoRegressiveVariableLatticeFilter<float, float>(&x[first], length, gain_start,
                                                           gain_end, k_start.data(),
                                                           k_end.data(), p, state->data(),
                                                           &(*y)[first]);
}

template <typename T>
bool RunningSumFilter(const std::vector<T>& x, int L, std::vector<T>* y) {
  const int n = static_cast<int>(x.size());
  if (L < 1 || L >= n) {
    SONEL_ERROR("RunningSumFilter: Incorrect filter size %d", L);
    return false;
  }
  y->assign(x.begin(), x.end());
  const int h = L / 2;
  if (n - h <= h) return true;
  double sum = 0;
  for (int j = 0; j < L; ++j) sum += x[j];
  for (int i = h; i < n - h; ++i) {
    // Slides the window by one. For x = (4, 0, 8, 2, 6, 1, 9) and L = 4 the sum starts at 14 (mean
    // 3.5); at i = 3 it gains x[4] = 6 and loses x[0] = 4, giving 16 (mean 4).
    if (i > h) sum += static_cast<double>(x[i - h + L - 1]) - x[i - h - 1];
    (*y)[i] = static_cast<T>(sum / L);
  }
  return true;
}

template <typename T, typename V>
void FifoPushBackItem(T value, int count, int max_size, V* fifo) {
  if (static_cast<int>(fifo->size()) + count > max_size) {
    // When count exceeds max_size every old item goes, yet all count copies are still appended, so
    // the result is then longer than max_size.
    const int keep = std::max(max_size - count, 0);
    const int drop = static_cast<int>(fifo->size()) - keep;
    if (drop > 0) fifo->erase(fifo->begin(), fifo->begin() + drop);
  }
  fifo->insert(fifo->end(), std::max(count, 0), value);
}

double ComputePower(const double* x, int n) {
  if (n <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i] * x[i];
  return std::sqrt(sum / n);
}

// With the sum of the weights as norm, a signal of constant magnitude gives that magnitude
// whatever the window's shape.
double ComputePower(const double* w, double norm, const double* x, int n) {
  if (n <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += w[i] * x[i] * x[i];
  return std::sqrt(sum / norm);
}

void RemovePreemphasis(double alpha, std::vector<double>* x) {
  std::vector<double>& v = *x;
  // Running forwards makes this recursive: v[i - 1] is already output. A negative alpha therefore
  // undoes a pre-emphasis of the opposite sign.
  for (size_t i = 1; i < v.size(); ++i) v[i] -= alpha * v[i - 1];
}

void PowerScaling(const double* x, const int* marks, const double* input_power,
                  const double* target_power, int count, int n, double* y) {
  if (count <= 0) {
    std::copy(x, x + n, y);
    return;
  }
  auto gain = [&](int m) {
    return input_power[m] > 0 ? target_power[m] / input_power[m] : 0.0;
  };
  // i runs on through all three loops, so each sample is scaled once, even when marks lie outside
  // 0 .. n - 1.
  int i = 0;
  for (; i < n && i <= marks[0]; ++i) y[i] = x[i] * gain(0);
  for (int m = 0; m + 1 < count; ++m) {
    const double g0 = gain(m), g1 = gain(m + 1);
    const int span = marks[m + 1] - marks[m];
    for (; i < n && i <= marks[m + 1]; ++i) {
      const double w = span > 0 ? static_cast<double>(i - marks[m]) / span : 1.0;
      y[i] = x[i] * ((1 - w) * g0 + w * g1);
    }
  }
  for (; i < n; ++i) y[i] = x[i] * gain(count - 1);
}

namespace {
// One uniform value in [-1, 1] from the process-wide stream.
float UniformSample() {
  // lrand48 gives 31 bits and the shift keeps the top 15, so 0 maps to -1 and 32767 to 1. The
  // detour through unit cancels on paper but can round in single precision, so dropping it may
  // change the sequence.
  const float value = 2.0f * (static_cast<float>(lrand48() >> 16) / 32767.0f - 0.5f);
  const float unit = 0.5f + 0.5f * value;
  return 2.0f * unit - 1.0f;
}
}  // namespace

void NormalNoise(std::vector<double>* x) {
  // Other users of lrand48 in the process are restarted by this too. A shorter x receives the
  // leading values of a longer one.
  srand48(814);
  for (double& v : *x) {
    double u, s;
    do {
      u = UniformSample();
      const double w = UniformSample();
      // Only points inside the unit circle are kept, and s = 0 has no finite logarithm. u must be
      // drawn before w to keep the sequence.
      s = u * u + w * w;
    } while (s >= 1.0 || s == 0.0);
    v = u * std::sqrt(-2.0 * std::log(s) / s);
  }
}

template <typename T>
bool ScaleGainLinear(const std::vector<T>& x, int first, int last, T gain_start, T gain_end,
                     std::vector<T>* y) {
  const int length = last - first + 1;
  if (length <= 0 || first < 0 || length > static_cast<int>(x.size()) ||
      last >= static_cast<int>(x.size())) {
    return false;
  }
  if (y->size() < x.size()) y->resize(x.size());
  const T step = last > first ? (gain_end - gain_start) / (last - first) : 0;
  T g = gain_start;
  for (int i = first; i <= last; ++i) {
    (*y)[i] = x[i] * g;
    g += step;
  }
  return true;
}

void Copy(const std::vector<float>& x, std::vector<float>* y) { y->assign(x.begin(), x.end()); }

// The template bodies live in this source file, so another type or size needs its own line here or
// its callers will not link.
template bool LevinsonDurbin<float>(int, const float*, float*, float*);
template bool LevinsonDurbin<double>(int, const double*, double*, double*);
template class Spectrum2AutoRegressive<float, 1024, float>;
template class Spectrum2AutoRegressive<float, 512, float>;
template bool AutoRegressiveVariableLatticeFilter<double, double>(const double*, int,
                                                                  const double*, const double*,
                                                                  std::vector<double>*, double*);
template bool AutoRegressiveVariableLatticeFilter<float, float>(const float*, int, float, float,
                                                                const float*, const float*, int,
                                                                float*, float*);
template bool RunningSumFilter<float>(const std::vector<float>&, int, std::vector<float>*);
template void FifoPushBackItem<float, std::vector<float>>(float, int, int, std::vector<float>*);
template void FifoPushBackItem<short, std::vector<short>>(short, int, int, std::vector<short>*);
template bool ScaleGainLinear<float>(const std::vector<float>&, int, int, float, float,
                                     std::vector<float>*);

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech
