/*
 * Evaluates mel-cepstra as cosine series at warped frequencies to compare powers and estimate
 * tilt, and builds the cepstrum of a one-pole tilt filter in closed form. The estimated factor is
 * meant to be passed to McepPreemphasis with the same alpha.
 */
#include "speech/sonel/engine/dsp/frequency_warping/mcep_power.h"

#include <algorithm>
#include <cmath>

#include "base/packed/fast_math.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/hmm/dsp/allpass_warped_frequency.h"

namespace speech {
namespace sonel {
namespace {

// sum_m c_m cos(m w).
double CosineSeries(const std::vector<float>& c, double w) {
  double sum = 0;
  for (size_t m = 0; m < c.size(); ++m) sum += c[m] * std::cos(m * w);
  return sum;
}

// 2^x by the table, with x kept inside the table's range.
float Exp2(double x) {
  const double clamped = std::min(127.99, std::max(-125.99, x));
  return FastMathInstance.FastExp2(static_cast<float>(clamped));
}

}  // namespace

bool McepPowerRatio(float alpha, const std::vector<float>& mcep_1,
                    const std::vector<float>& mcep_2, float* ratio) {
  SOFT_CHECK(mcep_1.size() == mcep_2.size(), false);
  SOFT_CHECK(!mcep_1.empty(), false);
  constexpr int kPoints = 64;
  double power_1 = 0;
  double power_2 = 0;
  for (int j = 0; j < kPoints; ++j) {
    // Midpoints leave out 0 and pi, so all points carry equal weight in the sum.
    const float w = static_cast<float>((j + 0.5) * M_PI / kPoints);
    const double warped = AllpassWarpedFrequency(w, alpha);
    // e^(2 S) = 2^(2 S / ln 2).
    power_1 += Exp2(2.88539 * CosineSeries(mcep_1, warped));
    power_2 += Exp2(2.88539 * CosineSeries(mcep_2, warped));
  }
  SOFT_CHECK(power_2 > 0, false);
  *ratio = static_cast<float>(power_1 / power_2);
  return true;
}

float EstimateMcepPreemphasisFactor(float alpha, const std::vector<float>& mcep) {
  constexpr int kPoints = 32;
  const double a = alpha;
  double weighted = 0;
  double total = 0;
  for (int j = 0; j < kPoints; ++j) {
    const double w = (j + 0.5) * M_PI / kPoints;
    const double warped =
        std::fabs(std::atan2((1 - a * a) * std::sin(w), (1 + a * a) * std::cos(w) - 2 * a));
    const double energy = std::exp(2 * CosineSeries(mcep, warped));
    weighted += std::cos(w) * energy;
    total += energy;
  }
  // The negated comparison also catches NaN, and an overflowing sum gives 0 too, meaning no tilt.
  if (!(total > 0) || !std::isfinite(total)) return 0.0f;
  // This is an energy-weighted mean of cos(w) at midpoints, so it stays strictly between -1 and 1
  // and log(1 - beta) in McepPreemphasis is finite.
  return static_cast<float>(weighted / total);
}

void McepPreemphasis(float alpha, float beta, int n, std::vector<float>* out) {
  out->assign(std::max(n, 0), 0.0f);
  if (n <= 0) return;
  const double a = alpha;
  const double b = beta;
  (*out)[0] = static_cast<float>(std::log(1 - b) - std::log(1 - a * b));
  // q is the pole as seen on the warped axis. For alpha 0.42 and beta 0.7 it is 0.28 / 0.706,
  // about 0.397, and the coefficient at i = 1 is 0.397 + 0.42 = 0.817.
  const double q = (b - a) / (1 - a * b);
  double q_power = 1;
  double a_power = 1;
  for (int i = 1; i < n; ++i) {
    q_power *= q;
    a_power *= -a;
    (*out)[i] = static_cast<float>((q_power - a_power) / i);
  }
}

}  // namespace sonel
}  // namespace speech
