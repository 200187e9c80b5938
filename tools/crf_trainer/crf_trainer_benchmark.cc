// Training time per iteration on 10,000 synthetic sentences (about 85,000
// tokens): one evaluation of the CRF objective and its gradient (what an
// L-BFGS iteration costs at least), on one thread and on four, beside one
// averaged-perceptron pass (Viterbi and a sparse update per sentence).
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "file/testing/scratch_dir.h"
#include "tools/crf_trainer/crf_learner.h"
#include "tools/crf_trainer/synthetic_task.h"

namespace crfpp_tts {
namespace trainer {
namespace {

TrainingSet* Set() {
  static TrainingSet* set = [] {
    file::ScratchDir dir;
    auto* s = new TrainingSet;
    std::string error;
    if (!s->Open(dir.Write("templates", synthetic::kTemplates),
                 dir.Write("train", synthetic::TrainingText(synthetic::Make(10000, 3))), &error)) {
      abort();
    }
    return s;
  }();
  return set;
}

void BM_CrfIteration(benchmark::State& state) {
  TrainingSet* set = Set();
  LearnerOptions options;
  options.threads = static_cast<int>(state.range(0));
  std::vector<double> alpha(set->index()->size(), 0.01), gradient;
  size_t errors = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CrfObjective(set, alpha, options, &gradient, &errors));
  }
  state.SetItemsProcessed(state.iterations() * set->tokens());
}
BENCHMARK(BM_CrfIteration)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerceptronPass(benchmark::State& state) {
  TrainingSet* set = Set();
  std::vector<double> w(set->index()->size(), 0.0), u(w.size(), 0.0);
  double step = 1;
  for (auto _ : state) benchmark::DoNotOptimize(PerceptronPass(set, &w, &u, &step));
  state.SetItemsProcessed(state.iterations() * set->tokens());
}
BENCHMARK(BM_PerceptronPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trainer
}  // namespace crfpp_tts
