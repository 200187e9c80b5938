// English full-context labels of one long phrase (no pause between the
// words) of 1,000 to 16,000 words: the time per word must stay flat, as the
// complexity fit shows. Baseline in the same run: copying the utterance.
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/sonel/engine/hmm/english_labels/english_labels.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Words alternating "hello" (hh ax0 . l ow1) and "the" (dh ax0).
UtteranceP MakePhrase(int words) {
  UtteranceP utt;
  for (int w = 0; w < words; ++w) {
    const bool hello = w % 2 == 0;
    Word* word = utt.add_words();
    word->set_id(hello ? "hello" : "the");
    word->set_spelling(word->id());
    word->set_first_daughter(utt.syllables_size());
    const std::vector<std::vector<std::string>> syllables =
        hello ? std::vector<std::vector<std::string>>{{"hh", "ax"}, {"l", "ow"}}
              : std::vector<std::vector<std::string>>{{"dh", "ax"}};
    for (size_t s = 0; s < syllables.size(); ++s) {
      Syllable* syllable = utt.add_syllables();
      syllable->set_parent(utt.words_size() - 1);
      syllable->set_stress(hello && s == 1 ? 1 : 0);
      syllable->set_first_daughter(utt.phonemes_size());
      for (const std::string& name : syllables[s]) {
        Phoneme* phoneme = utt.add_phonemes();
        phoneme->set_parent(utt.syllables_size() - 1);
        phoneme->set_name(name);
      }
      syllable->set_last_daughter(utt.phonemes_size() - 1);
    }
    word->set_last_daughter(utt.syllables_size() - 1);
  }
  return utt;
}

void BM_LabelsOfOnePhrase(benchmark::State& state) {
  const UtteranceP utt = MakePhrase(static_cast<int>(state.range(0)));
  std::vector<std::string> labels;
  std::string error;
  for (auto _ : state) {
    if (!MakeEnglishFullContextLabels(utt, &labels, nullptr, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(labels.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LabelsOfOnePhrase)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_Baseline_CopyUtterance(benchmark::State& state) {
  const UtteranceP utt = MakePhrase(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UtteranceP copy = utt;
    benchmark::DoNotOptimize(copy.words_size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Baseline_CopyUtterance)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
