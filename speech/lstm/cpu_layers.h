// CPU layers of the layer chain: the interface every layer offers the runner,
// the shard rule, the weight copies, and the dense, recurrent and convolution
// kinds (the LSTM layer is in lstm_layer_cpu.h).
//
// A layer advances up to B batch slots by one time step in a fixed series of
// numbered steps. Each step is cut into shards that write disjoint rows or
// columns and read nothing the same step writes, so shards of one step may run
// in parallel; the runner finishes a step before the next starts. The input
// of a step is b consecutive slot vectors of the input count; a layer's output
// buffer holds B consecutive slot vectors of its output count. Inactive slots
// (flag 0) keep their state; their outputs are undefined for the kinds here.
//
// Every matrix and buffer is zero from construction, so a layer never reads
// uninitialised memory. Products run column by column in a fixed order, so a
// row's result does not depend on how the rows were sharded.
#ifndef SPEECH_LSTM_CPU_LAYERS_H_
#define SPEECH_LSTM_CPU_LAYERS_H_

#include <vector>

#include "Eigen/Core"
#include "speech/lstm/lstm_network_data.h"
#include "speech/lstm/model.pb.h"

namespace portable_lstm {

class CpuLayerInterface {
 public:
  virtual ~CpuLayerInterface() = default;
  virtual bool IsStateful() const = 0;
  virtual void ClearState() = 0;
  virtual void ClearState(int index) = 0;
  virtual int GetStepCount() const = 0;
  // Runs shard `shard` of `shard_count` of step `step` over slots 0 .. b-1.
  virtual void PerformStep(int step, int batch_size, const int* flags, const float* input,
                           int shard, int shard_count) = 0;
  virtual float* GetOutputBuffer() const = 0;
};

// Shard `shard` of `shard_count` of `count` items: with q = count / shards and
// r = count % shards, shards below r take q + 1 items, the others q. Sets
// `start` and `size`; false when the shard has nothing to do.
bool ShardRange(int count, int shard, int shard_count, int* start, int* size);

// The copies every setter shares, with their INFO lines. The shapes were
// checked when the model was walked; these check them again, fatally.
void CopyMatrix(const lstm::WeightMatrix& matrix, Eigen::MatrixXf* target);
void CopyVector(const lstm::WeightMatrix& matrix, Eigen::VectorXf* target);

// y(r0 .. r0+rows-1, s) += sum over j of w(r0 + r, j) x(j, s), for the b
// columns s of x (x_stride apart) and y (y_stride apart), in a fixed order of
// j that does not depend on the rows.
void AddProduct(const Eigen::MatrixXf& w, int row0, int rows, const float* x, int x_stride, int b,
                float* y, int y_stride);

class DnnLayerCpu : public DnnLayerData, public CpuLayerInterface {
 public:
  DnnLayerCpu(int input_count, int output_count, lstm::ActivationType activation,
              int max_batch_size);

  void LegacyInit(const float* weights, const float* biases) override;
  void SetWeights(const lstm::WeightMatrix& matrix) override;
  void SetBiases(const lstm::WeightMatrix& matrix) override;

  float* GetOutputBuffer() const override { return const_cast<float*>(output_.data()); }
  bool IsStateful() const override { return false; }
  void ClearState() override {}
  void ClearState(int) override {}
  // 2 for ACTIVATION_SOFTMAX (the second step takes the log-softmax), else 1.
  int GetStepCount() const override;
  void PerformStep(int step, int batch_size, const int* flags, const float* input, int shard,
                   int shard_count) override;

 private:
  void PerformMainStep(int b, const int* flags, const float* input, int shard, int shards);
  void ApplySoftmax(int b, const int* flags, int shard, int shards);

  Eigen::MatrixXf weights_;
  Eigen::VectorXf biases_;
  std::vector<float> output_;
};

// A linear output layer fed back its own previous output.
class RecurrentLayerCpu : public RecurrentLayerData, public CpuLayerInterface {
 public:
  RecurrentLayerCpu(int input_count, int output_count, lstm::ActivationType activation,
                    int max_batch_size);

  void SetWeights(const lstm::WeightMatrix& matrix) override;
  void SetBiases(const lstm::WeightMatrix& matrix) override;
  void SetRecurrentWeights(const lstm::WeightMatrix& matrix) override;

  float* GetOutputBuffer() const override { return const_cast<float*>(output_.data()); }
  bool IsStateful() const override { return true; }
  void ClearState() override;
  void ClearState(int index) override;
  int GetStepCount() const override { return 2; }
  void PerformStep(int step, int batch_size, const int* flags, const float* input, int shard,
                   int shard_count) override;

 private:
  void UpdateOutput(int b, const int* flags, const float* input, int shard, int shards);
  void UpdateRecurrent(int b, const int* flags, int shard, int shards);

  int max_batch_size_;
  Eigen::MatrixXf weights_;
  Eigen::MatrixXf recurrent_weights_;
  Eigen::VectorXf biases_;
  Eigen::MatrixXf state_;  // O x B: each slot's output of its last active step
  std::vector<float> output_;
};

// One-dimensional convolution, then max pooling and ReLU in one.
class ConvolutionLayerCpu : public ConvolutionLayerData, public CpuLayerInterface {
 public:
  ConvolutionLayerCpu(int input_count, const lstm::ConvolutionLayerSpec& spec, int max_batch_size);

  void SetConvolutionFilters(const lstm::WeightMatrix& filters) override;
  void SetBiases(const lstm::WeightMatrix& biases) override;

  bool IsStateful() const override { return false; }
  void ClearState() override {}
  void ClearState(int) override {}
  float* GetOutputBuffer() const override { return const_cast<float*>(output_.data()); }
  int GetStepCount() const override { return 3; }
  void PerformStep(int step, int batch_size, const int* flags, const float* input, int shard,
                   int shard_count) override;

 private:
  void PrepareConvolution(int b, const int* flags, const float* input, int shard, int shards);
  void PerformConvolution(int b, const int* flags, int shard, int shards);
  void PerformPoolingAndRelu(int b, const int* flags, int shard, int shards);

  Eigen::MatrixXf filters_;  // F x W
  Eigen::VectorXf biases_;
  Eigen::MatrixXf patches_;      // W x (B K): column s K + p
  Eigen::MatrixXf convolution_;  // F x (B K)
  std::vector<float> output_;    // per slot K/P columns of F values
};

}  // namespace portable_lstm

#endif  // SPEECH_LSTM_CPU_LAYERS_H_
