// SpecificationsToUtterance of a 150-phoneme diphone utterance with 100
// context features per specification, the HMM label step answered by a
// fake, against the specification filling alone on the same utterance:
// the difference is what the facade adds (the restriction copying and the
// label step).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/synthesizer/synthesizer_test_util.h"

namespace speech {
namespace sonel {
namespace {

constexpr int kPhonemes = 150;  // 149 diphones

// Every height and vowel position the features ask for, so that no feature
// logs while it is measured.
const char kMoreSets[] = R"(phone_defs.nearclose { "-" } ;
phone_defs.closemid { "-" } ;
phone_defs.mid { "-" } ;
phone_defs.nearopen { "-" } ;
phone_defs.nearfront { "-" } ;
phone_defs.central { "-" } ;
phone_defs.nearback { "-" } ;
phone_defs.dental { "-" } ;
phone_defs.coronal { "s" "t" "n" "l" "r" } ;
)";

// Left and right halves: 5 positions x 8 segment features each, and
// 2 x 5 syllable features each: 100 features.
std::string DiphoneLayout() {
  const char* const kPositions[] = {"this", "prev", "next", "prev_prev", "next_next"};
  const char kSegment[] =
      " { \"name\" \"height\" \"vpos\" \"manner\" \"voicing\" \"poa\" \"diphthong\" "
      "\"quantity\" } ;\n";
  const char kSyllable[] =
      " { \"stress\" \"num_phonemes_in_syllable\" \"num_syllables_in_word\" "
      "\"forward_position_of_syllable_in_word\" \"backward_position_of_syllable_in_word\" } ;\n";
  std::string text = "unit_type \"diphone\" ;\nsynthesis_method \"hmm\" ;\n";
  for (const char* group : {"left", "right"}) {
    for (const char* position : kPositions) {
      text += std::string("specification.") + group + ".segment." + position + kSegment;
    }
    for (const char* position : {"this", "next"}) {
      text += std::string("specification.") + group + ".syllable." + position + kSyllable;
    }
  }
  return text;
}

struct Fixture {
  Fixture() {
    testing_util::ParseParams(
        std::string(testing_util::VoicePhones()) + kMoreSets + DiphoneLayout(), &params);
    synthesizer.set_params(&params);
    if (!synthesizer.CompileLinguisticAttributes()) return;
    builder = std::make_unique<LinguisticBuilder>(params, *synthesizer.linguistic_attributes());
    // Silence, words of four phonemes in two syllables (five words a
    // phrase), silence.
    const char kSilence[] = "/ WORDID name \"sil\" ; pron \"sil\" ; / PHRASE name \"sil\" ;\n";
    std::string text = kSilence;
    for (int w = 0; w * 4 < kPhonemes - 2; ++w) {
      text += "/ WORDID name \"w\" ; pron \"t a1 . s e0\" ; unit_exclude \"x\" ; ";
      if (w % 5 == 0) text += "/ PHRASE name \"p\" ; ";
      text += "\n";
    }
    text += kSilence;
    output.utterance = builder->WLStringToWordIds(text, false);
    SetHmmLabelHook(&testing_util::FakeHmmLabels);
    ok = output.utterance != nullptr &&
         synthesizer.WordIdsToSpecifications(*builder, &output) &&
         synthesizer.SpecificationsToUtterance(*builder, &output) &&
         output.utterance->phonemes()->size() == kPhonemes;
    if (ok) features = output.utterance->specifications()->head()->GetVal("mf")->feats()->size();
  }
  TreeMap params;
  testing_util::FakeSynthesizer synthesizer;
  std::unique_ptr<LinguisticBuilder> builder;
  SynthesisOutput output;
  // The "mf" entries of one specification.
  int features = 0;
  bool ok = false;
};

void BM_FillSpecification(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("fixture failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.builder->FillSpecification(f.output.utterance, false, false));
  }
  state.SetItemsProcessed(state.iterations() * kPhonemes);
  state.counters["mf_entries"] = f.features;
}

void BM_SpecificationsToUtterance(benchmark::State& state) {
  Fixture f;
  if (!f.ok) {
    state.SkipWithError("fixture failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.synthesizer.SpecificationsToUtterance(*f.builder, &f.output));
  }
  state.SetItemsProcessed(state.iterations() * kPhonemes);
  state.counters["mf_entries"] = f.features;
}

BENCHMARK(BM_FillSpecification);
BENCHMARK(BM_SpecificationsToUtterance);

}  // namespace
}  // namespace sonel
}  // namespace speech
