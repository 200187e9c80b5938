// Rewriting 1,000 short sentences through one rule of about 2,500 arcs: a
// closure over 400 word mappings (each word to its capitalised form) and a
// copy of every printable byte, so each sentence yields a lattice whose
// lowest-weight path is read back. The grammar manager's RewriteBytes runs
// against the plain OpenFst calls it stands for: compile the bytes, compose,
// shortest path, project, remove epsilons and print.
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "grammar/manager/grm_manager.h"

namespace speech {
namespace tts {
namespace {

constexpr int kWords = 400;
constexpr int kSentences = 1000;
using Weight = nlp_fst::TropicalWeight;

std::vector<std::string> MakeWords() {
  std::mt19937 random(17);
  std::vector<std::string> words;
  for (int i = 0; i < kWords; ++i) {
    std::string word;
    const int length = 4 + random() % 5;
    for (int j = 0; j < length; ++j) word.push_back('a' + random() % 26);
    words.push_back(word);
  }
  return words;
}

// State 0 is start and final; each printable byte copies itself there at
// weight 1; each word is a path of its own states back to 0, writing its
// capitalised form, at weight 0.5 per word.
nlp_fst::StdVectorFst* MakeRule(const std::vector<std::string>& words) {
  auto* rule = new nlp_fst::StdVectorFst;
  rule->SetStart(rule->AddState());
  rule->SetFinal(0, Weight::One());
  for (int c = ' '; c <= '~'; ++c) rule->AddArc(0, nlp_fst::StdArc(c, c, 1, 0));
  for (const std::string& word : words) {
    int state = 0;
    for (size_t i = 0; i < word.size(); ++i) {
      const int next = i + 1 == word.size() ? 0 : rule->AddState();
      const int in = static_cast<unsigned char>(word[i]);
      const int out = i == 0 ? in - 'a' + 'A' : in;
      rule->AddArc(state, nlp_fst::StdArc(in, out, i == 0 ? 0.5 : 0, next));
      state = next;
    }
  }
  nlp_fst::ArcSort(rule, nlp_fst::ILabelCompare<nlp_fst::StdArc>());
  return rule;
}

// Sentences of five to eight words, half of them known to the rule.
std::vector<std::string> MakeSentences(const std::vector<std::string>& words) {
  std::mt19937 random(23);
  std::vector<std::string> sentences;
  for (int i = 0; i < kSentences; ++i) {
    std::string sentence;
    const int length = 5 + random() % 4;
    for (int j = 0; j < length; ++j) {
      if (j > 0) sentence += ' ';
      sentence += random() % 2 ? words[random() % words.size()] : "other";
    }
    sentences.push_back(sentence + ".");
  }
  return sentences;
}

struct Setup {
  Setup() : words(MakeWords()), sentences(MakeSentences(words)) {
    manager.AddFst("REWRITE", MakeRule(words));
  }
  std::vector<std::string> words;
  std::vector<std::string> sentences;
  GrmManager manager;
};

const Setup& GetSetup() {
  static const Setup* setup = new Setup;
  return *setup;
}

void BM_GrmManagerRewriteBytes(benchmark::State& state) {
  const Setup& setup = GetSetup();
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& sentence : setup.sentences) {
      std::string out;
      if (!setup.manager.RewriteBytes("REWRITE", sentence, &out, "")) {
        state.SkipWithError("rewrite failed");
        return;
      }
      bytes += out.size();
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * setup.sentences.size());
}
BENCHMARK(BM_GrmManagerRewriteBytes)->Unit(benchmark::kMillisecond);

// Baseline: the same rewrite with OpenFst's own byte compiler and printer
// and an eager composition.
void BM_OpenFstComposeShortestPath(benchmark::State& state) {
  const Setup& setup = GetSetup();
  const nlp_fst::StdFst& rule = *setup.manager.GetFst("REWRITE");
  const nlp_fst::StringCompiler<nlp_fst::StdArc> compiler(nlp_fst::TokenType::BYTE);
  const nlp_fst::StringPrinter<nlp_fst::StdArc> printer(nlp_fst::TokenType::BYTE);
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& sentence : setup.sentences) {
      nlp_fst::StdVectorFst input, lattice, best;
      compiler(sentence, &input);
      nlp_fst::Compose(input, rule, &lattice);
      nlp_fst::ShortestPath(lattice, &best);
      nlp_fst::Project(&best, nlp_fst::ProjectType::OUTPUT);
      nlp_fst::RmEpsilon(&best);
      std::string out;
      if (!printer(best, &out)) {
        state.SkipWithError("print failed");
        return;
      }
      bytes += out.size();
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * setup.sentences.size());
}
BENCHMARK(BM_OpenFstComposeShortestPath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tts
}  // namespace speech
