/*
 * Implements a tridiagonal solver, table clean-up, window generation and text formatting as free
 * functions that share no state. The templates are defined here rather than in the header, so
 * other source files can use only the element types instantiated explicitly below.
 */
#include "speech/sonel/engine/dsp/core/numeric_utils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace sigmod {

bool SolveLinearSystem_TriDiagonalSymmetric(const double* diagonal, const double* off_diagonal,
                                            const double* rhs, double* x, int n) {
  if (n <= 0) return true;
  // A single unknown has no off-diagonal entry, so off_diagonal is not read; the general path
  // would index the empty l.
  if (n == 1) {
    x[0] = rhs[0] / diagonal[0];
    return true;
  }
  // d: pivots, l: multipliers, w: forward-substituted right side over pivots.
  std::vector<double> d(n), l(n - 1), w(n);
  d[0] = diagonal[0];
  l[0] = off_diagonal[0] / d[0];
  for (int i = 1; i < n - 1; ++i) {
    d[i] = diagonal[i] - l[i - 1] * off_diagonal[i - 1];
    l[i] = off_diagonal[i] / d[i];
  }
  d[n - 1] = diagonal[n - 1] - l[n - 2] * off_diagonal[n - 2];
  // z is the forward-substituted value before division by the pivot, which the next row needs.
  // With diagonal {2, 2}, off-diagonal {1} and rhs {3, 3}: d = {2, 1.5}, l = {0.5}, z goes 3 then
  // 1.5, w = {1.5, 1} and x = {1, 1}.
  double z = rhs[0];
  w[0] = z / d[0];
  for (int i = 1; i < n; ++i) {
    z = rhs[i] - z * l[i - 1];
    w[i] = z / d[i];
  }
  x[n - 1] = w[n - 1];
  for (int i = n - 2; i >= 0; --i) x[i] = w[i] - x[i + 1] * l[i];
  return true;
}

template <typename T>
bool FixDuplicateXAxisEntries(std::vector<T>* x, std::vector<T>* y) {
  if (x->size() != y->size()) {
    SONEL_ERROR("Error: !(x_data->size() == y_data->size())");
    return false;
  }
  // Compaction runs in place: out never passes i, so no unread entry is overwritten. x {1, 1, 2}
  // with y {2, 4, 5} becomes {1, 2} with {3, 5}.
  size_t out = 0;
  for (size_t i = 0; i < x->size();) {
    size_t end = i + 1;
    double sum = (*y)[i];
    while (end < x->size() && (*x)[end] == (*x)[i]) sum += (*y)[end++];
    (*x)[out] = (*x)[i];
    (*y)[out] = static_cast<T>(sum / static_cast<double>(end - i));
    ++out;
    i = end;
  }
  x->resize(out);
  y->resize(out);
  return true;
}

int UpperPowerOfTwo(unsigned a) {
  // The guard also keeps the loop finite: above 2^31 the shift would reach 0 and stay there.
  if (a > (1u << 30)) return -1;  // beyond the int range
  unsigned power = 1;
  while (power < a) power <<= 1;
  return static_cast<int>(power);
}

template <typename T>
T Hanning(int length, int first, int last, T* w) {
  T sum = 0;
  for (int i = first; i < last; ++i) {
    // The + 1 terms leave out the zero end points: length 3 gives 0.5, 1, 0.5. w is indexed by i,
    // not i - first, so it must reach last - 1.
    w[i] = static_cast<T>((1.0 - std::cos(2.0 * M_PI * (i + 1) / (length + 1))) / 2.0);
    sum += w[i];
  }
  return sum;
}

std::string ToBitString(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  // The cast selects the unsigned overload. 1.0f gives 0:01111111: followed by 23 zeros.
  const std::string all = ToBitString(static_cast<unsigned>(bits));
  return all.substr(0, 1) + ":" + all.substr(1, 8) + ":" + all.substr(9);
}

std::string ToBitString(unsigned value) {
  std::string out(32, '0');
  for (int i = 0; i < 32; ++i) {
    if (value & (1u << (31 - i))) out[i] = '1';
  }
  return out;
}

template bool FixDuplicateXAxisEntries<float>(std::vector<float>*, std::vector<float>*);
template bool FixDuplicateXAxisEntries<double>(std::vector<double>*, std::vector<double>*);
template float Hanning<float>(int, int, int, float*);
template double Hanning<double>(int, int, int, double*);

}  // namespace sigmod

namespace string_utils {

template <typename T>
std::string ToString(const T* v, int n, const std::string& separator) {
  std::string out;
  // Six significant digits keep even a negative double with a three-digit exponent well within 32
  // characters.
  char buffer[32];
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += separator;
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v[i]));
    out += buffer;
  }
  return out;
}

template std::string ToString<float>(const float*, int, const std::string&);
template std::string ToString<double>(const double*, int, const std::string&);

}  // namespace string_utils
}  // namespace sonel
}  // namespace speech
