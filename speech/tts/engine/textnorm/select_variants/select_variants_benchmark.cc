// Variant selection over a pronounced utterance of 30 words (sil, then
// "the tomato" pairs, then sil; every tomato covered by a model of word and
// global features), beside the baseline of a plain loop that builds the
// same six feature keys per covered word and sums their weights from a
// std::map, without lexicon lookups or utterance edits.
#include <map>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "google/protobuf/text_format.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

namespace speech {
namespace tts {
namespace {

// Defines the phonemes that the pronunciations of "the" and "tomato" use, and the stresses 0 and 1
// that follow their vowels as digits.
const char kPhonology[] = R"(
  language: "en" region: "US" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "@" phoneme_def { name: "t" } phoneme_def { name: "m" }
  phoneme_def { name: "th" } phoneme_def { name: "@" vowel: true }
  phoneme_def { name: "ei" vowel: true } phoneme_def { name: "ou" vowel: true }
  phoneme_def { name: "i" vowel: true } phoneme_def { name: "a" vowel: true }
  phoneme_def { name: "o" vowel: true }
  stress_def { stress: 0 vowels: "@ ei ou i a o" }
  stress_def { stress: 1 vowels: "@ ei ou i a o" }
)";

// The two variants of "the" end in different vowels, i and @, which is what the prev_phoneme
// features of the model react to. Those of "tomato" differ in length, three syllables against one,
// so a change of variant also has to remove or insert syllables.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "the" p { id: "en-US.0" v: "th i1" } p { id: "en-US.1" v: "th @0" }
    s { id: "en.0" v: "the" } c: "" syn: FUNCTION }
w { id: "tomato" p { id: "en-US.0" v: "t @0 . m ei1 . t ou0" } p { id: "en-US.1" v: "t o1 m" }
    s { id: "en.0" v: "tomato" } c: "" }
)";

const char kModel[] = R"(
feature { name: "wordid:tomato" weight: [0.1, 0] }
feature { name: "tomato:prev_phoneme:i" weight: [0, 0.5] }
feature { name: "tomato:prev_phoneme:@" weight: [0.5, 0] }
feature { name: "phrase_final:1" weight: [0, 0.2] }
feature { name: "lexical_syntax:UNSPECIFIED" weight: [0.05, 0] }
)";

// select keeps a pointer to the lexicon member, so the object has to stay at the address where it
// was built.
struct Fixture {
  Phonology phonology;
  FlexibleLexicon lexicon;
  SelectVariants select;
  ClassificationModel model;
  Utterance utterance;
  // A constructor cannot return a failure, so each early return leaves this false and the
  // benchmarks check it before they start.
  bool ok = false;

  Fixture() {
    LexiconProto proto;
    if (!phonology.Setup(std::string(kPhonology)) ||
        !google::protobuf::TextFormat::ParseFromString(kLexicon, &proto) ||
        !google::protobuf::TextFormat::ParseFromString(kModel, &model)) {
      return;
    }
    lexicon.set_legal_vowels(phonology.legal_vowels());
    if (!lexicon.Load(proto)) return;
    select.Init(&lexicon, model);
    for (int i = 0; i < 30; ++i) {
      Word* word = utterance.mutable_linguistic()->add_words();
      // Words 0 and 29 are sil, odd places hold "the" and even ones "tomato", which gives 14
      // tomatoes at 2 to 28.
      word->set_id(i == 0 || i == 29 ? "sil" : (i % 2 == 1 ? "the" : "tomato"));
      word->mutable_links()->set_own_index(i);
    }
    Pronounce pronounce;
    pronounce.InitPronounce(&phonology, &lexicon);
    // Pronouncing comes last and outside the timed loops. It creates the syllables and phonemes
    // that both benchmarks read.
    ok = pronounce.Run(&utterance, false);
  }
};

const Fixture& Shared() {
  // Built on the first call, shared by both benchmarks and never deleted, so no destructor runs at
  // exit.
  static const Fixture* fixture = new Fixture;
  return *fixture;
}

void BM_SelectVariants(benchmark::State& state) {
  const Fixture& fixture = Shared();
  if (!fixture.ok) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) {
    // Run rewrites its utterance. Without a new copy, later passes would find the variants already
    // chosen, and Select would return before the rewriting.
    Utterance utterance = fixture.utterance;
    fixture.select.Run(&utterance);
    benchmark::DoNotOptimize(utterance.linguistic().phonemes_size());
  }
}
BENCHMARK(BM_SelectVariants);

void BM_PlainFeatureLoop(benchmark::State& state) {
  const Fixture& fixture = Shared();
  if (!fixture.ok) {
    state.SkipWithError("fixture");
    return;
  }
  // Filled before the timed loop, as Init also lies outside the measured part of the other
  // benchmark.
  std::map<std::string, std::vector<float>> weights;
  for (const auto& feature : fixture.model.feature()) {
    weights[feature.name()].assign(feature.weight().begin(), feature.weight().end());
  }
  const LinguisticStructure& structure = fixture.utterance.linguistic();
  for (auto _ : state) {
    // The copy the stage makes of its utterance, as in the measured run.
    Utterance utterance = fixture.utterance;
    float total = 0;
    // Covers the same inner words as Run, 1 to n - 2.
    for (int i = 1; i + 1 < structure.words_size(); ++i) {
      const Word& word = structure.words(i);
      if (word.id() != "tomato") continue;
      const Word& prev = structure.words(i - 1);
      const Word& next = structure.words(i + 1);
      // The indexes go unchecked here, which works because each tomato in the fixture has a
      // pronounced word on both sides.
      const std::string prev_phoneme =
          structure.phonemes(structure.syllables(word.links().first_child() - 1)
                                 .links()
                                 .last_child())
              .name();
      const std::string next_phoneme =
          structure.phonemes(structure.syllables(word.links().last_child() + 1)
                                 .links()
                                 .first_child())
              .name();
      const std::string features[] = {
          std::string("phrase_initial:") + (prev.id() == "sil" ? "1" : "0"),
          std::string("phrase_final:") + (next.id() == "sil" ? "1" : "0"),
          "prev_phoneme:" + prev_phoneme,
          "next_phoneme:" + next_phoneme,
          "lexical_syntax:" + LexiconProto_Entry_Syntax_Name(word.lexical_syntax()),
          "wordid:" + word.id(),
      };
      // Two entries, one for each pronunciation of tomato in the lexicon.
      std::vector<float> scores(2, 0.0f);
      for (const std::string& feature : features) {
        // Six features with two keys each make 12 lookups per tomato, the word's own key before
        // the global one.
        for (const std::string& key : {word.id() + ":" + feature, feature}) {
          const auto found = weights.find(key);
          if (found == weights.end()) continue;
          for (size_t p = 0; p < found->second.size() && p < scores.size(); ++p) {
            scores[p] += found->second[p];
          }
        }
      }
      // Using both scores keeps the compiler from dropping the sums. No winner is picked here.
      total += scores[0] - scores[1];
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(utterance.linguistic().words_size());
  }
}
BENCHMARK(BM_PlainFeatureLoop);

}  // namespace
}  // namespace tts
}  // namespace speech
