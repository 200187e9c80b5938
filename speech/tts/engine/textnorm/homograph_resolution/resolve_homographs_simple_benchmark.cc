// Word-level homograph resolution of a 30-word utterance (ten homographs,
// each spelling with four conditional definitions and a default, so every
// homograph walks all the steps), against the baseline of a hash-map lookup
// of each homograph's default reading.
#include <string>
#include <unordered_map>

#include "benchmark/benchmark.h"
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

namespace speech {
namespace tts {
namespace {

// MakeUtterance numbers its homographs i / 3, here 0 to 9, so raising kWords needs more
// kHomographs; otherwise the extra words have no definitions and time the error path.
const int kWords = 30;
const int kHomographs = 10;

std::string Spelling(int h) { return "homograph" + std::to_string(h); }

HomographDefinitions MakeDefinitions() {
  HomographDefinitions definitions;
  for (int h = 0; h < kHomographs; ++h) {
    for (int d = 0; d < 5; ++d) {
      HomographDefinition* definition = definitions.add_definition();
      definition->set_spelling(Spelling(h));
      definition->set_wordid(Spelling(h) + "_" + std::to_string(d));
      // "never0" to "never4" do not occur in the utterance, so the neighbour lookup runs but never
      // decides.
      definition->add_follow_word("never" + std::to_string(d));
      definition->add_before_semclass("money");
      // The pattern contains the spelling, so its position is found without a warning; the match
      // then fails at "not".
      definition->add_context()->set_pattern("not " + Spelling(h) + " here");
      definition->set_text("NEVER");
      // The default comes last and keeps the "No default set" warning out of the timing.
      if (d == 4) definition->set_is_default(true);
    }
  }
  return definitions;
}

// Every third word a homograph, the others plain words, each its own token.
Utterance MakeUtterance() {
  Utterance utterance;
  LinguisticStructure* structure = utterance.mutable_linguistic();
  for (int i = 0; i < kWords; ++i) {
    Token* token = structure->add_tokens();
    Word* word = structure->add_words();
    // Words 1, 4, ... 28 are homographs, so each has a plain word on both sides and sentence
    // position is not an issue.
    const bool homograph = i % 3 == 1;
    const std::string spelling = homograph ? Spelling(i / 3) : "word" + std::to_string(i);
    token->set_name(spelling);
    token->set_type(homograph ? Token::HOMOGRAPH : Token::WORD);
    word->set_spelling(spelling);
    word->set_type(homograph ? Word::HOMOGRAPH : Word::WORD);
    word->mutable_links()->set_parent(i);
  }
  return utterance;
}

void BM_ResolveHomographs(benchmark::State& state) {
  HomographMap map;
  ResolveHomographsSimple::ExtractHomographMap(MakeDefinitions(), &map);
  Utf8CaseConverter converter("en");
  ResolveHomographsSimple resolver;
  resolver.Init(map, &converter);
  const Utterance input = MakeUtterance();
  for (auto _ : state) {
    state.PauseTiming();
    // Run skips words that have an id, so each iteration needs a fresh copy; the pause keeps the
    // copying out of the measured time.
    Utterance utterance = input;
    state.ResumeTiming();
    resolver.Run(&utterance);
    benchmark::DoNotOptimize(utterance);
  }
}
BENCHMARK(BM_ResolveHomographs);

void BM_ResolveHomographsBaseline(benchmark::State& state) {
  std::unordered_map<std::string, std::string> defaults;
  const HomographDefinitions definitions = MakeDefinitions();
  for (const HomographDefinition& definition : definitions.definition()) {
    // Each spelling has one default, so this table holds the same ids the resolver ends up with,
    // such as "homograph3_4".
    if (definition.is_default()) defaults[definition.spelling()] = definition.wordid();
  }
  const Utterance input = MakeUtterance();
  for (auto _ : state) {
    state.PauseTiming();
    Utterance utterance = input;
    state.ResumeTiming();
    for (Word& word : *utterance.mutable_linguistic()->mutable_words()) {
      // The same test as in Run, so both benchmarks handle the same words.
      if (word.type() != Word::HOMOGRAPH || word.has_id()) continue;
      const auto found = defaults.find(word.spelling());
      if (found != defaults.end()) word.set_id(found->second);
    }
    benchmark::DoNotOptimize(utterance);
  }
}
BENCHMARK(BM_ResolveHomographsBaseline);

}  // namespace
}  // namespace tts
}  // namespace speech
