// Compact grammar FSTs against the VectorFst and ConstFst they are made from:
// a full arc iteration, composition of a 500-label input with the rule
// followed by a shortest path, and reading the file (its size is reported as
// the counter "file_bytes"). One rule of 20000 states and 160000 arcs over
// 250 labels on each side serves every type.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/compact/grammar_compact_fst.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace {

// Times the FST types on identical data, so differences come from the representation alone. The
// first GetFixture call builds a seeded random rule, an input it accepts, and, per type, a
// converted FST with its serialized bytes; later calls return the same read-only fixture. Each
// benchmark fetches the fixture before its timing loop, which keeps construction out of the
// measurements. Registration runs during static initialization and gives each operation one
// benchmark per entry of kTypes.
constexpr int kStates = 20000;
constexpr int kArcsPerState = 8;
constexpr int kInputLength = 500;

const char* const kTypes[] = {
    "vector",
    "const",
    "compact_low_order_1124",
    "compact_low_order_1124_shrunk_array",
    "compact_low_order_label_densifying_1124",
    "compact_low_order_label_densifying_1124_shrunk_array",
    "compact_low_order_label_densifying_2224_shrunk_array",
    "compact_low_order_label_densifying_4424_shrunk_array",
};

struct Fixture {
  VectorFst<StdArc> rule;
  VectorFst<StdArc> input;
  std::map<std::string, std::unique_ptr<Fst<StdArc>>> fsts;
  std::map<std::string, std::string> files;
};

const Fixture& GetFixture() {
  // Built once, on first use, and never deleted, so references to it stay valid until the process
  // ends.
  static const Fixture* const fixture = [] {
    auto* f = new Fixture;
    std::mt19937 random(17);
    const float weights[] = {0, 0.5, 1.25, 2, 0.75};
    for (int s = 0; s < kStates; ++s) f->rule.AddState();
    f->rule.SetStart(0);
    for (int s = 0; s < kStates; ++s) {
      for (int a = 0; a < kArcsPerState; ++a) {
        f->rule.AddArc(s, StdArc(1 + random() % 250, 1 + random() % 250, weights[random() % 5],
                                 random() % kStates));
      }
      // Every weight in the table is finite, so every state is final; state 7, for example, gets
      // weights[2], which is 1.25.
      f->rule.SetFinal(s, weights[s % 5]);
    }
    // Composition matches the input's output labels against the rule's input labels and needs one
    // side sorted. Sorting before the conversions lets every type start from the same arc order.
    ArcSort(&f->rule, ILabelCompare<StdArc>());
    // The input follows one path through the rule.
    std::vector<int> labels;
    int state = 0;
    for (int i = 0; i < kInputLength; ++i) {
      ArcIterator<VectorFst<StdArc>> aiter(f->rule, state);
      // Each state has exactly kArcsPerState arcs, so the position, 0 to 7, always exists.
      aiter.Seek(random() % kArcsPerState);
      labels.push_back(aiter.Value().ilabel);
      state = aiter.Value().nextstate;
    }
    f->input.SetStart(f->input.AddState());
    for (int label : labels) {
      const auto next = f->input.AddState();
      // State ids are consecutive, so next - 1 is the state added before; 500 labels give a chain
      // of 501 states. Weight 0 is the tropical One and adds no cost.
      f->input.AddArc(next - 1, StdArc(label, label, 0, next));
    }
    f->input.SetFinal(f->input.NumStates() - 1, 0);
    for (const char* type : kTypes) {
      f->fsts[type].reset(Convert(f->rule, type));
      // A null result means the type is not registered or the rule does not fit it; the benchmarks
      // dereference these pointers unchecked.
      if (f->fsts[type] == nullptr) std::abort();
      std::ostringstream out;
      f->fsts[type]->Write(out, FstWriteOptions("benchmark"));
      f->files[type] = out.str();
    }
    return f;
  }();
  return *fixture;
}

void BM_ArcIteration(benchmark::State& state, const std::string& type) {
  const Fst<StdArc>& fst = *GetFixture().fsts.at(type);
  for (auto _ : state) {
    int64_t sum = 0;
    for (StateIterator<Fst<StdArc>> siter(fst); !siter.Done(); siter.Next()) {
      for (ArcIterator<Fst<StdArc>> aiter(fst, siter.Value()); !aiter.Done(); aiter.Next()) {
        const StdArc& arc = aiter.Value();
        sum += arc.ilabel + arc.olabel + arc.nextstate;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  // Items are arcs, 160000 per iteration, so the reported rate is arcs per second.
  state.SetItemsProcessed(state.iterations() * kStates * kArcsPerState);
}

void BM_ComposeShortestPath(benchmark::State& state, const std::string& type) {
  const Fixture& f = GetFixture();
  // Each call composes with a thread-safe copy, as a grammar rewrite does.
  for (auto _ : state) {
    std::unique_ptr<Fst<StdArc>> rule(f.fsts.at(type)->Copy(true));
    VectorFst<StdArc> composed, best;
    Compose(f.input, *rule, &composed);
    ShortestPath(composed, &best);
    benchmark::DoNotOptimize(best.NumStates());
  }
}

void BM_Read(benchmark::State& state, const std::string& type) {
  const std::string& file = GetFixture().files.at(type);
  for (auto _ : state) {
    // The stream copies the file's bytes inside the loop, so that copy is part of the measured
    // time.
    std::istringstream in(file);
    std::unique_ptr<Fst<StdArc>> fst(Fst<StdArc>::Read(in, FstReadOptions("benchmark")));
    benchmark::DoNotOptimize(fst.get());
  }
  state.counters["file_bytes"] = file.size();
}

// The value is only a vehicle: initializing it performs the registrations before main runs.
const bool kRegistered = [] {
  for (const char* type : kTypes) {
    benchmark::RegisterBenchmark(("BM_ArcIteration/" + std::string(type)).c_str(),
                                 BM_ArcIteration, type);
  }
  for (const char* type : kTypes) {
    benchmark::RegisterBenchmark(("BM_ComposeShortestPath/" + std::string(type)).c_str(),
                                 BM_ComposeShortestPath, type);
  }
  for (const char* type : kTypes) {
    benchmark::RegisterBenchmark(("BM_Read/" + std::string(type)).c_str(), BM_Read, type)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace nlp_fst
