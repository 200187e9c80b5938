// Linear prediction: autocorrelation, the Levinson-Durbin recursion, the
// conversion of reflection coefficients into the prediction polynomial, an
// all-pole model fitted to a magnitude spectrum, all-pole lattice filters
// whose coefficients (and gain) glide across a segment, and the small vector
// helpers the noise and smoothing code builds on.
//
// Polynomial A(z) = 1 + a1 z^-1 + ... + ap z^-p is stored as p + 1 values
// (a[0] = 1); reflection coefficients k1 .. kp as p values (k[0] = k1), with
// the order-i step setting a_i = k_i. Lattice states are p values owned by
// the caller so that consecutive segments continue smoothly. Functions that
// return bool log the reason of a false result through the engine-core
// logger; their outputs may then be partly written.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_LPC_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_LPC_H_

#include <vector>

namespace speech {
namespace sonel {
namespace sigmod {

// r[i] = sum over j = 0 .. n - 1 - i of x[j + i] x[j], for i = 0 .. max_lag.
void AutoCorr(const double* x, int n, int max_lag, double* r);

// Order-p prediction polynomial a (p + 1 values) and reflection coefficients
// k (p values) of the autocorrelation r (p + 1 values). With r[0] <= 0 it
// warns "LevinsonDurbin: zero energy", returns a = (1, 0, ...), k = 0 and
// false. Instances for float and double.
template <typename T>
bool LevinsonDurbin(int p, const T* r, T* a, T* k);

// The polynomial (p + 1 values) of the reflection coefficients k.
void ReflectionCoeffsToPolynomial(const double* k, int p, double* a);

// All-pole model of a magnitude spectrum through its autocorrelation, for a
// half spectrum of N + 1 bins (0 .. N). Instances N = 1024 and 512.
template <typename T, unsigned N, typename W>
class Spectrum2AutoRegressive {
 public:
  // a receives p + 1 values, k (optional, may be null) p values; returns the
  // model gain (the square root of the prediction error). A silent spectrum
  // gives the zero-energy warning, a = (1, 0, ...) and gain 0; an order of
  // 2N or more is refused with an error, the same polynomial and gain 0.
  static T DurbinRecursion(const T* magnitude, unsigned p, T* a, T* k);
};

// All-pole lattice synthesis of n samples of x into y; the coefficients move
// linearly from k_start to k_end over the segment. The order is the state's
// size. False for a negative n.
template <typename T, typename W>
bool AutoRegressiveVariableLatticeFilter(const T* x, int n, const T* k_start, const T* k_end,
                                         std::vector<W>* state, T* y);
// The same with a gain gliding from gain_start to gain_end and order p.
template <typename T, typename W>
bool AutoRegressiveVariableLatticeFilter(const T* x, int n, T gain_start, T gain_end,
                                         const T* k_start, const T* k_end, int p, W* state,
                                         T* y);

// Filters x[first .. last] into y[first .. last] with a fresh (zero) state of
// the coefficients' order. False when the two coefficient vectors differ in
// size or the indices do not give a segment inside x and y.
bool FilterSegmentWithLattice(const std::vector<float>& x, int first, int last, float gain_start,
                              float gain_end, const std::vector<float>& k_start,
                              const std::vector<float>& k_end, std::vector<float>* state,
                              std::vector<float>* y);

// Running mean of length L: y has x's length; the first and the last L/2
// samples are copied, every other y[i] is the mean of x[i - L/2] ..
// x[i - L/2 + L - 1]. False when L is not in 1 .. size of x - 1.
template <typename T>
bool RunningSumFilter(const std::vector<T>& x, int L, std::vector<T>* y);

// Appends count copies of value, first dropping the oldest items so that at
// most max_size - count remain.
template <typename T, typename V>
void FifoPushBackItem(T value, int count, int max_size, V* fifo);

// sqrt(sum x^2 / n), and the windowed sqrt(sum w x^2 / norm); 0 for n <= 0.
double ComputePower(const double* x, int n);
double ComputePower(const double* w, double norm, const double* x, int n);

// In place x[i] -= alpha * x[i - 1] with the already filtered previous value.
void RemovePreemphasis(double alpha, std::vector<double>* x);

// y[i] = x[i] times a gain that moves linearly between the gains
// target_power[m] / input_power[m] (0 when the input power is not positive)
// placed at the sample positions marks[m] (count marks, increasing), held
// before the first and after the last; n samples.
void PowerScaling(const double* x, const int* marks, const double* input_power,
                  const double* target_power, int count, int n, double* y);

// Fills x with standard normal values by the polar method from the
// process-wide lrand48 stream, reseeded with 814 first: every call gives the
// same sequence.
void NormalNoise(std::vector<double>* x);

// y[i] = x[i] g for i = first .. last, g moving linearly from gain_start to
// gain_end; y grows to x's size when shorter. False unless
// 0 <= first <= last < size of x.
template <typename T>
bool ScaleGainLinear(const std::vector<T>& x, int first, int last, T gain_start, T gain_end,
                     std::vector<T>* y);

// *y becomes a copy of x.
void Copy(const std::vector<float>& x, std::vector<float>* y);

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_LPC_H_
