/*
 * Pronounces an unknown word as a compound whose joined pronunciation comes from a grammar rule.
 * RunCompound lets SegmentCompound find two known parts, sends their pronunciations as one string
 * through the rule and parses the result into a new entry. Stress and joint are left to the rule;
 * this code does not alter phonemes itself. InitPronounce must run first, as it supplies the
 * grammar, the lexicon and the shortest part length. When a step fails, FallBackPopulateEntry goes
 * on to the base fallback.
 */
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce_grm.h"

#include <utility>
#include <vector>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

const char kCompoundRule[] = "COMPOUND";

bool StartsCharacter(const std::string& text, size_t p) {
  const unsigned char byte = static_cast<unsigned char>(text[p]);
  return byte < 0x80 || (byte & 0xC0) == 0xC0;
}

}  // namespace

CompoundPronounceGrm::CompoundPronounceGrm() : Pronounce("compound_pronounce_grm") {}

bool CompoundPronounceGrm::InitPronounce(const TextnormParams& params, const GrmManager* grm,
                                         const Phonology* phonology, const Lexicon* lexicon,
                                         const G2pFst* g2p) {
  Pronounce::InitPronounce(phonology, lexicon, g2p);
  min_segment_length_ = params.min_compound_segment_length();
  // The grammar and the rule name are set before Init, whose result is returned.
  set_grm(grm);
  set_required_fst_name(kCompoundRule);
  return Init();
}

void CompoundPronounceGrm::FallBackPopulateEntry(Utterance* utterance, Word* word,
                                                 LexicalWord* entry,
                                                 TextnormDiagnostics* diagnostics,
                                                 const Lexicon* user_lexicon) const {
  if (RunCompound(word, entry, diagnostics)) return;
  Pronounce::FallBackPopulateEntry(utterance, word, entry, diagnostics, user_lexicon);
}

bool CompoundPronounceGrm::SegmentCompound(const std::string& spelling, std::string* left,
                                           std::string* right) const {
  const size_t n = spelling.size();
  // A negative setting becomes 0 instead of wrapping to a huge size_t. With 0 the loop reaches
  // both ends of the spelling, where the p == 0 and p == n tests keep either part from being
  // empty.
  const size_t m = min_segment_length_ > 0 ? min_segment_length_ : 0;
  for (size_t p = m; p + m <= n; ++p) {
    if (p == 0 || p == n || !StartsCharacter(spelling, p)) continue;
    LexicalWord left_word;
    LexicalWord right_word;
    // No user lexicon is passed, so both parts must be spellings of the voice lexicon.
    if (!GetWord(spelling.substr(0, p), &left_word, nullptr) ||
        !GetWord(spelling.substr(p), &right_word, nullptr) || left_word.p_size() == 0 ||
        right_word.p_size() == 0) {
      continue;
    }
    *left = std::as_const(left_word).p(left_word.pronunciationids().front()).ToString();
    *right = std::as_const(right_word).p(right_word.pronunciationids().front()).ToString();
    // The first cut with two pronounceable parts is final: if either prints as an empty string, no
    // later cut is tried.
    return !left->empty() && !right->empty();
  }
  return false;
}

bool CompoundPronounceGrm::GetWord(const std::string& part, LexicalWord* entry,
                                   const Lexicon* user) const {
  std::vector<LexicalWord> words;
  if (lexicon_ == nullptr || !lexicon_->ContainsSpelling(part)) {
    if (user != nullptr) user->GetWordsFromSpelling(part, &words);
  } else if (!lexicon_->GetWordsFromSpelling(part, &words) && g2p_ != nullptr) {
    return g2p_->CreateWord(part, entry);
  }
  if (words.empty()) return false;
  *entry = words.front();
  return true;
}

bool CompoundPronounceGrm::RunCompound(Word* word, LexicalWord* entry,
                                       TextnormDiagnostics* diagnostics) const {
  std::string left, right;
  if (!SegmentCompound(word->spelling(), &left, &right)) return false;
  // Parts printed as A and B reach the rule as "A / B"; the grammar has to expect this separator,
  // blanks included.
  const std::string input = left + " / " + right;
  std::string output;
  if (!RewriteBytes(kCompoundRule, input, "", &output, diagnostics)) {
    LOG(ERROR) << "Error rewriting pronunciation: " << input;
    return false;
  }
  LexicalPronunciation pronunciation(&phonology_->legal_vowels());
  // An output that is no pronunciation would give the word a partial one:
  // the converter is asked instead.
  if (!pronunciation.FromString(output) || pronunciation.syllable_size() == 0) {
    LOG(ERROR) << "Could not parse compound pronunciation " << output << " for " << input;
    return false;
  }
  // Nothing in the entry or the word has changed up to here, so each earlier return leaves them
  // intact for the fallback.
  const std::string& spelling = word->spelling();
  *entry = NewWord();
  entry->SetSpelling(phonology_->language() + ".0", spelling);
  entry->SetPronunciation(phonology_->language_region() + ".0", pronunciation);
  // The suffix keeps the generated id apart from a word the voice lexicon already holds under this
  // spelling.
  const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(spelling);
  entry->set_wordid(known ? spelling + "_exl" : spelling);
  word->set_id(entry->wordid());
  return true;
}

}  // namespace tts
}  // namespace speech
