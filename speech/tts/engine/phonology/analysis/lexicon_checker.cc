/*
 * Checks lexicon entries against a language's phonology definitions and reports what breaks them.
 * Setup must come first, since it loads the definitions and derives the default pronunciation id
 * and the primary stress rule from them. Run drives a whole lexicon: silence, then each word
 * through CheckWord, then homographs. CheckWord gathers the reports of the individual checks,
 * which the check_ flags switch on or off, and a word passes when no report is left, so a warning
 * fails it just as an error does. CheckPronunciationString applies the sound checks to a bare
 * string, and StripSuperfluousForeignTags reuses them to edit a lexicon.
 */
#include "speech/tts/engine/phonology/analysis/lexicon_checker.h"

#include <cstdio>
#include <map>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

// Fills a printf format that must hold exactly four %s fields. The first snprintf measures the
// result; the buffer then gets one extra byte for the terminating NUL, which the final resize cuts
// off again.
std::string Format4(const char* format, const std::string& a, const std::string& b,
                    const std::string& c, const std::string& d) {
  const int size = snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  std::string text(static_cast<size_t>(size) + 1, '\0');
  snprintf(&text[0], text.size(), format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  text.resize(static_cast<size_t>(size));
  return text;
}

}  // namespace

LexiconChecker::LexiconChecker() = default;
LexiconChecker::~LexiconChecker() = default;

// The id and the stress rule are copies taken from phonology_, so they must be refreshed after
// each load; a region "xx" gives the default id "xx.0". They are set even when loading fails, and
// the caller learns of the failure from the result.
bool LexiconChecker::Setup(const PhonologyDefinitions& definitions) {
  phonology_.Clear();
  const bool ok = phonology_.Setup(definitions);
  default_pronunciation_id_ = phonology_.language_region() + ".0";
  check_single_primary_ = definitions.single_primary_stress_required();
  return ok;
}

bool LexiconChecker::Setup(const std::string& text) {
  const bool ok = phonology_.Setup(text);
  default_pronunciation_id_ = phonology_.language_region() + ".0";
  check_single_primary_ = phonology_.definitions().single_primary_stress_required();
  return ok;
}

// Empty part or full strings stay unset rather than set to "", so ReportToString leaves out the
// brackets or the "found in" clause.
LexiconReport LexiconChecker::AddReport(const std::string& description, const std::string& part,
                                        const std::string& full,
                                        LexiconReport::ReportLevel level) {
  LexiconReport report;
  report.set_description(description);
  report.set_level(level);
  if (!part.empty()) report.set_part(part);
  if (!full.empty()) report.set_full(full);
  return report;
}

void LexiconChecker::AppendReport(Reports* reports, const Reports& more) {
  reports->insert(reports->end(), more.begin(), more.end());
}

// Renders the word on first use and keeps the text in the caller's string, so a word without
// problems is never rendered and one with several is normally rendered once. A null word yields an
// empty string. The returned reference points into *text and lives as long as that string.
const std::string& LexiconChecker::GetEntryString(const LexicalWord* word, std::string* text) {
  if (text->empty() && word != nullptr) *text = word->ToString();
  return *text;
}

std::string LexiconChecker::ReportToString(const LexiconReport& report) const {
  std::string text = report.description();
  if (report.has_part()) text += " [" + report.part() + "]";
  if (report.has_full()) text += " found in " + report.full();
  return text;
}

void LexiconChecker::PrintReports(const Reports& reports) const {
  for (const LexiconReport& report : reports) {
    printf("Lexicon %s: %s\n", report.level() == LexiconReport::WARNING ? "warning" : "error",
           ReportToString(report).c_str());
  }
}

// Works in two passes: first the phonemes on their own, then the syllables with their neighbours.
// foreign widens the accepted phonemes, onsets and codas, while the vowel, closed-syllable and
// rhyme tests are the same for native and foreign words. word is used for the report text and the
// optional checks at the end, and may be null.
LexiconChecker::Reports LexiconChecker::CheckPhonotactics(const LexicalPronunciation& pronunciation,
                                                          const LexicalWord* word,
                                                          bool foreign) const {
  Reports reports;
  std::string entry;
  for (const std::string& phoneme : pronunciation.phonemes()) {
    // A missing vowel is no phoneme; the syllable walk reports it.
    if (phoneme.empty()) continue;
    if (!phonology_.legal_phoneme(phoneme) &&
        !(foreign && phonology_.legal_foreign_phoneme(phoneme))) {
      reports.push_back(AddReport("illegal phoneme", phoneme, GetEntryString(word, &entry)));
    }
  }
  // Onsets, codas and rhymes built from unknown phonemes would fail as well, so the phoneme
  // reports stand alone.
  if (!reports.empty()) return reports;
  const int size = pronunciation.syllable_size();
  for (int i = 0; i < size; ++i) {
    const LexicalSyllable& syllable = *pronunciation.syllable(i);
    const LexicalSyllable* next = i + 1 < size ? pronunciation.syllable(i + 1) : nullptr;
    // The later tests all depend on the vowel, so a missing or unknown one ends the walk. Reports
    // from earlier syllables are kept, but the optional checks at the end are not reached.
    if (syllable.vowel().empty()) {
      reports.push_back(
          AddReport("Syllable is missing its vowel", "", GetEntryString(word, &entry)));
      return reports;
    }
    if (!phonology_.vowel(syllable.vowel())) {
      reports.push_back(AddReport("illegal vowel", syllable.vowel(), GetEntryString(word, &entry)));
      return reports;
    }
    if (!phonology_.LegalOnset(syllable.onset(), foreign)) {
      reports.push_back(
          AddReport("illegal onset", Join(syllable.onset(), ","), GetEntryString(word, &entry)));
    }
    if (!phonology_.LegalCoda(syllable.coda(), foreign)) {
      reports.push_back(
          AddReport("illegal coda", Join(syllable.coda(), ","), GetEntryString(word, &entry)));
    }
    // Such a vowel needs a consonant after it. The first consonant of the next syllable will do,
    // so the report comes just when the word ends here or the next syllable starts with its vowel.
    if (syllable.coda().empty() && phonology_.closed_syllable(syllable.vowel()) &&
        (next == nullptr || next->onset().empty())) {
      reports.push_back(AddReport("Closed syllable vowel at end of syllable", syllable.vowel(),
                                  GetEntryString(word, &entry)));
    }
    if (!phonology_.LegalRhyme(syllable, next)) {
      // Names the vowel with the consonant that follows it, taken from the coda or else from the
      // next onset. At the end of a word, or before another vowel, the vowel stands alone.
      std::string part = syllable.vowel();
      if (!syllable.coda().empty()) {
        part += " " + syllable.coda().front();
      } else if (next != nullptr && !next->onset().empty()) {
        part += " " + next->onset().front();
      }
      reports.push_back(
          AddReport("Illegal post-vocalic context", part, GetEntryString(word, &entry)));
    }
  }
  if (check_max_onset_) AppendReport(&reports, CheckMaxOnset(pronunciation, word));
  if (check_geminates_) AppendReport(&reports, CheckGeminates(pronunciation, word));
  // Repeats the whole check with native rules to find a foreign mark that is not needed. The inner
  // call passes foreign as false, so it cannot recurse again. Any report from it, including a
  // max-onset or geminate warning, counts as not passing.
  if (check_passes_native_phonotactics_ && foreign &&
      CheckPhonotactics(pronunciation, word, false).empty()) {
    reports.push_back(AddReport("Word is marked as foreign but passes native phonotactics", "",
                                GetEntryString(word, &entry)));
  }
  return reports;
}

// Looks for consonants that could move from a coda to the following onset. With coda "n s" and
// onset "t", it first tries "n . s t" and, if that is legal, ". n s t". The walk at a boundary
// stops at the first split whose coda or onset is illegal.
LexiconChecker::Reports LexiconChecker::CheckMaxOnset(const LexicalPronunciation& pronunciation,
                                                      const LexicalWord* word) const {
  Reports reports;
  std::string entry;
  const bool foreign = word != nullptr && word->IsForeign();
  // Starts at 1 because each step looks at a pair of syllables; a word of one syllable has no
  // boundary to check.
  for (int i = 1; i < pronunciation.syllable_size(); ++i) {
    const LexicalSyllable& previous = *pronunciation.syllable(i - 1);
    const LexicalSyllable& current = *pronunciation.syllable(i);
    std::vector<std::string> coda = previous.coda();
    std::vector<std::string> onset = current.onset();
    while (!coda.empty()) {
      onset.insert(onset.begin(), coda.back());
      coda.pop_back();
      if (!phonology_.LegalCoda(coda, foreign) || !phonology_.LegalOnset(onset, foreign)) break;
      // A further legal shift replaces the report before it, so the result holds at most one
      // warning, for the last legal split found.
      reports.clear();
      const std::string message =
          Format4("Max-onset violation; prefer /%s %s . %s %s/", previous.vowel(),
                  Join(coda, " "), Join(onset, " "), current.vowel());
      // The part shows the split as it stands in the entry, using the untouched coda and onset;
      // the message shows the preferred one.
      const std::string part = Format4("%s %s . %s %s", previous.vowel(),
                                       Join(previous.coda(), " "), Join(current.onset(), " "),
                                       current.vowel());
      reports.push_back(
          AddReport(message, part, GetEntryString(word, &entry), LexiconReport::WARNING));
    }
  }
  return reports;
}

// A geminate here is the same phoneme closing one syllable and opening the next, as in "a t . t
// a". It is accepted when that phoneme is listed in legal_geminate; with an empty list each such
// pair is reported.
LexiconChecker::Reports LexiconChecker::CheckGeminates(const LexicalPronunciation& pronunciation,
                                                       const LexicalWord* word) const {
  Reports reports;
  std::string entry;
  const auto& geminates = phonology_.definitions().legal_geminate();
  for (int i = 1; i < pronunciation.syllable_size(); ++i) {
    const std::vector<std::string>& coda = pronunciation.syllable(i - 1)->coda();
    const std::vector<std::string>& onset = pronunciation.syllable(i)->onset();
    if (coda.empty() || onset.empty() || coda.back() != onset.front()) continue;
    bool legal = false;
    for (const std::string& geminate : geminates) legal |= geminate == coda.back();
    if (!legal) {
      reports.push_back(AddReport("Illegal geminate consonant", coda.back() + " . " + coda.back(),
                                  GetEntryString(word, &entry), LexiconReport::WARNING));
    }
  }
  return reports;
}

// Counts the syllables for each stress value, then adds up the values the definitions call
// primary. Without such a list, value 1 is primary. For stresses 1, 0, 2 the result is 1 by
// default, but 2 if the list is {1, 2}. Values that do not occur count as 0, since the map creates
// them on lookup.
int LexiconChecker::PrimaryStressCount(const LexicalPronunciation& pronunciation) const {
  std::map<int, int> counts;
  for (int i = 0; i < pronunciation.syllable_size(); ++i) ++counts[pronunciation.stress(i)];
  const auto& primary = phonology_.definitions().primary_stress();
  if (primary.empty()) return counts[1];
  int total = 0;
  for (int stress : primary) total += counts[stress];
  return total;
}

LexiconChecker::Reports LexiconChecker::CheckStress(const LexicalPronunciation& pronunciation,
                                                    const LexicalWord* word) const {
  Reports reports;
  std::string entry;
  for (int i = 0; i < pronunciation.syllable_size(); ++i) {
    const LexicalSyllable& syllable = *pronunciation.syllable(i);
    // -1 stands for no usable stress, so it is reported by itself and the test of stress against
    // vowel is skipped.
    if (syllable.stress() == -1) {
      reports.push_back(AddReport("Missing or illegal stress value",
                                  std::to_string(syllable.stress()),
                                  GetEntryString(word, &entry)));
    } else if (!phonology_.stress_vowel(syllable.stress(), syllable.vowel())) {
      reports.push_back(AddReport("Illegal stress value found on vowel", syllable.vowel(),
                                  GetEntryString(word, &entry)));
    }
  }
  if (check_single_primary_) {
    const int primaries = PrimaryStressCount(pronunciation);
    // More than one primary stress is reported for function words too. The exemption below covers
    // just the case of none, and needs both allow_reduced_ and a word that is marked as a function
    // word.
    if (primaries > 1) {
      reports.push_back(AddReport("Only one primary stress allowed in each pronunciation", "",
                                  GetEntryString(word, &entry)));
    } else if (primaries == 0 &&
               !(allow_reduced_ && word != nullptr && word->IsFunctionWord())) {
      reports.push_back(
          AddReport("Missing primary stress syllable", "", GetEntryString(word, &entry)));
    }
  }
  return reports;
}

// Looks at single phonemes without syllable context and puts the pronunciation itself in the
// report, as no word is at hand. Archiphonemes must still be legal phonemes; the flag merely
// decides whether they are accepted.
LexiconChecker::Reports LexiconChecker::CheckPhonemes(const LexicalPronunciation& pronunciation,
                                                      bool allow_archiphonemes) const {
  Reports reports;
  for (const std::string& phoneme : pronunciation.phonemes()) {
    if (!phonology_.legal_phoneme(phoneme) ||
        (!allow_archiphonemes && phonology_.archiphoneme(phoneme))) {
      reports.push_back(AddReport("illegal phoneme", phoneme, pronunciation.ToString()));
    }
  }
  return reports;
}

LexiconChecker::Reports LexiconChecker::CheckWordId(const std::string& word_id,
                                                    const LexicalWord& word) const {
  if (phonology_.wordid_definition().CheckFullMatch(word_id)) return {};
  return {AddReport("Illegal characters in wordid definition", word_id, word.ToString())};
}

LexiconChecker::Reports LexiconChecker::CheckSpelling(const std::string& spelling,
                                                      const LexicalWord& word) const {
  if (phonology_.spelling_definition().CheckFullMatch(spelling)) return {};
  return {AddReport("Illegal characters in spelling definition", spelling, word.ToString())};
}

// Expects a function word to have a stressed and an unstressed pronunciation among its variants.
// The full form needs a syllable with stress 1, whatever primary_stress lists; the reduced form
// needs stress 0 throughout.
LexiconChecker::Reports LexiconChecker::CheckFunctionWord(const LexicalWord& word) const {
  bool full_form = false;
  bool reduced_form = false;
  for (const std::string& id : word.pronunciationids()) {
    const LexicalPronunciation& pronunciation = word.p(id);
    // Starts as true, so a pronunciation without syllables counts as reduced.
    bool all_unstressed = true;
    for (int i = 0; i < pronunciation.syllable_size(); ++i) {
      if (pronunciation.stress(i) == 1) full_form = true;
      if (pronunciation.stress(i) != 0) all_unstressed = false;
    }
    reduced_form |= all_unstressed;
  }
  Reports reports;
  if (!full_form) {
    reports.push_back(AddReport("Function word missing full form", "", word.ToString()));
  }
  if (!reduced_form) {
    reports.push_back(AddReport("Function word missing reduced form", "", word.ToString()));
  }
  return reports;
}

LexiconChecker::Reports LexiconChecker::CheckDefaultVariant(const LexicalWord& word) const {
  if (word.ContainsPronunciation(default_pronunciation_id_)) return {};
  return {AddReport("Word is missing a default pronunciation", "", word.ToString())};
}

// Compares pronunciations twice, as written and with syllable boundaries removed, so "a t . a" and
// "a . t a" are found to differ in syllabification alone. Spellings are compared by their text,
// whatever key they are stored under.
LexiconChecker::Reports LexiconChecker::CheckDuplications(const LexicalWord& word) const {
  Reports reports;
  std::set<std::string> texts;
  std::set<std::string> flat_texts;
  for (const std::string& id : word.pronunciationids()) {
    const std::string text = word.p(id).ToString();
    std::string flat = text;
    // The search resumes at the space just written, which may itself begin the next " . ".
    for (size_t at = flat.find(" . "); at != std::string::npos; at = flat.find(" . ", at)) {
      flat.replace(at, 3, " ");
    }
    // An exact duplicate also has the same flat text, so testing it first gives one report instead
    // of two.
    if (!texts.insert(text).second) {
      reports.push_back(AddReport(word.wordid() + " contains a duplicate pronunciation", text, ""));
    } else if (!flat_texts.insert(flat).second) {
      reports.push_back(
          AddReport(word.wordid() + " contains a syllabification-only variant", flat, ""));
    }
  }
  std::set<std::string> spellings;
  for (const auto& spelling : word.s()) {
    if (!spellings.insert(spelling.second).second) {
      reports.push_back(AddReport("Duplicate spelling found", "", spelling.second));
    }
  }
  return reports;
}

// The key joins the id up to its first dot with the phonemes, so "x.0" and "x.1" with equal
// phonemes collide while "x.0" and "y.0" do not. An id without a dot is used whole.
LexiconChecker::Reports LexiconChecker::CheckStressDifferences(const LexicalWord& word) const {
  Reports reports;
  std::set<std::string> keys;
  for (const std::string& id : word.pronunciationids()) {
    const std::string key = id.substr(0, id.find('.')) + ":" + Join(word.p(id).phonemes(), ",");
    if (!keys.insert(key).second) {
      reports.push_back(AddReport("duplicate pronunciation found", "", ""));
    }
  }
  return reports;
}

LexiconChecker::Reports LexiconChecker::CheckSilence(const LexicalWord& word) const {
  Reports reports;
  const std::string full = word.ToString();
  if (word.p_size() != 1) {
    reports.push_back(AddReport(
        "Illegal definition for silence: must contain exactly one pronunciation for \"sil\"", "",
        full));
  }
  // The size test guards front(), since an entry without pronunciations has already been reported
  // above but is not returned early.
  if (word.p_size() > 0 && word.p(word.pronunciationids().front()).ToString() != "sil") {
    reports.push_back(
        AddReport("Silence pronuncuation must be a single phoneme: \"sil\"", "", full));
  }
  AppendReport(&reports, CheckDefaultVariant(word));
  if (word.s_size() > 0) {
    reports.push_back(AddReport("Silence definition must not have any spellings", "", full));
  }
  if (word.syntax() != LexiconProto_Entry_Syntax_SILENCE) {
    reports.push_back(AddReport("Silence syntax must be SILENCE", "", full));
  }
  return reports;
}

// Starts by clearing *reports, so results of an earlier call are lost. A failed check does not
// stop the others, which lets one call show all the problems found in a word.
bool LexiconChecker::CheckWord(const LexicalWord& word, Reports* reports) const {
  reports->clear();
  const std::string full = word.ToString();
  if (word.p_size() == 0) {
    reports->push_back(AddReport("All entries must have at least one pronunciation", "", full));
  }
  // "sil" is exempt from the spelling count, phonotactics, stress and default variant here,
  // because Run covers it with CheckSilence, where a spelling is an error. The checks further down
  // still apply to it.
  if (word.wordid() != "sil") {
    if (word.s_size() == 0) {
      reports->push_back(AddReport("All entries must have at least one spelling", "", full));
    }
    for (const std::string& id : word.pronunciationids()) {
      if (check_phonotactics_) {
        AppendReport(reports, CheckPhonotactics(word.p(id), &word, word.IsForeign()));
      }
      if (check_stress_) AppendReport(reports, CheckStress(word.p(id), &word));
    }
    if (check_default_variant_) AppendReport(reports, CheckDefaultVariant(word));
  }
  // Spelling exceptions are excused from both character checks, though not from the "_letter" test
  // that follows.
  if (word.syntax() != LexiconProto_Entry_Syntax_SPELLING_EXCEPTION) {
    if (check_spellings_) {
      for (const auto& spelling : word.s()) {
        AppendReport(reports, CheckSpelling(spelling.second, word));
      }
    }
    if (check_wordids_) AppendReport(reports, CheckWordId(word.wordid(), word));
  }
  if (check_wordids_ && !word.IsLetter() && word.wordid().find("_letter") != std::string::npos) {
    reports->push_back(AddReport("_letter in wordid of non-LETTER word", word.wordid(), full));
  }
  if (check_duplicates_) AppendReport(reports, CheckDuplications(word));
  if (word.syntax() == LexiconProto_Entry_Syntax_FUNCTION && check_function_words_) {
    AppendReport(reports, CheckFunctionWord(word));
  }
  return reports->empty();
}

bool LexiconChecker::CheckWord(const LexicalWord& word) const {
  Reports reports;
  const bool ok = CheckWord(word, &reports);
  PrintReports(reports);
  return ok;
}

// A missing entry is an error in itself, and it must be caught here because the check below
// dereferences the word.
bool LexiconChecker::CheckSilence(const FlexibleLexicon& lexicon) const {
  const LexicalWord* silence = lexicon.GetWord("sil");
  if (silence == nullptr) {
    printf("Lexicon must contain a definition for silence in the form: "
           "w {id: \"sil\" p {id: \"<ID>\" v: \"sil\"}\n");
    return false;
  }
  const Reports reports = CheckSilence(*silence);
  PrintReports(reports);
  return reports.empty();
}

// Compares the words that share a spelling pair by pair, leaving out letters and function words.
// Two words match when they have the same number of pronunciations and each id of one exists in
// the other with an equal pronunciation, so one differing variant is enough to keep them apart.
bool LexiconChecker::CheckDuplicateHomographs(const FlexibleLexicon& lexicon) const {
  bool ok = true;
  for (const std::string& spelling : lexicon.FindHomographs()) {
    const std::vector<const LexicalWord*>* words = lexicon.GetWordsFromSpelling(spelling);
    if (words == nullptr) continue;
    std::vector<const LexicalWord*> content;
    for (const LexicalWord* word : *words) {
      if (!word->IsLetter() && !word->IsFunctionWord()) content.push_back(word);
    }
    for (size_t i = 0; i < content.size(); ++i) {
      for (size_t j = i + 1; j < content.size(); ++j) {
        const std::vector<std::string> ids = content[i]->pronunciationids();
        bool same = ids.size() == content[j]->pronunciationids().size();
        for (size_t k = 0; same && k < ids.size(); ++k) {
          // The id is looked up first so that p() is asked just for pronunciations the other word
          // has.
          same = content[j]->ContainsPronunciation(ids[k]) &&
                 content[i]->p(ids[k]).IsEqual(content[j]->p(ids[k]));
        }
        if (same) {
          printf("Homographs %s and %s have the same pronunciation\n",
                 content[i]->wordid().c_str(), content[j]->wordid().c_str());
          ok = false;
        }
      }
    }
  }
  return ok;
}

// Goes on after a failure so that one run prints the problems of the whole lexicon.
// failed_word_ids may be null; ids are added to it without clearing it, and they come from
// CheckWord alone, so a silence or homograph failure shows just in the result.
bool LexiconChecker::Run(const FlexibleLexicon& lexicon,
                         std::set<std::string>* failed_word_ids) const {
  bool ok = CheckSilence(lexicon);
  for (const auto& entry : lexicon.word_id_index()) {
    if (!CheckWord(*entry.second)) {
      ok = false;
      if (failed_word_ids != nullptr) failed_word_ids->insert(entry.first);
    }
  }
  if (check_duplicates_ && !CheckDuplicateHomographs(lexicon)) ok = false;
  return ok;
}

// Checks a pronunciation that belongs to no lexicon entry. A string that cannot be parsed replaces
// *reports with the one parse error, with the text as its context. Otherwise the phonotactic
// reports overwrite the old contents and the phoneme and stress reports are appended.
void LexiconChecker::CheckPronunciationString(const std::string& text, bool foreign,
                                              bool function_word, Reports* reports) const {
  LexicalPronunciation pronunciation(&phonology_.legal_vowels());
  std::string error;
  if (!pronunciation.FromString(text, &error)) {
    reports->assign(1, AddReport(error, "", text));
    return;
  }
  *reports = CheckPhonotactics(pronunciation, nullptr, foreign);
  AppendReport(reports, CheckPhonemes(pronunciation, true));
  // CheckStress takes its function-word exemption from a word, so a temporary one carries that
  // mark.
  LexicalWord scratch(&phonology_.legal_vowels());
  scratch.set_wordid("pron");
  if (function_word) scratch.set_syntax(LexiconProto_Entry_Syntax_FUNCTION);
  scratch.SetPronunciation(default_pronunciation_id_, pronunciation);
  AppendReport(reports, CheckStress(pronunciation, &scratch));
}

// Removes the foreign mark from words that also satisfy the native rules. One native-conforming
// pronunciation whose id starts with the language region is enough; ids with another prefix are
// passed over. The words are changed in place, while the flags altered for the run are put back at
// the end, so an early return added here would have to restore them too.
void LexiconChecker::StripSuperfluousForeignTags(FlexibleLexicon* lexicon) {
  const bool phonotactics = check_phonotactics_;
  const bool max_onset = check_max_onset_;
  check_phonotactics_ = true;
  // A max-onset warning would make the report list non-empty and so keep the foreign mark on a
  // word whose sounds are all legal.
  check_max_onset_ = false;
  const std::string& prefix = phonology_.language_region();
  for (const auto& entry : lexicon->word_id_index()) {
    LexicalWord* word = entry.second.get();
    if (!word->IsForeign()) continue;
    for (const std::string& id : word->pronunciationids()) {
      if (id.compare(0, prefix.size(), prefix) != 0) continue;
      // foreign is passed as false to apply native rules although the word is still marked
      // foreign.
      if (!CheckPhonotactics(*word->p(id), word, false).empty()) continue;
      switch (word->syntax()) {
        case LexiconProto_Entry_Syntax_FOREIGN_FUNCTION_AR:
          word->set_syntax(LexiconProto_Entry_Syntax_FUNCTION_AR);
          break;
        case LexiconProto_Entry_Syntax_FOREIGN_LETTER:
          word->set_syntax(LexiconProto_Entry_Syntax_LETTER);
          break;
        // Foreign syntaxes without a native counterpart above lose their syntax value altogether.
        default:
          word->set_syntax(LexiconProto_Entry_Syntax_UNSPECIFIED);
      }
      // Leaves the loop over pronunciations, since the word has just been retagged and needs no
      // further test.
      break;
    }
  }
  check_phonotactics_ = phonotactics;
  check_max_onset_ = max_onset;
}

}  // namespace tts
}  // namespace speech
