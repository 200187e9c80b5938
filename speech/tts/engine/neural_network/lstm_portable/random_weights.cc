/*
 * Builds initial weight matrices from a stream of lrand48 draws. RandomWeights fills a matrix
 * through one of three branches (Glorot, Gaussian, plain uniform), then optionally reshapes its
 * singular values, adds an offset, zeroes a random share of the entries and adds to the diagonal,
 * in that order. The order matters: entries zeroed for sparsity end at exactly 0 because the
 * offset went in earlier, and the identity part comes last so that thinning cannot remove it.
 */
#include "speech/tts/engine/neural_network/lstm_portable/random_weights.h"

#include <stdlib.h>

#include <cmath>

#include <Eigen/SVD>

#include "speech/portable/compat/logging.h"

namespace lstm_portable {
namespace {

// One Marsaglia coordinate: 2 * ((lrand48() >> 16) / 32767 - 0.5).
double PolarCoordinate() {
  // lrand48() gives 31 bits, so the shift leaves 0 to 32767. The middle values 16383 and 16384 map
  // to about -3e-5 and 3e-5; no coordinate is exactly 0, which keeps the radius in SetGaussian
  // above 0 for its log and division.
  return 2.0 * ((lrand48() >> 16) * 3.0518509e-05 - 0.5);
}

void SetUniform(Matrix* m) {
  float* data = m->data();
  for (Eigen::Index i = 0, n = m->size(); i < n; ++i) data[i] = UniformDraw();
}

}  // namespace

float UniformDraw() {
  return static_cast<float>(lrand48()) * (1.0f / 1073741824.0f) - 1.0f;
}

void SetGaussian(Matrix* m) {
  srand48(814);
  for (Eigen::Index c = 0; c < m->cols(); ++c) {
    for (Eigen::Index r = 0; r < m->rows(); ++r) {
      double u, v, radius;
      do {
        u = PolarCoordinate();
        v = PolarCoordinate();
        radius = u * u + v * v;
      } while (radius >= 1.0);
      const float log_radius = std::log(static_cast<float>(radius));
      (*m)(r, c) = static_cast<float>(u * std::sqrt(-2.0 * log_radius / radius));
    }
  }
}

Matrix RandomWeights(int rows, int cols, const RandomMatrixSpec& spec) {
  Matrix m(rows, cols);
  if (spec.glorot()) {
    CHECK(!spec.has_std_dev());
    const int n = spec.has_glorot_in_plus_out() ? spec.glorot_in_plus_out()
                                                : rows + cols;
    const float range = static_cast<float>(std::sqrt(6.0 / n));
    LOG(INFO) << "Glorot and Bengio uniform initialization: " << range;
    SetUniform(&m);
    m *= range;
  } else if (spec.has_std_dev()) {
    CHECK(!spec.has_weight_range());
    CHECK(!spec.has_glorot_in_plus_out());
    SetGaussian(&m);
    m *= spec.std_dev();
  } else {
    CHECK(!spec.has_glorot_in_plus_out());
    SetUniform(&m);
    m *= spec.weight_range();
  }

  if (spec.has_spectral_radius() || spec.has_max_gain()) {
    const float max_gain =
        spec.has_max_gain() ? spec.max_gain() : spec.spectral_radius();
    const float min_gain = spec.has_min_gain() ? spec.min_gain() : 0.0f;
    // Thin U and V have min(rows, cols) columns, one per singular value, so the product below has
    // the shape of m again.
    Eigen::JacobiSVD<Matrix, Eigen::ColPivHouseholderQRPreconditioner> svd(
        m, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Eigen::VectorXf s = svd.singularValues();
    CHECK_LE(min_gain, spec.max_gain())
        << min_gain << "<=" << spec.max_gain();
    const float scale = spec.has_spectral_radius() && s.size() > 0
                            ? spec.spectral_radius() / s(0)
                            : 1.0f;
    LOG(INFO) << "Gain scale-to-max " << spec.spectral_radius() << " scale "
              << scale << "  max " << max_gain << " min " << min_gain;
    if (s.size() > 0) {
      LOG(INFO) << rows << "x" << cols << " matrix has " << s.size()
                << " singular values: " << s(s.size() - 1) << ".." << s(0);
    }
    VLOG(1) << s.transpose();
    if (scale != 1.0f) s *= scale;
    // Clamping follows scaling: with radius 2 and gains 0.5 to 1.5, the largest value is scaled to
    // 2 and then cut to 1.5.
    s = s.cwiseMax(min_gain).cwiseMin(max_gain);
    m = svd.matrixU() * s.asDiagonal() * svd.matrixV().transpose();
  }
  if (spec.has_offset()) m.array() += spec.offset();
  if (spec.has_sparsity()) {
    Matrix w(rows, cols);
    SetUniform(&w);
    // Draws spread evenly over -1 to 1, so sparsity 0.3 gives threshold -0.4 and zeroes about 30%
    // of the entries.
    const float threshold = 2.0f * spec.sparsity() - 1.0f;
    m = (w.array() < threshold).select(0.0f, m);
  }
  if (spec.has_identity()) {
    for (int j = 0; j < std::min(rows, cols); ++j) m(j, j) += spec.identity();
  }
  CHECK_EQ(m.rows(), rows);
  CHECK_EQ(m.cols(), cols);
  return m;
}

}  // namespace lstm_portable
