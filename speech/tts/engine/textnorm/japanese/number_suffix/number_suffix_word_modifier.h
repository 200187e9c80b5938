// speech::tts::NumberSuffixWordModifier: rewrites the readings of a number
// word followed by a counter-suffix word (三本: さん_0 ほん_1 -> さん_0 ぼん_1),
// keeping each word's accent type. A pair is two adjacent tokens, the first
// with a number POS string in user_features (its name neither 数 nor いく),
// the second with a counter-suffix POS string; the words read are the first
// token's last word and the second token's first word (silences and missing
// or out-of-range links are skipped). Pairs overlap. A word's spelling, when
// it has one, becomes its new reading too. The verbalizer reads every pair
// by its own surfaces and readings; the first day of a month alone depends
// on what comes before: 1日 right after a month (a number and the counter
// 月, as in 4月1日, or a word such as 毎月) is the date つい たち, anywhere
// else (1日3回, 1か月1日) the count the rules give. Run never fails.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_NUMBER_SUFFIX_WORD_MODIFIER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_NUMBER_SUFFIX_WORD_MODIFIER_H_

#include <memory>
#include <string>

#include "re2/re2.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class NumberSuffixWordModifier {
 public:
  NumberSuffixWordModifier();
  ~NumberSuffixWordModifier();

  // Takes the verbalizer (replacing a previous one) and compiles the
  // patterns; always true.
  bool Init(std::unique_ptr<japanese::SuffixWordVerbalizerInterface> verbalizer);
  void SetSuffixWordVerbalizer(std::unique_ptr<japanese::SuffixWordVerbalizerInterface> verbalizer);

  // Always true; without Init it changes nothing.
  bool Run(Utterance* utterance) const;

  bool IsNumber(const std::string& name, const std::string& features) const;
  bool IsCounterSuffix(const std::string& features) const;
  // "<pron>_<accent>": the two parts; a bare id is the pronunciation with
  // accent "0".
  void GetPronAndAccentType(const std::string& id, std::string* pron, std::string* accent) const;

 private:
  // Whether token `index` comes right after a month: the counter 月 after a
  // number, or a word ending in 月 that is no counter (毎月, not か月).
  bool FollowsMonth(const LinguisticStructure& structure, int index) const;

  std::unique_ptr<japanese::SuffixWordVerbalizerInterface> verbalizer_;
  std::unique_ptr<RE2> number_pos_;
  std::unique_ptr<RE2> excluded_numbers_;
  std::unique_ptr<RE2> counter_suffix_pos_;
  std::unique_ptr<RE2> word_id_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_JAPANESE_NUMBER_SUFFIX_NUMBER_SUFFIX_WORD_MODIFIER_H_
