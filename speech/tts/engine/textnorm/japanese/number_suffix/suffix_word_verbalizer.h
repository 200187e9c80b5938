// speech::tts::japanese::SuffixWordVerbalizer: the joint readings of a number
// followed by a counter suffix (三本 -> さん + ぼん, 一人 -> ひと + り), from a
// SuffixWordVerbalizerRules message:
//   - exceptions: a pattern on the number surface followed by the suffix
//     surface; the first that matches gives both readings;
//   - categories: a pattern on the suffix surface and one on its reading,
//     naming a list of rewrite rules;
//   - rewrite rules: within a list, the first whose pattern replaces
//     something in the number reading is taken, and its suffix output changes
//     the suffix reading ("*" keeps it, "VOICED" and "UNVOICED" voice its
//     first kana, anything else replaces it); an entry lacking a field stops
//     the walk with the plain readings.
// Load fails on a pattern that does not compile (logged). Verbalize never
// fails: an unknown list or a bad reading gives the plain readings (logged).
// After Load everything is read-only; Verbalize may run on several threads.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_SUFFIX_WORD_VERBALIZER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_SUFFIX_WORD_VERBALIZER_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "re2/re2.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer_rules.pb.h"

namespace speech {
namespace tts {
namespace japanese {

class SuffixWordVerbalizerInterface {
 public:
  // Readings of the number (surface `number`, reading `number_reading`)
  // and of the counter suffix after it (its POS string `feature`).
  virtual void Verbalize(const std::string& number, const std::string& suffix,
                         const std::string& number_reading, const std::string& suffix_reading,
                         const std::string& feature, std::string* number_output,
                         std::string* suffix_output) const = 0;
  virtual ~SuffixWordVerbalizerInterface() = default;
};

class SuffixWordVerbalizer : public SuffixWordVerbalizerInterface {
 public:
  SuffixWordVerbalizer();
  ~SuffixWordVerbalizer() override;

  // Clears, then loads categories, rules and exceptions; false (logged) on
  // the first pattern that does not compile.
  bool Load(const SuffixWordVerbalizerRules& rules);
  void Clear();

  void Verbalize(const std::string& number, const std::string& suffix,
                 const std::string& number_reading, const std::string& suffix_reading,
                 const std::string& feature, std::string* number_output,
                 std::string* suffix_output) const override;

  // The reading with its first kana changed by `output` (see above).
  static std::string RewriteSuffixReading(const std::string& reading, const std::string& output);

 private:
  struct SuffixCategory {
    const RE2* suffix;
    const RE2* reading;
    std::string rule;
  };
  // A rule of a list; a null pattern is a stop entry.
  struct Rule {
    const RE2* pattern;
    std::string number_output;
    std::string suffix_output;
  };

  const RE2* CreateRegexp(const std::string& pattern);
  std::string GetSuffixCategory(const std::string& suffix, const std::string& reading,
                                const std::string& feature) const;
  static std::string GetOriginalSuffixReadingFromFeature(const std::string& reading,
                                                         const std::string& feature);
  void RewriteNumberAndSuffix(const std::string& category, const std::string& number_reading,
                              const std::string& suffix_reading, std::string* number_output,
                              std::string* suffix_output) const;

  std::unordered_set<std::string> special_categories_;
  std::unordered_map<std::string, std::unique_ptr<RE2>> patterns_;
  std::vector<SuffixCategory> categories_;
  std::unordered_map<std::string, std::vector<Rule>> rules_;
  std::vector<Rule> exceptions_;
};

}  // namespace japanese
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_SUFFIX_WORD_VERBALIZER_H_
