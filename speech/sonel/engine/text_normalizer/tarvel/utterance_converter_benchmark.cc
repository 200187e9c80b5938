// The acoustic conversion of an utterance of n words (sil, n - 2 words of
// two syllables with two phonemes each, sil; one specification per
// phoneme), beside a plain copy of its items into tree maps (one map per
// item with its name and times) made in the same run. n is 30, 3000 and
// 30000: the conversion's time per word stays the same as the utterance
// grows, as the copy's does (one phrase holds every token, so an append
// that walked the phrase's tokens would grow with n).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/text_normalizer/tarvel/utterance_converter.h"

namespace speech {
namespace sonel {
namespace {

UtteranceP MakeUtterance(int words) {
  UtteranceP utterance;
  utterance.set_filename("benchmark");
  for (int w = 0; w < words; ++w) {
    const bool silence = w == 0 || w == words - 1;
    Word* word = utterance.add_words();
    word->set_id(silence ? "sil" : "word" + std::to_string(w));
    word->set_spelling(silence ? "" : "word");
    word->set_parent(utterance.tokens_size());
    Token* token = utterance.add_tokens();
    token->set_start_index(w * 5);
    token->set_end_index(w * 5 + 4);
    if (silence) word->set_pause_length(0.2f);
    word->set_first_daughter(utterance.syllables_size());
    for (int s = 0; s < (silence ? 1 : 2); ++s) {
      Syllable* syllable = utterance.add_syllables();
      syllable->set_parent(utterance.words_size() - 1);
      syllable->set_stress(s == 0 ? 1 : 0);
      syllable->set_first_daughter(utterance.phonemes_size());
      for (int p = 0; p < (silence ? 1 : 2); ++p) {
        Phoneme* phoneme = utterance.add_phonemes();
        phoneme->set_parent(utterance.syllables_size() - 1);
        phoneme->set_name(silence ? "sil" : (p == 0 ? "d" : "a"));
        phoneme->set_start(utterance.phonemes_size() * 0.08f);
        phoneme->set_end(utterance.phonemes_size() * 0.08f + 0.08f);
        phoneme->set_first_daughter(utterance.specifications_size());
        phoneme->set_last_daughter(utterance.specifications_size());
        Specification* spec = utterance.add_specifications();
        spec->set_parent(utterance.phonemes_size() - 1);
        spec->set_name(phoneme->name());
        spec->set_model_name("m" + std::to_string(utterance.specifications_size()));
        spec->set_start(phoneme->start());
        spec->set_end(phoneme->end());
      }
      syllable->set_last_daughter(utterance.phonemes_size() - 1);
    }
    word->set_last_daughter(utterance.syllables_size() - 1);
  }
  return utterance;
}

void BM_ConvertAcoustic(benchmark::State& state) {
  const UtteranceP utterance = MakeUtterance(static_cast<int>(state.range(0)));
  {
    LinguisticUtterance out;
    if (!Convert(false, utterance, &out) ||
        out.specifications()->size() != utterance.specifications_size()) {
      return state.SkipWithError("the conversion failed");
    }
  }
  for (auto _ : state) {
    LinguisticUtterance out;
    benchmark::DoNotOptimize(Convert(false, utterance, &out));
  }
  state.SetItemsProcessed(state.iterations() * utterance.words_size());
}
BENCHMARK(BM_ConvertAcoustic)->Arg(30)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

Val* FloatVal(float value) {
  Val* val = new Val;
  val->SetFloat(value);
  return val;
}

// Baseline: every item copied into a tree map of its own.
void BM_CopyItemsIntoTreeMaps(benchmark::State& state) {
  const UtteranceP utterance = MakeUtterance(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<TreeMap> maps(utterance.words_size() * 2 + utterance.syllables_size() +
                              utterance.phonemes_size() + utterance.specifications_size());
    size_t i = 0;
    for (const Word& word : utterance.words()) {
      maps[i++].set_val("name", new Val(word.id()));
      maps[i++].set_val("name", new Val(word.id()));
    }
    for (const Syllable& syllable : utterance.syllables()) {
      maps[i++].set_val("stress", new Val(std::to_string(syllable.stress())));
    }
    for (const Phoneme& phoneme : utterance.phonemes()) {
      maps[i].set_val("name", new Val(phoneme.name()));
      maps[i].set_val("start", FloatVal(phoneme.start()));
      maps[i++].set_val("end", FloatVal(phoneme.end()));
    }
    for (const Specification& spec : utterance.specifications()) {
      maps[i].set_val("name", new Val(spec.name()));
      maps[i].set_val("hmm_label", new Val(spec.model_name()));
      maps[i].set_val("start", FloatVal(spec.start()));
      maps[i++].set_val("end", FloatVal(spec.end()));
    }
    benchmark::DoNotOptimize(maps.data());
  }
  state.SetItemsProcessed(state.iterations() * utterance.words_size());
}
BENCHMARK(BM_CopyItemsIntoTreeMaps)->Arg(30)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sonel
}  // namespace speech
