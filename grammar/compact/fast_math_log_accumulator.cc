#include "grammar/compact/fast_math_log_accumulator.h"

#include <cfloat>

#include "base/packed/fast_math.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {
namespace {

// Conversions between natural and base-2 logarithms, as stored floats.
constexpr double kLog2E = 1.4426950216293335;
constexpr double kLn2 = 0.6931471824645996;
// FastExp2 serves exponents from -1022 on; below, 2^x is taken as 0.
constexpr double kMinExponent = -1022;

double Exp2OfMinus(double x) {
  const double exponent = -x * kLog2E;
  return exponent < kMinExponent ? 0.0 : FastMathDInstance.FastExp2(exponent);
}

}  // namespace

double FastLogPosExp(double x) {
  if (x > DBL_MAX) return 0.0;
  return FastMathDInstance.FastLog2(Exp2OfMinus(x) + 1) * kLn2;
}

double FastLogMinusExp(double x) {
  if (x > DBL_MAX) return 0.0;
  // The logarithm needs a positive normal argument; the table's rounding can
  // give 1 - 2^-x <= 0 for tiny x.
  const double difference = 1 - Exp2OfMinus(x);
  return FastMathDInstance.FastLog2(difference < DBL_MIN ? DBL_MIN : difference) * kLn2;
}

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst
