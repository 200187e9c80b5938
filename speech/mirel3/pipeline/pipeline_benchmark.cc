// Pulling small objects through a pipeline built from a text definition: a
// chain of 10 pass-through streams whose last stream feeds a tee with 3
// readers, all read in one thread. Baseline: the same objects handed through
// plain std::deques in the same pattern (10 hops, then 3 readers).
#include <deque>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/core/testing/number_source.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"

namespace mirel {
namespace {

constexpr int kChain = 10;
constexpr int kReaders = 3;

// Produces 14 streams: 'input', s1 to s10, and r1 to r3. Nothing in the text feeds 'input'; the
// benchmark connects its number source there after building.
std::string ChainDefinition() {
  std::string text = "stream { name: 'input' classname: 'CopyStream' }\n";
  std::string previous = "input";
  for (int i = 1; i <= kChain; ++i) {
    const std::string name = "s" + std::to_string(i);
    text += "stream { name: '" + name + "' classname: 'CopyStream' }\n";
    text += "connect { from: '" + previous + "' to: '" + name + "' }\n";
    previous = name;
  }
  // `previous` stays at s10 throughout this loop, so the three readers share one upstream stream
  // instead of extending the chain.
  for (int r = 1; r <= kReaders; ++r) {
    const std::string name = "r" + std::to_string(r);
    text += "stream { name: '" + name + "' classname: 'CopyStream' }\n";
    text += "connect { from: '" + previous + "' to: '" + name + "' }\n";
  }
  return text;
}

void BM_PipelineChainAndTee(benchmark::State& state) {
  PipelineDef def;
  if (!google::protobuf::TextFormat::ParseFromString(ChainDefinition(), &def)) {
    state.SkipWithError("bad definition");
    return;
  }
  ResourceManager* loaded = nullptr;
  PipelineBuilder::LoadResources(def, {}, &loaded);
  // Takes ownership of the raw pointer at once. Being declared before the pipeline, it is
  // destroyed after it.
  std::unique_ptr<ResourceManager> global(loaded);
  Pipeline pipeline;
  if (!PipelineBuilder::BuildPipeline(&pipeline, def, Params(), global.get(),
                                      std::make_shared<Logger>())
           .ok() ||
      !pipeline.ConnectInput(std::make_shared<testing::NumberSource>(1 << 30), "input").ok()) {
    state.SkipWithError("pipeline not built");
    return;
  }
  // Looked up once, outside the timed loop, so that finding streams by name is not measured. Index
  // 0 holds r1.
  std::shared_ptr<InputStream> readers[kReaders];
  for (int r = 0; r < kReaders; ++r) {
    pipeline.GetInputStream("r" + std::to_string(r + 1), &readers[r]);
  }
  std::shared_ptr<const Object> object;
  for (auto _ : state) {
    // Each pass reads once from every reader in turn, so the readers stay level with one another.
    for (auto& reader : readers) {
      if (!reader->Read(&object).ok()) state.SkipWithError("read failed");
    }
    // Keeps the compiler from discarding the reads as unused work.
    benchmark::DoNotOptimize(object);
  }
  // One iteration counts as one item although three readers receive it. The baseline counts the
  // same way, so the two rates can be compared.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PipelineChainAndTee);

// Each object is created inside the timed loop, copied from deque to deque and finally fanned out.
// All deques are empty again at the end of an iteration, so memory use does not grow with the
// iteration count.
void BM_DequeBaseline(benchmark::State& state) {
  std::deque<std::shared_ptr<const Object>> hops[kChain];
  std::deque<std::shared_ptr<const Object>> readers[kReaders];
  std::shared_ptr<const Object> object;
  int next = 0;
  for (auto _ : state) {
    hops[0].push_back(testing::MakeNumber(next++));
    // Starts at 1 because the push into hops[0] is the first of the ten hops; the other nine
    // happen here. The pointer is copied before the pop, as front() refers to the element being
    // removed.
    for (int i = 1; i < kChain; ++i) {
      hops[i].push_back(hops[i - 1].front());
      hops[i - 1].pop_front();
    }
    // All three readers get their copy before the last hop drops its own.
    for (auto& reader : readers) reader.push_back(hops[kChain - 1].front());
    hops[kChain - 1].pop_front();
    for (auto& reader : readers) {
      object = reader.front();
      reader.pop_front();
    }
    benchmark::DoNotOptimize(object);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DequeBaseline);

}  // namespace
}  // namespace mirel
