// The CPU network the engine runs: the layer chain of an `lstm` model file
// (built by LstmNetworkData::Init or InitChecked) behind a batch interface.
//
// A network has B batch slots, each an independent sequence with its own
// recurrent state. Per time step the caller asks for the input buffer of each
// slot it advances (which flags the slot), fills it, calls Compute once and
// reads the flagged slots' outputs; StartBatch clears the flags. Compute runs
// the layers in chain order and each layer's steps in order; with more than
// one thread every step is cut into that many shards run on a
// mirel::ThreadPool, each step ending in every shard before the next starts,
// so any thread count gives the same bits as one.
//
//   LstmNetworkCpu network(/*max_batch_size=*/1, /*num_threads=*/1);
//   if (!network.InitChecked(model)) return false;
//   std::copy(x, x + network.GetInputCount(), network.GetInputBuffer(0));
//   network.Compute();
//   const float* y = network.GetOutputBuffer(0);
#ifndef SPEECH_LSTM_LSTM_NETWORK_CPU_H_
#define SPEECH_LSTM_LSTM_NETWORK_CPU_H_

#include <functional>
#include <memory>
#include <vector>

#include "speech/lstm/cpu_layers.h"
#include "speech/lstm/lstm_layer_cpu.h"
#include "speech/lstm/lstm_network_data.h"
#include "speech/mirel3/core/thread.h"
#include "speech/mirel3/core/thread_pool.h"

namespace portable_lstm {

class RunnerInterface {
 public:
  virtual ~RunnerInterface() = default;
  virtual int GetMaxBatchSize() const = 0;
  virtual bool IsStateful() const = 0;
  virtual void ClearState() = 0;
  virtual void ClearState(int index) = 0;
  virtual void StartBatch() = 0;
  virtual float* GetInputBuffer(int index) = 0;
  virtual const float* GetOutputBuffer(int index) const = 0;
  virtual bool Compute() = 0;
};

// One shard of one layer step, as a pool task.
class ShardedLayerStep : public mirel::Runnable {
 public:
  explicit ShardedLayerStep(std::function<void()> fn) : fn_(std::move(fn)) {}
  Res Run() override;

 private:
  std::function<void()> fn_;
};

// Runs every shard of a layer step: in the calling thread for one shard, else
// on the owned pool, waiting for all of them.
class ShardRunner {
 public:
  // num_shards must be at least 1.
  explicit ShardRunner(int num_shards);
  ~ShardRunner();
  ShardRunner(const ShardRunner&) = delete;
  ShardRunner& operator=(const ShardRunner&) = delete;

  void Run(int step, CpuLayerInterface* layer, int batch_size, const int* flags,
           const float* input);

 private:
  int num_shards_;
  std::unique_ptr<mirel::ThreadPool> pool_;
};

class LstmNetworkCpu : public LstmNetworkData, public RunnerInterface {
 public:
  // max_batch_size and num_threads must be at least 1.
  LstmNetworkCpu(int max_batch_size, int num_threads);
  ~LstmNetworkCpu() override;

  LstmLayerData* AddLstmLayer(int input_count, int num_units,
                              const lstm::LSTMLayerSpec& spec) override;
  ConvolutionLayerData* AddConvolutionLayer(int input_count,
                                            const lstm::ConvolutionLayerSpec& spec) override;
  DnnLayerData* AddDnnLayer(int input_count, int num_units,
                            lstm::ActivationType activation) override;
  RecurrentLayerData* AddRecurrentLayer(int input_count, int num_units,
                                        lstm::ActivationType activation) override;
  void FinishInit() override;

  int GetMaxBatchSize() const override { return max_batch_size_; }
  bool IsStateful() const override;
  void ClearState() override;
  void ClearState(int index) override;
  void StartBatch() override;
  float* GetInputBuffer(int index) override;
  const float* GetOutputBuffer(int index) const override;
  // One time step for every flagged slot; always true.
  bool Compute() override;

 private:
  int max_batch_size_;
  std::unique_ptr<ShardRunner> shard_runner_;
  std::vector<int> flags_;
  std::vector<float> input_;
  int used_slots_ = 0;
  std::vector<std::unique_ptr<CpuLayerInterface>> layers_;
};

}  // namespace portable_lstm

#endif  // SPEECH_LSTM_LSTM_NETWORK_CPU_H_
