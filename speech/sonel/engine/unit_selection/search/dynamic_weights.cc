/*
 * Averages the products of feature costs over the rows, takes the leading eigenvectors of that
 * symmetric matrix and projects a vector of ones onto their span to get one weight per feature.
 */
#include "speech/sonel/engine/unit_selection/search/dynamic_weights.h"

#include "Eigen/Dense"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

bool ComputeDynamicWeightVector(const std::vector<float>& m, int rows, int features, int k,
                                float ratio, bool clamp, std::vector<float>* w,
                                std::vector<float>* p) {
  typedef Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> Matrix;
  // A view, not a copy: m must hold rows * features floats, and rows must be above 0 for the
  // division below.
  const Eigen::Map<const Matrix> costs(m.data(), rows, features);
  const Eigen::MatrixXf a = (costs.transpose() * costs) / static_cast<float>(rows);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXf> solver(a);
  if (solver.info() != Eigen::Success) {
    SONEL_ERROR("Eigen solver failed: %d", static_cast<int>(solver.info()));
    return false;
  }
  const Eigen::VectorXf& values = solver.eigenvalues();  // ascending
  // With eigenvalues 1, 3, 6 and ratio 0.8 the limit is 8: 6 does not pass it, 6 + 3 = 9 does, so
  // k becomes 2.
  if (k < 0) {
    const float sum = values.sum();
    k = features;
    if (sum > 0) {
      float running = 0;
      for (int i = features - 1, added = 1; i >= 0; --i, ++added) {
        running += values(i);
        if (running > ratio * sum) {
          k = added;
          break;
        }
      }
    } else {
      // All-zero costs leave no sum to share out, so a single eigenvector is used.
      k = 1;
    }
    SONEL_INFO("Including: %d eigenvector subspace.", k);
  }
  // rightCols cannot take more columns than exist.
  if (k > features) k = features;
  const Eigen::MatrixXf v = solver.eigenvectors().rightCols(k);
  const Eigen::MatrixXf projection = v * v.transpose();
  // Each weight is a row sum of the projection.
  const Eigen::VectorXf weights = projection * Eigen::VectorXf::Ones(features);
  w->assign(features, 0.0f);
  p->assign(static_cast<size_t>(features) * features, 0.0f);
  for (int i = 0; i < features; ++i) {
    (*w)[i] = clamp && weights(i) < 0 ? 0.0f : weights(i);
    for (int j = 0; j < features; ++j)
      (*p)[static_cast<size_t>(i) * features + j] = projection(i, j);
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
