/*
 * Slides a window over a zero-padded copy of the input and reduces each position to one output
 * value, by maximum, mean or p-norm. The base class checks the geometry, sizes the buffers and
 * computes window bounds, while the subclasses supply the reduction and its gradient. A forward
 * pass must come before a backward pass, because the gradients read the output shape and, for max
 * and Lp, the winners or power sums that the forward pass left behind.
 */
#include "speech/tts/engine/neural_network/lstm_portable/pooling_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "speech/portable/compat/logging.h"

namespace lstm_portable {

namespace {

// The largest stride, pooling size or pad (keeps the padded sizes in an
// int).
constexpr int kMostGeometry = 1 << 20;

// ceil(a / b) for a >= 0, b >= 1.
int CeilDiv(int a, int b) { return a / b + (a % b > 0 ? 1 : 0); }

}  // namespace

// The caller owns the returned layer. A layer whose settings were refused is still returned, so
// valid() has to be asked before use.
Layer* PoolingLayer::Create(const LayerSpec& spec, NeuralNetwork* network) {
  CHECK(spec.HasExtension(PoolingLayerSpec::ext));
  switch (spec.GetExtension(PoolingLayerSpec::ext).pooling_type()) {
    case PoolingLayerSpec::AVG_POOLING:
      return new AveragePoolingLayer(spec, network);
    case PoolingLayerSpec::LP_POOLING:
      return new LpPoolingLayer(spec, network);
    default:
      return new MaxPoolingLayer(spec, network);
  }
}

// Refuse does not leave the constructor, so the checks run on and several bad fields can each be
// reported. A refused field keeps its in-class default (1 for strides and sizes, 0 for pads), so
// num_output_units never divides by zero even on a refused layer.
PoolingLayer::PoolingLayer(const LayerSpec& spec, NeuralNetwork* network)
    : Layer(spec, network) {
  CHECK(spec.HasExtension(PoolingLayerSpec::ext));
  if (spec.activation() != ACTIVATION_LINEAR) {
    Refuse("Check failed: spec.activation()==ACTIVATION_LINEAR " +
           std::to_string(spec.activation()) + "==" +
           std::to_string(ACTIVATION_LINEAR));
  }
  pooling_spec_ = spec.GetExtension(PoolingLayerSpec::ext);
  struct Field {
    const char* name;
    int value;
    int least;
    int* member;
  } fields[] = {
      {"row_stride", pooling_spec_.row_stride(), 1, &row_stride_},
      {"col_stride", pooling_spec_.col_stride(), 1, &col_stride_},
      {"row_pooling_size", pooling_spec_.row_pooling_size(), 1,
       &row_pooling_size_},
      {"col_pooling_size", pooling_spec_.col_pooling_size(), 1,
       &col_pooling_size_},
      {"row_pad", pooling_spec_.row_pad(), 0, &row_pad_},
      {"col_pad", pooling_spec_.col_pad(), 0, &col_pad_},
  };
  for (const Field& field : fields) {
    if (field.value < field.least) {
      Refuse(std::string(field.name) + " " + std::to_string(field.value) +
             " is below " + std::to_string(field.least));
    } else if (field.value > kMostGeometry) {
      Refuse(std::string(field.name) + " " + std::to_string(field.value) +
             " is above " + std::to_string(kMostGeometry));
    } else {
      *field.member = field.value;
    }
  }
}

PoolingLayer::~PoolingLayer() = default;

// The pooling size plays no part: 7 units with pad 1 and stride 2 give ceil(9 / 2) = 5 rows.
// Rounding up keeps a last window that is only partly filled.
int PoolingLayer::num_output_units(const std::string&) const {
  return CeilDiv(num_input_units() + 2 * row_pad_, row_stride_);
}

void PoolingLayer::ForwardPass(const Matrix& input) {
  CHECK_EQ(batch_size_, 1);
  CHECK_EQ(in_connections_.size(), 1);
  const int n = static_cast<int>(input.rows());
  const int frames = static_cast<int>(input.cols());
  const int rows = num_output_units(kDefaultOutputEndpoint);
  const int cols = CeilDiv(frames + 2 * col_pad_, col_stride_);
  padded_ = Matrix::Zero(n + 2 * row_pad_, frames + 2 * col_pad_);
  padded_.block(row_pad_, col_pad_, n, frames) = input;
  // The subclasses take their loop bounds from y_, so it must have its final shape before they
  // run.
  y_ = Matrix::Zero(rows, cols);
  ComputePooledActivation();
}

// For r and c inside y_ the corner lies inside padded_, so the window has at least one cell. With
// 9 padded rows, stride 2 and size 3, row 4 starts at 8 and is cut to 1 row.
void PoolingLayer::Window(int r, int c, int* first_row, int* first_col,
                          int* rows, int* cols) const {
  *first_row = r * row_stride_;
  *first_col = c * col_stride_;
  *rows = std::min(static_cast<int>(padded_.rows()) - *first_row,
                   row_pooling_size_);
  *cols = std::min(static_cast<int>(padded_.cols()) - *first_col,
                   col_pooling_size_);
}

// Reads its limits from dy_, which must already have the input's shape. With 7 input rows, pad 1,
// stride 2 and size 3, row 0 spans -1 to 2 and is clipped to first row 0, 2 rows; row 4 starts at
// 7, past the input, and gets 0 rows.
void PoolingLayer::ComputeOriginalPoolingRegion(int row, int col,
                                                int* first_row,
                                                int* first_col, int* rows,
                                                int* cols) const {
  const int r0 = row * row_stride_ - row_pad_;
  const int c0 = col * col_stride_ - col_pad_;
  const int r1 = std::min(r0 + row_pooling_size_, static_cast<int>(dy_.rows()));
  const int c1 = std::min(c0 + col_pooling_size_, static_cast<int>(dy_.cols()));
  *first_row = std::max(r0, 0);
  *first_col = std::max(c0, 0);
  *rows = std::max(r1 - *first_row, 0);
  *cols = std::max(c1 - *first_col, 0);
}

void PoolingLayer::BackwardPass() {
  CHECK_GT(out_connections_.size(), 0);
  SetIncomingWeightsToIdentity();
  Matrix error;
  ComputeOutputError(kDefaultOutputEndpoint, &error);
  // The gradients index the winners and power sums, which are shaped like y_, by positions in the
  // error, so the shapes must agree.
  CHECK(error.rows() == y_.rows() && error.cols() == y_.cols())
      << " error " << error.rows() << "x" << error.cols() << " vs output "
      << y_.rows() << "x" << y_.cols();
  // Zeroed before the gradient step because the subclasses add into it and the region computation
  // uses its size.
  dy_ = Matrix::Zero(x_.rows(), x_.cols());
  ComputePoolingGradient(error);
}

MaxPoolingLayer::MaxPoolingLayer(const LayerSpec& spec, NeuralNetwork* network)
    : PoolingLayer(spec, network) {}

MaxPoolingLayer::~MaxPoolingLayer() = default;

void MaxPoolingLayer::ComputePooledActivation() {
  winner_rows_ = Matrix::Zero(y_.rows(), y_.cols());
  winner_cols_ = Matrix::Zero(y_.rows(), y_.cols());
  for (int c = 0; c < y_.cols(); ++c) {
    for (int r = 0; r < y_.rows(); ++r) {
      int i0, k0, h, w;
      Window(r, c, &i0, &k0, &h, &w);
      float best = -std::numeric_limits<float>::max();
      int best_row = i0, best_col = k0;
      bool any = false;
      for (int k = k0; k < k0 + w; ++k) {
        for (int i = i0; i < i0 + h; ++i) {
          // The first cell is taken whatever its value; after that the strict comparison lets the
          // earlier cell keep a tie, so a tied window sends its error to one cell only.
          if (!any || padded_(i, k) > best) {
            best = padded_(i, k);
            best_row = i;
            best_col = k;
            any = true;
          }
        }
      }
      y_(r, c) = any ? best : 0.0f;
      winner_rows_(r, c) = static_cast<float>(best_row - row_pad_);
      winner_cols_(r, c) = static_cast<float>(best_col - col_pad_);
    }
  }
}

void MaxPoolingLayer::ComputePoolingGradient(const Matrix& gradient) {
  for (int c = 0; c < gradient.cols(); ++c) {
    for (int r = 0; r < gradient.rows(); ++r) {
      const int i = static_cast<int>(winner_rows_(r, c));
      const int k = static_cast<int>(winner_cols_(r, c));
      // A winner in the padding has coordinates outside the input, such as -1 with pad 1, and its
      // error is dropped here.
      if (i >= 0 && i < dy_.rows() && k >= 0 && k < dy_.cols()) {
        // Added, not assigned, since overlapping windows can share a winner.
        dy_(i, k) += gradient(r, c);
      }
    }
  }
}

AveragePoolingLayer::AveragePoolingLayer(const LayerSpec& spec,
                                         NeuralNetwork* network)
    : PoolingLayer(spec, network) {}

AveragePoolingLayer::~AveragePoolingLayer() = default;

void AveragePoolingLayer::ComputePooledActivation() {
  for (int c = 0; c < y_.cols(); ++c) {
    for (int r = 0; r < y_.rows(); ++r) {
      int i0, k0, h, w;
      Window(r, c, &i0, &k0, &h, &w);
      if (h < 1 || w < 1) continue;
      // The divisor counts padding cells but not cells cut off at the edge: a 2 by 2 window with
      // one input cell v and three padding zeros gives v / 4.
      y_(r, c) = padded_.block(i0, k0, h, w).sum() / static_cast<float>(h * w);
    }
  }
}

void AveragePoolingLayer::ComputePoolingGradient(const Matrix& gradient) {
  for (int c = 0; c < gradient.cols(); ++c) {
    for (int r = 0; r < gradient.rows(); ++r) {
      int i0, k0, a, b;
      ComputeOriginalPoolingRegion(r, c, &i0, &k0, &a, &b);
      // A window wholly in the padding has no input cell to receive error, and its zero area must
      // not become the divisor.
      if (a < 1 || b < 1) continue;
      dy_.block(i0, k0, a, b).array() +=
          gradient(r, c) / static_cast<float>(a * b);
    }
  }
}

LpPoolingLayer::LpPoolingLayer(const LayerSpec& spec, NeuralNetwork* network)
    : PoolingLayer(spec, network) {
  norm_degree_ = pooling_spec_.norm_degree();
  if (norm_degree_ < 1) {
    Refuse("norm_degree " + std::to_string(norm_degree_) + " is below 1");
    // Keeps 1.0 / norm_degree_ finite if a refused layer is run anyway.
    norm_degree_ = 1;
  }
}

LpPoolingLayer::~LpPoolingLayer() = default;

void LpPoolingLayer::ComputePooledActivation() {
  power_sums_ = Matrix::Zero(y_.rows(), y_.cols());
  const float p = static_cast<float>(norm_degree_);
  const float inverse = static_cast<float>(1.0 / norm_degree_);
  for (int c = 0; c < y_.cols(); ++c) {
    for (int r = 0; r < y_.rows(); ++r) {
      int i0, k0, h, w;
      Window(r, c, &i0, &k0, &h, &w);
      if (h < 1 || w < 1) continue;
      float s = 0.0f;
      for (int k = k0; k < k0 + w; ++k) {
        for (int i = i0; i < i0 + h; ++i) s += std::pow(padded_(i, k), p);
      }
      // pow of a negative base with a fractional exponent is NaN, so the root is taken of the
      // magnitude and the sign put back: s = -7 with degree 3 gives about -1.913. A sum of 0 takes
      // the -1 branch and still yields zero.
      const float sign = s > 0.0f ? 1.0f : -1.0f;
      y_(r, c) = sign * std::pow(sign * s, inverse);
      power_sums_(r, c) = s;
    }
  }
}

// The derivative of s^(1/p) by x is x^(p-1) * y / s. For degree 2 and inputs 3 and 4, s = 25 and y
// = 5, so the cell holding 3 gets about 3 * 5 / 25 = 0.6 of the error. Padding cells can be left
// out of the loop, as they added 0 to s.
void LpPoolingLayer::ComputePoolingGradient(const Matrix& gradient) {
  const float inverse = static_cast<float>(1.0 / norm_degree_);
  const float power = static_cast<float>(norm_degree_ - 1);
  for (int c = 0; c < gradient.cols(); ++c) {
    for (int r = 0; r < gradient.rows(); ++r) {
      int i0, k0, a, b;
      ComputeOriginalPoolingRegion(r, c, &i0, &k0, &a, &b);
      if (a < 1 || b < 1) continue;
      const float s = power_sums_(r, c);
      const float sign = s > 0.0f ? 1.0f : -1.0f;
      const float y = sign * std::pow(sign * s, inverse);
      // The small addend keeps a window of all zeros, where s is 0, from dividing by zero.
      const float divisor = static_cast<float>(static_cast<double>(s) + 0.001);
      for (int k = k0; k < k0 + b; ++k) {
        for (int i = i0; i < i0 + a; ++i) {
          dy_(i, k) += std::pow(x_(i, k), power) * y * gradient(r, c) / divisor;
        }
      }
    }
  }
}

}  // namespace lstm_portable
