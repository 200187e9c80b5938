// Convolves its input, read per time step as an N-dimensional grid (the
// first dimension varying fastest), with a bank of learned filters, and
// applies its activation.
//   N = 1: filter f at position i is W.row(f) * x[i .. i + d - 1]; the
//          positions are max-pooled in groups of pooling_dimension (the
//          first position wins ties) before the activation; output row
//          g * F + f is filter f's maximum over group g. No error reaches
//          the input.
//   N > 1: output row f * output size + l is filter f at output position l
//          (output dimensions input - filter + 1); pooling_dimension is not
//          used.
// The filters are the internal parameter "filters" (num_filters x filter
// size, column linear(q) the weight at filter offset q). The layer reads its
// source's output directly: its incoming connection's weights become the
// identity at the first backward pass.
#ifndef SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONVOLUTION_LAYER_H_
#define SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONVOLUTION_LAYER_H_

#include <map>
#include <string>
#include <vector>

#include "speech/tts/engine/neural_network/lstm_portable/layer.h"

namespace lstm_portable {

class ConvolutionLayer : public Layer {
 public:
  // Constructs and runs Initialize(). The LayerSpec must carry the
  // ConvolutionLayerSpec extension (a fatal check).
  static Layer* Create(const LayerSpec& spec, NeuralNetwork* network);

  ConvolutionLayer(const LayerSpec& spec, NeuralNetwork* network);
  ~ConvolutionLayer() override;

  // Checks the geometry and declares the filters. No dimensions, filter
  // and input dimension counts that differ, a dimension below 1, a filter
  // dimension above the input's, a pooling_dimension count other than N,
  // a missing or non-positive num_filters, or (N = 1) a position count that
  // is not a multiple of the pooling dimension refuse the layer.
  void Initialize();

  // The product of the input dimensions.
  int num_input_units() const override;
  // N = 1: num_filters * output size / pooling; else num_filters * output
  // size.
  int num_output_units(const std::string& endpoint) const override;
  void RequestParameters(const std::map<Connection, const SparseMatrix*>&,
                         const SparseMatrix*) override;
  void ForwardPass() override;
  void BackwardPass() override;
  void UpdateWeights() override;
  void ResetForNewSequence(int sequence_length) override;
  std::vector<std::string> GetInternalParameters() const override;
  std::vector<ParameterShape> InternalParameterShapes() const override;

  // One step of the position pooling: where B(k', t) > A(offset + k', t),
  // A takes it and `indices` records base + k'.
  static void MaxPooling(Matrix* maxima, const Matrix& responses, int offset,
                         int base, Matrix* indices);

 private:
  std::string FilterName() const;
  // a + D_a * (b + D_b * (...)) of a multi-index over `dimensions`.
  static int Linear(const std::vector<int>& index,
                    const std::vector<int>& dimensions);
  // Every multi-index below `dimensions`, in linear order.
  static std::vector<std::vector<int>> AllIndices(
      const std::vector<int>& dimensions);
  // The linear input index of output position o plus filter offset q.
  int InputIndex(const std::vector<int>& o, const std::vector<int>& q) const;

  ConvolutionLayerSpec convolution_spec_;
  std::vector<int> input_dimensions_;
  std::vector<int> filter_dimensions_;
  std::vector<int> output_dimensions_;
  std::vector<int> pooling_dimensions_;
  int num_filters_ = 0;
  int input_size_ = 0;
  int filter_size_ = 0;
  int output_size_ = 0;
  bool usable_ = false;
  Matrix patches_;
  Matrix delta_;
  Matrix max_indices_;
};

}  // namespace lstm_portable

#endif  // SPEECH_TTS_ENGINE_NEURAL_NETWORK_LSTM_PORTABLE_CONVOLUTION_LAYER_H_
