/*
 * Samples warped cosines on a linear frequency grid in double, solves the weighted normal
 * equations for the inverse map, and stores both matrices in float.
 */
#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"

#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {

bool McepConverter::Initialize(int freq_size, int mcep_size, float alpha) {
  SOFT_CHECK_GE(freq_size, 2, false);
  SOFT_CHECK_GT(mcep_size, 0, false);
  SOFT_CHECK(std::fabs(alpha) < 1.0f, false);
  const double a = alpha;
  Eigen::MatrixXd c(freq_size, mcep_size);
  Eigen::VectorXd d(freq_size);
  for (int i = 0; i < freq_size; ++i) {
    // Both ends lie on the grid: 3 points give 0, pi / 2 and pi.
    const double w = i * M_PI / (freq_size - 1);
    const double warped = std::atan2((1 - a * a) * std::sin(w), (1 + a * a) * std::cos(w) - 2 * a);
    for (int j = 0; j < mcep_size; ++j) c(i, j) = std::cos(j * warped);
    d(i) = (1 - a * a) / ((1 + a * a) - 2 * a * std::cos(w));
  }
  // With C the cosines and D the diagonal weights, this is C^T D, so cc_ml_ becomes (C^T D C)^-1
  // C^T D.
  const Eigen::MatrixXd ctd = c.transpose() * d.asDiagonal();
  const Eigen::MatrixXd normal = ctd * c;
  cc_ml_ = (normal.partialPivLu().inverse() * ctd).cast<float>();
  cc_lm_ = c.cast<float>();
  SOFT_CHECK_EQ(cc_lm_.cols(), mcep_size, false);
  SOFT_CHECK_EQ(cc_lm_.rows(), freq_size, false);
  SOFT_CHECK_EQ(cc_ml_.rows(), mcep_size, false);
  SOFT_CHECK_EQ(cc_ml_.cols(), freq_size, false);
  return true;
}

}  // namespace sonel
}  // namespace speech
