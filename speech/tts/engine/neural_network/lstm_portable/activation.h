// Non-linearities of the layer-graph network.
//
// An activation maps a layer's net input x to its output y (Forward) and, in
// training, the output y and the error dy at the output to the error dx at
// the net input (Backward). Every function works element by element except
// softmax, which works on each column (one frame of one batch entry).
//
//   std::unique_ptr<Activation> a(Activation::Create(ACTIVATION_TANH));
//   Matrix y = a->Forward(x);
//   Matrix dx = a->Backward(y, dy);
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ACTIVATION_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ACTIVATION_H_

#include <cmath>

#include "speech/tts/engine/neural_network/lstm_portable/matrix.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.pb.h"

namespace lstm_portable {

class Activation {
 public:
  // A new activation owned by the caller; null, after the WARNING line
  // "Unknown activation function type: " and the number, for
  // ACTIVATION_EXPONENTIAL and for values outside the enum.
  static Activation* Create(ActivationType type);

  virtual ~Activation() = default;
  // y of x's shape.
  virtual Matrix Forward(const Matrix& x) const = 0;
  // dx of y's shape; dy is read in y's element order and must hold at least
  // as many elements (a fatal check).
  virtual Matrix Backward(const Matrix& y, const Matrix& dy) const = 0;
};

// The element functions. (Eigen declares functors named scalar_tanh_op and
// scalar_logistic_op of its own, which do not clamp; these live here.) v is x
// clamped to [-30, 30], where x >= 30 and NaN count as 30. Each function also
// applies itself to a whole matrix (Apply): the ones that need the library's
// exp and log loop over the elements, the others are Eigen array
// expressions of the same arithmetic.
namespace activation_ops {

inline float Clamp30(float x) {
  return x < 30.0f ? (x > -30.0f ? x : -30.0f) : 30.0f;
}

// Apply of a forward function: the scalar function over the storage order.
template <typename Op>
struct ForwardLoop {
  static Matrix Apply(const Matrix& x) {
    Matrix y(x.rows(), x.cols());
    const Op op;
    const float* in = x.data();
    float* out = y.data();
    for (Eigen::Index i = 0, n = x.size(); i < n; ++i) out[i] = op(in[i]);
    return y;
  }
};

using ErrorMap = Eigen::Map<const Matrix>;

struct scalar_logistic_op : ForwardLoop<scalar_logistic_op> {
  float operator()(float x) const {
    return 1.0f / (1.0f + std::exp(-Clamp30(x)));
  }
};
struct scalar_logistic_derivative_op {
  float operator()(float y, float dy) const { return (y * dy) * (1.0f - y); }
  static Matrix Apply(const Matrix& y, const ErrorMap& dy) {
    return (y.array() * dy.array()) * (1.0f - y.array());
  }
};
struct scalar_tanh_op : ForwardLoop<scalar_tanh_op> {
  float operator()(float x) const {
    const float e = std::exp(2.0f * Clamp30(x));
    return (e - 1.0f) / (e + 1.0f);
  }
};
struct scalar_tanh_derivative_op {
  float operator()(float y, float dy) const { return (1.0f - y * y) * dy; }
  static Matrix Apply(const Matrix& y, const ErrorMap& dy) {
    return (1.0f - y.array() * y.array()) * dy.array();
  }
};
struct scalar_rectifier_op {
  // NaN passes through; -0.0 becomes +0.
  float operator()(float x) const { return x <= 0.0f ? 0.0f : x; }
  // The same without branches: a NaN-propagating max with 0, and + 0.0f
  // turns a -0.0 into +0.
  static Matrix Apply(const Matrix& x) {
    using Max = Eigen::internal::scalar_max_op<float, float, Eigen::PropagateNaN>;
    return x.array().binaryExpr(Eigen::ArrayXXf::Zero(x.rows(), x.cols()),
                                Max()) +
           0.0f;
  }
};
struct scalar_rectifier_derivative_op {
  float operator()(float y, float dy) const { return y > 0.0f ? dy : 0.0f; }
  static Matrix Apply(const Matrix& y, const ErrorMap& dy) {
    return (y.array() > 0.0f).select(dy.array(), 0.0f);
  }
};
struct scalar_softplus_op : ForwardLoop<scalar_softplus_op> {
  float operator()(float x) const { return std::log(std::exp(x) + 1.0f); }
};
struct scalar_softplus_derivative_op {
  float operator()(float y, float dy) const {
    return (1.0f - std::exp(-y)) * dy;
  }
  static Matrix Apply(const Matrix& y, const ErrorMap& dy) {
    Matrix dx(y.rows(), y.cols());
    const scalar_softplus_derivative_op op;
    for (Eigen::Index i = 0, n = y.size(); i < n; ++i) {
      dx.data()[i] = op(y.data()[i], dy.data()[i]);
    }
    return dx;
  }
};
struct scalar_softsign_op {
  // In double precision, rounded to single.
  float operator()(float x) const {
    const double d = x;
    return static_cast<float>(d / (1.0 + std::fabs(d)));
  }
  static Matrix Apply(const Matrix& x) {
    const Eigen::ArrayXXd d = x.cast<double>().array();
    return (d / (1.0 + d.abs())).cast<float>();
  }
};
struct scalar_softsign_derivative_op {
  float operator()(float y, float dy) const {
    const float a = 1.0f - std::fabs(y);
    return a * a * dy;
  }
  static Matrix Apply(const Matrix& y, const ErrorMap& dy) {
    const Eigen::ArrayXXf a = 1.0f - y.array().abs();
    return a * a * dy.array();
  }
};

}  // namespace activation_ops

class LinearActivation : public Activation {
 public:
  Matrix Forward(const Matrix& x) const override;
  Matrix Backward(const Matrix& y, const Matrix& dy) const override;
};

class SoftmaxActivation : public Activation {
 public:
  Matrix Forward(const Matrix& x) const override;
  Matrix Backward(const Matrix& y, const Matrix& dy) const override;
};

// An element-wise activation from a forward and a backward element function.
template <typename ForwardOp, typename BackwardOp>
class GenericActivation : public Activation {
 public:
  Matrix Forward(const Matrix& x) const override;
  Matrix Backward(const Matrix& y, const Matrix& dy) const override;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_ACTIVATION_H_
