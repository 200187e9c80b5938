/*
 * Builds the activation that an ActivationType selects and runs its forward and backward passes.
 * Create pairs element functions from activation_ops in a GenericActivation, or picks the linear
 * or softmax class. Every Backward views dy through ErrorInShapeOf and works from the output y,
 * not from x, so a caller keeps what Forward returned. The objects hold no state between calls.
 */
#include "speech/tts/engine/neural_network/lstm_portable/activation.h"

#include <vector>

#include "speech/portable/compat/logging.h"

namespace lstm_portable {
namespace {

// dy viewed in y's shape (its first y.size() elements in storage order).
Eigen::Map<const Matrix> ErrorInShapeOf(const Matrix& y, const Matrix& dy) {
  // A shorter dy would make the map read past its end. A longer one passes: for a 2 x 3 y and 8
  // errors, the first 6 are used.
  CHECK_GE(dy.size(), y.size());
  return Eigen::Map<const Matrix>(dy.data(), y.rows(), y.cols());
}

}  // namespace

// These members are defined here, not in the header, so the op pairs named in Create are the ones
// instantiated.
template <typename ForwardOp, typename BackwardOp>
Matrix GenericActivation<ForwardOp, BackwardOp>::Forward(
    const Matrix& x) const {
  return ForwardOp::Apply(x);
}

template <typename ForwardOp, typename BackwardOp>
Matrix GenericActivation<ForwardOp, BackwardOp>::Backward(
    const Matrix& y, const Matrix& dy) const {
  return BackwardOp::Apply(y, ErrorInShapeOf(y, dy));
}

Matrix LinearActivation::Forward(const Matrix& x) const { return x; }

Matrix LinearActivation::Backward(const Matrix& y, const Matrix& dy) const {
  return ErrorInShapeOf(y, dy);
}

Matrix SoftmaxActivation::Forward(const Matrix& x) const {
  Matrix y(x.rows(), x.cols());
  std::vector<float> e(x.rows());
  for (Eigen::Index c = 0; c < x.cols(); ++c) {
    if (x.rows() == 0) break;
    // Subtracting the column's maximum makes the largest term exp(0) = 1, so large inputs do not
    // overflow: {1000, 1000} gives terms {1, 1}, s = 2 and y = {0.5, 0.5}.
    float m = x(0, c);
    for (Eigen::Index k = 1; k < x.rows(); ++k) {
      if (x(k, c) > m) m = x(k, c);
    }
    float s = 0.0f;
    for (Eigen::Index k = 0; k < x.rows(); ++k) {
      e[k] = std::exp(x(k, c) - m);
      s += e[k];
    }
    const float inverse = 1.0f / s;
    for (Eigen::Index k = 0; k < x.rows(); ++k) y(k, c) = inverse * e[k];
  }
  return y;
}

Matrix SoftmaxActivation::Backward(const Matrix& y, const Matrix& dy) const {
  Eigen::Map<const Matrix> e = ErrorInShapeOf(y, dy);
  Matrix dx(y.rows(), y.cols());
  for (Eigen::Index c = 0; c < y.cols(); ++c) {
    // This dot product replaces building the full Jacobian: y = {0.5, 0.5} with errors {1, 0}
    // gives d = 0.5 and dx = {0.25, -0.25}.
    const float d = y.rows() == 0 ? 0.0f : y.col(c).dot(e.col(c));
    dx.col(c) = (e.col(c).array() - d) * y.col(c).array();
  }
  return dx;
}

Activation* Activation::Create(ActivationType type) {
  using namespace activation_ops;  // NOLINT(build/namespaces)
  switch (static_cast<int>(type)) {
    case ACTIVATION_TANH:
      return new GenericActivation<scalar_tanh_op, scalar_tanh_derivative_op>;
    case ACTIVATION_LINEAR:
      return new LinearActivation;
    case ACTIVATION_LOGISTIC:
      return new GenericActivation<scalar_logistic_op,
                                   scalar_logistic_derivative_op>;
    case ACTIVATION_SOFTSIGN:
      return new GenericActivation<scalar_softsign_op,
                                   scalar_softsign_derivative_op>;
    case ACTIVATION_RECTIFIED_LINEAR:
      return new GenericActivation<scalar_rectifier_op,
                                   scalar_rectifier_derivative_op>;
    case ACTIVATION_SOFTMAX:
      return new SoftmaxActivation;
    case ACTIVATION_SOFTPLUS:
      return new GenericActivation<scalar_softplus_op,
                                   scalar_softplus_derivative_op>;
    default:
      LOG(WARNING) << "Unknown activation function type: "
                   << static_cast<int>(type);
      return nullptr;
  }
}

}  // namespace lstm_portable
