// Question answering and pdf lookup for HTS-like labels: the fast matchers
// against a plain std::string::find of every pattern text (the baseline),
// and compact trees against regular trees over the same questions.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_registry.h"
#include "speech/sonel/engine/hmm/decision_trees/fast_spec_query.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

constexpr int kQuestions = 1200;
constexpr int kInternalNodes = 600;
// The lookup benchmarks do kStates * kLabels = 320 lookups per iteration and report that as their
// item count.
constexpr int kStates = 5;
constexpr int kLabels = 64;

const char* const kPhones[] = {"aa", "ae", "ah", "ao", "aw", "ax", "ay", "b",  "ch", "d",
                               "dh", "eh", "er", "ey", "f",  "g",  "hh", "ih", "iy", "jh",
                               "k",  "l",  "m",  "n",  "ng", "ow", "oy", "p",  "r",  "s",
                               "sh", "t",  "th", "uh", "uw", "v",  "w",  "y",  "z",  "pau"};
constexpr int kPhoneCount = sizeof(kPhones) / sizeof(kPhones[0]);

std::string Phone(std::mt19937* random) { return kPhones[(*random)() % kPhoneCount]; }

// A label of the usual shape: a quinphone and numbered fields.
std::string Label(std::mt19937* random) {
  // Gives, for example, "ax^b-iy+t=pau@1_2/A:3_11/B:0_7" and so on up to field J. The separators
  // differ between the phones, so a pattern such as "-iy+" can match only the middle one.
  std::string label = Phone(random) + "^" + Phone(random) + "-" + Phone(random) + "+" +
                      Phone(random) + "=" + Phone(random) + "@1_2";
  for (char field = 'A'; field <= 'J'; ++field) {
    label += "/";
    label += field;
    label += ":" + std::to_string((*random)() % 12) + "_" + std::to_string((*random)() % 12);
  }
  return label;
}

// A question text: "*-phone+*"-style contexts and numbered fields.
std::string Pattern(std::mt19937* random) {
  static const char* const kContexts[] = {"^", "-", "+", "="};
  const int kind = (*random)() % 5;
  if (kind < 4) {
    const int c = kind;
    const char* next = c == 0 ? "-" : c == 1 ? "+" : c == 2 ? "=" : "@";
    return std::string("*") + kContexts[c] + Phone(random) + next + "*";
  }
  return std::string("*/") + static_cast<char>('A' + (*random)() % 10) + ":" +
         std::to_string((*random)() % 12) + "_*";
}

// Writes one stream as text: first the questions, then one tree per state that refers to them by
// name. The result depends only on the generator's state, which lets Fixture produce the same
// stream twice.
std::string StreamText(std::mt19937* random) {
  std::string text;
  for (int q = 0; q < kQuestions; ++q) {
    text += "QS q" + std::to_string(q) + " { ";
    // One to three patterns per question; p counts down, so the last one (p == 1) gets no comma.
    for (int p = 1 + (*random)() % 3; p > 0; --p) {
      text += "\"" + Pattern(random) + "\"" + (p > 1 ? "," : "");
    }
    text += " }\n";
  }
  int pdf = 0;
  for (int s = 0; s < kStates; ++s) {
    // States are numbered from 2 in the text, so s = 0 is written as "{*}[2]", while the lookups
    // below pass s itself.
    text += "{*}[" + std::to_string(s + 2) + "]\n{\n";
    // Node k's children: the internal nodes 2k + 1 and 2k + 2 while they
    // exist, leaves after.
    for (int k = 0; k < kInternalNodes; ++k) {
      text += std::to_string(-k) + " q" + std::to_string((*random)() % kQuestions);
      // The higher child is written first. Node 299 shows both cases: child 600 is not below
      // kInternalNodes and becomes a leaf, while child 599 is written as the node "-599".
      for (int c = 2; c >= 1; --c) {
        const int child = 2 * k + c;
        text += child < kInternalNodes ? " " + std::to_string(-child)
                                       : " \"mcp_s" + std::to_string(s + 2) + "_" +
                                             std::to_string(++pdf % 65533 + 1) + "\"";
      }
      text += "\n";
    }
    text += "}\n";
  }
  return text;
}

// Builds the same trees in three forms: a regular registry, a regular set read alone, and a
// compact registry compiled from the first, saved and loaded again. Any failure aborts, since the
// benchmarks would have nothing to measure.
struct Fixture {
  Fixture() {
    Logger::SetLevel(LOG_LEVEL_ERROR);
    std::mt19937 random(814);
    // Same seed as `random`, so that the stream read alone below has exactly the text of the one
    // inside the registry's section.
    std::mt19937 stream_random(814);
    const std::string section = "<TREES>\n<mcp>\n" + StreamText(&random) + "</mcp>\n</TREES>\n";
    file::ScratchDir dir;
    tts::SimpleFileResource file;
    file.Get(dir.Write("trees", section), tts::FileResource::READ,
             tts::FileResource::DEFAULT_HINT);
    if (!regular.Load(&file, {kModelMcp})) abort();
    {
      // The same stream read alone: a set without the registry's index.
      const std::string stream = StreamText(&stream_random);
      tts::SimpleFileResource alone;
      alone.Get(dir.Write("stream", stream), tts::FileResource::READ,
                tts::FileResource::DEFAULT_HINT);
      if (!LoadHts(&alone, "", &unindexed)) abort();
    }
    CompactDecisionTreeRegistry compiled;
    if (!compiled.Compile(regular)) abort();
    const std::string path = dir.Path("compact");
    {
      // The block destroys the writer before the path is opened again for reading.
      std::unique_ptr<tts::FileResource> out(
          tts::SimpleFileResource::Open(path, tts::FileResource::WRITE));
      if (!compiled.Save(out.get(), {})) abort();
    }
    mapped.reset(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
    mapped->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT);
    if (!compact.Load(mapped.get(), {})) abort();
    // Drawn after the stream text from the same generator, so the labels are the same in every run
    // of one build.
    for (int i = 0; i < kLabels; ++i) labels.push_back(Label(&random));
  }

  RegularDecisionTreeRegistry regular;
  RegularDecisionTreeSet unindexed;
  // The compact registry is loaded from this resource and may point into its bytes. It is
  // therefore kept, and declared before `compact` so that it would be destroyed after it.
  std::unique_ptr<tts::FileResource> mapped;
  CompactDecisionTreeRegistry compact;
  std::vector<std::string> labels;
};

Fixture& GetFixture() {
  // Built at the first call and never deleted, so all benchmarks share one fixture. They call this
  // before their timed loop, which keeps loading and compiling out of the results.
  static Fixture* fixture = new Fixture;
  return *fixture;
}

// Every pattern text of the compact questions for each label.
void BM_AllPatternsStringFind(benchmark::State& state) {
  Fixture& f = GetFixture();
  const std::vector<std::string>& patterns = f.compact.query_data().patterns();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& label : f.labels) {
      // One search per label and pattern, with nothing prepared beforehand. The two matcher
      // benchmarks below count their items in the same way, so the rates compare directly.
      for (const std::string& text : patterns) found += label.find(text) != std::string::npos;
    }
    // Keeps the compiler from dropping the searches, whose result is otherwise unused.
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * patterns.size());
}
BENCHMARK(BM_AllPatternsStringFind);

void BM_AllPatternsFastMatcher(benchmark::State& state) {
  Fixture& f = GetFixture();
  const size_t count = f.compact.query_data().patterns().size();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& label : f.labels) {
      // Made anew for each label inside the timed loop, so the cost of indexing the name counts.
      // Each index is asked once per matcher, so no answer comes from the cache.
      FastSpecQuery_by_Ulbrim query(f.compact.query_data());
      query.Initialize(label);
      for (size_t i = 0; i < count; ++i) {
        bool answer = false;
        // The stream text holds at most 3 * 1200 = 3600 patterns, so the index fits in 16 bits.
        query.Query(static_cast<uint16_t>(i), &answer);
        found += answer;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * count);
}
BENCHMARK(BM_AllPatternsFastMatcher);

void BM_AllPatternsTrieMatcher(benchmark::State& state) {
  Fixture& f = GetFixture();
  const size_t count = f.compact.query_data().patterns().size();
  for (auto _ : state) {
    int found = 0;
    for (const std::string& label : f.labels) {
      TrieSpecQuery query(f.compact.query_data());
      // The whole search happens here; the queries below only read the stored answers. The time
      // per item therefore falls as the number of patterns grows.
      query.Initialize(label);
      for (size_t i = 0; i < count; ++i) {
        bool answer = false;
        query.Query(static_cast<uint16_t>(i), &answer);
        found += answer;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * count);
}
BENCHMARK(BM_AllPatternsTrieMatcher);

// Every state's pdf of each label.
void BM_LookupRegularTrees(benchmark::State& state) {
  Fixture& f = GetFixture();
  const RegularDecisionTreeSet& set = *f.regular.Find(kModelMcp);
  for (auto _ : state) {
    unsigned int sum = 0;
    for (const std::string& label : f.labels) {
      for (unsigned short s = 0; s < kStates; ++s) {
        unsigned int pdf = 0;
        // Without a matcher, no answers can be carried over from one state's tree to the next.
        set.FindPdfId(f.regular, label, s, pdf, nullptr);
        sum += pdf;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * kStates);
}
BENCHMARK(BM_LookupRegularTrees);

// As the synthesizer looks up: one matcher, every state of each label. The
// registry's set answers from its question index; the set read alone
// remembers each question's answer and matches every pattern.
void LookupWithMatcher(benchmark::State& state, const RegularDecisionTreeSet& set) {
  Fixture& f = GetFixture();
  FastSpecQuery_by_Ulbrim query(f.regular.query_data());
  for (auto _ : state) {
    unsigned int sum = 0;
    for (const std::string& label : f.labels) {
      query.Initialize(label);
      for (unsigned short s = 0; s < kStates; ++s) {
        unsigned int pdf = 0;
        set.FindPdfId(f.regular, label, s, pdf, &query);
        sum += pdf;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * kStates);
}

void BM_LookupRegularTreesIndexed(benchmark::State& state) {
  // This set and the one in the next benchmark come from identical stream text, so the difference
  // between the two times is due to how the set answers its questions.
  LookupWithMatcher(state, *GetFixture().regular.Find(kModelMcp));
}
BENCHMARK(BM_LookupRegularTreesIndexed);

void BM_LookupRegularTreesRemembering(benchmark::State& state) {
  LookupWithMatcher(state, GetFixture().unindexed);
}
BENCHMARK(BM_LookupRegularTreesRemembering);

void BM_LookupCompactTrees(benchmark::State& state) {
  Fixture& f = GetFixture();
  const CompactDecisionTreeSet& set = *f.compact.Find(kModelMcp);
  for (auto _ : state) {
    unsigned int sum = 0;
    for (const std::string& label : f.labels) {
      // As in the pattern benchmarks, making and preparing the matcher is part of the time, here
      // spread over the five states of a label.
      FastSpecQuery_by_Ulbrim query(f.compact.query_data());
      query.Initialize(label);
      for (unsigned short s = 0; s < kStates; ++s) {
        unsigned short pdf = 0;
        set.FindPdfId(f.compact, label, s, pdf, &query);
        sum += pdf;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * f.labels.size() * kStates);
}
BENCHMARK(BM_LookupCompactTrees);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
