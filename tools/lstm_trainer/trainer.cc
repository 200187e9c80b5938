/*
 * Trains a recurrent network by minibatch gradient descent, spreading the sentences of each batch
 * over several threads. One shared model holds the weights, while each worker has its own network
 * whose store reads those weights and diverts the updates into per-sentence gradients. The
 * training call checks its arguments, normalises the data in place, creates the parameters and
 * then runs the epochs. In each batch the workers run in parallel and are joined, and only then
 * are their gradients summed and applied to the shared weights. The held-out loss after each epoch
 * decides whether the current weights replace the saved ones.
 */
#include "tools/lstm_trainer/trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/neural_network/lstm_portable/model.h"
#include "speech/tts/engine/neural_network/lstm_portable/neural_network.h"

namespace lstm_trainer {
namespace {

using lstm_portable::ArchitectureSpec;
using lstm_portable::LayerSpec;
using lstm_portable::Matrix;
using lstm_portable::Model;
using lstm_portable::NeuralNetwork;
using Gradients = std::map<std::string, Matrix>;

// The training model: records the names of its parameters in the order the
// network adds them, for the model file.
class RecordingModel : public Model {
 public:
  void AddParam(const std::string& name, int rows, int cols) override {
    // The test has to come before the base call, after which the name would already count as
    // present and never be recorded.
    if (!HasParam(name)) names_.push_back(name);
    Model::AddParam(name, rows, cols);
  }
  bool AddParam(const std::string& name, const Matrix& value) override {
    const bool added = Model::AddParam(name, value);
    if (added) names_.push_back(name);
    return added;
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// A worker's store: reads the shared model's weights, and sums what the
// network would apply into the gradients of the sentence being run.
class GradientStore : public Model {
 public:
  // Keeps a plain pointer, so the shared model must outlive the store.
  explicit GradientStore(Model* shared) : shared_(shared) {
    *mutable_model_spec() = shared->model_spec();
  }
  // Hands out the shared matrix itself, so a worker sees each batch's update without any copying.
  // This relies on the weights changing only while no worker is running.
  Matrix& param(const std::string& name) override { return shared_->param(name); }
  const Matrix& const_param(const std::string& name) const override {
    return shared_->const_param(name);
  }
  bool HasParam(const std::string& name) const override { return shared_->HasParam(name); }
  // The worker's network is built after the shared one, so every weight is
  // there; a missing one is a broken invariant of the trainer.
  void AddParam(const std::string& name, int, int) override {
    CHECK(shared_->HasParam(name)) << " " << name;
  }
  bool AddParam(const std::string& name, const Matrix&) override {
    CHECK(shared_->HasParam(name)) << " " << name;
    return false;
  }
  // Reached through the network's UpdateModel(). It leaves the shared weights alone and applies no
  // learning rate. A sink must have been set first, as the pointer starts null.
  void UpdateWeight(const std::string& name, const Matrix& gradient) override {
    Matrix& sum = (*sink_)[name];
    // A name seen for the first time gets an empty matrix from the map, which has no matching
    // shape to add to, so the first gradient is assigned.
    if (sum.size() == 0) {
      sum = gradient;
    } else {
      sum += gradient;
    }
  }
  void set_sink(Gradients* sink) { sink_ = sink; }

 private:
  Model* shared_;
  Gradients* sink_ = nullptr;
};

// Normalises the inputs and targets of `sequences` in place (so that the
// training data is held once) and returns their frame count.
int64_t Normalise(std::vector<Sequence>* sequences, const std::vector<float>& in_mean,
                  const std::vector<float>& in_sd, const std::vector<float>& out_mean,
                  const std::vector<float>& out_sd) {
  // The maps are views of the caller's vectors, not copies.
  const Eigen::Map<const Eigen::VectorXf> im(in_mean.data(), in_mean.size());
  const Eigen::Map<const Eigen::VectorXf> is(in_sd.data(), in_sd.size());
  const Eigen::Map<const Eigen::VectorXf> om(out_mean.data(), out_mean.size());
  const Eigen::Map<const Eigen::VectorXf> os(out_sd.data(), out_sd.size());
  int64_t frames = 0;
  for (Sequence& s : *sequences) {
    // Packed inputs are normalised in their packed form. The other branch does the same by row:
    // with mean 3 and deviation 2, an input of 5 becomes 1. Since the result overwrites the data,
    // a second call would normalise it twice.
    if (s.packed()) {
      s.packed_input.Normalise(im, is);
    } else {
      s.input = ((s.input.colwise() - im).array().colwise() / is.array()).matrix();
    }
    s.target = ((s.target.colwise() - om).array().colwise() / os.array()).matrix();
    frames += s.frames();
  }
  return frames;
}

// Squared error of one sentence (forward pass only).
double SentenceError(NeuralNetwork* nn, const Matrix& input, const Matrix& target) {
  nn->ResetForNewSequence(static_cast<int>(input.cols()));
  nn->SetInput(input);
  nn->ForwardPass();
  // This is a plain sum over frames and output dimensions, and callers do the averaging. The
  // network keeps the state of this forward pass, which the training loop's backward pass then
  // uses.
  return static_cast<double>((nn->DenseOutput() - target).squaredNorm());
}

// The minibatches of an epoch from its shuffled order: each window of
// kBatchesPerWindow batches is sorted by length (longest first, ties in
// the shuffled order) and cut into batches, taken in an order the shuffler
// draws. A batch's workers then wait little for its longest sentence (a
// paragraph of several sentences is several times a sentence's frames),
// and every batch is still the same for a seed whatever the thread count.
constexpr size_t kBatchesPerWindow = 16;

// With 4 sentences per batch a window holds 64, so 70 sentences give 16 full batches, then a
// window of 6 cut into batches of 4 and 2. `order` is itself rearranged, and the next epoch's
// shuffle starts from that arrangement.
std::vector<std::vector<int>> LengthBatches(const std::vector<Sequence>& training, int batch,
                                            std::vector<int>* order,
                                            std::mt19937_64* shuffler) {
  std::vector<std::vector<int>> batches;
  const size_t size = static_cast<size_t>(batch);
  const size_t window = size * kBatchesPerWindow;
  for (size_t begin = 0; begin < order->size(); begin += window) {
    const size_t end = std::min(order->size(), begin + window);
    std::stable_sort(order->begin() + static_cast<std::ptrdiff_t>(begin),
                     order->begin() + static_cast<std::ptrdiff_t>(end),
                     [&](int a, int b) { return training[a].frames() > training[b].frames(); });
    // Marks where this window's batches begin, so that the swaps below stay inside the window.
    const size_t first = batches.size();
    for (size_t at = begin; at < end; at += size) {
      batches.emplace_back(order->begin() + static_cast<std::ptrdiff_t>(at),
                           order->begin() + static_cast<std::ptrdiff_t>(std::min(end, at + size)));
    }
    // A Fisher-Yates shuffle of the window's batches. Its draws advance the same generator that
    // shuffles the sentences, so changing their number changes all later epochs.
    for (size_t i = batches.size() - first; i > 1; --i) {
      std::swap(batches[first + i - 1], batches[first + (*shuffler)() % i]);
    }
  }
  return batches;
}

// Runs `work(worker, item)` for items 0..count-1, item i on worker
// i mod threads, the workers in parallel.
void ParallelFor(int threads, int count, const std::function<void(int, int)>& work) {
  // With 3 threads and 7 items, worker 0 takes 0, 3 and 6, worker 1 takes 1 and 4, and worker 2
  // takes 2 and 5. One worker's items run one after another, so `work` may use state kept per
  // worker without a lock.
  auto run = [&](int worker) {
    for (int i = worker; i < count; i += threads) work(worker, i);
  };
  if (threads == 1) {
    run(0);
    return;
  }
  std::vector<std::thread> pool;
  for (int w = 1; w < threads; ++w) pool.emplace_back(run, w);
  // The calling thread serves as worker 0, so only threads - 1 are started. The joins ensure that
  // everything the workers wrote is visible to the caller on return.
  run(0);
  for (std::thread& t : pool) t.join();
}

// Stops at the first violation and describes it in `error`.
bool CheckArchitecture(const ArchitectureSpec& arch, int input_dim, int output_dim,
                       std::string* error) {
  int inputs = 0, outputs = 0;
  for (const LayerSpec& layer : arch.layer()) {
    if (layer.HasExtension(lstm_portable::DropoutLayerSpec::ext)) {
      *error = "layer \"" + layer.name() + "\": dropout is not taken (its draws depend on the "
               "thread that runs a sentence)";
      return false;
    }
    // The lambda is called on the spot, and only for a layer that has the LSTM extension.
    if (layer.has_weights_spec() ||
        (layer.HasExtension(lstm_portable::LSTMLayerSpec::ext) &&
         [&] {
           const auto& l = layer.GetExtension(lstm_portable::LSTMLayerSpec::ext);
           return l.has_input_weights_spec() || l.has_input_gate_weights_spec() ||
                  l.has_forget_gate_weights_spec() || l.has_output_gate_weights_spec() ||
                  l.has_projection_weights_spec() || l.has_recurrent_weights_spec();
         }())) {
      *error = "layer \"" + layer.name() + "\": initial weights come from the model spec's "
               "weights_spec only";
      return false;
    }
    if (layer.HasExtension(lstm_portable::InputLayerSpec::ext)) {
      ++inputs;
      if (layer.num_units() != input_dim) {
        *error = "input layer \"" + layer.name() + "\" has " + std::to_string(layer.num_units()) +
                 " units, the data " + std::to_string(input_dim) + " inputs";
        return false;
      }
    }
    if (layer.HasExtension(lstm_portable::OutputLayerSpec::ext)) {
      ++outputs;
      const auto& out = layer.GetExtension(lstm_portable::OutputLayerSpec::ext);
      if (layer.num_units() != output_dim) {
        *error = "output layer \"" + layer.name() + "\" has " +
                 std::to_string(layer.num_units()) + " units, the data " +
                 std::to_string(output_dim) + " targets";
        return false;
      }
      // The trainer measures its losses as squared error on the dense output, so the network's own
      // loss has to be the same one.
      if (layer.activation() != lstm_portable::ACTIVATION_LINEAR ||
          out.loss_function() != lstm_portable::LOSS_SQUARED_ERROR) {
        *error = "output layer \"" + layer.name() + "\" must be linear with squared error";
        return false;
      }
    }
  }
  if (inputs != 1 || outputs != 1) {
    *error = "the architecture needs one input layer and one output layer";
    return false;
  }
  return true;
}

// Appends to `out`, so the caller must pass a message without earlier values.
void AddStats(const std::vector<float>& means, const std::vector<float>& sds,
              lstm_portable::MeanStdDev* out) {
  for (float m : means) out->add_mean(m);
  for (float s : sds) out->add_std_dev(s);
}

}  // namespace

// Both data sets are left normalised in the caller's vectors. A false return can come after some
// epochs have run, in which case `reports` and `best` keep what those epochs produced.
bool Train(const TrainerOptions& options, std::vector<Sequence>* training_data,
           std::vector<Sequence>* heldout_data, const speech::sonel::nn::NNDataStatsProto& stats,
           lstm_portable::SerializedModel* best, std::vector<EpochReport>* reports,
           const std::function<void(const EpochReport&)>& on_epoch, std::string* error) {
  std::vector<Sequence>& training = *training_data;
  std::vector<Sequence>& heldout = *heldout_data;
  if (training.empty() || heldout.empty()) {
    *error = "training and held-out sentences are both needed";
    return false;
  }
  if (options.threads < 1 || options.batch_sentences < 1 || options.epochs < 1) {
    *error = "threads, sentences per batch and epochs must be positive";
    return false;
  }
  // Written as a negated condition so that NaN is refused too. The learning rate and target weight
  // checks below do the same.
  if (!(options.final_rate > 0 && options.final_rate <= 1)) {
    *error = "the final learning rate ratio must be above 0 and at most 1";
    return false;
  }
  const int input_dim = static_cast<int>(training[0].input_rows());
  const int output_dim = static_cast<int>(training[0].target.rows());
  for (const std::vector<Sequence>* set : {&training, &heldout}) {
    for (const Sequence& s : *set) {
      // Empty sentences are refused here because frame counts later serve as divisors.
      if (s.input_rows() != input_dim || s.target.rows() != output_dim ||
          s.frames() != s.target.cols() || s.frames() == 0) {
        *error = "the sentences' dimensions differ";
        return false;
      }
    }
  }
  const ArchitectureSpec& arch = options.spec.neural_network();
  if (!CheckArchitecture(arch, input_dim, output_dim, error)) return false;
  if (!(options.spec.optimizer().learning_rate() > 0)) {
    *error = "the optimiser's learning_rate must be positive";
    return false;
  }
  std::vector<float> in_mean, in_sd, out_mean, out_sd;
  if (!Normalisation(stats.input(), input_dim, &in_mean, &in_sd, error) ||
      !Normalisation(stats.output(), output_dim, &out_mean, &out_sd, error)) {
    *error = "statistics: " + *error;
    return false;
  }
  for (const auto& [dimension, weight] : options.target_weights) {
    if (dimension < 0 || dimension >= output_dim || !(weight > 0) || !std::isfinite(weight)) {
      *error = "a target weight needs a target dimension below " + std::to_string(output_dim) +
               " and a positive finite weight";
      return false;
    }
    // Dividing the deviation by the root of the weight multiplies that dimension's squared error
    // by the weight. With weight 4, a deviation of 2 becomes 1, so a raw error of 1 counts as 1
    // instead of 0.25. The reduced deviation is also the one saved with the model.
    out_sd[dimension] /= std::sqrt(weight);
  }
  const int64_t training_frames = Normalise(&training, in_mean, in_sd, out_mean, out_sd);
  const int64_t heldout_frames = Normalise(&heldout, in_mean, in_sd, out_mean, out_sd);

  RecordingModel model;
  *model.mutable_model_spec() = options.spec;
  model.set_learning_rate(options.spec.optimizer().learning_rate());
  srand48(static_cast<long>(options.seed));
  // Built only so that the network adds its parameters to `model`, where they remain after it is
  // destroyed. It must precede the workers, whose stores CHECK that each parameter exists.
  std::unique_ptr<NeuralNetwork> shared = NeuralNetwork::CreateChecked(arch, &model, false, error);
  if (shared == nullptr) return false;
  shared.reset();

  // Declared before the networks so that it is destroyed after them, as each network was given a
  // pointer to its store.
  std::vector<std::unique_ptr<GradientStore>> stores;
  std::vector<std::unique_ptr<NeuralNetwork>> workers;
  for (int w = 0; w < options.threads; ++w) {
    stores.push_back(std::make_unique<GradientStore>(&model));
    workers.push_back(NeuralNetwork::CreateChecked(arch, stores.back().get(), false, error));
    if (workers.back() == nullptr) return false;
  }

  auto heldout_loss = [&]() {
    const Model& constant = model;
    std::vector<std::unique_ptr<NeuralNetwork>> nets;
    for (int w = 0; w < options.threads; ++w) {
      nets.push_back(NeuralNetwork::CreateChecked(arch, &constant));
    }
    std::vector<double> errors(heldout.size());
    std::vector<Matrix> inputs(static_cast<size_t>(options.threads));
    ParallelFor(options.threads, static_cast<int>(errors.size()), [&](int w, int i) {
      // Each sentence has its own slot, and the slots are added up in sentence order afterwards,
      // so the rounding of the sum does not depend on the thread count.
      errors[i] = SentenceError(nets[w].get(), heldout[i].Inputs(&inputs[w]), heldout[i].target);
    });
    double sum = 0;
    for (double e : errors) sum += e;
    // Mean per frame and per output dimension: a summed error of 600 over 100 frames of 3 outputs
    // gives 2.
    return sum / (static_cast<double>(heldout_frames) * output_dim);
  };
  auto snapshot = [&]() {
    best->Clear();
    *best->mutable_neural_network() = arch;
    for (const std::string& name : model.names()) {
      // The step counter is training state, so it is left out of the saved parameters.
      if (name == Model::kTrainingTimeStepString) continue;
      model.SerializeParameter(name, best->mutable_parameters());
    }
    AddStats(in_mean, in_sd, best->mutable_input_mean_std_dev());
    AddStats(out_mean, out_sd, best->mutable_output_mean_std_dev());
  };

  reports->clear();
  EpochReport initial;
  // Measures the untrained weights as a baseline. It is reported but never competes for the best
  // model.
  initial.heldout_loss = heldout_loss();
  initial.training_loss = std::nan("");
  reports->push_back(initial);
  if (on_epoch) on_epoch(initial);

  // Each worker's unpacked inputs of its sentence.
  std::vector<Matrix> inputs(static_cast<size_t>(options.threads));
  std::mt19937_64 shuffler(options.seed);
  std::vector<int> order(training.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  double best_loss = 0;
  for (int epoch = 1; epoch <= options.epochs; ++epoch) {
    const auto start = std::chrono::steady_clock::now();
    // The rate falls geometrically from the full rate to final_rate times it. With 5 epochs and a
    // ratio of 0.01, epoch 3 has fraction 0.5 and runs at 0.1 of the rate. A single epoch is
    // excluded because the fraction would be 0 / 0.
    if (options.epochs > 1 && options.final_rate != 1.0f) {
      const double fraction = static_cast<double>(epoch - 1) / (options.epochs - 1);
      model.set_learning_rate(static_cast<float>(options.spec.optimizer().learning_rate() *
                                                 std::pow(options.final_rate, fraction)));
    }
    for (size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[static_cast<size_t>(shuffler() % i)]);
    }
    const std::vector<std::vector<int>> batches =
        LengthBatches(training, options.batch_sentences, &order, &shuffler);
    double training_error = 0;
    for (const std::vector<int>& batch : batches) {
      const int count = static_cast<int>(batch.size());
      std::vector<Gradients> gradients(count);
      std::vector<double> errors(count);
      // The weights stay fixed during this call, and each item writes only to its own gradient and
      // error slots, so no locking is needed.
      ParallelFor(options.threads, count, [&](int w, int k) {
        const int s = batch[k];
        NeuralNetwork* nn = workers[w].get();
        errors[k] = SentenceError(nn, training[s].Inputs(&inputs[w]), training[s].target);
        nn->SetTarget(training[s].target);
        nn->BackwardPass();
        // The sink must be set before UpdateModel(), which delivers this sentence's gradients to
        // it.
        stores[w]->set_sink(&gradients[k]);
        nn->UpdateModel();
      });
      int64_t frames = 0;
      for (int k = 0; k < count; ++k) {
        // These errors were measured before the batch's update, so the training loss mixes the
        // weights of the whole epoch, while the held-out loss uses those at its end.
        training_error += errors[k];
        frames += training[batch[k]].frames();
      }
      Gradients& sum = gradients[0];
      // Adding in batch order, not in order of completion, keeps the floating-point result
      // independent of thread timing.
      for (int k = 1; k < count; ++k) {
        for (auto& [name, g] : gradients[k]) {
          Matrix& total = sum[name];
          if (total.size() == 0) {
            total = g;
          } else {
            total += g;
          }
        }
      }
      // Scaled by frames, not sentences: a batch of 300 and 100 frames is divided by 400, so every
      // frame counts equally.
      const float scale = 1.0f / static_cast<float>(frames);
      for (auto& [name, g] : sum) model.UpdateWeight(name, g * scale);
      model.IncrementTrainingTimeStep(1);
    }
    EpochReport report;
    report.epoch = epoch;
    report.frames = training_frames;
    // The time is taken before the held-out pass, which is therefore not included.
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.training_loss = training_error / (static_cast<double>(training_frames) * output_dim);
    report.heldout_loss = heldout_loss();
    reports->push_back(report);
    if (on_epoch) on_epoch(report);
    // Tested after the report is stored and passed on, so the caller still sees the failing epoch,
    // and before the snapshot, so `best` is not overwritten by it.
    if (!std::isfinite(report.training_loss) || !std::isfinite(report.heldout_loss)) {
      *error = "the loss is not finite after epoch " + std::to_string(epoch);
      return false;
    }
    // The first epoch always takes a snapshot, so `best` is filled whenever training succeeds, and
    // the initial best_loss is never compared. On a tie the earlier epoch is kept.
    if (epoch == 1 || report.heldout_loss < best_loss) {
      best_loss = report.heldout_loss;
      snapshot();
    }
  }
  return true;
}

}  // namespace lstm_trainer
