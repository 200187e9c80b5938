// Pooling over rectangular windows in both directions of the input matrix:
// over units (rows) and over time steps (columns). The input is padded with
// row_pad zero rows above and below and col_pad zero columns on each side;
// output element (r, c) reduces the window of the padded input whose
// top-left corner is (r * row_stride, c * col_stride), row_pooling_size by
// col_pooling_size and cut at the padded input's edges. Padding zeros take
// part in every window. Three kinds:
//   max      the largest value, the first in column-major window order;
//            the error goes to the winner, none when a padding zero won;
//   average  the window's sum over its size in the padded input; the error
//            is spread over the window's part inside the unpadded input,
//            divided by that part's size (so windows that touch the
//            padding pass back more than their forward share);
//   Lp       s = sum of v^p (no absolute value), y = sign(s) |s|^(1/p);
//            the error at x is x^(p-1) * y / (s + 0.001).
// No weights of its own: the incoming connection's weights become the
// identity at the first backward pass. One batch entry only.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_POOLING_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_POOLING_LAYER_H_

#include <string>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class PoolingLayer : public Layer {
 public:
  // The layer for the LayerSpec's pooling_type (AVG_POOLING, LP_POOLING,
  // else max); the LayerSpec must carry the PoolingLayerSpec extension (a
  // fatal check).
  static Layer* Create(const LayerSpec& spec, NeuralNetwork* network);

  ~PoolingLayer() override;

  // ceil((input units + 2 * row_pad) / row_stride).
  int num_output_units(const std::string& endpoint) const override;
  using Layer::ForwardPass;
  void ForwardPass(const Matrix& input) override;
  // Training: dy_ from the error arriving at "defaultOut".
  void BackwardPass() override;

  // The block of the unpadded input that output element (row, col) covers,
  // as (first row, first column, rows, columns); rows or columns 0 when the
  // window lies in the padding.
  void ComputeOriginalPoolingRegion(int row, int col, int* first_row,
                                    int* first_col, int* rows,
                                    int* cols) const;

 protected:
  // A stride or pooling size below 1, a negative pad, any of them above
  // 2^20, or an activation other than linear refuses the layer.
  PoolingLayer(const LayerSpec& spec, NeuralNetwork* network);

  // y_ from padded_ (sized already).
  virtual void ComputePooledActivation() = 0;
  // Adds the error `gradient` (output-shaped) into dy_ (input-shaped).
  virtual void ComputePoolingGradient(const Matrix& gradient) = 0;

  // The window of output element (r, c) in padded_.
  void Window(int r, int c, int* first_row, int* first_col, int* rows,
              int* cols) const;

  PoolingLayerSpec pooling_spec_;
  Matrix padded_;
  int row_stride_ = 1;
  int col_stride_ = 1;
  int row_pooling_size_ = 1;
  int col_pooling_size_ = 1;
  int row_pad_ = 0;
  int col_pad_ = 0;
};

class MaxPoolingLayer : public PoolingLayer {
 public:
  MaxPoolingLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~MaxPoolingLayer() override;

 protected:
  void ComputePooledActivation() override;
  void ComputePoolingGradient(const Matrix& gradient) override;

 private:
  // The winner of each window in unpadded coordinates (negative or beyond
  // the input for a padding zero).
  Matrix winner_rows_;
  Matrix winner_cols_;
};

class AveragePoolingLayer : public PoolingLayer {
 public:
  AveragePoolingLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~AveragePoolingLayer() override;

 protected:
  void ComputePooledActivation() override;
  void ComputePoolingGradient(const Matrix& gradient) override;
};

class LpPoolingLayer : public PoolingLayer {
 public:
  // A norm_degree below 1 refuses the layer.
  LpPoolingLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~LpPoolingLayer() override;

 protected:
  void ComputePooledActivation() override;
  void ComputePoolingGradient(const Matrix& gradient) override;

 private:
  int norm_degree_ = 2;
  // Each window's power sum.
  Matrix power_sums_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_POOLING_LAYER_H_
