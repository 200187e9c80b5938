// Small numeric helpers shared by the signal-processing code: a symmetric
// tridiagonal solver, duplicate removal for interpolation tables, powers of
// two, Hanning windows, and bit and list formatting for log lines.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_NUMERIC_UTILS_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_NUMERIC_UTILS_H_

#include <string>
#include <vector>

namespace speech {
namespace sonel {
namespace sigmod {

// Solves the symmetric tridiagonal system of n unknowns (diagonal: n values,
// off_diagonal: n - 1 values) by LDL^T factorisation into x. Always true; a
// zero pivot gives non-finite values.
bool SolveLinearSystem_TriDiagonalSymmetric(const double* diagonal, const double* off_diagonal,
                                            const double* rhs, double* x, int n);

// Collapses each run of equal consecutive x values into one entry whose y is
// the mean of the run's y values; both vectors shrink to the new length.
// False (and nothing changed) when the two differ in size.
template <typename T>
bool FixDuplicateXAxisEntries(std::vector<T>* x, std::vector<T>* y);

// 1 for 0, else the smallest power of two >= a; -1 above 2^30, whose power
// of two an int cannot hold.
int UpperPowerOfTwo(unsigned a);

// w[i] = (1 - cos(2 pi (i + 1) / (length + 1))) / 2 for i = first .. last - 1;
// returns their sum.
template <typename T>
T Hanning(int length, int first, int last, T* w);

// The sign bit, ':', the 8 exponent bits, ':', the 23 mantissa bits.
std::string ToBitString(float value);
// The 32 bits, most significant first.
std::string ToBitString(unsigned value);

}  // namespace sigmod

namespace string_utils {
// The n values printed with "%g", joined by the separator.
template <typename T>
std::string ToString(const T* v, int n, const std::string& separator);
}  // namespace string_utils

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_NUMERIC_UTILS_H_
