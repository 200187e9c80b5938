/*
 * Pronounces an unknown word as two known words side by side and repairs the joint between them.
 * FallBackPopulateEntry hands the word to TryCompound, which walks the cuts from the left, looks
 * up both parts with GetWord and joins their first pronunciations with MergeProns. MergeProns
 * copies the syllables, shifts the stress and then repairs only the two syllables that meet, by
 * dropping a doubled consonant or through MatchesMergeRule and ApplyMergeRule. The entry and the
 * word id are written only once a cut has succeeded, so the base fallback starts from untouched
 * arguments.
 */
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce.h"

#include <utility>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

// Counted in bytes, not characters: two 2-byte letters already reach it. A spelling under 8 bytes
// has no cut at all.
const int kMinimumPartBytes = 4;
const char kNoStressPosition[] =
    "If compound stress module is enabled, phonology file should also indicate stress "
    "position. Falling back to G2P if enabled";

// Whether byte `p` of `text` starts a UTF-8 character.
bool StartsCharacter(const std::string& text, size_t p) {
  // Rejects just the continuation bytes 0x80 to 0xBF (10xxxxxx); a cut before one would split a
  // character and leave both parts invalid UTF-8.
  const unsigned char byte = static_cast<unsigned char>(text[p]);
  return byte < 0x80 || (byte & 0xC0) == 0xC0;
}

// The pieces of `text` between `separator` characters, empty ones kept.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
  // Starting with one empty piece makes n separators give n + 1 pieces: "t." yields "t" and "".
  // MergeProns relies on this to tell an empty rule half from a missing boundary.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// The blank-separated phonemes of `text`.
std::vector<std::string> Phonemes(const std::string& text) {
  std::vector<std::string> phonemes;
  // Leading, trailing or doubled blanks give empty pieces, dropped here: the half " d" of a rule
  // "t . d" becomes just "d", and a blank half an empty list.
  for (std::string& piece : SplitKeepingEmpty(text, ' ')) {
    if (!piece.empty()) phonemes.push_back(std::move(piece));
  }
  return phonemes;
}

// `syllable` with its primary stress turned secondary.
LexicalSyllable Demoted(const LexicalSyllable& syllable) {
  LexicalSyllable copy = syllable;
  if (copy.stress() == 1) copy.set_stress(2);
  return copy;
}

}  // namespace

CompoundPronounce::CompoundPronounce() : Pronounce("compound_pronounce") {}

void CompoundPronounce::FallBackPopulateEntry(Utterance* utterance, Word* word,
                                              LexicalWord* entry,
                                              TextnormDiagnostics* diagnostics,
                                              const Lexicon* user_lexicon) const {
  // Tested here as well as in TryCompound, so that a phonology without a stress position goes to
  // the base fallback without logging a warning for each word.
  if (phonology_->definitions().has_compound_stress_position() &&
      TryCompound(utterance, word, entry, user_lexicon)) {
    return;
  }
  Pronounce::FallBackPopulateEntry(utterance, word, entry, diagnostics, user_lexicon);
}

bool CompoundPronounce::TryCompound(Utterance* utterance, Word* word, LexicalWord* entry,
                                    const Lexicon* user_lexicon) const {
  if (!phonology_->definitions().has_compound_stress_position()) {
    FORM_LOG(form_, WARNING, kNoStressPosition, "%s", kNoStressPosition);
    return false;
  }
  const std::string spelling = word->spelling();
  const size_t n = spelling.size();
  // With n = 8 the only cut is p = 4; with n = 10 the candidates are 4, 5 and 6. The bound is a
  // sum because n is unsigned and n - 4 would wrap for a very short spelling.
  for (size_t p = kMinimumPartBytes; p + kMinimumPartBytes <= n; ++p) {
    if (!StartsCharacter(spelling, p)) continue;
    const std::string left = spelling.substr(0, p);
    const std::string right = spelling.substr(p);
    LexicalWord left_word = NewWord();
    LexicalWord right_word = NewWord();
    // A part that has an entry but no pronunciation is passed over too, which guards the front()
    // calls below.
    if (!GetWord(left, *utterance, &left_word, user_lexicon) ||
        !GetWord(right, *utterance, &right_word, user_lexicon) ||
        left_word.p_size() == 0 || right_word.p_size() == 0) {
      continue;
    }
    const LexicalPronunciation& left_pronunciation =
        std::as_const(left_word).p(left_word.pronunciationids().front());
    const LexicalPronunciation& right_pronunciation =
        std::as_const(right_word).p(right_word.pronunciationids().front());
    // The joint is made of the last syllable of one part and the first of
    // the other: a part without syllables cannot be joined.
    if (left_pronunciation.syllable_size() == 0 || right_pronunciation.syllable_size() == 0) {
      continue;
    }
    if (Tracing()) Trace("Found a compound word: " + left + " - " + right);
    const LexicalPronunciation merged = MergeProns(left_pronunciation, right_pronunciation);
    *entry = NewWord();
    entry->SetSpelling(phonology_->language() + ".0", spelling);
    entry->SetPronunciation(phonology_->language_region() + ".0", merged);
    // An id the voice lexicon already uses gets a suffix, so the generated entry is not confused
    // with the word held there. The word then takes the entry's id, which keeps the two matched.
    const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(spelling);
    entry->set_wordid(known ? spelling + "_exl" : spelling);
    word->set_id(entry->wordid());
    return true;
  }
  return false;
}

bool CompoundPronounce::GetWord(const std::string& part, const Utterance& utterance,
                                LexicalWord* entry, const Lexicon* user_lexicon) const {
  std::vector<LexicalWord> words;
  const bool in_lexicon = lexicon_ != nullptr && lexicon_->ContainsSpelling(part);
  // In the pipeline's form a user entry hides the voice lexicon's words for the same part, since
  // the lookup below runs only while `words` is empty.
  if (engine_core() ? !in_lexicon : utterance.sentence().entry_size() > 0) {
    GetWordsFromUserLexiconBySpelling(utterance, part, &words, user_lexicon);
  }
  // The lookup fills `words` inside the condition, so the order of the tests matters. The
  // converter is reached only when the spelling is held but its lookup fails; a part neither
  // lexicon holds is refused, so the converter cannot turn an arbitrary cut into a compound.
  if (words.empty() && in_lexicon &&
      !lexicon_->GetWordsFromSpelling(part, &words) && g2p_ != nullptr) {
    return g2p_->CreateWord(part, entry);
  }
  if (words.empty()) return false;
  *entry = words.front();
  return true;
}

LexicalPronunciation CompoundPronounce::MergeProns(const LexicalPronunciation& left,
                                                   const LexicalPronunciation& right) const {
  const PhonologyDefinitions& definitions = phonology_->definitions();
  const auto position = definitions.compound_stress_position();
  LexicalPronunciation result(&phonology_->legal_vowels());
  // The part that does not carry the main stress is demoted: with STRESS_LAST_WORD, stresses 1 0
  // and 1 join as 2 0 1. A position other than the two tested here leaves both parts as they are.
  for (int s = 0; s < left.syllable_size(); ++s) {
    result.add_syllable(position == PhonologyDefinitions::STRESS_LAST_WORD
                            ? Demoted(*left.syllable(s))
                            : *left.syllable(s));
  }
  for (int s = 0; s < right.syllable_size(); ++s) {
    result.add_syllable(position == PhonologyDefinitions::STRESS_FIRST_WORD
                            ? Demoted(*right.syllable(s))
                            : *right.syllable(s));
  }
  // Parts of 2 and 3 syllables give k = 1, so syllables 1 and 2 meet at the joint. An empty part
  // would put one of the two out of range.
  const int k = left.syllable_size() - 1;
  LexicalSyllable* last = result.syllable(k);
  const LexicalSyllable* first = result.syllable(k + 1);
  // The coda gives up its copy and the onset keeps its own: "s t" before "t" becomes "s".
  if (definitions.has_compound_merge_same_consonants() &&
      definitions.compound_merge_same_consonants() && !last->coda().empty() &&
      !first->onset().empty() && last->coda().back() == first->onset().front() &&
      !phonology_->vowel(last->coda().back())) {
    std::vector<std::string> coda = last->coda();
    coda.pop_back();
    // The return below is taken even when the shorter coda is illegal and the old one stays, so
    // the merge rules are never tried on a doubled consonant.
    if (phonology_->LegalCoda(coda, true)) last->set_coda(coda);
    return result;
  }
  for (const MergeCompounds& rule : definitions.compound_merge_rules()) {
    const std::vector<std::string> original = SplitKeepingEmpty(rule.original(), '.');
    const std::vector<std::string> replacement = SplitKeepingEmpty(rule.replacement(), '.');
    // One '.' gives exactly two pieces. A string with more is logged but still used through its
    // first two; one without any skips the rule, as index 1 would not exist.
    if (original.size() != 2 || replacement.size() != 2) {
      FORM_LOG(form_, ERROR,
               "Phonology file not checked correctly, original and/or "
                   << "replacement string does not have syllable boundary: " << rule.original()
                   << ", " << rule.replacement(),
               "Phonology file not checked correctly, original and/or "
               "replacement string does not have syllable boundary: %s, %s",
               rule.original().c_str(), rule.replacement().c_str());
      if (original.size() < 2 || replacement.size() < 2) continue;
    }
    const std::vector<std::string> original_left = Phonemes(original[0]);
    const std::vector<std::string> original_right = Phonemes(original[1]);
    if (!MatchesMergeRule(result, k, original_left, original_right)) continue;
    ApplyMergeRule(k, original_left, original_right, Phonemes(replacement[0]),
                   Phonemes(replacement[1]), &result);
    // The first match ends the search even if ApplyMergeRule left both halves alone, so the order
    // of the rules in the phonology matters.
    break;
  }
  return result;
}

bool CompoundPronounce::MatchesMergeRule(const LexicalPronunciation& pronunciation, int k,
                                         const std::vector<std::string>& left,
                                         const std::vector<std::string>& right) const {
  if (k < 0 || k + 1 >= pronunciation.syllable_size()) return false;
  const std::vector<std::string> before = pronunciation.syllable(k)->phonemes();
  const std::vector<std::string> after = pronunciation.syllable(k + 1)->phonemes();
  // Keeps the unsigned subtraction below from wrapping. An empty list matches any syllable, so a
  // rule can constrain one side only.
  if (before.size() < left.size() || after.size() < right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    // Aligned at the end: for "t o s t" against "s t" the comparison starts at index 2.
    if (before[before.size() - left.size() + i] != left[i]) return false;
  }
  for (size_t i = 0; i < right.size(); ++i) {
    if (after[i] != right[i]) return false;
  }
  return true;
}

void CompoundPronounce::ApplyMergeRule(int k, const std::vector<std::string>& original_left,
                                       const std::vector<std::string>& original_right,
                                       const std::vector<std::string>& replacement_left,
                                       const std::vector<std::string>& replacement_right,
                                       LexicalPronunciation* pronunciation) const {
  LexicalSyllable* last = pronunciation->syllable(k);
  LexicalSyllable* first = pronunciation->syllable(k + 1);
  // A rule matched over the vowel would drop more than the coda (onset)
  // holds: that half is left alone.
  const std::vector<std::string>& coda = last->coda();
  // Coda "s t" with "t" replaced by "d" becomes "s d"; an empty replacement just shortens it to
  // "s".
  if (original_left.size() <= coda.size()) {
    std::vector<std::string> new_coda(coda.begin(), coda.end() - original_left.size());
    new_coda.insert(new_coda.end(), replacement_left.begin(), replacement_left.end());
    if (phonology_->LegalCoda(new_coda, true)) {
      last->set_coda(new_coda);
    } else {
      Trace("Merge rule would make last coda lefthand compound illegal");
    }
  }
  const std::vector<std::string>& onset = first->onset();
  // Mirror image of the coda: the replacement goes in front of what remains, so "t r" becomes "d
  // r". The halves are judged separately, and one may change while the other stays.
  if (original_right.size() <= onset.size()) {
    std::vector<std::string> new_onset(replacement_right);
    new_onset.insert(new_onset.end(), onset.begin() + original_right.size(), onset.end());
    if (phonology_->LegalOnset(new_onset, true)) {
      first->set_onset(new_onset);
    } else {
      Trace("Merge rule would make first onset righthand compound illegal");
    }
  }
}

}  // namespace tts
}  // namespace speech
