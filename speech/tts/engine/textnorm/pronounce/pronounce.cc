/*
 * Gives the words of an utterance their syllables and phonemes. For each word, RunWithUserLexicon
 * has PopulateEntry fill a LexicalWord from the lexicons or through FallBackPopulateEntry, picks
 * the variant the word asks for and appends it through AddPronunciationInContext. The fallback
 * tries English spelling rules first, which build on a stem's pronunciation, and then the
 * converter. The user-lexicon queries at the end hide where that lexicon lives: in the sentence's
 * entries for the pipeline, in a passed Lexicon for the engine core. InitPronounce comes before
 * any run, and set_form decides which of the two behaviours applies.
 */
#include "speech/tts/engine/textnorm/pronounce/pronounce.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/textnorm/english_text.h"
#include "speech/tts/engine/utterance/link_accessors.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"

namespace speech {
namespace tts {
namespace {

const char kSilence[] = "sil";
const char kDefaultVariant[] = "default";

// The variant a word asks for; a word without one takes the default.
std::string RequestedVariant(const Word& word) {
  return word.variant().empty() ? kDefaultVariant : word.variant();
}

// Whether the entry has the variant: "default" needs any pronunciation,
// another id that very pronunciation.
bool HasVariant(const LexicalWord& entry, const std::string& variant) {
  // "default" is a request for any pronunciation rather than an id to look up, so an entry without
  // a pronunciation of that name still has it.
  return variant == kDefaultVariant ? entry.p_size() > 0 : entry.ContainsPronunciation(variant);
}

bool IsEnglish(const Phonology* phonology) {
  return phonology != nullptr && phonology->language() == "en";
}

// Appends the regular English ending of a plural or possessive to the
// pronunciation: /ih z/ after a sibilant, /s/ after another voiceless
// consonant, /z/ otherwise. False for an empty pronunciation.
bool AddRegularEnding(const Phonology& phonology, LexicalPronunciation* pronunciation) {
  // Expects a pronunciation the caller may change, since the ending is added in place. "box" ends
  // in /s/, a sibilant, and gains the syllable /ih z/; "cat" ends in voiceless /t/ and gains /s/;
  // "dog" ends in voiced /g/ and gains /z/.
  if (pronunciation->syllable_size() == 0) return false;
  LexicalSyllable* last = pronunciation->syllable(pronunciation->syllable_size() - 1);
  // An open syllable has no coda, so its vowel is the final sound.
  const std::string final_phoneme = last->coda().empty() ? last->vowel() : last->coda().back();
  const int poa = phonology.poa(final_phoneme);
  const int manner = phonology.manner(final_phoneme);
  // Place and manner are both needed: /f/ is a fricative and /t/ is alveolar, yet neither takes
  // the extra syllable.
  const bool sibilant =
      (poa == PhonemeDefinition::ALVEOLAR || poa == PhonemeDefinition::POSTALVEOLAR) &&
      (manner == PhonemeDefinition::FRICATIVE || manner == PhonemeDefinition::AFFRICATE);
  if (sibilant) {
    LexicalSyllable* ending = pronunciation->add_syllable();
    ending->set_vowel("ih");
    ending->set_coda(std::vector<std::string>{"z"});
    ending->set_stress(0);
    return true;
  }
  std::vector<std::string> coda = last->coda();
  coda.push_back(phonology.voiced(final_phoneme) ? "z" : "s");
  last->set_coda(coda);
  return true;
}

// The English clitics a contraction joins to its stem ("they" + "'ll"):
// after a vowel the consonants close the stem's last syllable, after a
// consonant a syllable of its own follows (the weak vowel and its coda).
struct Clitic {
  const char* spelling;
  std::vector<std::string> after_vowel;
  const char* weak_vowel;
  std::vector<std::string> weak_coda;
};
const Clitic kClitics[] = {
    {"n't", {"n", "t"}, "ax", {"n", "t"}},  // didn't, isn't, haven't
    {"'ll", {"l"}, "ax", {"l"}},            // they'll, it'll
    {"'ve", {"v"}, "ax", {"v"}},            // I've, could've
    {"'re", {"r"}, "er", {}},               // we're, what're
    {"'d", {"d"}, "ax", {"d"}},             // you'd, it'd
    {"'m", {"m"}, "ax", {"m"}},             // I'm
};

// The clitic that ends the spelling after at least one more character, or
// null.
const Clitic* EndingClitic(const std::string& spelling) {
  // No clitic here is the ending of another, so the order of the table does not affect the result.
  for (const Clitic& clitic : kClitics) {
    const size_t length = std::strlen(clitic.spelling);
    // The strict comparison keeps the stem from being empty: a bare "'ll" has no ending clitic.
    if (spelling.size() > length &&
        spelling.compare(spelling.size() - length, length, clitic.spelling) == 0) {
      return &clitic;
    }
  }
  return nullptr;
}

// Appends a clitic to a pronunciation of at least one syllable.
void AddClitic(const Clitic& clitic, LexicalPronunciation* pronunciation) {
  LexicalSyllable* last = pronunciation->syllable(pronunciation->syllable_size() - 1);
  // "they" ends in its vowel, so 'll closes that syllable with /l/. "it" already has a coda, so
  // 'll becomes a new syllable /ax l/. For 're the new syllable is /er/ with an empty coda, since
  // that vowel carries the r.
  if (last->coda().empty()) {
    last->set_coda(clitic.after_vowel);
    return;
  }
  LexicalSyllable* weak = pronunciation->add_syllable();
  weak->set_vowel(clitic.weak_vowel);
  weak->set_coda(clitic.weak_coda);
  weak->set_stress(0);
}

std::string WithoutApostrophes(const std::string& spelling) {
  std::string letters;
  for (char c : spelling) {
    // Removes only the ASCII apostrophe; typographic ones must have been converted before.
    if (c != '\'') letters += c;
  }
  return letters;
}

}  // namespace

Pronounce::Pronounce() : GrmAlgorithm("pronounce") {}

Pronounce::Pronounce(const std::string& name) : GrmAlgorithm(name) {}

bool Pronounce::InitPronounce(const Phonology* phonology, const Lexicon* lexicon,
                              const G2pFst* g2p) {
  // Any of the three may be null, and the pointers must stay valid for as long as words are
  // pronounced. Uses of lexicon_ and g2p_ are guarded by null checks, and the English rules need a
  // phonology to apply at all.
  phonology_ = phonology;
  lexicon_ = lexicon;
  g2p_ = g2p;
  return true;
}

LexicalWord Pronounce::NewWord() const {
  return phonology_ != nullptr && !engine_core() ? LexicalWord(&phonology_->legal_vowels())
                                                 : LexicalWord();
}

void Pronounce::SetSilence(LexicalWord* entry) const {
  // A failed lookup also resets the entry, so nothing from an earlier attempt survives. The empty
  // word that remains has no pronunciation, which makes RunWithUserLexicon fail at its variant
  // check.
  if (lexicon_ == nullptr || !lexicon_->GetWord(kSilence, entry)) *entry = NewWord();
}

TextnormDiagnostics* Pronounce::RunDiagnostics(Utterance* utterance, bool diagnostics) const {
  return GetDiagnostics(utterance, diagnostics && !engine_core());
}

int Pronounce::SyllableParent(const Utterance& utterance, const Word& word) const {
  if (!engine_core()) return GetOwnIndex(word);
  const LinguisticStructure& structure = utterance.linguistic();
  for (int i = 0; i < structure.words_size(); ++i) {
    // Compares addresses, not contents, since two words can be equal. The word must therefore be
    // the element inside this utterance; a copy of it gives -1.
    if (&structure.words(i) == &word) return i;
  }
  return -1;
}

bool Pronounce::Tracing() const {
  return VerboseLogging(form_);
}

void Pronounce::Trace(const std::string& text) const {
  if (!Tracing()) return;
  if (engine_core()) {
    // The text is passed as an argument and not as the format, so a percent sign in a spelling is
    // printed as it is.
    SONEL_DEBUG("%s", text.c_str());
  } else {
    LOG(INFO) << text;
  }
}

bool Pronounce::Run(Utterance* utterance, bool diagnostics) const {
  return RunWithUserLexicon(utterance, diagnostics, nullptr);
}

bool Pronounce::RunWithUserLexicon(Utterance* utterance, bool diagnostics,
                                   const Lexicon* user_lexicon) const {
  // Phonemes already present count as success, and the whole utterance is left as it was, so a
  // second run does not append everything twice.
  if (utterance->linguistic().phonemes_size() > 0) {
    FORM_LOG(form_, WARNING, "Utterance already has phonemes, skipping pronounce module",
             "Utterance already has phonemes, skipping pronounce module");
    return true;
  }
  TextnormDiagnostics* record = RunDiagnostics(utterance, diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->words_size(); ++i) {
    Word* word = structure->mutable_words(i);
    LexicalWord entry = NewWord();
    PopulateEntry(utterance, word, &entry, record, user_lexicon);

    // Lives until the end of this iteration because context points into it. The last word, an
    // unknown next word and a next word without its variant all leave context null.
    LexicalWord next_entry = NewWord();
    const LexicalPronunciation* context = nullptr;
    if (i + 1 < structure->words_size()) {
      const Word& next = structure->words(i + 1);
      // Looks the next word up by the id it has now, before its own turn in the loop, where the
      // fallback may rename it.
      if (lexicon_ != nullptr && lexicon_->GetWord(next.id(), &next_entry)) {
        const std::string next_variant = RequestedVariant(next);
        if (HasVariant(next_entry, next_variant)) {
          context = &std::as_const(next_entry).p(next_variant);
        } else {
          // Only a warning here: the next word is mere context at this point, and the same lack
          // may yet be an error when its own turn comes.
          FORM_LOG(form_, WARNING,
                   "Requested variant " << next.variant() << " not found in word "
                                        << next_entry.wordid(),
                   "Requested variant %s not found in word %s", next.variant().c_str(),
                   next_entry.wordid().c_str());
        }
      }
    }
    const std::string variant = RequestedVariant(*word);
    // Catches an empty entry too, as when there is no "sil" to fall back on. A word that asks for
    // a named variant and ends up with a fallback entry passes only if that entry has a
    // pronunciation with that id.
    if (!HasVariant(entry, variant)) {
      FORM_LOG(form_, ERROR,
               "Requested variant " << word->variant() << " not found in word "
                                    << entry.wordid(),
               "Requested variant %s not found in word %s", word->variant().c_str(),
               entry.wordid().c_str());
      return false;
    }
    AddPronunciationInContext(utterance, word, std::as_const(entry).p(variant), context);
    word->set_lexical_syntax(entry.syntax());
  }
  return true;
}

bool Pronounce::PopulateEntry(Utterance* utterance, Word* word, LexicalWord* entry,
                              TextnormDiagnostics* diagnostics,
                              const Lexicon* user_lexicon) const {
  const bool exl = word->type() == Word::EXL;
  // An EXL word skips the lookups by id, so a lexicon word that happens to share its id cannot
  // answer for it.
  if (!exl && word->has_id()) {
    if (GetWordFromUserLexicon(*utterance, word->id(), entry, user_lexicon)) return true;
    if (lexicon_ != nullptr && lexicon_->GetWord(word->id(), entry)) return true;
  }
  const bool in_user_lexicon =
      UserLexiconContainsSpelling(*utterance, word->spelling(), user_lexicon);
  // For an EXL word the first condition is true, so only the user lexicon's spellings keep it from
  // the fallback. For other words, an id the voice lexicon holds does so as well.
  if (!(!exl && lexicon_ != nullptr && lexicon_->ContainsWordId(word->id())) &&
      !in_user_lexicon) {
    FallBackPopulateEntry(utterance, word, entry, diagnostics, user_lexicon);
    return true;
  }
  std::vector<LexicalWord> words;
  if (exl) {
    if (GetWordsFromUserLexiconBySpelling(*utterance, word->spelling(), &words, user_lexicon)) {
      *entry = words.front();
    } else {
      // Reached only if the user lexicon claims the spelling but returns no word for it.
      SetSilence(entry);
    }
  } else if (UserLexiconContainsWordid(*utterance, word->id(), user_lexicon)) {
    GetWordFromUserLexicon(*utterance, word->id(), entry, user_lexicon);
  } else if (lexicon_ == nullptr || !lexicon_->GetWord(word->id(), entry)) {
    // The id is unknown but the user lexicon spells the word: take its word.
    if (GetWordsFromUserLexiconBySpelling(*utterance, word->spelling(), &words, user_lexicon)) {
      *entry = words.front();
    }
  }
  return true;
}

void Pronounce::FallBackPopulateEntry(Utterance* /*utterance*/, Word* word,
                                      LexicalWord* entry, TextnormDiagnostics* /*diagnostics*/,
                                      const Lexicon* /*user_lexicon*/) const {
  // Without a converter the English rules below are not tried either, even where the lexicon alone
  // could answer.
  if (g2p_ == nullptr) {
    SetSilence(entry);
    return;
  }
  const std::string& spelling = word->spelling();
  const std::string stressed = word->has_spelling_with_stress() ? word->spelling_with_stress() : "";
  // An English word is read as the lexicon would spell it: typographic
  // apostrophes as "'", accented letters folded ("café" as the lexicon's
  // "cafe"); the converter, too, reads only the letters a to z.
  const std::string readable = IsEnglish(phonology_) ? EnglishLexiconSpelling(spelling) : spelling;
  // The order matters, and the first success ends the search. A respelled word such as "café" is
  // looked up whole first; "café's", read as "cafe's", is not found that way and goes on to the
  // ending rule. That rule also takes "'s" before the contraction rule sees it, which is why "'s"
  // is not among the clitics.
  if ((readable != spelling && PronounceAsSpelled(spelling, readable, entry)) ||
      PronounceWithEnding(readable, entry) || PronounceContraction(readable, entry)) {
    // The new id is the spelling as written, not the readable form. If the lexicon already uses
    // that id, "_exl" keeps the word apart from the entry it was not taken from.
    const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(spelling);
    word->set_id(known ? spelling + "_exl" : spelling);
    return;
  }
  if (!g2p_->CreateWordFromSpellingWithStress(readable, stressed, entry)) {
    FORM_LOG(form_, WARNING, "G2P failed for [" << spelling << "]", "G2P failed for [%s]",
             spelling.c_str());
    // Returns before the id is changed, so the word keeps its id while sounding as silence.
    SetSilence(entry);
    return;
  }
  const bool known = lexicon_ != nullptr && lexicon_->ContainsWordId(spelling);
  word->set_id(known ? spelling + "_exl" : spelling);
}

bool Pronounce::PronounceAsSpelled(const std::string& spelling, const std::string& lexicon_spelling,
                                   LexicalWord* entry) const {
  LexicalWord word = NewWord();
  LexicalPronunciation pronunciation;
  // Restricted to the lexicon, because the converter would answer for nearly any spelling and the
  // ending and contraction rules would then not get their turn.
  if (!StemPronunciation(lexicon_spelling, true, &word, &pronunciation)) return false;
  SetDerivedEntry(spelling, word, pronunciation, entry);
  return true;
}

bool Pronounce::PronounceWithEnding(const std::string& spelling, LexicalWord* entry) const {
  if (!IsEnglish(phonology_)) return false;
  const size_t n = spelling.size();
  std::string stem;
  bool lexicon_only = false;
  // The apostrophe marks the ending clearly, so "x's" may take its stem from the converter. A bare
  // final s is often part of the word, so "cats" is cut only if the lexicon spells "cat". "glass"
  // is left whole for its double s, and "bus" for having just three letters.
  if (n > 2 && spelling.compare(n - 2, 2, "'s") == 0) {
    stem = spelling.substr(0, n - 2);
  } else if (n > 3 && spelling[n - 1] == 's' && spelling[n - 2] != 's' &&
             spelling[n - 2] != '\'') {
    stem = spelling.substr(0, n - 1);
    lexicon_only = true;
  } else {
    return false;
  }
  LexicalWord stem_word = NewWord();
  LexicalPronunciation pronunciation;
  // The ending is added to the local copy of the stem's pronunciation, so a failure at either step
  // leaves *entry untouched.
  if (!StemPronunciation(stem, lexicon_only, &stem_word, &pronunciation) ||
      !AddRegularEnding(*phonology_, &pronunciation)) {
    return false;
  }
  SetDerivedEntry(spelling, stem_word, pronunciation, entry);
  return true;
}

bool Pronounce::PronounceContraction(const std::string& spelling, LexicalWord* entry) const {
  // A spelling without an apostrophe must fail here, or the last step would send it to the
  // converter and the stress given in the word would be lost.
  if (!IsEnglish(phonology_) || spelling.find('\'') == std::string::npos) {
    return false;
  }
  LexicalWord stem_word = NewWord();
  LexicalPronunciation pronunciation;
  const std::string letters = WithoutApostrophes(spelling);
  bool pronounced = false;
  if (const Clitic* clitic = EndingClitic(spelling)) {
    const std::string stem = spelling.substr(0, spelling.size() - std::strlen(clitic->spelling));
    // The dictionary spells most negations without their apostrophe, the
    // irregular ones (don't, can't, won't) too; the spellings of the other
    // clitics without it are mostly other words (ill, wed, id).
    const bool negation = std::strcmp(clitic->spelling, "n't") == 0;
    // "don't" is tried as "dont" first. If the lexicon lacks that, the stem "do" gains the clitic:
    // as it ends in a vowel, /n t/ closes its syllable.
    pronounced = negation && StemPronunciation(letters, true, &stem_word, &pronunciation);
    // For a negation the stem must be in the lexicon, since cutting can leave a fragment: "can't"
    // gives "ca", which the converter would still pronounce. A stem that holds another apostrophe,
    // as in "shouldn't've", is not used; the whole word is read as "shouldntve" below.
    if (!pronounced && stem.find('\'') == std::string::npos &&
        StemPronunciation(stem, negation, &stem_word, &pronunciation)) {
      AddClitic(*clitic, &pronunciation);
      pronounced = true;
    }
  }
  // Any other apostrophe (o'clock, O'Brien) is not pronounced.
  if (!pronounced && !StemPronunciation(letters, false, &stem_word, &pronunciation)) {
    return false;
  }
  SetDerivedEntry(spelling, stem_word, pronunciation, entry);
  return true;
}

bool Pronounce::StemPronunciation(const std::string& stem, bool lexicon_only,
                                  LexicalWord* stem_word,
                                  LexicalPronunciation* pronunciation) const {
  if (stem.empty()) return false;
  std::vector<LexicalWord> words;
  *stem_word = NewWord();
  // A word found in the lexicon settles the matter: if it has no pronunciation, the result is
  // false and the converter is not asked instead.
  if (lexicon_ != nullptr && lexicon_->GetWordsFromSpelling(stem, &words) && !words.empty()) {
    *stem_word = words.front();
  } else if (lexicon_only || g2p_ == nullptr || !g2p_->CreateWord(stem, stem_word)) {
    return false;
  }
  const std::vector<std::string> ids = stem_word->pronunciationids();
  if (ids.empty()) return false;
  *pronunciation = std::as_const(*stem_word).p(ids.front());
  // AddClitic relies on this check, since it takes the last syllable without testing that there is
  // one.
  return pronunciation->syllable_size() > 0;
}

void Pronounce::SetDerivedEntry(const std::string& spelling, const LexicalWord& stem_word,
                                const LexicalPronunciation& pronunciation,
                                LexicalWord* entry) const {
  const std::vector<std::string> ids = stem_word.pronunciationids();
  const std::vector<std::string> spelling_ids = stem_word.spellingids();
  *entry = NewWord();
  entry->set_wordid(spelling);
  entry->SetSpelling(spelling_ids.empty() ? phonology_->language() + ".0" : spelling_ids.front(),
                     spelling);
  // Needs a stem word with at least one pronunciation id, which a successful StemPronunciation
  // ensures. Only that first id is carried over, so the derived entry answers to "default" and to
  // that one variant.
  entry->SetPronunciation(ids.front(), pronunciation);
  entry->set_comment(stem_word.comment());
}

void Pronounce::AddPronunciationInContext(Utterance* utterance, Word* word,
                                          const LexicalPronunciation& pronunciation,
                                          const LexicalPronunciation* /*next*/) const {
  // The base class has no use for the next word; an override can adapt the pronunciation to it
  // before appending.
  AddPronunciation(utterance, pronunciation, word, SyllableParent(*utterance, *word));
}

bool Pronounce::AddPronunciation(Utterance* utterance, const LexicalPronunciation& pronunciation,
                                 Word* word) {
  return AddPronunciation(utterance, pronunciation, word, GetOwnIndex(*word));
}

bool Pronounce::AddPronunciation(Utterance* utterance, const LexicalPronunciation& pronunciation,
                                 Word* word, int syllable_parent) {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  LinguisticStructureHelper helper(structure);
  // The word's first child is the index the next syllable will get, and the last child is read off
  // after the loop. With 4 syllables present and 2 appended, the links are 4 and 5; an empty
  // pronunciation leaves the last one below the first.
  word->mutable_links()->set_first_child(structure->syllables_size());
  // Silence is recognised by the word's id. A word that was given the "sil" entry but kept its own
  // id takes the stress from that entry.
  const bool silence = word->id() == kSilence;
  for (int s = 0; s < pronunciation.syllable_size(); ++s) {
    const LexicalSyllable& lexical = *pronunciation.syllable(s);
    Syllable* syllable = helper.AppendSyllableWithoutLinks();
    const int syllable_index = syllable->links().own_index();
    // Must be set before the phonemes are appended, as it is the size of the list at this moment.
    syllable->mutable_links()->set_first_child(structure->phonemes_size());
    syllable->mutable_links()->set_parent(syllable_parent);
    syllable->set_stress(silence ? UNSPECIFIED_STRESS : static_cast<Stress>(lexical.stress()));
    for (const std::string& name : lexical.phonemes()) {
      Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
      phoneme->mutable_links()->set_parent(syllable_index);
      phoneme->set_name(name);
      // The vowel is found by name within the syllable, and silence is not marked as a vowel even
      // where the entry stores it as one.
      if (name != kSilence && name == lexical.vowel()) phoneme->set_vowel(true);
    }
    syllable->mutable_links()->set_last_child(structure->phonemes_size() - 1);
  }
  word->mutable_links()->set_last_child(structure->syllables_size() - 1);
  return true;
}

bool Pronounce::AddPronunciation(Utterance* utterance, const LexicalWord& entry, Word* word) {
  // Does not check that the entry has the variant, as RunWithUserLexicon does before appending;
  // that is left to the caller.
  return AddPronunciation(utterance, entry.p(RequestedVariant(*word)), word);
}

bool Pronounce::GetWordFromUserLexicon(const Utterance& utterance, const std::string& word_id,
                                       LexicalWord* word, const Lexicon* user_lexicon) const {
  if (engine_core()) return user_lexicon != nullptr && user_lexicon->GetWord(word_id, word);
  for (const LexiconProto_Entry& item : utterance.sentence().entry()) {
    if (item.id() != word_id) continue;
    LexicalWord candidate = NewWord();
    // An entry that fails to convert does not end the search, so a later one with the same id can
    // still be found. *word is written only on success.
    if (candidate.FromProto(item)) {
      *word = candidate;
      return true;
    }
  }
  return false;
}

bool Pronounce::UserLexiconContainsWordid(const Utterance& utterance, const std::string& word_id,
                                          const Lexicon* user_lexicon) const {
  if (engine_core()) return user_lexicon != nullptr && user_lexicon->ContainsWordId(word_id);
  LexicalWord scratch = NewWord();
  // Goes through the full lookup, so an entry that has the id but does not convert counts as
  // absent. The default null lexicon is enough, since this form does not read it.
  return GetWordFromUserLexicon(utterance, word_id, &scratch);
}

bool Pronounce::UserLexiconContainsSpelling(const Utterance& utterance,
                                            const std::string& spelling,
                                            const Lexicon* user_lexicon) const {
  if (engine_core()) return user_lexicon != nullptr && user_lexicon->ContainsSpelling(spelling);
  std::vector<LexicalWord> words;
  return GetWordsFromUserLexiconBySpelling(utterance, spelling, &words);
}

bool Pronounce::GetWordsFromUserLexiconBySpelling(const Utterance& utterance,
                                                  const std::string& spelling,
                                                  std::vector<LexicalWord>* words,
                                                  const Lexicon* user_lexicon) const {
  // Cleared first, so the result holds only matches of this query, whatever the caller passed in.
  words->clear();
  if (engine_core()) {
    return user_lexicon != nullptr && user_lexicon->GetWordsFromSpelling(spelling, words) &&
           !words->empty();
  }
  for (const LexiconProto_Entry& item : utterance.sentence().entry()) {
    // The flag adds an entry once even if several of its spellings match. The comparison is exact,
    // so a difference in case or accents is no match.
    bool spelled = false;
    for (const auto& s : item.s()) {
      if (s.v() == spelling) spelled = true;
    }
    if (!spelled) continue;
    LexicalWord candidate = NewWord();
    if (candidate.FromProto(item)) words->push_back(candidate);
  }
  return !words->empty();
}

}  // namespace tts
}  // namespace speech
