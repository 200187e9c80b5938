// A 30-word, 150-phoneme pipeline utterance converted to the engine-core
// utterance and back (every item printed and parsed in text format), against
// a binary serialise and parse of the same pipeline utterance.
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"
#include "speech/tts/engine/utterance/structure_for_test.h"

namespace speech {
namespace tts {
namespace {

// 30 tokens of one word, each word two syllables of two and three phonemes,
// with the fields a pronounced utterance carries.
Utterance ThirtyWords() {
  Utterance utterance;
  utterance.set_id(1);
  utterance.mutable_sentence()->add_say()->set_text("thirty words");
  testing::Shape shape(30, std::vector<std::vector<int>>(1, {2, 3}));
  *utterance.mutable_linguistic() = testing::BuildStructure(shape);
  LinguisticStructure* linguistic = utterance.mutable_linguistic();
  for (Token& token : *linguistic->mutable_tokens()) {
    token.set_type(Token::WORD);
    token.set_next_space(true);
  }
  for (Word& word : *linguistic->mutable_words()) {
    word.set_spelling(word.id());
    word.set_lexical_syntax(LexiconProto::Entry::CONTENT);
  }
  for (Syllable& syllable : *linguistic->mutable_syllables()) syllable.set_stress(PRIMARY);
  for (Phoneme& phoneme : *linguistic->mutable_phonemes()) phoneme.set_vowel(false);
  return utterance;
}

void BM_ConvertToEngineCoreAndBack(benchmark::State& state) {
  const Utterance utterance = ThirtyWords();
  for (auto _ : state) {
    sonel::UtteranceP sonel;
    Utterance back;
    if (!ConvertToSonel2Utterance(utterance, &sonel, Specification::NONE) ||
        !ConvertFromSonel2Utterance(sonel, &back, Specification::NONE)) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertToEngineCoreAndBack);

// Baseline: the same utterance serialised and parsed in binary form.
void BM_BinarySerialiseAndParse(benchmark::State& state) {
  const Utterance utterance = ThirtyWords();
  for (auto _ : state) {
    std::string bytes;
    utterance.SerializeToString(&bytes);
    Utterance back;
    if (!back.ParseFromString(bytes)) {
      state.SkipWithError("parse failed");
      break;
    }
    benchmark::DoNotOptimize(back);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BinarySerialiseAndParse);

}  // namespace
}  // namespace tts
}  // namespace speech
