// The activations over a 512 x 1000 matrix (512 units, 1000 frames), forward
// and backward, beside the same expressions written with plain Eigen array
// operations in the same run (the baseline).
#include <memory>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/neural_network/lstm_portable/activation.h"

namespace lstm_portable {
namespace {

constexpr int kRows = 512;
constexpr int kCols = 1000;

// The benchmarks pass an index into this array, not an enum value, and kNames must keep the same
// order. A type added here also needs a case in both baselines, or it runs their softmax default.
const ActivationType kTypes[] = {
    ACTIVATION_TANH,     ACTIVATION_LOGISTIC, ACTIVATION_RECTIFIED_LINEAR,
    ACTIVATION_SOFTSIGN, ACTIVATION_SOFTPLUS, ACTIVATION_SOFTMAX};
const char* const kNames[] = {"tanh",     "logistic", "rectifier",
                              "softsign", "softplus", "softmax"};

// Random yields values in [-1, 1], so inputs lie in [-4, 4], where the clamp to [-30, 30] changes
// no value but is still computed.
Matrix Input() { return Matrix::Random(kRows, kCols) * 4.0f; }

Matrix BaselineForward(int type, const Matrix& x) {
  // An unevaluated expression: the clamp runs just in the tanh and logistic cases, which use v.
  const auto v = x.array().max(-30.0f).min(30.0f);
  switch (kTypes[type]) {
    case ACTIVATION_TANH: {
      // Stored in an array because e is read twice below; as an expression, exp would be computed
      // twice per element.
      const Eigen::ArrayXXf e = (2.0f * v).exp();
      return (e - 1.0f) / (e + 1.0f);
    }
    case ACTIVATION_LOGISTIC:
      return (1.0f + (-v).exp()).inverse();
    case ACTIVATION_RECTIFIED_LINEAR:
      return x.array().max(0.0f);
    case ACTIVATION_SOFTSIGN:
      // Single precision, where scalar_softsign_op divides in double, so the last bits can differ.
      return x.array() / (1.0f + x.array().abs());
    case ACTIVATION_SOFTPLUS:
      return (x.array().exp() + 1.0f).log();
    default: {
      const Eigen::ArrayXXf e =
          (x.rowwise() - x.colwise().maxCoeff()).array().exp();
      return e.rowwise() / e.colwise().sum();
    }
  }
}

Matrix BaselineBackward(int type, const Matrix& y, const Matrix& dy) {
  const auto a = y.array();
  const auto e = dy.array();
  switch (kTypes[type]) {
    case ACTIVATION_TANH:
      return (1.0f - a * a) * e;
    case ACTIVATION_LOGISTIC:
      return (a * e) * (1.0f - a);
    case ACTIVATION_RECTIFIED_LINEAR:
      return (a > 0.0f).select(e, 0.0f);
    case ACTIVATION_SOFTSIGN:
      return (1.0f - a.abs()).square() * e;
    case ACTIVATION_SOFTPLUS:
      return (1.0f - (-a).exp()) * e;
    default: {
      // One dot product per column, stored so that the subtraction below applies it to every row.
      const Eigen::RowVectorXf d = y.cwiseProduct(dy).colwise().sum();
      return (dy.rowwise() - d).cwiseProduct(y);
    }
  }
}

void BM_Forward(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  // Creation and input generation stay outside the timed loop; allocating each result is inside
  // it.
  std::unique_ptr<Activation> activation(Activation::Create(kTypes[type]));
  const Matrix x = Input();
  for (auto _ : state) {
    Matrix y = activation->Forward(x);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetLabel(kNames[type]);
  // Counts elements, 512 x 1000 = 512000 per iteration, so the reported rate is per element.
  state.SetItemsProcessed(state.iterations() * x.size());
}

void BM_BaselineForward(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const Matrix x = Input();
  for (auto _ : state) {
    Matrix y = BaselineForward(type, x);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetLabel(kNames[type]);
  state.SetItemsProcessed(state.iterations() * x.size());
}

void BM_Backward(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  std::unique_ptr<Activation> activation(Activation::Create(kTypes[type]));
  // The derivatives are written in terms of the output, so y comes from the same activation's
  // Forward, not from random numbers.
  const Matrix y = activation->Forward(Input());
  const Matrix dy = Matrix::Random(kRows, kCols);
  for (auto _ : state) {
    Matrix dx = activation->Backward(y, dy);
    benchmark::DoNotOptimize(dx.data());
  }
  state.SetLabel(kNames[type]);
  state.SetItemsProcessed(state.iterations() * y.size());
}

void BM_BaselineBackward(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const Matrix y = BaselineForward(type, Input());
  const Matrix dy = Matrix::Random(kRows, kCols);
  for (auto _ : state) {
    Matrix dx = BaselineBackward(type, y, dy);
    benchmark::DoNotOptimize(dx.data());
  }
  state.SetLabel(kNames[type]);
  state.SetItemsProcessed(state.iterations() * y.size());
}

// Arguments 0 to 5 index the six entries of kTypes and kNames; a longer list needs a wider range
// in all four registrations.
BENCHMARK(BM_Forward)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineForward)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Backward)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineBackward)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lstm_portable
