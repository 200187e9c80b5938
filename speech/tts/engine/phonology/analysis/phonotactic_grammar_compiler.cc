/*
 * Builds a finite-state acceptor for legal phoneme sequences out of a phonology's clusters, vowels
 * and rhyme rules. Compile lays out named states for the parts of a syllable, and the Add methods
 * hang phoneme and epsilon arcs between them through the shared fst_ pointer, which Compile aims
 * at a scratch grammar meanwhile. Consonant arcs have to exist before vowels are added, because
 * restricted vowels copy them. The finished grammar is then reduced, freed of epsilons, sorted and
 * assigned to the caller's target.
 */
#include "speech/tts/engine/phonology/analysis/phonotactic_grammar_compiler.h"

#include <limits>
#include <vector>

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::TropicalWeight;

constexpr float kDelta = 1.0f / 1024;

// Splits at spaces. The space appended to the input flushes the last name, and runs of spaces give
// no empty names: "t N s" yields t, N and s.
std::vector<std::string> GroupPhonemes(const std::string& group) {
  std::vector<std::string> phonemes;
  std::string piece;
  for (char c : group + " ") {
    if (c == ' ') {
      if (!piece.empty()) phonemes.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return phonemes;
}

}  // namespace

// A phoneme without a usable label gets no arc, so whatever path needed it is simply not accepted;
// compilation goes on.
void PhonotacticGrammarCompiler::AddPhoneme(const std::string& phoneme, StateId from,
                                            StateId to) {
  const int64_t label = symbols_ == nullptr ? -1 : symbols_->Find(phoneme);
  // A key no arc label can hold (labels are 32-bit) counts as missing.
  if (label < 0 || label > std::numeric_limits<StdArc::Label>::max()) {
    if (!phonology_->archiphoneme(phoneme)) {
      LOG(WARNING) << "Missing symbol for phoneme: " << phoneme;
    }
    return;
  }
  fst_->AddArc(from, StdArc(label, label, TropicalWeight::One(), to));
}

void PhonotacticGrammarCompiler::AddEpsilon(StateId from, StateId to) {
  fst_->AddArc(from, StdArc(0, 0, TropicalWeight::One(), to));
}

// Each cluster becomes a chain: its groups are successive positions, and the phonemes within a
// group are parallel arcs, that is, alternatives. Groups "s" and "t" give from -s-> new state -t->
// to, while the single group "t n" gives two arcs straight from `from` to `to`.
void PhonotacticGrammarCompiler::AddConsonants(
    const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters, StateId from,
    StateId to) {
  for (const ConsonantCluster& cluster : clusters) {
    const int groups = cluster.group_size();
    if (groups == 0) continue;
    StateId state = from;
    for (int k = 0; k < groups; ++k) {
      const StateId next = k + 1 == groups ? to : fst_->AddState();
      for (const std::string& phoneme : GroupPhonemes(cluster.group(k))) {
        AddPhoneme(phoneme, state, next);
      }
      state = next;
    }
  }
}

// Reads the vowel into a fresh state, then gives that state copies of the arcs leaving
// consonant_state whose phoneme is in the set (permitted true) or outside it (false). Only the
// first consonant is tested; a copied arc keeps its destination, so the rest of a cluster runs
// through the shared chain. Arcs added to consonant_state later are not seen.
void PhonotacticGrammarCompiler::AddVowelAndRhymes(const std::string& vowel,
                                                   const std::set<std::string>& consonants,
                                                   StateId from, StateId consonant_state,
                                                   bool permitted) {
  const StateId middle = fst_->AddState();
  AddPhoneme(vowel, from, middle);
  // Collected first and added once the iterator is gone, since changing an FST can invalidate an
  // iterator open on it.
  std::vector<StdArc> copies;
  for (nlp_fst::ArcIterator<nlp_fst::MutableFst<StdArc>> it(*fst_, consonant_state); !it.Done();
       it.Next()) {
    const StdArc& arc = it.Value();
    const std::string symbol = symbols_ == nullptr ? std::string() : symbols_->Find(arc.ilabel);
    if ((consonants.count(symbol) > 0) == permitted) copies.push_back(arc);
  }
  for (const StdArc& arc : copies) fst_->AddArc(middle, arc);
}

// A permitted list takes precedence over a banned one. Such a vowel gets no way on without a
// listed consonant: with o limited to n, "o n" passes as a coda and "o n a" as the next onset, but
// "o" and "o t a" fail.
void PhonotacticGrammarCompiler::AddVowels(const std::set<std::string>& vowels,
                                           StateId vowel_start, StateId vowel_end,
                                           StateId onset_start, StateId coda_start,
                                           StateId coda_end) {
  for (const std::string& vowel : vowels) {
    const std::set<std::string> permitted = phonology_->PermittedRhymes(vowel);
    const std::set<std::string> banned = phonology_->BannedRhymes(vowel);
    if (!permitted.empty()) {
      AddVowelAndRhymes(vowel, permitted, vowel_start, onset_start, true);
      AddVowelAndRhymes(vowel, permitted, vowel_start, coda_start, true);
      continue;
    }
    if (!banned.empty()) {
      AddVowelAndRhymes(vowel, banned, vowel_start, onset_start, false);
      AddVowelAndRhymes(vowel, banned, vowel_start, coda_start, false);
      // Aims at coda_end because vowel_end leads on to coda_start, which would let a banned coda
      // follow.
      if (!phonology_->closed_syllable(vowel)) AddPhoneme(vowel, vowel_start, coda_end);
      continue;
    }
    // A closed-syllable vowel skips vowel_end, from which a word may end, so a consonant must
    // follow as a coda or as the next onset.
    if (phonology_->closed_syllable(vowel)) {
      AddPhoneme(vowel, vowel_start, onset_start);
      AddPhoneme(vowel, vowel_start, coda_start);
    } else {
      AddPhoneme(vowel, vowel_start, vowel_end);
    }
  }
}

bool PhonotacticGrammarCompiler::Compile() {
  nlp_fst::VectorFst<StdArc> grammar;
  grammar.SetInputSymbols(symbols_);
  grammar.SetOutputSymbols(symbols_);
  // The steps add arcs to fst_; build into `grammar` through it.
  nlp_fst::MutableFst<StdArc>* target = fst_;
  fst_ = &grammar;
  const PhonologyDefinitions& definitions = phonology_->definitions();

  const StateId syllable_start = grammar.AddState();
  const StateId onset_start = grammar.AddState();
  const StateId onset_end = grammar.AddState();
  const StateId vowel_start = grammar.AddState();
  const StateId vowel_end = grammar.AddState();
  const StateId coda_start = grammar.AddState();
  const StateId coda_end = grammar.AddState();
  const StateId final_state = grammar.AddState();

  // The native and foreign onsets and codas between the given states.
  auto add_onsets_and_codas = [&](StateId onset_from, StateId onset_to, StateId coda_from,
                                  StateId coda_to) {
    AddConsonants(definitions.onset(), onset_from, onset_to);
    AddConsonants(definitions.foreign_onset(), onset_from, onset_to);
    AddConsonants(definitions.coda(), coda_from, coda_to);
    AddConsonants(definitions.foreign_coda(), coda_from, coda_to);
  };
  // Has to precede AddVowels, which copies arcs already leaving onset_start and coda_start.
  add_onsets_and_codas(onset_start, onset_end, coda_start, coda_end);
  const std::set<std::string> vowels = phonology_->vowels_no_stress();
  AddVowels(vowels, vowel_start, vowel_end, onset_start, coda_start, coda_end);
  AddEpsilon(syllable_start, onset_start);
  AddEpsilon(onset_end, vowel_start);
  AddEpsilon(syllable_start, vowel_start);
  AddEpsilon(vowel_end, final_state);
  AddEpsilon(vowel_end, coda_start);
  AddEpsilon(coda_end, final_state);
  AddEpsilon(coda_end, syllable_start);
  AddEpsilon(vowel_end, syllable_start);
  AddEpsilon(syllable_start, final_state);

  const std::set<std::string> primary = phonology_->stress_vowels(1);
  // If every vowel can carry level 1, any non-empty word meets the requirement, as each syllable
  // has a vowel, and the leading part is left out.
  bool all_primary = true;
  for (const std::string& vowel : vowels) {
    if (primary.count(vowel) == 0) all_primary = false;
  }
  if (definitions.has_single_primary_stress_required() &&
      definitions.single_primary_stress_required() && !all_primary) {
    // The leading part mirrors the syllable states for the stretch before the first level-1 vowel.
    // Other vowels loop through pre_hub; a level-1 vowel crosses into the main part, the only one
    // where a non-empty word can end. In "t @ t a", with @ not level 1, the first syllable returns
    // to pre_hub and a crosses to vowel_end.
    const StateId pre_syllable_start = grammar.AddState();
    const StateId pre_onset_start = grammar.AddState();
    const StateId pre_onset_end = grammar.AddState();
    const StateId pre_vowel_start = grammar.AddState();
    const StateId pre_vowel_end = grammar.AddState();
    const StateId pre_coda_start = grammar.AddState();
    const StateId pre_coda_end = grammar.AddState();
    const StateId pre_hub = grammar.AddState();
    add_onsets_and_codas(pre_onset_start, pre_onset_end, pre_coda_start, pre_coda_end);
    std::set<std::string> level_one;
    std::set<std::string> others;
    for (const std::string& vowel : vowels) {
      (primary.count(vowel) > 0 ? level_one : others).insert(vowel);
    }
    AddVowels(level_one, pre_vowel_start, vowel_end, onset_start, coda_start, coda_end);
    AddVowels(others, pre_vowel_start, pre_vowel_end, pre_onset_start, pre_coda_start,
              pre_coda_end);
    AddEpsilon(pre_syllable_start, pre_onset_start);
    AddEpsilon(pre_onset_end, pre_vowel_start);
    AddEpsilon(pre_syllable_start, pre_vowel_start);
    AddEpsilon(pre_vowel_end, pre_hub);
    AddEpsilon(pre_vowel_end, pre_coda_start);
    AddEpsilon(pre_coda_end, pre_hub);
    AddEpsilon(pre_hub, pre_onset_start);
    AddEpsilon(pre_hub, pre_vowel_start);
    // Accepts the empty word only: no arc leads back to pre_syllable_start. The same arc from
    // pre_hub would accept words without a level-1 vowel.
    AddEpsilon(pre_syllable_start, final_state);
    grammar.SetStart(pre_syllable_start);
  } else {
    grammar.SetStart(syllable_start);
  }
  grammar.SetFinal(final_state, TropicalWeight::One());
  fst_ = target;

  nlp_fst::VectorFst<StdArc> result;
  // Determinize treats epsilon as an ordinary label, so the epsilons may stay until the machine
  // has been minimized. Removing them afterwards can leave a state with several arcs of one label,
  // so the result is not necessarily deterministic.
  nlp_fst::Determinize(grammar, &result,
                       nlp_fst::DeterminizeOptions<StdArc>(kDelta, TropicalWeight::Zero()));
  nlp_fst::Minimize(&result, static_cast<nlp_fst::MutableFst<StdArc>*>(nullptr), kDelta);
  nlp_fst::RmEpsilon(&result);
  // Comes last because epsilon removal adds arcs in no useful order, and composition needs a
  // sorted side to match on.
  nlp_fst::ArcSort(&result, nlp_fst::ILabelCompare<StdArc>());
  *target = result;
  target->SetInputSymbols(symbols_);
  target->SetOutputSymbols(symbols_);
  return true;
}

}  // namespace tts
}  // namespace speech
