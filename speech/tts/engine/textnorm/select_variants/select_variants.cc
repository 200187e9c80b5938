/*
 * Adds up model weights for each pronunciation of a word and rewrites the word to the one with the
 * highest sum. Init fills the weight table and the set of covered words, which Run then reads
 * without changing them. For a covered word Run calls Select, which fetches the lexicon entry,
 * lets ScoreWord look up the keys from ExtractFeatures, and passes the winner to UpdateWord.
 * UpdateWord edits the syllables and phonemes in place through the helper. EnsureUnreduced is a
 * shortcut for three-word utterances that uses no weights.
 */
#include "speech/tts/engine/textnorm/select_variants/select_variants.h"

#include <sstream>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

// Serves both as the id of a silence word and as the phoneme name reported where there is no
// neighbour.
const char kSilence[] = "sil";
const char kWordIdFeature[] = "wordid";

// The pieces of `text` between ":" characters, empty ones kept.
std::vector<std::string> SplitAtColons(const std::string& text) {
  // Starts with one empty piece, so the result is never empty: "" gives one piece, "a:" gives "a"
  // and "", and "tomato:prev_phoneme:i" gives three.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == ':') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::string Joined(const std::vector<float>& values) {
  std::ostringstream text;
  for (size_t i = 0; i < values.size(); ++i) text << (i > 0 ? "," : "") << values[i];
  return text.str();
}

// The name of phoneme `index`, or "sil" when the index is outside the list.
std::string PhonemeName(const LinguisticStructure& structure, int index) {
  if (index < 0 || index >= structure.phonemes_size()) return kSilence;
  return structure.phonemes(index).name();
}

int SyllableCount(const Word& word) {
  const int first = GetFirstChild(word);
  // Child links form an inclusive range, so first 4 and last 6 make 3 syllables. A negative first
  // link means that there are none.
  return first < 0 ? 0 : GetLastChild(word) - first + 1;
}

int PhonemeCount(const Syllable& syllable) {
  const int first = GetFirstChild(syllable);
  return first < 0 ? 0 : GetLastChild(syllable) - first + 1;
}

}  // namespace

bool SelectVariants::Init(const Lexicon* lexicon, const ClassificationModel& model) {
  lexicon_ = lexicon;
  for (const ClassificationModel::Feature& feature : model.feature()) {
    // assign replaces what was stored, so for a feature name that occurs twice the later weights
    // count.
    weights_[feature.name()].assign(feature.weight().begin(), feature.weight().end());
    const std::vector<std::string> pieces = SplitAtColons(feature.name());
    // "wordid:tomato" covers tomato, and so does "tomato:wordid:tomato" below. A feature such as
    // "tomato:prev_phoneme:i" adds weights but does not make the word covered.
    if (pieces.size() == 2 && pieces[0] == kWordIdFeature) {
      covered_words_.insert(pieces[1]);
    } else if (pieces.size() == 3 && pieces[1] == kWordIdFeature) {
      covered_words_.insert(pieces[2]);
    }
  }
  return true;
}

std::vector<std::string> SelectVariants::ExtractFeatures(const LinguisticStructureHelper& helper,
                                                         int index) const {
  const LinguisticStructure& structure = helper.structure();
  // Both neighbours are read below, so with n words the index must lie in 1 to n - 2.
  if (index <= 0 || index >= structure.words_size() - 1) {
    FORM_LOG(form_, ERROR, "Bad word_index [" << index << "] in ExtractFeatures.",
             "Bad word_index [%d] in ExtractFeatures.", index);
    return {};
  }
  const Word& word = structure.words(index);
  const Word& prev = structure.words(index - 1);
  const Word& next = structure.words(index + 1);
  // The neighbour syllables may lie outside the list (a word without
  // syllables, the utterance's edges): their phoneme reads as silence.
  std::string prev_phoneme = kSilence;
  std::string next_phoneme = kSilence;
  const int before = GetFirstChild(word) - 1;
  if (GetFirstChild(word) >= 0 && before >= 0 && before < structure.syllables_size()) {
    prev_phoneme = PhonemeName(structure, GetLastChild(structure.syllables(before)));
  }
  const int after = GetLastChild(word) + 1;
  // The link must be checked by itself: for a word without syllables it is negative, and -1 + 1 =
  // 0 would pass the range test and read the utterance's first syllable.
  if (GetLastChild(word) >= 0 && after < structure.syllables_size()) {
    next_phoneme = PhonemeName(structure, GetFirstChild(structure.syllables(after)));
  }
  // For the tomato in "sil hello tomato hello sil", with hello as "h @ . l ou", this gives
  // phrase_initial:0, phrase_final:0, prev_phoneme:ou and next_phoneme:h.
  return {
      std::string("phrase_initial:") + (prev.id() == kSilence ? "1" : "0"),
      std::string("phrase_final:") + (next.id() == kSilence ? "1" : "0"),
      "prev_phoneme:" + prev_phoneme,
      "next_phoneme:" + next_phoneme,
      "lexical_syntax:" + LexiconProto_Entry_Syntax_Name(word.lexical_syntax()),
      "wordid:" + word.id(),
  };
}

bool SelectVariants::ScoreFeature(const std::string& key, std::vector<float>* scores) const {
  const auto found = weights_.find(key);
  if (found == weights_.end()) return false;
  const std::vector<float>& weights = found->second;
  // Surplus weights are ignored and variants without a weight gain nothing: weights [1, 2, 3] on
  // two variants add 1 and 2.
  for (size_t i = 0; i < weights.size() && i < scores->size(); ++i) (*scores)[i] += weights[i];
  FORM_VERBOSE(form_, "Feature " << key << " scores [" << Joined(weights) << "]",
               "Feature %s scores [%s]", key.c_str(), Joined(weights).c_str());
  return true;
}

std::vector<float> SelectVariants::ScoreWord(const LinguisticStructureHelper& helper, int index,
                                             const LexicalWord& word) const {
  std::vector<float> scores(word.p_size(), 0.0f);
  const std::string& id = helper.structure().words(index).id();
  for (const std::string& feature : ExtractFeatures(helper, index)) {
    // The result is ignored on purpose of the trace below, which reports missing global keys only.
    // Both keys add up when both exist.
    ScoreFeature(id + ":" + feature, &scores);
    if (!ScoreFeature(feature, &scores)) {
      FORM_VERBOSE(
          form_, "Feature " << feature << " (from " << id << ") does not exist in variant model",
          "Feature %s (from %s) does not exist in variant model", feature.c_str(), id.c_str());
    }
  }
  FORM_VERBOSE(form_, "Final scores for " << id << ": [" << Joined(scores) << "]",
               "Final scores for %s: [%s]", id.c_str(), Joined(scores).c_str());
  return scores;
}

void SelectVariants::Select(int index, LinguisticStructureHelper* helper) const {
  const Word& word = helper->structure().words(index);
  LexicalWord entry;
  if (lexicon_ == nullptr || !lexicon_->GetWord(word.id(), &entry)) return;
  // With one pronunciation there is nothing to choose, so the word is left unchanged.
  if (entry.p_size() <= 1) {
    FORM_LOG(form_, ERROR, "Word " << word.id() << " in model has only one variant",
             "Word %s in model has only one variant", word.id().c_str());
    return;
  }
  const std::vector<float> scores = ScoreWord(*helper, index, entry);
  size_t best = 0;
  for (size_t i = 1; i < scores.size(); ++i) {
    // The strict comparison keeps the earlier variant on a tie, so [0.5, 0.5], or a word for which
    // no weight was found, yields the first one.
    if (scores[i] > scores[best]) best = i;
  }
  const std::string chosen = entry.pronunciationids()[best];
  if (chosen == word.variant()) return;
  helper->mutable_structure()->mutable_words(index)->set_variant(chosen);
  UpdateWord(index, std::as_const(entry).p(chosen), helper);
}

bool SelectVariants::EnsureUnreduced(int index, LinguisticStructureHelper* helper) const {
  const Word& word = helper->structure().words(index);
  LexicalWord entry;
  // An unknown word or one with a single pronunciation also returns true, which makes Run stop
  // without scoring. False is left for a word with several variants that is not a function word,
  // and Run then scores it.
  if (lexicon_ == nullptr || !lexicon_->GetWord(word.id(), &entry) || entry.p_size() <= 1) {
    return true;
  }
  if (!entry.IsFunctionWord()) return false;
  const std::string first = entry.pronunciationids().front();
  if (first != word.variant()) {
    helper->mutable_structure()->mutable_words(index)->set_variant(first);
    UpdateWord(index, std::as_const(entry).p(first), helper);
  }
  return true;
}

void SelectVariants::UpdateWord(int index, const LexicalPronunciation& pronunciation,
                                LinguisticStructureHelper* helper) const {
  LinguisticStructure* structure = helper->mutable_structure();
  // A word without syllables has no position to write them at.
  if (SyllableCount(structure->words(index)) == 0) return;
  // Stays valid during the edits, since syllables are inserted and removed behind this one.
  const int first_syllable = GetFirstChild(structure->words(index));
  for (int j = 0; j < pronunciation.syllable_size(); ++j) {
    const int target = first_syllable + j;
    // Existing syllables are overwritten first, and new ones are inserted once they run out. The
    // count is read again on each pass because an insertion changes it.
    if (j >= SyllableCount(structure->words(index)) &&
        helper->InsertSyllableAfter(target - 1) == nullptr) {
      return;
    }
    const LexicalSyllable& lexical = *pronunciation.syllable(j);
    structure->mutable_syllables(target)->set_stress(static_cast<Stress>(lexical.stress()));
    const std::vector<std::string> names = lexical.phonemes();
    const int first_phoneme = GetFirstChild(structure->syllables(target));
    if (first_phoneme < 0) return;  // a syllable without phonemes
    for (size_t k = 0; k < names.size(); ++k) {
      const int phoneme = first_phoneme + static_cast<int>(k);
      if (static_cast<int>(k) >= PhonemeCount(structure->syllables(target)) &&
          helper->InsertPhonemeAfter(phoneme - 1) == nullptr) {
        return;
      }
      structure->mutable_phonemes(phoneme)->set_name(names[k]);
    }
    // Removes surplus phonemes at one fixed index, as each removal moves the next one there. The
    // break ends the loop if the helper refuses, since the count would then never drop.
    while (PhonemeCount(structure->syllables(target)) > static_cast<int>(names.size())) {
      if (!helper->RemovePhoneme(first_phoneme + static_cast<int>(names.size()))) break;
    }
  }
  // Going from "t @ . m ei . t ou" to "t o m", the first syllable has been rewritten and the two
  // behind it are dropped here.
  while (SyllableCount(structure->words(index)) > pronunciation.syllable_size()) {
    if (!helper->RemoveSyllable(first_syllable + pronunciation.syllable_size())) break;
  }
}

bool SelectVariants::Run(Utterance* utterance) const {
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  const int count = utterance->linguistic().words_size();
  if (count == 3 && EnsureUnreduced(1, &helper)) return true;
  // Goes from back to front, so a word sees the phonemes already chosen for the word after it, but
  // those before it as they were on entry. With fewer than three words the loop does not run.
  for (int i = count - 2; i >= 1; --i) {
    const Word& word = utterance->linguistic().words(i);
    if (word.variant_forced() || covered_words_.count(word.id()) == 0) continue;
    FORM_VERBOSE(form_, "Selecting " << word.id(), "Selecting %s", word.id().c_str());
    Select(i, &helper);
  }
  return true;
}

}  // namespace tts
}  // namespace speech
