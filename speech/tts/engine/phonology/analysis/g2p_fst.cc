/*
 * Turns a spelling into phonemes by composing it with a weighted transducer and taking the
 * cheapest path, then makes a word with syllables and stress from them. Setup has to run before
 * Load, which takes the language from the syllabifier that Setup fills, and words can be created
 * only after Load. Load also compiles an acceptor of the legal phoneme sequences, which restricts
 * the search when a word is created. A model may write stress digits on its vowels: they are split
 * off after decoding, so that syllabification sees bare phonemes, and may return later as syllable
 * stresses.
 */
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "grammar/manager/load_fst.h"
#include "i18n/unicode/unicode_utils.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/analysis/hangeul_graphemes.h"
#include "speech/tts/engine/phonology/analysis/phonotactic_grammar_compiler.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::TropicalWeight;
typedef nlp_fst::VectorFst<StdArc> StdVectorFst;

// Tolerance within which the search takes two path weights as equal.
constexpr float kDelta = 1.0f / 1024;

// Whether every arc and final weight is a cost >= 0 (infinity included):
// the best-path search stops at the first complete path, which needs
// non-negative costs; a negative cycle would never end it. The load checks
// vector and const files so as it walks them; this pass covers the other
// types, converted in memory.
bool CostsAreNonNegative(const nlp_fst::StdConstFst& fst) {
  for (nlp_fst::StateIterator<nlp_fst::StdConstFst> states(fst); !states.Done(); states.Next()) {
    // Written as a negated >= so that NaN, which fails every comparison, is refused too.
    if (!(fst.Final(states.Value()).Value() >= 0.0f)) return false;
    for (nlp_fst::ArcIterator<nlp_fst::StdConstFst> arcs(fst, states.Value()); !arcs.Done();
         arcs.Next()) {
      if (!(arcs.Value().weight.Value() >= 0.0f)) return false;
    }
  }
  return true;
}

// Whether every key of `symbols` can label an arc. Keys are 64-bit, labels
// 32-bit: a larger key would be cut to another label (-1, "no label", among
// them) when the spellings and the phonotactic acceptor are built from it.
bool KeysFitLabels(const nlp_fst::SymbolTable& symbols) {
  for (const auto& symbol : symbols) {
    // For example, key 4294967296 (2^32) would be cut to label 0, which is epsilon.
    if (symbol.Label() < 0 || symbol.Label() > std::numeric_limits<StdArc::Label>::max()) {
      return false;
    }
  }
  return true;
}

std::string JoinSpaces(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty()) text += ' ';
    text += piece;
  }
  return text;
}

// A phoneme symbol of a model that writes stress: a vowel followed by its
// stress digit ("ah1"); -1 for any other symbol.
int StressOf(const std::string& symbol) {
  // Goes by form alone: two bytes or more with an ASCII digit last. A bare "1" gives -1, so
  // cutting the digit never leaves an empty name.
  if (symbol.size() < 2) return -1;
  const char last = symbol.back();
  return last >= '0' && last <= '9' ? last - '0' : -1;
}

// The phonemes without their stress digits, and the digits in order.
void SplitStress(std::vector<std::string>* phonemes, std::vector<int>* stresses) {
  stresses->clear();
  for (std::string& phoneme : *phonemes) {
    const int stress = StressOf(phoneme);
    if (stress < 0) continue;
    // "k", "ah1", "t", "ah0" become "k", "ah", "t", "ah" with the stresses 1, 0. Phonemes without
    // a digit add no entry, so the list has one stress per stressed symbol and not per phoneme.
    stresses->push_back(stress);
    phoneme.pop_back();
  }
}

// For a model whose vowels carry their stress, the phonotactic acceptor is
// compiled over the bare phonemes (`bare`, which this fills) and then each
// arc of a bare vowel is copied for every stressed form of it, so that it
// reads the model's own labels. False when the model writes no stress.
bool BarePhonemes(const nlp_fst::SymbolTable& symbols, nlp_fst::SymbolTable* bare,
                  std::map<int64_t, std::vector<int64_t>>* forms) {
  bool stressed = false;
  // AddSymbol returns the existing key for a name it already holds, so "ah0", "ah1" and "ah2"
  // share one bare key that lists three model labels. Symbols without a digit get an entry too;
  // without it their arcs would be lost in ExpandToStressedForms.
  for (const auto& symbol : symbols) {
    std::string name(symbol.Symbol());
    if (StressOf(name) >= 0) {
      name.pop_back();
      stressed = true;
    }
    (*forms)[bare->AddSymbol(name)].push_back(symbol.Label());
  }
  return stressed;
}

void ExpandToStressedForms(const std::map<int64_t, std::vector<int64_t>>& forms,
                           const nlp_fst::SymbolTable* symbols, StdVectorFst* acceptor) {
  for (nlp_fst::StateIterator<StdVectorFst> states(*acceptor); !states.Done(); states.Next()) {
    // The new arcs are gathered first, because the state's arcs cannot be changed while the
    // iterator reads them.
    std::vector<StdArc> arcs;
    for (nlp_fst::ArcIterator<StdVectorFst> it(*acceptor, states.Value()); !it.Done(); it.Next()) {
      const StdArc& arc = it.Value();
      auto form = forms.find(arc.ilabel);
      if (form == forms.end()) continue;
      // An arc for "ah" becomes one arc each for "ah0", "ah1" and "ah2", with the same weight and
      // target, so the acceptor permits any stress wherever it permits the vowel.
      for (int64_t label : form->second) arcs.push_back(StdArc(label, label, arc.weight, arc.nextstate));
    }
    acceptor->DeleteArcs(states.Value());
    for (const StdArc& arc : arcs) acceptor->AddArc(states.Value(), arc);
  }
  // Composition looks up matching labels by their order, and the new arcs were added in the order
  // of the old ones.
  nlp_fst::ArcSort(acceptor, nlp_fst::ILabelCompare<StdArc>());
  // The labels are now the model's. Composition can compare the symbol tables of the two sides it
  // joins, so the acceptor has to carry the model's table and not the bare one.
  acceptor->SetInputSymbols(symbols);
  acceptor->SetOutputSymbols(symbols);
}

// Sets each syllable's stress from the model's digits when they match the
// syllables one to one and give the word a primary stress.
bool ApplyModelStress(const std::vector<int>& stresses, LexicalPronunciation* pronunciation) {
  // Stresses 1, 0 fit a word of two syllables. 2, 0 is refused for want of a 1, and 1, 0 is
  // refused for three syllables. A refusal changes nothing, so the caller can try another source
  // of stress.
  if (stresses.empty() || static_cast<int>(stresses.size()) != pronunciation->syllable_size() ||
      std::find(stresses.begin(), stresses.end(), 1) == stresses.end()) {
    return false;
  }
  for (int s = 0; s < pronunciation->syllable_size(); ++s) {
    pronunciation->syllable(s)->set_stress(stresses[s]);
  }
  return true;
}

}  // namespace

// The value stands in the class; this definition gives it storage, which C++ before 17 needs when
// the constant is used by reference.
constexpr float G2pFstDecoder::kWeightThreshold;

// Only the full code "ko-KR" turns on the splitting into Jamo; "ko" alone does not.
G2pFstDecoder::G2pFstDecoder(const std::string& language) : hangeul_(language == "ko-KR") {}

// Every check made after the transducer is stored drops it again on failure, so on return fst_ is
// either null or a transducer that passed them all.
bool G2pFstDecoder::Load(FileResource* file) {
  // A const transducer (what the build writes) is used as loaded, its
  // arrays mapped from the file and its costs checked as the file was
  // walked, so that only the pages decoding visits become resident; any
  // other type is converted once.
  FstLoadOptions options;
  options.map_in_place = true;
  options.non_negative_costs = true;
  std::unique_ptr<nlp_fst::Fst<StdArc>> loaded(LoadFst(file, options));
  if (loaded == nullptr) {
    LOG(ERROR) << "FST not loaded from file!";
    return false;
  }
  bool costs_checked = false;
  if (dynamic_cast<nlp_fst::StdConstFst*>(loaded.get()) != nullptr) {
    // release() hands over ownership without a copy; the cast is sound because the dynamic_cast
    // above has just confirmed the type.
    fst_.reset(static_cast<nlp_fst::StdConstFst*>(loaded.release()));
    costs_checked = true;
  } else {
    // The type must be read before `loaded` is freed below.
    costs_checked = loaded->Type() == "vector";
    fst_.reset(new nlp_fst::StdConstFst(*loaded));
    // Frees the source at once, so that two copies are not held through the remaining checks.
    loaded.reset();
  }
  if (fst_->InputSymbols() == nullptr) {
    LOG(ERROR) << "FST does not contain grapheme symbols!";
    fst_.reset();
    return false;
  }
  if (fst_->OutputSymbols() == nullptr) {
    LOG(ERROR) << "FST does not contain phoneme symbols!";
    fst_.reset();
    return false;
  }
  // Comes after the two null checks, as it dereferences both tables.
  if (!KeysFitLabels(*fst_->InputSymbols()) || !KeysFitLabels(*fst_->OutputSymbols())) {
    LOG(ERROR) << "FST symbol table holds a key that no arc label can hold!";
    fst_.reset();
    return false;
  }
  // Kept for last, since it visits every state and arc.
  if (!costs_checked && !CostsAreNonNegative(*fst_)) {
    LOG(ERROR) << "FST has a negative or invalid cost!";
    fst_.reset();
    return false;
  }
  LOG(INFO) << "G2P FST loaded (" << fst_->InputSymbols()->NumSymbols() << " graphemes and "
            << fst_->OutputSymbols()->NumSymbols() << " phonemes).";
  return true;
}

// Null until a load succeeds. The table belongs to the transducer and goes away with it.
const nlp_fst::SymbolTable* G2pFstDecoder::PhonemeSymbols() const {
  return fst_ == nullptr ? nullptr : fst_->OutputSymbols();
}

// Builds a straight chain: three known characters give four states and three arcs of cost 0. If no
// character is left, the start state is also the final one and the chain accepts the empty string.
// On failure `fsa` is not touched.
bool G2pFstDecoder::MakeInputFsa(const std::string& spelling, bool skip_unknown,
                                 StdVectorFst* fsa) const {
  std::string text = spelling;
  if (hangeul_) {
    HangeulGraphemes graphemes(false, nullptr, " ");
    if (!graphemes.HangeulToGraphemes(spelling, &text)) {
      LOG(ERROR) << "Failed to decompose Hangeul \"" << spelling << "\" into Jamo!";
      return false;
    }
  }
  const nlp_fst::SymbolTable* symbols = fst_ == nullptr ? nullptr : fst_->InputSymbols();
  std::vector<int64_t> labels;
  for (const std::string& character : UnicodeUtils::Utf8StringToVector(text)) {
    // Find gives -1 for a character that is not in the table. Without a table every character
    // counts as unknown.
    const int64_t label = symbols == nullptr ? -1 : symbols->Find(character);
    if (label < 0) {
      if (skip_unknown) continue;
      LOG(ERROR) << "spelling \"" << text << "\": Symbol \"" << character
                 << "\" has negative ID (invalid) !";
      return false;
    }
    labels.push_back(label);
  }
  fsa->DeleteStates();
  fsa->ReserveStates(labels.size() + 1);
  StdArc::StateId state = fsa->AddState();
  fsa->SetStart(state);
  // The narrowing to a 32-bit label loses nothing, as Load has refused tables with larger keys.
  for (int64_t label : labels) {
    const StdArc::StateId next = fsa->AddState();
    fsa->AddArc(state, StdArc(label, label, TropicalWeight::One(), next));
    state = next;
  }
  fsa->SetFinal(state, TropicalWeight::One());
  return true;
}

bool G2pFstDecoder::DecodeSingleBest(const std::string& spelling, bool skip_unknown,
                                     std::vector<std::string>* phonemes) const {
  return DecodeSingleBest(spelling, skip_unknown, nullptr, phonemes);
}

// Appends to `phonemes` without clearing it, so the caller has to empty it first. After a failure
// it may hold the start of a result.
bool G2pFstDecoder::DecodeSingleBest(const std::string& spelling, bool skip_unknown,
                                     const nlp_fst::Fst<StdArc>* phonotactics,
                                     std::vector<std::string>* phonemes) const {
  StdVectorFst input;
  if (fst_ == nullptr || !MakeInputFsa(spelling, skip_unknown, &input)) {
    LOG(ERROR) << "Failed to construct input acceptor for \"" << spelling << "\"";
    return false;
  }
  // The chain's labels come from the transducer's grapheme table, so it is given that table for
  // the composition to match.
  input.SetInputSymbols(fst_->InputSymbols());
  input.SetOutputSymbols(fst_->InputSymbols());
  nlp_fst::CacheOptions cache(FLAGS_fst_default_cache_gc, 0);
  // Composition is lazy: states are worked out only when the search reaches them. The cache limit
  // of 0 lets expanded states be discarded early, when cache collection is on.
  nlp_fst::ComposeFst<StdArc> composed(input, *fst_, cache);
  std::unique_ptr<nlp_fst::ComposeFst<StdArc>> restricted;
  const nlp_fst::Fst<StdArc>* search = &composed;
  if (phonotactics != nullptr) {
    // Joins the phoneme side of the first composition to the acceptor, also lazily, so that the
    // search sees only sequences that both allow.
    restricted.reset(new nlp_fst::ComposeFst<StdArc>(composed, *phonotactics, cache));
    search = restricted.get();
  }
  StdVectorFst path;
  std::vector<TropicalWeight> distance;
  // The queue keeps a reference to `distance` and orders states by it. The search must therefore
  // fill this same vector, or the order would be meaningless.
  nlp_fst::NaturalShortestFirstQueue<StdArc::StateId, TropicalWeight> queue(distance);
  nlp_fst::AnyArcFilter<StdArc> filter;
  // Asks for one path, with no distances supplied, and the last argument stops the search at the
  // first complete path. That path is the cheapest only because the queue takes the nearest state
  // first and no cost is negative.
  nlp_fst::ShortestPathOptions<StdArc, decltype(queue), nlp_fst::AnyArcFilter<StdArc>> options(
      &queue, filter, 1, false, false, kDelta, true);
  nlp_fst::ShortestPath(*search, &path, &distance, options);
  path.SetInputSymbols(nullptr);
  // When nothing matches, the path has no start state. The loops below then find no states and the
  // method returns true with no phonemes, so callers have to test for an empty result.
  if (path.Start() != nlp_fst::kNoStateId) {
    // After projection both labels of an arc are the phoneme's, so an arc that writes nothing is
    // epsilon on both sides, which is what RmEpsilon removes.
    nlp_fst::Project(&path, nlp_fst::ProjectType::OUTPUT);
  }
  nlp_fst::RmEpsilon(&path);
  // The loop below visits states by number, and the search need not number them from start to end.
  // Sorting makes the number order the order of the phonemes.
  nlp_fst::TopSort(&path);
  const nlp_fst::SymbolTable* symbols = fst_->OutputSymbols();
  for (nlp_fst::StateIterator<StdVectorFst> states(path); !states.Done(); states.Next()) {
    for (nlp_fst::ArcIterator<StdVectorFst> arcs(path, states.Value()); !arcs.Done();
         arcs.Next()) {
      const std::string symbol = symbols->Find(arcs.Value().olabel);
      if (symbol.empty()) {
        LOG(ERROR) << "Arc \"" << arcs.Value().olabel << "\" has no corresponding output symbol";
        return false;
      }
      phonemes->push_back(symbol);
    }
  }
  return true;
}

G2pFst::G2pFst() = default;
G2pFst::~G2pFst() = default;

bool G2pFst::Setup(const PhonologyDefinitions& definitions) {
  // Kept because word creation later reads the spelling's stress mark and assigns marked stress
  // from it.
  definitions_ = definitions;
  if (!checker_.Setup(definitions)) {
    LOG(ERROR) << "Failed to initialize lexicon checker in G2P";
    return false;
  }
  // Generated pronunciations are judged without these three checks; anything the checker still
  // reports leads to a repair and, if it persists, to failure.
  checker_.set_check_max_onset(false);
  checker_.set_check_geminates(false);
  checker_.set_check_apparent_lseqs(false);
  syllabifier_.Clear();
  // The qualified name calls the base class's Setup and not one the syllabifier may declare
  // itself.
  if (!syllabifier_.Phonology::Setup(definitions)) {
    LOG(ERROR) << "Failed to setup the syllabifier";
    return false;
  }
  stress_assigner_.Clear();
  return stress_assigner_.Setup(definitions);
}

namespace {

// True when every phoneme the transducer writes (beside epsilon) is one of
// the phonology's; else false after an ERROR line naming the first that is
// not (the model was trained for another phonology).
bool PhonemesCoveredBy(const nlp_fst::SymbolTable& symbols, const Phonology& phonology) {
  const std::vector<std::string>& vowels = phonology.legal_vowels();
  for (auto it = symbols.begin(); it != symbols.end(); ++it) {
    const std::string phoneme = it->Symbol();
    // Label 0 is epsilon, which writes nothing. Other names are compared as the model writes them,
    // with any stress digit.
    if (it->Label() == 0 || phonology.legal_phoneme(phoneme) ||
        phonology.legal_foreign_phoneme(phoneme) ||
        std::find(vowels.begin(), vowels.end(), phoneme) != vowels.end()) {
      continue;
    }
    LOG(ERROR) << "The G2P model's phoneme \"" << phoneme
               << "\" is not in the phonology (the model was trained for another one)";
    return false;
  }
  return true;
}

}  // namespace

bool G2pFst::Load(FileResource* file, const Phonology& phonology) {
  // An empty language is taken as the sign that Setup has not run.
  if (syllabifier_.language_region().empty()) {
    LOG(ERROR) << "Tried to load G2P FST before phonology has been initialised";
    return false;
  }
  decoder_.reset(new G2pFstDecoder(syllabifier_.language_region()));
  // After a failed load the decoder exists but holds no transducer, so later decoding fails with
  // an error of its own.
  if (!decoder_->Load(file)) return false;
  // Not null here, as the decoder refuses a transducer without phoneme symbols.
  const nlp_fst::SymbolTable* symbols = decoder_->PhonemeSymbols();
  if (symbols != nullptr && !PhonemesCoveredBy(*symbols, phonology)) return false;
  nlp_fst::SymbolTable bare("bare phonemes");
  std::map<int64_t, std::vector<int64_t>> forms;
  const bool stressed = BarePhonemes(*symbols, &bare, &forms);
  // For a stressed model the acceptor comes out in keys of `bare`, which can stand for other
  // phonemes in the model's table. It is fit for the search only after the expansion below.
  PhonotacticGrammarCompiler compiler(&phonology, stressed ? &bare : symbols, &phonotactics_);
  if (!compiler.Compile()) {
    LOG(ERROR) << "Failed to compile phonotactic grammar!";
    return false;
  }
  if (stressed) ExpandToStressedForms(forms, symbols, &phonotactics_);
  return true;
}

bool G2pFst::Load(const std::string& path, const Phonology& phonology) {
  std::unique_ptr<SimpleFileResource> file(SimpleFileResource::Open(path, FileResource::READ));
  if (file == nullptr) {
    LOG(ERROR) << "Failed to open: " << path;
    return false;
  }
  return Load(file.get(), phonology);  // the file closes with its resource
}

// Drops the stresses, but the phonemes still come back without their digits.
bool G2pFst::CreatePhonemes(const std::string& spelling,
                            std::vector<std::string>* phonemes) const {
  std::vector<int> stresses;
  return CreatePhonemes(spelling, phonemes, &stresses);
}

bool G2pFst::CreatePhonemes(const std::string& spelling, std::vector<std::string>* phonemes,
                            std::vector<int>* stresses) const {
  phonemes->clear();
  // Characters the model does not know are skipped, so a spelling made only of them is decoded as
  // empty.
  if (!decoder_->DecodeSingleBest(spelling, true, &phonotactics_, phonemes)) return false;
  // Split only after the search, which runs on the model's own stressed labels.
  SplitStress(phonemes, stresses);
  return true;
}

bool G2pFst::CreateWord(const std::string& spelling, LexicalWord* word) const {
  return CreateWordFromSpellingWithStress(spelling, "", word);
}

// Decodes, syllabifies, checks, repairs once if needed, and then sets stress. `word` is changed
// only at the end, so a failure leaves it as it was.
bool G2pFst::CreateWordFromSpellingWithStress(const std::string& spelling,
                                              const std::string& stressed_spelling,
                                              LexicalWord* word) const {
  if (decoder_ == nullptr) {
    LOG(ERROR) << "Tried to call unitialized G2P";
    return false;
  }
  // The mark is no grapheme of the word itself: the bare spelling is what gets decoded and stored.
  const std::string s = RemoveStressIfAny(spelling, definitions_.spelling_stress_mark());
  std::vector<std::string> phonemes;
  std::vector<int> model_stresses;
  if (!CreatePhonemes(s, &phonemes, &model_stresses)) return false;
  // Decoding reports success even when no path was found, so that case is caught here.
  if (phonemes.empty()) {
    LOG(ERROR) << "G2P failed to generate any phonemes for spelling: " << s;
    return false;
  }
  LexicalPronunciation pronunciation(&syllabifier_.legal_vowels());
  syllabifier_.Run(phonemes, true, &pronunciation);
  LexiconChecker::Reports reports = checker_.CheckPhonotactics(pronunciation, nullptr, true);
  if (!reports.empty()) {
    // One repair is tried: the phonemes are made legal, then syllabified and checked afresh. The
    // old syllables are cleared first, as the same object is filled again.
    phonemes = syllabifier_.Legalize(phonemes, true);
    pronunciation.Clear();
    syllabifier_.Run(phonemes, true, &pronunciation);
    reports = checker_.CheckPhonotactics(pronunciation, nullptr, true);
  }
  if (!reports.empty()) {
    LOG(ERROR) << "G2P produced an illegal pronunciation!";
    const std::string text = pronunciation.ToString();
    for (const LexiconReport& report : reports) {
      char line[1024];
      // snprintf cuts a long report to fit the buffer and still ends it with a null.
      snprintf(line, sizeof(line), "\tpronunciation error: %s [%s] found in /%s/\n",
               report.description().c_str(), report.part().c_str(), text.c_str());
      LOG(ERROR) << line;
    }
    return false;
  }
  // Stress marked in the spelling comes first, then the model's digits, and the assigner only if
  // both decline. A repair can change the number of syllables; the model's digits then no longer
  // match and are passed over.
  if (!AssignStressToPronunciation(definitions_, stressed_spelling, &pronunciation) &&
      !ApplyModelStress(model_stresses, &pronunciation)) {
    if (!stress_assigner_.AddStress(pronunciation, s, &pronunciation)) {
      // Missing stress is only a warning: the word is still filled in and returned.
      LOG(WARNING) << "Failed to add stress to \"" << pronunciation.ToString() << "\" (from ["
                   << JoinSpaces(phonemes) << "])";
    }
  }
  word->SetSpelling(syllabifier_.language() + ".0", s);
  word->SetPronunciation(syllabifier_.language_region() + ".0", pronunciation);
  word->set_comment("G2P generated");
  return true;
}

}  // namespace tts
}  // namespace speech
