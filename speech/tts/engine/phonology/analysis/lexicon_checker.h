// speech::tts::LexiconChecker: tests lexicon words and single
// pronunciations against a language's phonology and reports each problem as
// a LexiconReport. The grapheme-to-phoneme converter runs CheckPhonotactics
// on every pronunciation it makes; the rest (word checks, silence and
// homograph checks, Run over a whole lexicon) serves lexicon validation.
//
// Checks never fail; problems are reports. The checks are const and keep no
// state; switches are set before the checker is shared.
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LEXICON_CHECKER_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LEXICON_CHECKER_H_

#include <set>
#include <string>
#include <vector>

#include "speech/tts/engine/phonology/analysis/report.pb.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"

namespace speech {
namespace tts {

class LexiconChecker {
 public:
  typedef std::vector<LexiconReport> Reports;

  LexiconChecker();
  virtual ~LexiconChecker();

  // Sets the phonology up (its result); the default pronunciation id
  // becomes "<language-region>.0" and check_single_primary follows the
  // definitions' single_primary_stress_required.
  virtual bool Setup(const PhonologyDefinitions& definitions);
  bool Setup(const std::string& text);
  // Every check the switches select; true when nothing was reported.
  virtual bool CheckWord(const LexicalWord& word, Reports* reports) const;
  // The description, " [part]" and " found in <full>" when those are set.
  virtual std::string ReportToString(const LexiconReport& report) const;

  // The inventory, then each syllable's vowel, onset, coda and rhyme; then
  // the max-onset and geminate checks when switched on. `word` may be null.
  Reports CheckPhonotactics(const LexicalPronunciation& pronunciation, const LexicalWord* word,
                            bool foreign) const;
  Reports CheckMaxOnset(const LexicalPronunciation& pronunciation, const LexicalWord* word) const;
  Reports CheckGeminates(const LexicalPronunciation& pronunciation,
                         const LexicalWord* word) const;
  Reports CheckStress(const LexicalPronunciation& pronunciation, const LexicalWord* word) const;
  Reports CheckPhonemes(const LexicalPronunciation& pronunciation,
                        bool allow_archiphonemes) const;
  Reports CheckWordId(const std::string& word_id, const LexicalWord& word) const;
  Reports CheckSpelling(const std::string& spelling, const LexicalWord& word) const;
  Reports CheckFunctionWord(const LexicalWord& word) const;
  Reports CheckDuplications(const LexicalWord& word) const;
  Reports CheckStressDifferences(const LexicalWord& word) const;
  Reports CheckDefaultVariant(const LexicalWord& word) const;
  Reports CheckSilence(const LexicalWord& word) const;
  int PrimaryStressCount(const LexicalPronunciation& pronunciation) const;

  // Checks and prints the reports.
  bool CheckWord(const LexicalWord& word) const;
  bool CheckSilence(const FlexibleLexicon& lexicon) const;
  bool CheckDuplicateHomographs(const FlexibleLexicon& lexicon) const;
  // Silence, every word in id order (failed ids into *failed_word_ids when
  // given) and, with check_duplicates, the homographs.
  bool Run(const FlexibleLexicon& lexicon, std::set<std::string>* failed_word_ids) const;
  // Parses `text` and checks phonotactics, phonemes and stress.
  void CheckPronunciationString(const std::string& text, bool foreign, bool function_word,
                                Reports* reports) const;
  // Native-passing pronunciations of foreign words lose the foreign syntax.
  void StripSuperfluousForeignTags(FlexibleLexicon* lexicon);
  // "Lexicon warning: ..." / "Lexicon error: ..." on standard output.
  void PrintReports(const Reports& reports) const;

  static LexiconReport AddReport(const std::string& description, const std::string& part,
                                 const std::string& full,
                                 LexiconReport::ReportLevel level = LexiconReport::ERROR);
  static void AppendReport(Reports* reports, const Reports& more);
  // The word's text form, computed into *text once; empty without a word.
  static const std::string& GetEntryString(const LexicalWord* word, std::string* text);

  const Phonology& phonology() const { return phonology_; }

#define ENGINE_CHECKER_SWITCH(name, value)        \
 public:                                          \
  bool name() const { return name##_; }           \
  void set_##name(bool on) { name##_ = on; }      \
                                                  \
 private:                                         \
  bool name##_ = value;

  ENGINE_CHECKER_SWITCH(check_phonotactics, true)
  ENGINE_CHECKER_SWITCH(check_stress, true)
  ENGINE_CHECKER_SWITCH(check_single_primary, true)
  ENGINE_CHECKER_SWITCH(allow_reduced, true)
  ENGINE_CHECKER_SWITCH(check_function_words, true)
  ENGINE_CHECKER_SWITCH(check_wordids, true)
  ENGINE_CHECKER_SWITCH(check_duplicates, true)
  ENGINE_CHECKER_SWITCH(check_spellings, true)
  ENGINE_CHECKER_SWITCH(check_default_variant, true)
  ENGINE_CHECKER_SWITCH(check_geminates, true)
  ENGINE_CHECKER_SWITCH(check_max_onset, true)
  ENGINE_CHECKER_SWITCH(check_apparent_lseqs, true)
#undef ENGINE_CHECKER_SWITCH

 public:
  void set_check_passes_native_phonotactics(bool on) { check_passes_native_phonotactics_ = on; }

 private:
  Phonology phonology_;
  std::string default_pronunciation_id_;
  bool check_passes_native_phonotactics_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_ANALYSIS_LEXICON_CHECKER_H_
