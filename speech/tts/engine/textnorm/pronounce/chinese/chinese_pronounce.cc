/*
 * Builds a pronunciation for a Chinese word from the pronunciations of its characters.
 * PopulateEntry passes words the lexicon covers, and words not wholly in Han script, to the base
 * class; for the rest it looks up each character, settles homographs with CreateWordFromDefault,
 * and has GenerateEntry join the pieces into one entry. The homograph defaults come from the map
 * given to InitPronounce, which ExtractDefaultWordIds can fill. A character without a usable
 * pronunciation becomes "sil", so one gap does not cost the whole word.
 */
#include "speech/tts/engine/textnorm/pronounce/chinese/chinese_pronounce.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

const char kDefaultVariant[] = "default";

// The text of the entry's pronunciation of the word's variant ("default" or
// none: the first in id order); empty when the entry lacks it.
std::string PronunciationText(const LexicalWord& entry, const Word& word) {
  // A variant named by the word is used as it is; the entry's ids are consulted only for an empty
  // or "default" one.
  std::string variant = word.variant();
  if (variant.empty() || variant == kDefaultVariant) {
    const std::vector<std::string> ids = entry.pronunciationids();
    if (ids.empty()) return "";
    variant = ids[0];
  }
  return entry.p(variant).ToString();
}

}  // namespace

// The character pattern needs its group, because Consume writes that group to the caller's string.
// The word pattern is only tested for a match and has none.
ChinesePronounce::ChinesePronounce()
    : Pronounce("chinese_pronounce"),
      chinese_character_(new RE2("(\\p{Han})")),
      chinese_word_(new RE2("\\p{Han}+")) {}

bool ChinesePronounce::InitPronounce(const Phonology* phonology, const Lexicon* lexicon,
                                     const std::map<std::string, std::string>& default_word_ids,
                                     const G2pFst* g2p) {
  // Both patterns are checked before anything is stored, so a failure here leaves the defaults and
  // the base class untouched.
  if (!chinese_character_->ok()) {
    FORM_LOG(form_, ERROR, "Failed to initialize regexp for chinese_character_.",
             "Failed to initialize regexp for chinese_character_.");
    return false;
  }
  if (!chinese_word_->ok()) {
    FORM_LOG(form_, ERROR, "Failed to initialize regexp for chinese_word_.",
             "Failed to initialize regexp for chinese_word_.");
    return false;
  }
  default_word_ids_ = default_word_ids;
  return Pronounce::InitPronounce(phonology, lexicon, g2p);
}

bool ChinesePronounce::PopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                                     TextnormDiagnostics* diagnostics,
                                     const Lexicon* user_lexicon) const {
  // An EXL word in Han script is always composed here, even if its id is in the lexicon. One
  // character outside the script is enough to send the word to the base class.
  if ((word->type() != Word::EXL && lexicon_ != nullptr && lexicon_->ContainsWordId(word->id())) ||
      !RE2::FullMatch(word->spelling(), *chinese_word_)) {
    return Pronounce::PopulateEntry(utterance, word, entry, diagnostics, user_lexicon);
  }
  std::vector<std::string> pieces;
  re2::StringPiece rest(word->spelling());
  std::string character;
  // Consume moves `rest` past one character at a time; since the whole spelling matched above, the
  // loop ends with nothing left over.
  while (RE2::Consume(&rest, *chinese_character_, &character)) {
    std::vector<LexicalWord> candidates;
    if (lexicon_ != nullptr) lexicon_->GetWordsFromSpelling(character, &candidates);
    // A single candidate needs no default. The map is asked only when several words share the
    // spelling.
    if (candidates.size() == 1) {
      pieces.push_back(PronunciationText(candidates[0], *word));
    } else if (candidates.empty() ||
               !CreateWordFromDefault(*word, character, candidates, &pieces)) {
      pieces.push_back("sil");
    }
  }
  return GenerateEntry(pieces, word, entry);
}

bool ChinesePronounce::CreateWordFromDefault(const Word& word, const std::string& character,
                                             const std::vector<LexicalWord>& candidates,
                                             std::vector<std::string>* pieces) const {
  // Failure is reported in two ways, no default for the character or a default that is not among
  // the candidates, and in both `pieces` stays unchanged so that the caller can add "sil".
  const auto found = default_word_ids_.find(character);
  if (found == default_word_ids_.end()) {
    FORM_LOG(form_, ERROR,
             "Chinese_pronounce missing default pronunciation for homograph[" << character << "]",
             "Chinese_pronounce missing default pronunciation for homograph[%s]",
             character.c_str());
    return false;
  }
  for (const LexicalWord& candidate : candidates) {
    if (candidate.wordid() == found->second) {
      pieces->push_back(PronunciationText(candidate, word));
      return true;
    }
  }
  FORM_LOG(form_, ERROR,
           "The default wordid [" << found->second
                                  << "] in resolve_homographs_simple.pb for homograph ["
                                  << character << "] is missing from the lexicon",
           "The default wordid [%s] in resolve_homographs_simple.pb for homograph [%s] is "
           "missing from the lexicon",
           found->second.c_str(), character.c_str());
  return false;
}

bool ChinesePronounce::GenerateEntry(const std::vector<std::string>& pieces, Word* word,
                                     LexicalWord* entry) const {
  // Checked first, as the language, the region and the legal vowels all come from the phonology.
  if (phonology_ == nullptr) return false;
  *entry = NewWord();
  entry->SetSpelling(phonology_->language() + ".0", word->spelling());
  std::string text;
  // The separator goes between pieces and not before the first: pieces x and y give "x . y".
  for (size_t i = 0; i < pieces.size(); ++i) text += (i > 0 ? " . " : "") + pieces[i];
  LexicalPronunciation pronunciation(&phonology_->legal_vowels());
  if (!pronunciation.FromString(text)) {
    FORM_LOG(form_, WARNING, "Chinese_pronounce failed for [" << word->spelling() << "]",
             "Chinese_pronounce failed for [%s]", word->spelling().c_str());
    // If the joined text does not parse, the lexicon's "sil" entry replaces the one begun above
    // and the word keeps its id. Without a lexicon or such an entry the result is false.
    return lexicon_ != nullptr && lexicon_->GetWord("sil", entry);
  }
  entry->SetPronunciation(phonology_->language() + "-" + phonology_->region() + ".0",
                          pronunciation);
  entry->set_comment("Chinese_pronounce generated");
  // The entry and the word get the same id, the spelling, so that the word refers to the entry
  // just made.
  entry->set_wordid(word->spelling());
  word->set_id(word->spelling());
  return true;
}

void ChinesePronounce::ExtractDefaultWordIds(const HomographDefinitions& definitions,
                                             std::map<std::string, std::string>* map) {
  // Earlier contents are dropped. If a spelling has several definitions marked as default, the
  // last one wins.
  map->clear();
  for (const HomographDefinition& definition : definitions.definition()) {
    if (definition.is_default()) (*map)[definition.spelling()] = definition.wordid();
  }
}

}  // namespace tts
}  // namespace speech
