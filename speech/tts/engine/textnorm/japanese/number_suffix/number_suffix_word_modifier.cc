/*
 * Rewrites the ids of words so that a number and the counter after it are read as a pair. Init has
 * to come before Run, because it compiles the patterns that the POS tests and the id splitter use.
 * Run walks adjacent tokens, follows their links to two words, splits the ids, asks the verbalizer
 * for joint readings, and joins these with the old accents. Changes go into the words while token
 * names stay as they were, so the look back for a month sees the original surfaces.
 */
#include "speech/tts/engine/textnorm/japanese/number_suffix/number_suffix_word_modifier.h"

namespace speech {
namespace tts {

NumberSuffixWordModifier::NumberSuffixWordModifier() = default;
NumberSuffixWordModifier::~NumberSuffixWordModifier() = default;

bool NumberSuffixWordModifier::Init(
    std::unique_ptr<japanese::SuffixWordVerbalizerInterface> verbalizer) {
  // A null verbalizer is accepted and turns Run into a no-op.
  verbalizer_ = std::move(verbalizer);
  // As in every alternation, "^" anchors the first alternative only.
  number_pos_.reset(new RE2(std::string("^") + "(" + "名詞,数詞," + ")|(" + "名詞,数," + ")"));
  // Anchored at both ends, so the whole name must match: 数 is refused, while 数十 can still count as
  // a number.
  excluded_numbers_.reset(new RE2("^(数|いく)$"));
  counter_suffix_pos_.reset(new RE2(std::string("^") + "(" +
                                    "(接尾辞,名詞的|名詞,普通名詞,助数詞可能)," + ")|(" +
                                    "(名詞,接尾|接頭詞,名詞接続)," + ")"));
  // The first group is greedy and runs up to the last underscore, so a_b_2 splits into a_b and 2.
  word_id_.reset(new RE2("(\\S+)_(\\d+)?$"));
  return true;
}

void NumberSuffixWordModifier::SetSuffixWordVerbalizer(
    std::unique_ptr<japanese::SuffixWordVerbalizerInterface> verbalizer) {
  verbalizer_ = std::move(verbalizer);
}

bool NumberSuffixWordModifier::IsNumber(const std::string& name,
                                        const std::string& features) const {
  return RE2::PartialMatch(features, *number_pos_) && !RE2::PartialMatch(name, *excluded_numbers_);
}

bool NumberSuffixWordModifier::IsCounterSuffix(const std::string& features) const {
  return RE2::PartialMatch(features, *counter_suffix_pos_);
}

void NumberSuffixWordModifier::GetPronAndAccentType(const std::string& id, std::string* pron,
                                                    std::string* accent) const {
  pron->clear();
  accent->clear();
  // The result is ignored on purpose: without a match both outputs stay empty and the defaults
  // below fill them. The id さん gives さん and 0, and so does さん_, whose digits are optional.
  RE2::PartialMatch(id, *word_id_, pron, accent);
  if (pron->empty()) *pron = id;
  if (accent->empty()) *accent = "0";
}

namespace {

const char kMonth[] = "月";

bool EndsWithMonth(const std::string& name) {
  // sizeof counts the closing NUL, which is not part of the name to compare.
  const size_t n = sizeof(kMonth) - 1;
  return name.size() >= n && name.compare(name.size() - n, n, kMonth) == 0;
}

// The first day as a date: ついたち, where a count of one day is いちにち.
bool IsFirstDay(const std::string& number, const std::string& suffix) {
  return (number == "1" || number == "一") && suffix == "日";
}

}  // namespace

bool NumberSuffixWordModifier::FollowsMonth(const LinguisticStructure& structure,
                                            int index) const {
  if (index < 1) return false;
  const Token& before = structure.tokens(index - 1);
  // Counters are sorted out first, since か月 also ends in 月 and would otherwise pass as a month
  // word.
  if (!IsCounterSuffix(before.user_features())) {
    // A word naming a month: 毎月, 今月, 来月.
    return EndsWithMonth(before.name());
  }
  // The counter 月 after a number (3月); a duration (1か月, 2ヶ月) is no
  // month.
  if (before.name() != kMonth || index < 2) return false;
  // In 4月1日 the day number has index 2, so 月 is token 1 and the number checked here is token 0.
  const Token& number = structure.tokens(index - 2);
  return IsNumber(number.name(), number.user_features());
}

bool NumberSuffixWordModifier::Run(Utterance* utterance) const {
  // Init sets all the patterns together, so testing one covers the others; a verbalizer set
  // without Init would otherwise lead to null patterns in IsNumber.
  if (verbalizer_ == nullptr || word_id_ == nullptr) return true;
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const int words = structure->words_size();
  for (int i = 0; i + 1 < structure->tokens_size(); ++i) {
    const Token& number = structure->tokens(i);
    const Token& suffix = structure->tokens(i + 1);
    if (!IsNumber(number.name(), number.user_features()) ||
        !IsCounterSuffix(suffix.user_features())) {
      continue;
    }
    if (!number.links().has_last_child() || !suffix.links().has_first_child()) continue;
    const int w = number.links().last_child();
    const int v = suffix.links().first_child();
    if (w < 0 || w >= words || v < 0 || v >= words) continue;
    Word* number_word = structure->mutable_words(w);
    Word* suffix_word = structure->mutable_words(v);
    if (number_word->id() == "sil" || suffix_word->id() == "sil") continue;
    std::string number_pron, number_accent, suffix_pron, suffix_accent;
    GetPronAndAccentType(number_word->id(), &number_pron, &number_accent);
    GetPronAndAccentType(suffix_word->id(), &suffix_pron, &suffix_accent);
    std::string number_reading, suffix_reading;
    verbalizer_->Verbalize(number.name(), suffix.name(), number_pron, suffix_pron,
                           suffix.user_features(), &number_reading, &suffix_reading);
    // Comes after the verbalizer so that the date reading replaces whatever the rules gave. Only
    // the readings change; the accents split off above are kept.
    if (IsFirstDay(number.name(), suffix.name()) && FollowsMonth(*structure, i)) {
      number_reading = "つい";
      suffix_reading = "たち";
    }
    number_word->set_id(number_reading + "_" + number_accent);
    suffix_word->set_id(suffix_reading + "_" + suffix_accent);
    // A spelling (the reading the verbalizer copied) follows the new reading.
    if (number_word->has_spelling()) number_word->set_spelling(number_reading);
    if (suffix_word->has_spelling()) suffix_word->set_spelling(suffix_reading);
  }
  return true;
}

}  // namespace tts
}  // namespace speech
