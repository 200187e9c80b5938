// Compute per frame of the CPU network for an acoustic model's shape (330
// inputs, one LSTM layer, 47 linear outputs) with 1, 2 and 4 threads, beside
// a plain Eigen matrix-vector LSTM step of the same shape. The counter "rtf"
// is the real-time factor at 200 frames per second (below 1: faster than
// real time).
#include <android/host_log_sink.h>

#include <chrono>
#include <random>

#include "Eigen/Core"
#include "benchmark/benchmark.h"
#include "speech/lstm/lstm_network_cpu.h"
#include "speech/lstm/lstm_test_util.h"

namespace portable_lstm {
namespace {

constexpr int kInputs = 330;
constexpr int kOutputs = 47;
constexpr double kFramesPerSecond = 200;

// Builds the model in memory with a fixed seed, so each call with the same `cells` yields the same
// weights. Matrix names must be the layer name, an underscore and the source or role, because the
// loader finds them by that name. For 128 cells "h_in" is 330 columns of 512 values, one block of
// 128 rows for each of the three gates and the cell input.
lstm::SerializedModel Model(int cells) {
  std::mt19937 rng(1);
  lstm::SerializedModel model;
  lstm::ArchitectureSpec* net = model.mutable_neural_network();
  // The network's walk refuses a model whose bias field is not set.
  net->set_bias(true);
  lstm::LayerSpec* in = net->add_layer();
  in->set_name("in");
  in->set_num_units(kInputs);
  // The call is made for its side effect: it marks the extension as present, which is how the walk
  // recognises the input layer.
  in->MutableExtension(lstm::InputLayerSpec::ext);
  lstm::LayerSpec* h = net->add_layer();
  h->set_name("h");
  h->set_num_units(cells);
  // No recurrent unit count is set, so the layer has as many outputs as cells and needs no
  // "h_w_ph" matrix.
  h->MutableExtension(lstm::LSTMLayerSpec::ext);
  lstm::LayerSpec* out = net->add_layer();
  out->set_name("out");
  out->set_num_units(kOutputs);
  out->set_activation(lstm::ACTIVATION_LINEAR);
  out->MutableExtension(lstm::OutputLayerSpec::ext);
  lstm::ConnectionSpec* c = net->add_connection();
  c->set_from("in");
  c->set_to("h");
  c = net->add_connection();
  c->set_from("h");
  c->set_to("out");
  using testing::AddMatrix;
  using testing::RandomMatrix;
  AddMatrix(&model, "h_in", RandomMatrix(4 * cells, kInputs, &rng, 0.05));
  AddMatrix(&model, "h_bias", RandomMatrix(4 * cells, 1, &rng));
  AddMatrix(&model, "h_w_mh", RandomMatrix(4 * cells, cells, &rng, 0.05));
  for (const char* p : {"h_w_lc", "h_w_fc", "h_w_oc"})
    AddMatrix(&model, p, RandomMatrix(cells, 1, &rng));
  AddMatrix(&model, "out_h", RandomMatrix(kOutputs, cells, &rng));
  AddMatrix(&model, "out_bias", RandomMatrix(kOutputs, 1, &rng));
  return model;
}

// Compute time over the audio time of the frames computed.
void SetRtf(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // For example, 1000 iterations stand for 5 seconds of audio, so 1 second of computing gives 0.2.
  state.counters["rtf"] = seconds / (static_cast<double>(state.iterations()) / kFramesPerSecond);
}

void BM_LstmNetworkCpuCompute(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const lstm::SerializedModel model = Model(cells);
  LstmNetworkCpu network(1, threads);
  {
    // Building logs a line per layer; the empty sink drops these, and the previous sink is put
    // back before timing starts.
    const android_host::LogSink previous =
        android_host::SetLogSink([](const android_host::LogLine&) {});
    if (!network.InitChecked(model)) state.SkipWithError("model refused");
    android_host::SetLogSink(previous);
  }
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> frame(kInputs);
  for (float& v : frame) v = uniform(rng);
  // The clock starts after model building and input generation, so neither counts towards "rtf".
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Slot 0 stays flagged without StartBatch, and the recurrent state carries over from one
    // iteration to the next.
    std::copy(frame.begin(), frame.end(), network.GetInputBuffer(0));
    network.Compute();
    benchmark::DoNotOptimize(network.GetOutputBuffer(0)[0]);
  }
  SetRtf(state, start);
}
// Real time is measured because with several threads the work happens on pool threads, which the
// calling thread's CPU time would miss.
BENCHMARK(BM_LstmNetworkCpuCompute)
    ->ArgNames({"cells", "threads"})
    ->ArgsProduct({{128, 256}, {1, 2, 4}})
    ->UseRealTime();

// Baseline: the same step written directly with Eigen products and arrays.
void BM_PlainEigenLstmStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(1);
  const Eigen::MatrixXf w_in = testing::RandomMatrix(4 * n, kInputs, &rng, 0.05).cast<float>();
  const Eigen::MatrixXf w_rec = testing::RandomMatrix(4 * n, n, &rng, 0.05).cast<float>();
  const Eigen::VectorXf bias = testing::RandomMatrix(4 * n, 1, &rng).cast<float>();
  const Eigen::ArrayXf ic = testing::RandomMatrix(n, 1, &rng).cast<float>().array();
  const Eigen::ArrayXf fc = testing::RandomMatrix(n, 1, &rng).cast<float>().array();
  const Eigen::ArrayXf oc = testing::RandomMatrix(n, 1, &rng).cast<float>().array();
  const Eigen::MatrixXf w_out = testing::RandomMatrix(kOutputs, n, &rng).cast<float>();
  const Eigen::VectorXf b_out = testing::RandomMatrix(kOutputs, 1, &rng).cast<float>();
  const Eigen::VectorXf x = Eigen::VectorXf::Random(kInputs);
  // g stacks four blocks of n rows: output gate, cell input, forget gate, input gate. For n = 128
  // the input gate starts at row 384.
  Eigen::VectorXf g(4 * n), m = Eigen::VectorXf::Zero(n), y(kOutputs);
  Eigen::ArrayXf c = Eigen::ArrayXf::Zero(n);
  // The deduced return type is an Eigen expression that refers to `a`, so a result must be used up
  // within the same statement.
  auto sigmoid = [](const Eigen::ArrayXf& a) { return 1.0f / ((-a).exp() + 1.0f); };
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // noalias writes straight into g without a temporary, which is valid because g is not on the
    // right-hand side.
    g.noalias() = w_in * x;
    g.noalias() += w_rec * m;
    g += bias;
    // Both gates read the cell state of the previous step, so they must be computed before c is
    // overwritten.
    const Eigen::ArrayXf i = sigmoid(g.segment(3 * n, n).array() + c * ic);
    const Eigen::ArrayXf f = sigmoid(g.segment(2 * n, n).array() + c * fc);
    c = (f * c + i * g.segment(n, n).array().tanh()).min(50.0f).max(-50.0f);
    // The output gate uses the new cell state, unlike the other two gates.
    m = (c.tanh() * sigmoid(g.head(n).array() + c * oc)).matrix();
    y.noalias() = w_out * m;
    y += b_out;
    benchmark::DoNotOptimize(y.data());
  }
  SetRtf(state, start);
}
BENCHMARK(BM_PlainEigenLstmStep)->ArgName("cells")->Arg(128)->Arg(256)->UseRealTime();

}  // namespace
}  // namespace portable_lstm
