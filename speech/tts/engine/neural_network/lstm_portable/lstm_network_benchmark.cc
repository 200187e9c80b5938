// A network shaped like an acoustic model (330 inputs, one or two LSTM
// layers of 128 cells, 47 linear outputs) over 1,000 frames: the forward
// pass (with its real-time factor at 200 frames per second of speech), the
// per-utterance build over a loaded model, and a training step (forward,
// backward, update). Each beside a plain Eigen LSTM of the same shape in the
// same run (the baseline).
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/neural_network/lstm_portable/activation.h"
#include "speech/tts/engine/neural_network/lstm_portable/network_test_util.h"

namespace lstm_portable {
namespace {

// Times the layer library against a hand-written Eigen LSTM on the same shapes, with the benchmark
// argument giving the number of LSTM layers, 1 or 2. The library side fills a model once and
// builds networks over it; the baseline side chains PlainLstm layers under a linear output. Setup
// stays outside the timed loops. In the baseline, a backward pass uses the values cached by the
// forward pass just before it, so the two must run in that order on the same input.
constexpr int kInputs = 330;
constexpr int kCells = 128;
constexpr int kOutputs = 47;
constexpr int kFrames = 1000;
// 1000 frames at 200 per second make 5 seconds of speech.
constexpr double kSecondsOfSpeech = kFrames / 200.0;

// Chains the layers by name: two LSTM layers give in0, l1, l2, out, each connected only to its
// predecessor.
ArchitectureSpec AcousticShape(int lstm_layers) {
  ArchitectureSpec arch;
  testing::AddInput(&arch, "in0", kInputs);
  std::string previous = "in0";
  for (int k = 1; k <= lstm_layers; ++k) {
    const std::string name = "l" + std::to_string(k);
    testing::AddLstm(&arch, name, kCells);
    testing::AddConnection(&arch, previous, name);
    previous = name;
  }
  testing::AddOutput(&arch, "out", kOutputs);
  testing::AddConnection(&arch, previous, "out");
  return arch;
}

// A model with filled weights. The network in the constructor is only a means to create and fill
// the parameters; they stay in model after it is gone. Networks built later refer to this model,
// so the Loaded object must outlive them.
struct Loaded {
  explicit Loaded(int lstm_layers) : arch(AcousticShape(lstm_layers)) {
    std::unique_ptr<NeuralNetwork> nn = NeuralNetwork::Create(arch, &model);
    testing::FillWeights(nn.get(), 0.1f, 1);
  }
  ArchitectureSpec arch;
  Model model;
};

void SetCounters(benchmark::State& state) {
  // The inverted rate is time per iteration divided by seconds of speech, so lower is better: a 50
  // ms pass gives 0.05 / 5 = 0.01, and 20,000 in the frame counter below.
  state.counters["real_time_factor"] = benchmark::Counter(
      kSecondsOfSpeech,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["frames_per_second"] =
      benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NetworkForward(benchmark::State& state) {
  Loaded loaded(static_cast<int>(state.range(0)));
  const Model& model = loaded.model;
  std::unique_ptr<NeuralNetwork> nn =
      NeuralNetwork::CreateChecked(loaded.arch, &model);
  const Matrix x = Matrix::Random(kInputs, kFrames);
  for (auto _ : state) {
    nn->ResetForNewSequence(kFrames);
    nn->SetInput(x);
    nn->ForwardPass();
    // The end-of-sequence update is part of the measured cost, and its reset keeps state from
    // passing between iterations.
    nn->UpdateSequence(0, true);
    benchmark::DoNotOptimize(nn->DenseOutput());
  }
  SetCounters(state);
}
BENCHMARK(BM_NetworkForward)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_NetworkCreate(benchmark::State& state) {
  Loaded loaded(static_cast<int>(state.range(0)));
  const Model& model = loaded.model;
  for (auto _ : state) {
    // The temporary network is also destroyed inside the loop, so the time covers building and
    // teardown but not loading the weights.
    benchmark::DoNotOptimize(NeuralNetwork::CreateChecked(loaded.arch, &model));
  }
}
BENCHMARK(BM_NetworkCreate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_NetworkTrainingStep(benchmark::State& state) {
  Loaded loaded(static_cast<int>(state.range(0)));
  // The same model is trained through all iterations; a small rate limits how far its weights
  // drift while being timed.
  loaded.model.set_learning_rate(1e-5f);
  std::unique_ptr<NeuralNetwork> nn =
      NeuralNetwork::Create(loaded.arch, &loaded.model, false);
  const Matrix x = Matrix::Random(kInputs, kFrames);
  const Matrix y = Matrix::Random(kOutputs, kFrames);
  for (auto _ : state) {
    nn->ResetForNewSequence(kFrames);
    nn->SetInput(x);
    nn->ForwardPass();
    // The target is set after the forward pass and before the backward pass, which needs it to
    // form the output error.
    nn->SetTarget(y);
    nn->BackwardPass();
    nn->UpdateModel();
  }
  SetCounters(state);
}
BENCHMARK(BM_NetworkTrainingStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Baseline: the same LSTM written directly with Eigen (peepholes, logistic
// gates, tanh cell input and output), rows o, g, f, i as in the layer.

Eigen::ArrayXXf Logistic(const Matrix& v) {
  // On an array, inverse() is the elementwise reciprocal, giving 1 / (1 + e^-v), not a matrix
  // inverse.
  return (1.0f + (-v.array()).exp()).inverse();
}

// The columns of peep belong to the input, forget and output gates, in that order. Weights start
// uniformly within -0.1 and 0.1.
struct PlainLstm {
  PlainLstm(int inputs, int n)
      : w(Matrix::Random(4 * n, inputs) * 0.1f),
        b(Matrix::Random(4 * n, 1) * 0.1f),
        w_mh(Matrix::Random(4 * n, n) * 0.1f),
        peep(Matrix::Random(n, 3) * 0.1f) {}

  // Returns m over every frame; keeps what the backward pass needs.
  const Matrix& Forward(const Matrix& x) {
    const int n = static_cast<int>(w_mh.cols());
    const Eigen::Index steps = x.cols();
    input = x;
    // The input contribution needs no recurrence, so it is computed for all frames in one product;
    // only w_mh is applied frame by frame.
    a = (w * x).colwise() + b.col(0);
    gates.resize(4 * n, steps);
    // One extra column holds the zero initial state. Frame t reads column t and writes column t +
    // 1, so 1000 frames need 1001 columns.
    c.setZero(n, steps + 1);
    m.setZero(n, steps + 1);
    for (Eigen::Index t = 0; t < steps; ++t) {
      Matrix z = a.col(t) + w_mh * m.col(t);
      // This is a view of column t, not a copy. It stays valid because the loop writes only column
      // t + 1.
      const auto cp = c.col(t).array();
      const Eigen::ArrayXf i =
          Logistic(z.middleRows(3 * n, n) + Matrix(peep.col(0).array() * cp));
      const Eigen::ArrayXf f =
          Logistic(z.middleRows(2 * n, n) + Matrix(peep.col(1).array() * cp));
      const Eigen::ArrayXf g = z.middleRows(n, n).array().tanh();
      c.col(t + 1) = (f * cp + i * g).max(-50.0f).min(50.0f).matrix();
      const Eigen::ArrayXf h = c.col(t + 1).array().tanh();
      const Eigen::ArrayXf o = Logistic(
          z.middleRows(0, n) + Matrix(peep.col(2).array() * c.col(t + 1).array()));
      m.col(t + 1) = (o * h).matrix();
      // The stacking order must match the segments and deltas of the backward pass.
      gates.col(t) << o.matrix(), g.matrix(), f.matrix(), i.matrix();
    }
    // Drops the initial column. The returned reference is overwritten by the next Forward.
    out = m.rightCols(steps);
    return out;
  }

  // Back-propagates dm (n x frames) and takes one SGD step; returns the
  // error at the input.
  Matrix BackwardAndUpdate(const Matrix& dm_external, float rate) {
    const int n = static_cast<int>(w_mh.cols());
    const Eigen::Index steps = dm_external.cols();
    Matrix deltas(4 * n, steps);
    // Nothing follows the last frame, so the errors arriving from the future start at zero.
    Eigen::ArrayXf dc_next = Eigen::ArrayXf::Zero(n);
    Matrix dm_next = Matrix::Zero(n, 1);
    Matrix peep_gradient = Matrix::Zero(n, 3);
    for (Eigen::Index t = steps - 1; t >= 0; --t) {
      // The stored values are already activated, so derivatives come from them directly: o * (1 -
      // o) for a gate, 0.25 at o = 0.5, and 1 - g * g for tanh.
      const auto o = gates.col(t).segment(0, n).array();
      const auto g = gates.col(t).segment(n, n).array();
      const auto f = gates.col(t).segment(2 * n, n).array();
      const auto i = gates.col(t).segment(3 * n, n).array();
      const Eigen::ArrayXf h = c.col(t + 1).array().tanh();
      const Eigen::ArrayXf dm = (dm_external.col(t) + dm_next).array();
      const Eigen::ArrayXf d_o = dm * h * o * (1 - o);
      // The cell error gathers three paths: through h into m, through the output gate's peephole
      // in the same frame, and from the next frame. The second needs d_o, so that is computed
      // first.
      const Eigen::ArrayXf dc = dm * o * (1 - h * h) +
                                peep.col(2).array() * d_o + dc_next;
      const Eigen::ArrayXf d_i = dc * g * i * (1 - i);
      const Eigen::ArrayXf d_g = dc * i * (1 - g * g);
      const Eigen::ArrayXf d_f = dc * c.col(t).array() * f * (1 - f);
      deltas.col(t) << d_o.matrix(), d_g.matrix(), d_f.matrix(), d_i.matrix();
      // The previous cell state reaches this frame through the forget gate and through the input
      // and forget peepholes, so all three terms flow back to it.
      dc_next = dc * f + peep.col(0).array() * d_i + peep.col(1).array() * d_f;
      dm_next = w_mh.transpose() * deltas.col(t);
      // Each peephole gradient uses the state its gate saw: the previous one for input and forget,
      // the new one for output.
      peep_gradient.col(0) += (d_i * c.col(t).array()).matrix();
      peep_gradient.col(1) += (d_f * c.col(t).array()).matrix();
      peep_gradient.col(2) += (d_o * c.col(t + 1).array()).matrix();
    }
    // Taken before w changes, so the error passed down belongs to the weights used in the forward
    // pass.
    Matrix input_error = w.transpose() * deltas;
    w -= rate * deltas * input.transpose();
    b -= rate * deltas.rowwise().sum();
    // The first steps columns of m are the outputs fed into each frame, starting with the zero
    // state; the last column fed nothing.
    w_mh -= rate * deltas * m.leftCols(steps).transpose();
    peep -= rate * peep_gradient;
    return input_error;
  }

  Matrix w, b, w_mh, peep;
  // Forward fills these; the backward pass reads input, gates, c and m.
  Matrix input, a, gates, c, m, out;
};

struct PlainNetwork {
  explicit PlainNetwork(int lstm_layers)
      : w_out(Matrix::Random(kOutputs, kCells) * 0.1f),
        b_out(Matrix::Random(kOutputs, 1) * 0.1f) {
    for (int k = 0; k < lstm_layers; ++k) {
      // Only the first layer takes the 330 inputs; later ones take the 128 cells below them.
      layers.emplace_back(k == 0 ? kInputs : kCells, kCells);
    }
  }
  Matrix Forward(const Matrix& x) {
    Matrix h = x;
    for (PlainLstm& layer : layers) h = layer.Forward(h);
    last_hidden = h;
    return (w_out * h).colwise() + b_out.col(0);
  }
  void Train(const Matrix& x, const Matrix& y, float rate) {
    // Prediction minus target is the gradient of half the squared error at a linear output.
    const Matrix error = Forward(x) - y;
    // Must precede the update of w_out, for the same reason as in the layers.
    Matrix dh = w_out.transpose() * error;
    w_out -= rate * error * last_hidden.transpose();
    b_out -= rate * error.rowwise().sum();
    // Errors travel from the top layer down, each layer returning the error for the one beneath.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
      dh = it->BackwardAndUpdate(dh, rate);
    }
  }
  std::vector<PlainLstm> layers;
  Matrix w_out, b_out, last_hidden;
};

void BM_BaselineForward(benchmark::State& state) {
  PlainNetwork net(static_cast<int>(state.range(0)));
  const Matrix x = Matrix::Random(kInputs, kFrames);
  for (auto _ : state) benchmark::DoNotOptimize(net.Forward(x));
  SetCounters(state);
}
BENCHMARK(BM_BaselineForward)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BaselineTrainingStep(benchmark::State& state) {
  PlainNetwork net(static_cast<int>(state.range(0)));
  const Matrix x = Matrix::Random(kInputs, kFrames);
  const Matrix y = Matrix::Random(kOutputs, kFrames);
  for (auto _ : state) net.Train(x, y, 1e-5f);
  SetCounters(state);
}
BENCHMARK(BM_BaselineTrainingStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The baseline of Create: copying the weights a network reads, which a
// build by reference avoids.
void BM_BaselineCopyWeights(benchmark::State& state) {
  PlainNetwork net(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Forward has never run on net, so its caches are empty and the copy holds only weights:
    // 241,455 floats for one layer, a little under 1 MB.
    PlainNetwork copy = net;
    benchmark::DoNotOptimize(copy.w_out.data());
  }
}
BENCHMARK(BM_BaselineCopyWeights)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lstm_portable
