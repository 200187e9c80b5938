// Speed of ML parameter generation (banded solve, with and without GV, and
// with GV asked for at weight 0, which must cost what GV off costs) beside
// a dense LDL^T solve of the same normal equations, and of RLS generation
// per frame.
#include <memory>
#include <vector>

#include "Eigen/Dense"
#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/parameter_generator/ml_parameter_generator.h"
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"
#include "speech/sonel/engine/hmm/parameter_generator/test_streams.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr int kStatics = 45;

void BM_MlGeneration(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  // range(1): 0 GV off, 1 GV on, 2 GV on at weight 0.
  const bool use_gv = state.range(1) != 0;
  auto windows = testing_util::ThreeWindows();
  const testing_util::RandomStream random(frames, kStatics, 3, 1);
  gv::Model model(kStatics);
  for (int i = 0; i < kStatics; ++i) {
    model.mutable_mean()[i] = 1.0;
    model.mutable_variance()[i] = 10.0;
  }
  MlParameterStream stream;
  stream.windows = windows.get();
  stream.num_frames = frames;
  stream.static_size = kStatics;
  stream.vector_size = 3 * kStatics;
  stream.EstimateSize(frames, stream.vector_size, kStatics, &model);
  std::vector<float> buffer(stream.size, 0.0f);
  stream.Initialize(buffer.data(), &model);
  stream.gv.gv_weight = state.range(1) == 2 ? 0.0f : 1.0f;
  stream.gv.max_steps = 25;
  SynthParams params;
  const MlParameterGenerator generator(params);
  for (auto _ : state) {
    random.Fill(&stream);
    benchmark::DoNotOptimize(generator.Run(&stream, use_gv, true));
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MlGeneration)
    ->ArgNames({"frames", "gv"})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Args({400, 2})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({2000, 2})
    ->Unit(benchmark::kMicrosecond);

// Baseline: the same normal equations, assembled densely and solved by
// Eigen's LDL^T, for every dimension.
void BM_DenseLdltBaseline(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  auto windows = testing_util::ThreeWindows();
  const testing_util::RandomStream random(frames, kStatics, 3, 1);
  Eigen::MatrixXd r;
  Eigen::VectorXd rhs;
  for (auto _ : state) {
    for (int m = 0; m < kStatics; ++m) {
      testing_util::DenseNormalEquations(random, *windows, m, &r, &rhs);
      Eigen::VectorXd solution = r.ldlt().solve(rhs);
      benchmark::DoNotOptimize(solution.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_DenseLdltBaseline)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_RlsGenerationPerFrame(benchmark::State& state) {
  const int delay = static_cast<int>(state.range(0));
  auto windows = testing_util::ThreeWindows();
  const testing_util::RandomStream random(256, kStatics, 3, 1);
  std::vector<std::vector<OneDimPdf>> frames(256, std::vector<OneDimPdf>(3 * kStatics));
  for (int t = 0; t < 256; ++t) {
    for (int i = 0; i < 3 * kStatics; ++i) {
      frames[t][i] = {random.means[t * 3 * kStatics + i], random.precisions[t * 3 * kStatics + i]};
    }
  }
  RlsMlParameterStream stream;
  stream.windows = windows.get();
  stream.Initialize(3 * kStatics, kStatics, delay, nullptr);
  SynthParams params;
  const RlsMlParameterGenerator generator(params);
  int t = 0;
  for (auto _ : state) {
    stream.UpdateInput(frames[t++ & 255]);
    generator.GenerateOneFrame(&stream, false, false, nullptr);
    benchmark::DoNotOptimize(stream.output.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RlsGenerationPerFrame)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

BENCHMARK_MAIN();
