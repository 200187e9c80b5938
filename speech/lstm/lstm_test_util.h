// Test helpers of the CPU network: random matrices, their `lstm` weight
// matrices, and naive double-precision references written from the layer
// definitions (one slot at a time, plain loops).
#ifndef SPEECH_LSTM_LSTM_TEST_UTIL_H_
#define SPEECH_LSTM_LSTM_TEST_UTIL_H_

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "Eigen/Core"
#include "speech/lstm/model.pb.h"

namespace portable_lstm {
namespace testing {

inline Eigen::MatrixXd RandomMatrix(int rows, int columns, std::mt19937* rng, double scale = 0.5) {
  std::uniform_real_distribution<double> uniform(-scale, scale);
  Eigen::MatrixXd m(rows, columns);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) m(r, c) = static_cast<float>(uniform(*rng));
  }
  return m;
}

// Column c of `m` as column vector c.
inline lstm::WeightMatrix ToWeightMatrix(const std::string& name, const Eigen::MatrixXd& m) {
  lstm::WeightMatrix out;
  out.set_name(name);
  for (int c = 0; c < m.cols(); ++c) {
    lstm::ColumnVector* column = out.add_column_vector();
    for (int r = 0; r < m.rows(); ++r) column->add_value(static_cast<float>(m(r, c)));
  }
  return out;
}

inline void AddMatrix(lstm::SerializedModel* model, const std::string& name,
                      const Eigen::MatrixXd& m) {
  *model->mutable_parameters()->add_weight_matrix() = ToWeightMatrix(name, m);
}

inline double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The weights of an LSTM layer; gate blocks of 4n rows: output gate, cell
// input, forget gate, input gate. An empty projection means none.
struct LstmWeights {
  Eigen::MatrixXd input, recurrent, projection, bias, ic, fc, oc;
  double cell_limit = 50;
};

// One time step of one slot: updates the cell state `c` and the output `y`.
inline void ReferenceLstmStep(const LstmWeights& w, const Eigen::VectorXd& x, Eigen::VectorXd* c,
                              Eigen::VectorXd* y) {
  const int n = static_cast<int>(c->size());
  Eigen::VectorXd g(4 * n);
  for (int r = 0; r < 4 * n; ++r) {
    double sum = w.bias(r, 0);
    for (int j = 0; j < x.size(); ++j) sum += w.input(r, j) * x(j);
    for (int j = 0; j < y->size(); ++j) sum += w.recurrent(r, j) * (*y)(j);
    g(r) = sum;
  }
  Eigen::VectorXd m(n);
  for (int j = 0; j < n; ++j) {
    const double old = (*c)(j);
    const double i = Sigmoid(g(3 * n + j) + old * w.ic(j, 0));
    const double f = Sigmoid(g(2 * n + j) + old * w.fc(j, 0));
    const double u = std::tanh(g(n + j));
    const double next = std::max(-w.cell_limit, std::min(w.cell_limit, f * old + u * i));
    (*c)(j) = next;
    m(j) = std::tanh(next) * Sigmoid(g(j) + next * w.oc(j, 0));
  }
  if (w.projection.size() == 0) {
    *y = m;
  } else {
    Eigen::VectorXd p(w.projection.rows());
    for (int o = 0; o < p.size(); ++o) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += w.projection(o, j) * m(j);
      p(o) = sum;
    }
    *y = p;
  }
}

}  // namespace testing
}  // namespace portable_lstm

#endif  // SPEECH_LSTM_LSTM_TEST_UTIL_H_
