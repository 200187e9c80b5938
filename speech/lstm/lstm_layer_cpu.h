// The CPU LSTM layer: peephole connections, a cell-state limit and an
// optional linear projection of the output, one time step over a batch of
// independent sequences in two steps.
//
// Step 0 shards over the cells: gate pre-activations (biases, input and
// recurrent products), the cell update clipped to +-cell_limit and the cell
// output tanh(c) sigma(o), written over the output gate's rows. Step 1
// shards over the outputs: the projection (or a copy of the cell outputs).
// The four gate blocks of 4n rows are, in order: output gate, cell input,
// forget gate, input gate. An inactive slot keeps its cell state and its
// output exactly.
//
// Frame inputs hold a phone's features through many frames: each slot keeps
// its last key input and that input's product, and an input that differs
// from the key in at most a sixteenth of its values (and at most 64) is the
// key's product plus the input matrix's columns of the values that differ.
// Another input becomes the slot's key (its product as without keys, bit
// for bit). Every shard decides alike, so the rows do not depend on the
// shard count; step 1 stores a new key.
#ifndef SPEECH_LSTM_LSTM_LAYER_CPU_H_
#define SPEECH_LSTM_LSTM_LAYER_CPU_H_

#include <vector>

#include "Eigen/Core"
#include "speech/lstm/cpu_layers.h"
#include "speech/lstm/lstm_network_data.h"

namespace portable_lstm {

// sigma(x) = 1 / (expf(-x) + 1) and tanh(v) = (e - 1) / (e + 1), e = expf(2v),
// on the argument clipped to [-30, 30] (not a number counts as 30).
float LstmSigmoid(float x);
float LstmTanh(float v);

class LstmLayerCpu : public LstmLayerData, public CpuLayerInterface {
 public:
  LstmLayerCpu(int input_count, int num_units, const lstm::LSTMLayerSpec& spec, int max_batch_size);

  void SetInputMatrix(const lstm::WeightMatrix& matrix) override;
  void SetRecurrentMatrix(const lstm::WeightMatrix& matrix) override;
  void SetOutputMatrix(const lstm::WeightMatrix& matrix) override;
  void SetBiases(const lstm::WeightMatrix& matrix) override;
  void SetIcMatrix(const lstm::WeightMatrix& matrix) override;
  void SetFcMatrix(const lstm::WeightMatrix& matrix) override;
  void SetOcMatrix(const lstm::WeightMatrix& matrix) override;

  float* GetOutputBuffer() const override { return const_cast<float*>(output_.data()); }
  bool IsStateful() const override { return true; }
  void ClearState() override;
  void ClearState(int index) override;
  int GetStepCount() const override { return 2; }
  void PerformStep(int step, int batch_size, const int* flags, const float* input, int shard,
                   int shard_count) override;

 private:
  void UpdateCells(int b, const int* flags, const float* input, int shard, int shards);
  void UpdateRecurrent(int b, const int* flags, int shard, int shards);
  void StoreKeys(int b, const float* input, int shard, int shards);
  static constexpr int kMaxKeyChanges = 64;

  Eigen::MatrixXf m_in_;    // 4n x I
  Eigen::MatrixXf m_rec_;   // 4n x O
  Eigen::MatrixXf m_proj_;  // O x n
  Eigen::VectorXf biases_;  // 4n
  Eigen::VectorXf v_ic_, v_fc_, v_oc_;
  int max_batch_size_;
  Eigen::MatrixXf cells_;             // n x B
  Eigen::MatrixXf cell_backup_;       // n x B
  Eigen::MatrixXf gates_;             // 4n x B
  Eigen::MatrixXf products_;          // 4n x B: the recurrent product of step 0
  std::vector<float> output_;         // O per slot
  std::vector<float> output_backup_;  // O per slot
  Eigen::MatrixXf key_inputs_;        // I x B: each slot's key input
  Eigen::MatrixXf key_products_;      // 4n x B: the input products of the keys
  std::vector<char> has_key_;         // per slot
  std::vector<char> new_key_;         // per slot: step 0 made the input a key
};

}  // namespace portable_lstm

#endif  // SPEECH_LSTM_LSTM_LAYER_CPU_H_
