// Max, average and Lp pooling against nested-loop references, and their
// input errors against central differences and the layer's own formulas.
#include "speech/tts/engine/neural_network/lstm_portable/pooling_layer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <android/host_log_sink.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/neural_network/lstm_portable/input_layer.h"
#include "speech/tts/engine/neural_network/lstm_portable/layer_test_util.h"
#include "speech/tts/engine/neural_network/lstm_portable/output_layer.h"

namespace lstm_portable {
namespace {

using ::testing::HasSubstr;
using testing::Filled;
using testing::Graph;
using testing::InputSpec;
using testing::NumericalGradient;
using testing::RelativeError;
using testing::Spec;

struct Geometry {
  int row_stride, row_size, col_stride, col_size, row_pad, col_pad;
};

LayerSpec PoolSpec(int units, const Geometry& g,
                   PoolingLayerSpec::PoolingType type, int degree = 2) {
  LayerSpec spec = Spec("pool", units);
  PoolingLayerSpec* p = spec.MutableExtension(PoolingLayerSpec::ext);
  p->set_row_stride(g.row_stride);
  p->set_row_pooling_size(g.row_size);
  p->set_col_stride(g.col_stride);
  p->set_col_pooling_size(g.col_size);
  p->set_row_pad(g.row_pad);
  p->set_col_pad(g.col_pad);
  p->set_pooling_type(type);
  p->set_norm_degree(degree);
  return spec;
}

// The reference: output (r, c) reduces the values at padded positions
// (r * rs + i, c * cs + k), i < row size, k < column size, that lie inside
// the padded input, in column-major order; positions in the padding are 0.
float Reference(const Matrix& x, const Geometry& g,
                PoolingLayerSpec::PoolingType type, int degree, int r,
                int c) {
  std::vector<float> values;
  const int padded_rows = static_cast<int>(x.rows()) + 2 * g.row_pad;
  const int padded_cols = static_cast<int>(x.cols()) + 2 * g.col_pad;
  for (int k = 0; k < g.col_size; ++k) {
    for (int i = 0; i < g.row_size; ++i) {
      const int pr = r * g.row_stride + i, pc = c * g.col_stride + k;
      if (pr >= padded_rows || pc >= padded_cols) continue;
      const int xr = pr - g.row_pad, xc = pc - g.col_pad;
      const bool inside = xr >= 0 && xr < x.rows() && xc >= 0 && xc < x.cols();
      values.push_back(inside ? x(xr, xc) : 0.0f);
    }
  }
  if (type == PoolingLayerSpec::MAX_POOLING) {
    float best = values[0];
    for (float v : values) best = v > best ? v : best;
    return best;
  }
  double sum = 0.0;
  for (float v : values) sum += std::pow(double(v), type == PoolingLayerSpec::LP_POOLING ? degree : 1);
  if (type == PoolingLayerSpec::AVG_POOLING) return float(sum / values.size());
  return float(sum > 0 ? std::pow(sum, 1.0 / degree) : -std::pow(-sum, 1.0 / degree));
}

// in -> pool -> out (linear, squared error, no bias); the pool's incoming
// weights start as the identity (the layer sets them so in training).
struct Chain {
  Chain(int rows, int out_units, const LayerSpec& pool_spec) {
    in = g.Add(new InputLayer(InputSpec("in", rows), &g.nn));
    pool = static_cast<PoolingLayer*>(
        g.Add(PoolingLayer::Create(pool_spec, &g.nn)));
    LayerSpec out_spec = Spec("out", out_units);
    out_spec.MutableExtension(OutputLayerSpec::ext)
        ->set_loss_function(LOSS_SQUARED_ERROR);
    out = g.Add(new OutputLayer(out_spec, &g.nn));
    g.Connect(in, pool);
    g.Connect(pool, out);
    g.nn.param("pool_in").setIdentity();
    testing::Fill(&g.nn.param("out_pool"), 11);
  }
  Matrix Forward(const Matrix& x) {
    in->SetOutput("defaultOut", x);
    pool->ResetForNewSequence(static_cast<int>(x.cols()));
    pool->ForwardPass();
    const Matrix y = pool->Output("defaultOut").dense();
    out->ResetForNewSequence(static_cast<int>(y.cols()));
    out->ForwardPass();
    return y;
  }
  double Loss(const Matrix& x, const Matrix& target) {
    Forward(x);
    return 0.5 * (out->Output("defaultOut").dense() - target)
                     .cast<double>()
                     .squaredNorm();
  }
  // The input error, and in `pool_error` the error arriving at the pool.
  Matrix Backward(const Matrix& x, const Matrix& target, Matrix* pool_error) {
    Forward(x);
    out->SetDenseTarget(target);
    out->BackwardPass();
    *pool_error = g.nn.const_param("out_pool").transpose() * out->output_error();
    pool->BackwardPass();
    Matrix error;
    EXPECT_TRUE(in->ComputeOutputError("defaultOut", &error));
    return error;
  }
  Graph g;
  InputLayer* in;
  PoolingLayer* pool;
  OutputLayer* out;
};

const PoolingLayerSpec::PoolingType kTypes[] = {
    PoolingLayerSpec::MAX_POOLING, PoolingLayerSpec::AVG_POOLING,
    PoolingLayerSpec::LP_POOLING};

const Geometry kGeometries[] = {
    {2, 4, 2, 4, 0, 0},  // the defaults
    {1, 2, 1, 3, 0, 0},  // overlapping windows
    {3, 2, 2, 2, 0, 0},  // gaps between windows
    {2, 3, 2, 2, 1, 1},  // windows over the padding
    {2, 2, 3, 4, 2, 1},
};

TEST(PoolingLayerTest, OutputsMatchTheNestedLoopReference) {
  for (PoolingLayerSpec::PoolingType type : kTypes) {
    for (int degree : {2, 3}) {
      if (degree == 3 && type != PoolingLayerSpec::LP_POOLING) continue;
      for (const Geometry& geometry : kGeometries) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " degree " << degree << " stride "
                     << geometry.row_stride << " pad " << geometry.row_pad);
        const int rows = 7, frames = 6;
        Chain chain(rows, 2, PoolSpec(rows, geometry, type, degree));
        ASSERT_TRUE(chain.pool->valid());
        const Matrix x = Filled(rows, frames, 3);
        const Matrix y = chain.Forward(x);
        const int out_rows =
            (rows + 2 * geometry.row_pad + geometry.row_stride - 1) /
            geometry.row_stride;
        const int out_cols =
            (frames + 2 * geometry.col_pad + geometry.col_stride - 1) /
            geometry.col_stride;
        ASSERT_EQ(y.rows(), out_rows);
        ASSERT_EQ(y.cols(), out_cols);
        EXPECT_EQ(chain.pool->num_output_units("defaultOut"), out_rows);
        for (int c = 0; c < out_cols; ++c) {
          for (int r = 0; r < out_rows; ++r) {
            EXPECT_NEAR(y(r, c), Reference(x, geometry, type, degree, r, c),
                        1e-5)
                << r << "," << c;
          }
        }
      }
    }
  }
}

TEST(PoolingLayerTest, EdgeCases) {
  Graph g;
  // Defaults: 40 rows give 20 whatever the pooling size.
  for (int size : {4, 1, 9}) {
    LayerSpec spec = Spec("pool", 40);
    spec.MutableExtension(PoolingLayerSpec::ext)->set_row_pooling_size(size);
    std::unique_ptr<Layer> pool(PoolingLayer::Create(spec, &g.nn));
    EXPECT_EQ(pool->num_output_units("defaultOut"), 20) << size;
  }
  // The type picks the class; absent is max.
  LayerSpec spec = Spec("pool", 4);
  spec.MutableExtension(PoolingLayerSpec::ext);
  std::unique_ptr<Layer> max(PoolingLayer::Create(spec, &g.nn));
  EXPECT_NE(dynamic_cast<MaxPoolingLayer*>(max.get()), nullptr);
  spec.MutableExtension(PoolingLayerSpec::ext)
      ->set_pooling_type(PoolingLayerSpec::AVG_POOLING);
  std::unique_ptr<Layer> avg(PoolingLayer::Create(spec, &g.nn));
  EXPECT_NE(dynamic_cast<AveragePoolingLayer*>(avg.get()), nullptr);
  spec.MutableExtension(PoolingLayerSpec::ext)
      ->set_pooling_type(PoolingLayerSpec::LP_POOLING);
  std::unique_ptr<Layer> lp(PoolingLayer::Create(spec, &g.nn));
  EXPECT_NE(dynamic_cast<LpPoolingLayer*>(lp.get()), nullptr);

  const Geometry padded = {2, 2, 2, 2, 1, 1};
  {
    // Negative values with a padding zero in the window: the zero wins and
    // passes no error back.
    Chain chain(2, 1, PoolSpec(2, padded, PoolingLayerSpec::MAX_POOLING));
    const Matrix x = -Matrix::Ones(2, 2) - Filled(2, 2, 1).cwiseAbs();
    const Matrix y = chain.Forward(x);
    EXPECT_EQ(y, Matrix::Zero(2, 2));
    Matrix pool_error;
    EXPECT_EQ(chain.Backward(x, Matrix::Ones(1, 2), &pool_error),
              Matrix::Zero(2, 2));
    EXPECT_NE(pool_error, Matrix::Zero(2, 2));
  }
  {
    // Lp: a power sum of exactly 0 gives 0; an odd degree lets negative
    // values make a negative sum and a negative output.
    const Geometry whole = {2, 2, 2, 2, 0, 0};
    Chain chain(2, 1, PoolSpec(2, whole, PoolingLayerSpec::LP_POOLING, 3));
    Matrix x(2, 2);
    x << 1, -2,  //
        -1, 1;
    const Matrix y = chain.Forward(x);
    EXPECT_FLOAT_EQ(y(0, 0), -std::cbrt(8.0f - 1.0f + 1.0f - 1.0f));
    Matrix zero_sum(2, 2);
    zero_sum << 1, 0,  //
        -1, 0;
    EXPECT_EQ(chain.Forward(zero_sum)(0, 0), 0.0f);
  }
}

// Max and Lp: a padding zero adds nothing to a window (max: the winner is
// a constant then; Lp: 0^p = 0), so their errors are the central
// differences of the loss even where windows touch the padding; Lp differs
// from them only by its + 0.001 in the divisor (inputs in [1, 3) keep the
// power sums far above it). Average: the forward pass divides by the
// window inside the padded input, the backward pass by its part inside the
// unpadded input, so away from the padding the error is the central
// differences and where a window touches it the error follows the
// layer's formula G(r, c) / (a * b).
TEST(PoolingLayerTest, GradientsMatchCentralDifferencesAndTheFormulas) {
  for (PoolingLayerSpec::PoolingType type : kTypes) {
    for (int degree : {2, 3}) {
      if (degree == 3 && type != PoolingLayerSpec::LP_POOLING) continue;
      for (const Geometry& geometry : kGeometries) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " degree " << degree << " stride "
                     << geometry.row_stride << " pad " << geometry.row_pad);
        const int rows = 7, frames = 6;
        Chain chain(rows, 3, PoolSpec(rows, geometry, type, degree));
        Matrix x = Filled(rows, frames, 5);
        if (type == PoolingLayerSpec::LP_POOLING) x.array() += 2.0f;
        const Matrix y = chain.Forward(x);
        const Matrix target = Filled(3, static_cast<int>(y.cols()), 6);
        Matrix pool_error;
        const Matrix error = chain.Backward(x, target, &pool_error);
        const bool padding = geometry.row_pad > 0 || geometry.col_pad > 0;
        if (type == PoolingLayerSpec::AVG_POOLING && padding) {
          Matrix expected = Matrix::Zero(rows, frames);
          for (int c = 0; c < y.cols(); ++c) {
            for (int r = 0; r < y.rows(); ++r) {
              // The window's cells inside the input.
              std::vector<std::pair<int, int>> cells;
              for (int i = 0; i < rows; ++i) {
                for (int k = 0; k < frames; ++k) {
                  const int di = i + geometry.row_pad - r * geometry.row_stride;
                  const int dk = k + geometry.col_pad - c * geometry.col_stride;
                  if (di >= 0 && di < geometry.row_size && dk >= 0 &&
                      dk < geometry.col_size) {
                    cells.emplace_back(i, k);
                  }
                }
              }
              for (const auto& cell : cells) {
                expected(cell.first, cell.second) +=
                    pool_error(r, c) / static_cast<float>(cells.size());
              }
            }
          }
          EXPECT_LT(RelativeError(error, expected), 1e-5);
          continue;
        }
        const Matrix numerical = NumericalGradient(
            &x, [&]() { return chain.Loss(x, target); },
            type == PoolingLayerSpec::MAX_POOLING ? 2e-3f : 1e-2f);
        EXPECT_LT(RelativeError(error, numerical), 2e-3);
        EXPECT_EQ(chain.g.nn.const_param("pool_in"),
                  Matrix::Identity(rows, rows));
      }
    }
  }
}

TEST(PoolingLayerTest, BadSpecsRefuseTheLayer) {
  struct Case {
    const char* what;
    void (*mutate)(LayerSpec*);
    const char* message;
  } cases[] = {
      {"tanh", [](LayerSpec* s) { s->set_activation(ACTIVATION_TANH); },
       "spec.activation()==ACTIVATION_LINEAR"},
      {"zero stride",
       [](LayerSpec* s) {
         s->MutableExtension(PoolingLayerSpec::ext)->set_row_stride(0);
       },
       "row_stride 0 is below 1"},
      {"zero size",
       [](LayerSpec* s) {
         s->MutableExtension(PoolingLayerSpec::ext)->set_col_pooling_size(0);
       },
       "col_pooling_size 0 is below 1"},
      {"huge pad",
       [](LayerSpec* s) {
         s->MutableExtension(PoolingLayerSpec::ext)->set_row_pad(1 << 30);
       },
       "row_pad 1073741824 is above 1048576"},
      {"negative pad",
       [](LayerSpec* s) {
         s->MutableExtension(PoolingLayerSpec::ext)->set_col_pad(-1);
       },
       "col_pad -1 is below 0"},
      {"Lp degree 0",
       [](LayerSpec* s) {
         s->MutableExtension(PoolingLayerSpec::ext)
             ->set_pooling_type(PoolingLayerSpec::LP_POOLING);
         s->MutableExtension(PoolingLayerSpec::ext)->set_norm_degree(0);
       },
       "norm_degree 0 is below 1"},
  };
  for (const Case& c : cases) {
    Graph g;
    LayerSpec spec = Spec("pool", 4);
    spec.MutableExtension(PoolingLayerSpec::ext);
    c.mutate(&spec);
    android_host::ScopedLogCapture log;
    std::unique_ptr<Layer> pool(PoolingLayer::Create(spec, &g.nn));
    EXPECT_FALSE(pool->valid()) << c.what;
    EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.what;
  }
}

TEST(PoolingLayerDeathTest, Misuse) {
  Graph g;
  EXPECT_DEATH(PoolingLayer::Create(Spec("pool", 2), &g.nn),
               "spec.HasExtension.PoolingLayerSpec::ext.");
  Chain chain(2, 1, PoolSpec(2, {1, 1, 1, 1, 0, 0}, PoolingLayerSpec::MAX_POOLING));
  chain.in->SetOutput("defaultOut", Matrix::Ones(2, 4));
  chain.g.model->set_batch_size(2);
  chain.g.model->set_bptt_steps(2);
  chain.pool->ResetForNewSequence(0);
  EXPECT_DEATH(chain.pool->ForwardPass(), "batch_size_");
}

}  // namespace
}  // namespace lstm_portable
