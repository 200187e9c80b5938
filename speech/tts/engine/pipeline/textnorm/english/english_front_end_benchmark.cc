// Throughput of the English front end over the build's English data (of the
// tree it was built in, or of ENGINE_SOURCE_DIR and ENGINE_BINARY_DIR when
// set): 1,000 English
// sentences through the controller (tokenize and classify, verbalize,
// pronounce, engine-core conversion and event), and through each of the
// three algorithms alone (each fed the previous one's utterances, copied
// per run), beside the baseline of plain OpenFst composition and shortest
// path over the same archive rules (the sentence through the tokenizer rule,
// one rendering of each semiotic token through "ALL"). Beside them, one
// request of 1,000 amounts of money against one of 1,000 plain words: time
// per token, the heap the finished utterance holds and the growth of the
// process's peak resident memory while the request runs; and one request
// of a single long token (letters without a space, or digits) at two
// lengths, whose time per character should stay the same.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/textnorm/english/english_front_end.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"
#include "speech/tts/engine/textnorm/verbalize_grm.h"
#include "speech/tts/engine/pipeline/textnorm/testing/english_textnorm_testing.h"

namespace speech {
namespace tts {
namespace {

// The tree the benchmark was built in, unless the environment names another
// (the front-end helpers read the same two variables).
const bool kDirectoriesSet = [] {
  setenv("ENGINE_SOURCE_DIR", ENGINE_SOURCE_DIR_DEFAULT, 0);
  setenv("ENGINE_BINARY_DIR", ENGINE_BINARY_DIR_DEFAULT, 0);
  return true;
}();

std::string Directory(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? "." : value;
}

// The algorithms of the default definition's resources and the utterances
// each stage reads for the benchmark sentences.
struct Stages {
  mirel::ResourceManager* resources = nullptr;
  const TokenizeAndClassifyGrm* tokenizer = nullptr;
  const VerbalizeGrm* verbalizer = nullptr;
  Pronounce pronounce;
  std::vector<Utterance> sentences;  // the tokenizer's input
  std::vector<Utterance> tokens;     // the verbalizer's input
  std::vector<Utterance> words;      // the pronunciation's input

  bool Load() {
    std::ifstream file(Directory("ENGINE_SOURCE_DIR") +
                       "/voices/en-US/default_pipeline.pbtxt");
    std::stringstream text;
    text << file.rdbuf();
    mirel::PipelineDef def;
    const Phonology* phonology = nullptr;
    const LexiconResource* lexicon = nullptr;
    if (!google::protobuf::TextFormat::ParseFromString(text.str(), &def) ||
        !mirel::PipelineBuilder::LoadResources(def, {Directory("ENGINE_BINARY_DIR") + "/data/en-US"},
                                               &resources)
             .ok() ||
        !resources->Get("tokenizer", &tokenizer).ok() ||
        !resources->Get("verbalizer", &verbalizer).ok() ||
        !resources->Get("phonology", &phonology).ok() ||
        !resources->Get("combined_lexicon", &lexicon).ok() ||
        !pronounce.InitPronounce(phonology, lexicon->lexicon())) {
      return false;
    }
    for (const std::string& sentence : english_testing::BenchmarkSentences()) {
      Utterance utterance;
      utterance.mutable_sentence()->add_say()->set_text(sentence);
      sentences.push_back(utterance);
      if (!tokenizer->Run(&utterance, false)) return false;
      tokens.push_back(utterance);
      if (!verbalizer->Run(&utterance, false)) return false;
      words.push_back(utterance);
    }
    return true;
  }
};

const Stages* LoadedStages() {
  static Stages* stages = [] {
    auto* s = new Stages;
    return s->Load() ? s : nullptr;
  }();
  return stages;
}

const english_testing::EnglishFrontEnd* LoadedFrontEnd() {
  static english_testing::EnglishFrontEnd* front_end = [] {
    auto* f = new english_testing::EnglishFrontEnd;
    return f->Load() ? f : nullptr;
  }();
  return front_end;
}

const char kNoData[] = "English data not found (set ENGINE_SOURCE_DIR and ENGINE_BINARY_DIR)";

void BM_FrontEndThroughController(benchmark::State& state) {
  const english_testing::EnglishFrontEnd* front_end = LoadedFrontEnd();
  if (front_end == nullptr) return state.SkipWithError(kNoData);
  const std::vector<std::string> sentences = english_testing::BenchmarkSentences();
  for (auto _ : state) {
    for (const std::string& sentence : sentences) {
      Utterance utterance;
      if (!front_end->Run(sentence, &utterance)) return state.SkipWithError("request failed");
      benchmark::DoNotOptimize(utterance);
    }
  }
  state.SetItemsProcessed(state.iterations() * sentences.size());
  state.SetLabel("sentences");
}
BENCHMARK(BM_FrontEndThroughController)->Unit(benchmark::kMillisecond);

long PeakResidentKib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Range 0: 1 for 1,000 amounts ("$1,000,000.99"), 0 for 1,000 plain words,
// in one request through the controller.
void BM_OneRequestOfManyTokens(benchmark::State& state) {
  const english_testing::EnglishFrontEnd* front_end = LoadedFrontEnd();
  if (front_end == nullptr) return state.SkipWithError(kNoData);
  constexpr int kTokens = 1000;
  std::string text;
  for (int i = 0; i < kTokens; ++i) text += state.range(0) != 0 ? "$1,000,000.99 " : "hello ";
  const long peak_before = PeakResidentKib();
  double held = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    Utterance utterance;
    if (!front_end->Run(text, &utterance)) return state.SkipWithError("request failed");
    held = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    benchmark::DoNotOptimize(utterance);
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
  state.SetLabel(state.range(0) != 0 ? "amounts" : "plain words");
  state.counters["held_kib_per_token"] = held / 1024 / kTokens;
  state.counters["peak_rss_growth_kib"] = static_cast<double>(PeakResidentKib() - peak_before);
}
BENCHMARK(BM_OneRequestOfManyTokens)->ArgName("amounts")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Range 0: 1 for digits, 0 for lower-case letters; range 1: the token's
// length. One request of that one token through the controller.
void BM_OneLongToken(benchmark::State& state) {
  const english_testing::EnglishFrontEnd* front_end = LoadedFrontEnd();
  if (front_end == nullptr) return state.SkipWithError(kNoData);
  const bool digits = state.range(0) != 0;
  const int length = static_cast<int>(state.range(1));
  std::string text;
  unsigned seed = 7;
  for (int i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned pick = (seed >> 16) % (digits ? 10 : 26);
    text += static_cast<char>(digits ? '0' + pick : 'a' + pick);
  }
  const long peak_before = PeakResidentKib();
  for (auto _ : state) {
    Utterance utterance;
    if (!front_end->Run(text, &utterance)) return state.SkipWithError("request failed");
    benchmark::DoNotOptimize(utterance);
  }
  state.SetItemsProcessed(state.iterations() * length);
  state.SetLabel(digits ? "digits" : "letters");
  state.counters["peak_rss_growth_kib"] = static_cast<double>(PeakResidentKib() - peak_before);
}
BENCHMARK(BM_OneLongToken)->ArgNames({"digits", "length"})
    ->Args({0, 2000})->Args({0, 20000})->Args({1, 1000})->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// One algorithm over copies of its input utterances.
template <typename Algorithm>
void RunStage(benchmark::State& state, const Algorithm& algorithm,
              const std::vector<Utterance>& inputs) {
  for (auto _ : state) {
    for (const Utterance& input : inputs) {
      Utterance utterance = input;
      if (!algorithm.Run(&utterance, false)) return state.SkipWithError("stage failed");
      benchmark::DoNotOptimize(utterance);
    }
  }
  state.SetItemsProcessed(state.iterations() * inputs.size());
  state.SetLabel("sentences");
}

void BM_TokenizeAndClassify(benchmark::State& state) {
  const Stages* stages = LoadedStages();
  if (stages == nullptr) return state.SkipWithError(kNoData);
  RunStage(state, *stages->tokenizer, stages->sentences);
}
BENCHMARK(BM_TokenizeAndClassify)->Unit(benchmark::kMillisecond);

void BM_Verbalize(benchmark::State& state) {
  const Stages* stages = LoadedStages();
  if (stages == nullptr) return state.SkipWithError(kNoData);
  RunStage(state, *stages->verbalizer, stages->tokens);
}
BENCHMARK(BM_Verbalize)->Unit(benchmark::kMillisecond);

void BM_Pronounce(benchmark::State& state) {
  const Stages* stages = LoadedStages();
  if (stages == nullptr) return state.SkipWithError(kNoData);
  RunStage(state, stages->pronounce, stages->words);
}
BENCHMARK(BM_Pronounce)->Unit(benchmark::kMillisecond);

// Baseline: the archive's two rules, composition and shortest path only.
void BM_ComposeShortestPathBaseline(benchmark::State& state) {
  const Stages* stages = LoadedStages();
  if (stages == nullptr) return state.SkipWithError(kNoData);
  english_testing::EnglishNormalizer normalizer;
  if (!normalizer.Load()) return state.SkipWithError(kNoData);
  const auto& tokenizer = *normalizer.manager().GetFst("TOKENIZE_AND_CLASSIFY");
  const auto& verbalizer = *normalizer.manager().GetFst("ALL");
  const std::vector<std::string> sentences = english_testing::BenchmarkSentences();
  // The one rendering of each semiotic token that "ALL" reads, found once.
  std::vector<std::vector<std::string>> renderings;
  for (const std::string& sentence : sentences) {
    Utterance utterance;
    normalizer.Tokenize(sentence, &utterance);
    renderings.emplace_back();
    for (const Token& token : utterance.linguistic().tokens()) {
      if (token.type() != Token::SEMIOTIC_CLASS) continue;
      std::string rendering;
      normalizer.Verbalize(token, &rendering);
      renderings.back().push_back(rendering);
    }
  }
  for (auto _ : state) {
    for (size_t i = 0; i < sentences.size(); ++i) {
      benchmark::DoNotOptimize(english_testing::BestPath(english_testing::Chain(sentences[i]),
                                                         tokenizer));
      for (const std::string& text : renderings[i]) {
        benchmark::DoNotOptimize(
            english_testing::BestPath(english_testing::Chain(text), verbalizer));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * sentences.size());
  state.SetLabel("sentences");
}
BENCHMARK(BM_ComposeShortestPathBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
