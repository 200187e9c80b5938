/*
 * Drives a chain of CPU layers over a batch of slots, handing each layer's output buffer to the
 * next layer as input. The Add methods append layers in the order they are called, and FinishInit
 * then sizes the shared input buffer. From there StartBatch and GetInputBuffer maintain the flags
 * and the count of slots in use, and Compute passes both to the shard runner for each step of each
 * layer. A failed check on an index, a size or the thread pool ends the process.
 */
#include "speech/lstm/lstm_network_cpu.h"

#include "speech/portable/compat/logging.h"

namespace portable_lstm {

Res ShardedLayerStep::Run() {
  // fn_ returns nothing, so the task reports a default Res whatever the layer step did.
  fn_();
  return Res();
}

ShardRunner::ShardRunner(int num_shards) : num_shards_(num_shards) {
  CHECK(0<num_shards) << " 0<" << num_shards;
  // With one shard pool_ stays null, so Run has to branch on the same condition before touching
  // it.
  if (num_shards_ > 1) {
    pool_.reset(new mirel::ThreadPool(num_shards_));
    const Res started = pool_->Start();
    CHECK(started.ok()) << " SUCCESS==pool_->Start() 0==" << started;
  }
}

ShardRunner::~ShardRunner() = default;

void ShardRunner::Run(int step, CpuLayerInterface* layer, int batch_size, const int* flags,
                      const float* input) {
  if (num_shards_ == 1) {
    layer->PerformStep(step, batch_size, flags, input, 0, 1);
    return;
  }
  // The pool gets raw pointers to these futures, so they stay owned here until the waits below
  // have returned.
  std::vector<std::unique_ptr<mirel::Future>> futures;
  futures.reserve(num_shards_);
  for (int i = 0; i < num_shards_; ++i) {
    futures.emplace_back(new mirel::Future());
    // A local copy lets the lambda capture the count by value instead of capturing `this`.
    const int shards = num_shards_;
    std::function<void()> fn_perform_step = [=] {
      layer->PerformStep(step, batch_size, flags, input, i, shards);
    };
    const Res scheduled =
        pool_->ScheduleWithFuture(new ShardedLayerStep(fn_perform_step), futures[i].get());
    CHECK(scheduled.ok()) << " SUCCESS==pool_->ScheduleWithFuture( new "
                             "ShardedLayerStep(fn_perform_step), futures[i].get()) 0=="
                          << scheduled;
  }
  // Waiting here keeps `flags` and `input` valid while shards read them, and lets the next step
  // rely on this one's results.
  for (int i = 0; i < num_shards_; ++i) {
    const Res done = futures[i]->Wait();
    CHECK(done.ok()) << " SUCCESS==futures[i]->Wait() 0==" << done;
  }
}

LstmNetworkCpu::LstmNetworkCpu(int max_batch_size, int num_threads)
    : max_batch_size_(max_batch_size) {
  CHECK(0<max_batch_size) << " 0<" << max_batch_size;
  shard_runner_.reset(new ShardRunner(num_threads));
  flags_.assign(max_batch_size_, 0);
}

LstmNetworkCpu::~LstmNetworkCpu() {
  layers_.clear();
  shard_runner_.reset();
}

LstmLayerData* LstmNetworkCpu::AddLstmLayer(int input_count, int num_units,
                                            const lstm::LSTMLayerSpec& spec) {
  auto* layer = new LstmLayerCpu(input_count, num_units, spec, max_batch_size_);
  // layers_ owns the layer and fixes its place in the compute order; the returned pointer is
  // borrowed.
  layers_.emplace_back(layer);
  return layer;
}

ConvolutionLayerData* LstmNetworkCpu::AddConvolutionLayer(int input_count,
                                                          const lstm::ConvolutionLayerSpec& spec) {
  auto* layer = new ConvolutionLayerCpu(input_count, spec, max_batch_size_);
  layers_.emplace_back(layer);
  return layer;
}

DnnLayerData* LstmNetworkCpu::AddDnnLayer(int input_count, int num_units,
                                          lstm::ActivationType activation) {
  auto* layer = new DnnLayerCpu(input_count, num_units, activation, max_batch_size_);
  layers_.emplace_back(layer);
  return layer;
}

RecurrentLayerData* LstmNetworkCpu::AddRecurrentLayer(int input_count, int num_units,
                                                      lstm::ActivationType activation) {
  auto* layer = new RecurrentLayerCpu(input_count, num_units, activation, max_batch_size_);
  layers_.emplace_back(layer);
  return layer;
}

void LstmNetworkCpu::FinishInit() {
  // The cast comes before the product because 16777216 inputs times 128 slots is already 2^31, too
  // large for int.
  input_.assign(static_cast<size_t>(GetInputCount()) * max_batch_size_, 0.0f);
}

bool LstmNetworkCpu::IsStateful() const {
  for (const auto& layer : layers_) {
    if (layer->IsStateful()) return true;
  }
  return false;
}

void LstmNetworkCpu::ClearState() {
  for (const auto& layer : layers_) layer->ClearState();
}

void LstmNetworkCpu::ClearState(int index) {
  CHECK(0<=index) << " 0<=" << index;
  CHECK(max_batch_size_>index) << " " << max_batch_size_ << ">" << index;
  for (const auto& layer : layers_) layer->ClearState(index);
}

void LstmNetworkCpu::StartBatch() {
  std::fill(flags_.begin(), flags_.end(), 0);
  used_slots_ = 0;
}

float* LstmNetworkCpu::GetInputBuffer(int index) {
  CHECK(0<=index) << " 0<=" << index;
  CHECK(max_batch_size_>index) << " " << max_batch_size_ << ">" << index;
  CHECK(!input_.empty() || GetInputCount() == 0) << " the network is not initialised";
  // Slot 2 alone gives used_slots_ 3, so slots 0 and 1 are passed along too, with flag 0. With 6
  // inputs its buffer starts at offset 12.
  used_slots_ = std::max(used_slots_, index + 1);
  flags_[index] = 1;
  return input_.data() + static_cast<size_t>(index) * GetInputCount();
}

const float* LstmNetworkCpu::GetOutputBuffer(int index) const {
  CHECK(0<=index) << " 0<=" << index;
  CHECK(max_batch_size_>index) << " " << max_batch_size_ << ">" << index;
  CHECK(!layers_.empty());
  return layers_.back()->GetOutputBuffer() + static_cast<size_t>(index) * GetOutputCount();
}

bool LstmNetworkCpu::Compute() {
  // With no slot requested since StartBatch there is nothing to run, and this returns before the
  // check for layers.
  if (used_slots_ == 0) return true;
  CHECK(!layers_.empty());
  const float* input = input_.data();
  for (const auto& layer : layers_) {
    for (int step = 0; step < layer->GetStepCount(); ++step) {
      shard_runner_->Run(step, layer.get(), used_slots_, flags_.data(), input);
    }
    input = layer->GetOutputBuffer();
  }
  return true;
}

}  // namespace portable_lstm
