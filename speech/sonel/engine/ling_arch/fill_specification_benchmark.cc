// FillSpecification of utterances of 50 to 400 phonemes, with a phone
// layout of 100 context features and a diphone layout, against writing the
// same number of precomputed key/value strings into the same "mf" maps.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"

namespace speech {
namespace sonel {
namespace {

// Every height and vowel position the features ask for, so that no
// feature logs while it is measured.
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

// 2 relations x 5 positions x 10 features.
std::string PhoneLayout() {
  // Each position adds one segment line and one syllable line of ten features, so the five
  // positions give the 100 features of the layout.
  const char* const kPositions[] = {"this", "prev", "next", "prev_prev", "next_next"};
  std::string text = "unit_type \"phone\" ;\n";
  for (const char* position : kPositions) {
    text += std::string("specification.segment.") + position +
            " { \"name\" \"height\" \"vpos\" \"manner\" \"voicing\" \"poa\" \"diphthong\" "
            "\"quantity\" \"manner_group\" \"coronal\" } ;\n";
    text += std::string("specification.syllable.") + position +
            " { \"stress\" \"num_phonemes_in_syllable\" \"num_syllables_in_word\" "
            "\"forward_position_of_syllable_in_word\" \"backward_position_of_syllable_in_word\" "
            "\"forward_position_of_phoneme_in_syllable\" "
            "\"backward_position_of_phoneme_in_syllable\" \"syllable_vowel_name\" \"word_type\" "
            "\"forward_position_of_word_in_phrase\" } ;\n";
  }
  return text;
}

// Seventeen features in all, split over the left half, the joint and the right half of a diphone;
// far fewer than the phone layout, so the two pairs of benchmarks show how the cost follows the
// number of features.
const char kDiphoneLayout[] = R"(unit_type "diphone" ;
specification.left.segment.this { "name" "vpos" "height" "manner" } ;
specification.left.segment.prev { "name" "voicing" } ;
specification.joint.segment.this { "phon_pos" "voicing" "manner" } ;
specification.right.segment.this { "name" "vpos" "height" "manner" } ;
specification.right.segment.next { "name" "voicing" } ;
specification.right.syllable.this { "stress" "num_phonemes_in_syllable" } ;
)";

// Everything a benchmark needs before timing starts: parsed parameters, attributes, builder, a
// built utterance and the strings its specifications hold. The builder is declared after params
// and attributes and is therefore destroyed before them. When building fails, ok stays false and
// written stays empty, so callers must test ok first.
struct Fixture {
  Fixture(const std::string& layout, int phonemes) {
    testing_util::ParseParams(std::string(testing_util::VoicePhones()) + kMoreSets + layout,
                              &params);
    attributes.Init(params);
    builder = std::make_unique<LinguisticBuilder>(params, attributes);
    // Words of four phonemes in two syllables, five words a phrase.
    std::string text;
    // Whole words only, so the count rounds up: 50 phonemes give 13 words and thus 52 phonemes. A
    // PHRASE entry follows words 0, 5, 10 and so on.
    for (int w = 0; w * 4 < phonemes; ++w) {
      text += "/ WORDID name \"w\" ; pron \"t a1 . s e0\" ; ";
      if (w % 5 == 0) text += "/ PHRASE name \"p\" ; ";
      text += "\n";
    }
    utt.reset(builder->WLStringToWordIds(text, false));
    // The null test comes first so that a failed parse is never dereferenced. The loop below
    // relies on this call having left an "mf" map on every specification.
    ok = utt != nullptr && builder->WordIdsToUtterance(utt.get());
    // The strings the filling wrote, for the baseline.
    for (const LinguisticItem* s = ok ? utt->specifications()->head() : nullptr; s != nullptr;
         s = s->next()) {
      std::vector<std::pair<std::string, std::string>> entries;
      for (const auto& entry : s->GetVal("mf")->feats()->entries()) {
        // The values are turned into text here, outside the timed loop, so the baseline pays for
        // storing strings and not for computing them.
        entries.emplace_back(entry.first, entry.second->ToString());
      }
      // The total over all specifications, shown as the "entries" counter: it lets the fill and
      // write benchmarks be compared for the same amount of output.
      features += entries.size();
      written.push_back(std::move(entries));
    }
  }
  TreeMap params;
  LinguisticAttributes attributes;
  std::unique_ptr<LinguisticBuilder> builder;
  std::unique_ptr<LinguisticUtterance> utt;
  std::vector<std::vector<std::pair<std::string, std::string>>> written;
  size_t features = 0;
  bool ok = false;
};

void Report(benchmark::State& state, const Fixture& f) {
  state.counters["entries"] = static_cast<double>(f.features);
  // An item is one phoneme of the benchmark argument, not one feature, so rates of different
  // layouts compare per phoneme.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times only FillSpecification. The fixture is built once before the loop, and each iteration
// fills the same utterance again, so what is measured is refilling maps that already have their
// entries.
void RunFill(benchmark::State& state, const std::string& layout) {
  Fixture f(layout, state.range(0));
  if (!f.ok) {
    state.SkipWithError("fixture failed");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.builder->FillSpecification(f.utt.get(), false, false));
  }
  Report(state, f);
}

// The baseline for RunFill with the same layout and size: it stores the known strings without
// computing any feature, so the difference between the two is roughly the cost of the computation.
void RunWrite(benchmark::State& state, const std::string& layout) {
  Fixture f(layout, state.range(0));
  if (!f.ok) {
    state.SkipWithError("fixture failed");
    return;
  }
  for (auto _ : state) {
    // Walks in step with the specification list. The fixture collected written in the same order
    // from the head, so entry i belongs to the i-th specification.
    size_t i = 0;
    for (LinguisticItem* s = f.utt->specifications()->head(); s != nullptr; s = s->next()) {
      TreeMap* mf = s->features().add("mf");
      // A new Val is created for every entry in every iteration, so allocation is part of the
      // measured baseline.
      for (const auto& entry : f.written[i]) mf->set_val(entry.first, new Val(entry.second));
      ++i;
    }
    // Makes the compiler treat the stored values as observed, so that the writes cannot be
    // optimized away.
    benchmark::ClobberMemory();
  }
  Report(state, f);
}

void BM_FillPhoneSpecification(benchmark::State& state) { RunFill(state, PhoneLayout()); }
void BM_WritePhoneStrings(benchmark::State& state) { RunWrite(state, PhoneLayout()); }
void BM_FillDiphoneSpecification(benchmark::State& state) { RunFill(state, kDiphoneLayout); }
void BM_WriteDiphoneStrings(benchmark::State& state) { RunWrite(state, kDiphoneLayout); }

BENCHMARK(BM_FillPhoneSpecification)->Arg(50)->Arg(100)->Arg(200)->Arg(400);
BENCHMARK(BM_WritePhoneStrings)->Arg(50)->Arg(100)->Arg(200)->Arg(400);
BENCHMARK(BM_FillDiphoneSpecification)->Arg(50)->Arg(100)->Arg(200)->Arg(400);
BENCHMARK(BM_WriteDiphoneStrings)->Arg(50)->Arg(100)->Arg(200)->Arg(400);

}  // namespace
}  // namespace sonel
}  // namespace speech
