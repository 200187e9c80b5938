// The counter-suffix verbalizer on hand-made rules (the loader's and the
// walk's edge cases) and on the committed rules file (the readings), and the
// number-suffix modifier on utterances of number and suffix tokens.
#include <android/host_log_sink.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/number_suffix_word_modifier.h"
#include "speech/tts/engine/textnorm/japanese/number_suffix/suffix_word_verbalizer.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

// The modifier cases put this string on number tokens and kCounterPos on counter tokens. Both
// marks matter: 三 followed by 木 with a plain noun string keeps its readings.
constexpr char kNumberPos[] = "名詞,数,*,*,*,*,三,サン,サン";
constexpr char kCounterPos[] = "名詞,接尾,助数詞,*,*,*,本,ホン,ホン";

SuffixWordVerbalizerRules ParseRules(const std::string& text) {
  SuffixWordVerbalizerRules rules;
  // A parse error does not stop the test; it prints the text and goes on with whatever was parsed.
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &rules)) << text;
  return rules;
}

SuffixWordVerbalizerRules CommittedRules() {
  // Without ENGINE_SOURCE_DIR the path is relative to the working directory, so the test must then
  // run from the source root.
  const char* source = getenv("ENGINE_SOURCE_DIR");
  const std::string path = std::string(source != nullptr ? source : ".") +
                           "/speech/tts/engine/textnorm/data/ja-JP/counter_suffix_rules.textproto";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened leaves the text empty. It is reported here with its path, ahead
  // of the many wrong readings that would follow.
  EXPECT_FALSE(text.str().empty()) << path;
  return ParseRules(text.str());
}

struct Readings {
  std::string number;
  std::string suffix;
};

// With the default empty feature, only the surfaces and the given readings choose the rule.
Readings Verbalize(const SuffixWordVerbalizer& verbalizer, const std::string& number,
                   const std::string& suffix, const std::string& number_reading,
                   const std::string& suffix_reading, const std::string& feature = "") {
  Readings out;
  verbalizer.Verbalize(number, suffix, number_reading, suffix_reading, feature, &out.number,
                       &out.suffix);
  return out;
}

TEST(SuffixWordVerbalizerTest, EdgeCasesOfTheRules) {
  SuffixWordVerbalizer verbalizer;
  // A category picks a rule list by the suffix surface and, if it has reading_re, by the suffix
  // reading too. The first matching entry of the list decides: "stopped" opens with an entry
  // without outputs, so the x and y of the next one are not reached. "missing" names a list that
  // does not exist. An exception is matched against number and suffix joined, as in 一人.
  ASSERT_TRUE(verbalizer.Load(ParseRules(R"(
    category { rule: "stopped" re: "^止$" }
    category { rule: "h" re: "^本$" reading_re: "^ほ" }
    category { rule: "missing" re: "^無$" }
    rule { name: "stopped" }
    rule { name: "stopped" re: "$" number_output: "x" suffix_output: "y" }
    rule { name: "h" re: "いち$" number_output: "いっ" suffix_output: "UNVOICED" }
    rule { name: "h" re: "さん$" number_output: "さん" suffix_output: "VOICED" }
    rule { re: "$" number_output: "nameless" suffix_output: "*" }
    exception_rule { re: "^一人$" number_output: "ひと" suffix_output: "り" }
    exception_rule { re: "^三人$" number_output: "*" suffix_output: "*" }
  )")));
  // For 十一本 the pattern いち$ matches only the end of じゅういち, so じゅう stays and the result is じゅういっ
  // and ぽん. In the two long features, fields are counted from 0. With 連用形 in field 14 the reading
  // comes from field 11, ホン, which fits ^ほ although the given ぼん does not. With 基本形 the given ぼん
  // is used, no category fits, and both readings stay plain.
  const struct {
    const char* what;
    const char* number;
    const char* suffix;
    const char* number_reading;
    const char* suffix_reading;
    const char* feature;
    Readings out;
  } cases[] = {
      {"an exception gives both", "一", "人", "いち", "にん", "", {"ひと", "り"}},
      {"* keeps the number, the suffix output is literal", "三", "人", "さん", "にん", "",
       {"さん", "*"}},
      {"a stop entry first leaves both plain", "三", "止", "さん", "とめ", "", {"さん", "とめ"}},
      {"no rule matches: both plain", "二", "本", "に", "ほん", "", {"に", "ほん"}},
      {"unvoiced", "一", "本", "いち", "ほん", "", {"いっ", "ぽん"}},
      {"voiced", "三", "本", "さん", "ほん", "", {"さん", "ぼん"}},
      {"the end of a longer reading", "十一", "本", "じゅういち", "ほん", "", {"じゅういっ", "ぽん"}},
      {"the reading pattern must match", "三", "本", "さん", "もと", "", {"さん", "もと"}},
      {"an unknown list: plain", "三", "無", "さん", "む", "", {"さん", "む"}},
      {"no category", "三", "枚", "さん", "まい", "", {"さん", "まい"}},
      {"an empty suffix reading has no category", "三", "本", "さん", "", "", {"さん", ""}},
      {"a special name in the feature wins (no such list)", "三", "本", "さん", "ほん",
       "名詞,ハ混合", {"さん", "ほん"}},
      {"a short feature keeps the reading", "一", "本", "いち", "ほん", "名詞,接尾", {"いっ", "ぽん"}},
      {"field 14 not basic: field 11 is the reading",  "一", "本", "いち", "ぼん",
       "0,1,2,3,4,5,6,7,8,9,10,ホン,12,13,連用形", {"いっ", "ぽん"}},
      {"field 14 basic: the given reading", "一", "本", "いち", "ぼん",
       "0,1,2,3,4,5,6,7,8,9,10,ホン,12,13,基本形", {"いち", "ぼん"}},
  };
  for (const auto& c : cases) {
    const Readings out =
        Verbalize(verbalizer, c.number, c.suffix, c.number_reading, c.suffix_reading, c.feature);
    // Number and suffix are compared apart, so a sound put on the wrong side of the pair fails
    // here.
    EXPECT_EQ(out.number, c.out.number) << c.what;
    EXPECT_EQ(out.suffix, c.out.suffix) << c.what;
  }
}

// Only the first kana changes, so ちょう becomes ぢょう. VOICED covers several rows, while UNVOICED
// changes ほ to ぽ but leaves か alone. わ is handled like は, giving ば and ぱ. Readings that are
// already voiced, empty or not valid UTF-8 come back unchanged. An output that is no keyword
// replaces the whole reading, except that "*" keeps it here, whereas the "*" of an exception's
// suffix is literal.
TEST(SuffixWordVerbalizerTest, FirstKanaChanges) {
  const struct {
    const char* reading;
    const char* output;
    const char* changed;
  } cases[] = {
      {"ほん", "VOICED", "ぼん"},   {"ほん", "UNVOICED", "ぽん"}, {"かい", "VOICED", "がい"},
      {"ちょう", "VOICED", "ぢょう"}, {"つう", "VOICED", "づう"}, {"わ", "VOICED", "ば"},
      {"わ", "UNVOICED", "ぱ"},     {"がい", "VOICED", "がい"},   {"ぱい", "VOICED", "ぱい"},
      {"かい", "UNVOICED", "かい"}, {"まい", "VOICED", "まい"},   {"", "VOICED", ""},
      {"ほん", "*", "ほん"},        {"ほん", "ぽん", "ぽん"},     {"\xff\xfe", "VOICED", "\xff\xfe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SuffixWordVerbalizer::RewriteSuffixReading(c.reading, c.output), c.changed)
        << c.reading << " " << c.output;
  }
}

// The three loads put an unclosed bracket in a category, a rule and an exception in turn, since
// each kind has its own pattern to compile.
TEST(SuffixWordVerbalizerTest, BadPatternFailsTheLoad) {
  SuffixWordVerbalizer verbalizer;
  EXPECT_FALSE(verbalizer.Load(ParseRules(R"(category { rule: "x" re: "(" })")));
  EXPECT_FALSE(verbalizer.Load(ParseRules(R"(rule { name: "x" re: "[" number_output: "" suffix_output: "*" })")));
  EXPECT_FALSE(verbalizer.Load(ParseRules(R"(exception_rule { re: "a(" })")));
  // Loading again clears what an earlier load left.
  EXPECT_TRUE(verbalizer.Load(SuffixWordVerbalizerRules()));
  // With no rules loaded the suffix keeps its given reading, where the committed rules would make
  // 一人 into ひとり.
  EXPECT_EQ(Verbalize(verbalizer, "一", "人", "いち", "にん").suffix, "にん");
}

// Pins the readings the committed rules must give, so a change to the rules file that alters one
// of these counters shows up here.
TEST(SuffixWordVerbalizerTest, CommittedRulesReadCounters) {
  SuffixWordVerbalizer verbalizer;
  ASSERT_TRUE(verbalizer.Load(CommittedRules()));
  // Counters differ after the same number: 三本 is voiced to さんぼん, 三分 becomes さんぷん and 三個 stays さんこ.
  // The number changes by counter as well: ろく is ろっ before 回 but stays ろく before 冊, and よん becomes
  // よ before 人 and し before 月. Some rows give a reading the counter should not keep, such as ぶん
  // for 十分, which must still come out as じゅっぷん.
  const struct {
    const char* number;
    const char* suffix;
    const char* number_reading;
    const char* suffix_reading;
    // Number and suffix are joined, so these cases do not fix where the rules divide a reading
    // such as はつか.
    const char* reading;  // joined
  } cases[] = {
      {"一", "本", "いち", "ほん", "いっぽん"},       {"二", "本", "に", "ほん", "にほん"},
      {"三", "本", "さん", "ほん", "さんぼん"},       {"四", "本", "よん", "ほん", "よんほん"},
      {"六", "本", "ろく", "ほん", "ろっぽん"},       {"八", "本", "はち", "ほん", "はっぽん"},
      {"十", "本", "じゅう", "ほん", "じゅっぽん"},   {"百", "本", "ひゃく", "ほん", "ひゃっぽん"},
      {"三百", "本", "さんびゃく", "ほん", "さんびゃっぽん"},
      {"千", "本", "せん", "ほん", "せんぼん"},       {"三千", "本", "さんぜん", "ほん", "さんぜんぼん"},
      {"3", "本", "さん", "ほん", "さんぼん"},        {"二十一", "本", "にじゅういち", "ほん", "にじゅういっぽん"},
      {"三", "匹", "さん", "ひき", "さんびき"},       {"一", "匹", "いち", "ひき", "いっぴき"},
      {"三", "杯", "さん", "はい", "さんばい"},       {"六", "杯", "ろく", "はい", "ろっぱい"},
      {"一", "分", "いち", "ふん", "いっぷん"},       {"三", "分", "さん", "ふん", "さんぷん"},
      {"四", "分", "よん", "ふん", "よんぷん"},       {"五", "分", "ご", "ふん", "ごふん"},
      {"十", "分", "じゅう", "ぶん", "じゅっぷん"},   {"一", "個", "いち", "こ", "いっこ"},
      {"三", "個", "さん", "こ", "さんこ"},           {"六", "回", "ろく", "かい", "ろっかい"},
      {"三", "階", "さん", "かい", "さんがい"},       {"三", "軒", "さん", "けん", "さんげん"},
      {"一", "冊", "いち", "さつ", "いっさつ"},       {"六", "冊", "ろく", "さつ", "ろくさつ"},
      {"八", "歳", "はち", "さい", "はっさい"},       {"六", "枚", "ろく", "まい", "ろくまい"},
      {"一", "人", "いち", "にん", "ひとり"},         {"2", "人", "に", "にん", "ふたり"},
      {"四", "人", "よん", "にん", "よにん"},         {"三", "人", "さん", "にん", "さんにん"},
      {"一", "日", "いち", "にち", "いちにち"},       {"三", "日", "さん", "にち", "みっか"},
      // The rules see the surfaces alone: 1日 is the count (the stage reads
      // the first of a month).
      {"1", "日", "いち", "にち", "いちにち"},       {"2", "日", "に", "にち", "ふつか"},
      {"11", "日", "じゅういち", "にち", "じゅういちにち"},
      {"一", "か月", "いち", "かげつ", "いっかげつ"}, {"6", "ヶ月", "ろく", "かげつ", "ろっかげつ"},
      {"3", "カ月", "さん", "かげつ", "さんかげつ"},  {"10", "箇月", "じゅう", "かげつ", "じゅっかげつ"},
      {"十", "日", "じゅう", "にち", "とおか"},       {"二十", "日", "にじゅう", "にち", "はつか"},
      {"十四", "日", "じゅうよん", "にち", "じゅうよっか"},
      {"十七", "日", "じゅうなな", "にち", "じゅうしちにち"},
      {"十一", "日", "じゅういち", "ひ", "じゅういちにち"},
      {"三", "つ", "さん", "つ", "みっつ"},           {"九", "つ", "きゅう", "つ", "ここのつ"},
      {"四", "円", "よん", "えん", "よえん"},         {"五", "円", "ご", "えん", "ごえん"},
      {"九", "時", "きゅう", "じ", "くじ"},           {"四", "年", "よん", "ねん", "よねん"},
      {"四", "月", "よん", "つき", "しがつ"},         {"一", "月", "いち", "げつ", "いちがつ"},
      {"三", "枚目", "さん", "まいめ", "さんまいめ"},  // no counter rule: unchanged
      // Long vowels written with the long mark, as the dictionary writes them.
      {"十", "本", "じゅー", "ほん", "じゅっぽん"},   {"九", "時", "きゅー", "じ", "くじ"},
      {"十七", "日", "じゅーなな", "にち", "じゅーしちにち"},
  };
  for (const auto& c : cases) {
    const Readings out = Verbalize(verbalizer, c.number, c.suffix, c.number_reading, c.suffix_reading);
    // The surfaces are printed on failure, for example 三本, as the cases have no names of their
    // own.
    EXPECT_EQ(out.number + out.suffix, c.reading) << c.number << c.suffix;
  }
}

// An utterance of tokens (name, POS string), each with one word (its id).
Utterance MakeUtterance(const std::vector<std::vector<std::string>>& tokens) {
  Utterance utterance;
  LinguisticStructure* structure = utterance.mutable_linguistic();
  for (const auto& t : tokens) {
    Token* token = structure->add_tokens();
    token->set_name(t[0]);
    token->set_user_features(t[1]);
    if (t[2].empty()) continue;  // a token without words
    // Both links are set before the word is added, while words_size() is still the index it will
    // get. The first word gets 0 and the next 1, and a token's first and last child are the same
    // word.
    token->mutable_links()->set_first_child(structure->words_size());
    token->mutable_links()->set_last_child(structure->words_size());
    structure->add_words()->set_id(t[2]);
  }
  return utterance;
}

// Tokens without words leave no trace in this string, so a case with an empty third field expects
// one id fewer than it has tokens.
std::string Ids(const Utterance& utterance) {
  std::string ids;
  for (const Word& word : utterance.linguistic().words()) ids += (ids.empty() ? "" : " ") + word.id();
  return ids;
}

TEST(NumberSuffixWordModifierTest, RewritesPairs) {
  auto verbalizer = std::make_unique<SuffixWordVerbalizer>();
  // The rules are loaded before the verbalizer is moved into the modifier, as the test has no
  // access to it afterwards.
  ASSERT_TRUE(verbalizer->Load(CommittedRules()));
  NumberSuffixWordModifier modifier;
  ASSERT_TRUE(modifier.Init(std::move(verbalizer)));
  const std::string noun = "名詞,一般,*,*,*,*,木,キ,キ";
  // Accents stay with their words: いち_2 and ほん_1 become いっ_2 and ぽん_1, and a bare id gets _0.
  // After a rewritten pair the next 本 is not paired again. The first of a month is read by the
  // modifier, not by the rules: 1日 after 4月 or 毎月 gives つい and たち, while elsewhere the rules give
  // いち and にち. The month needs a number before 月, and か月 is a duration, so neither a lone 月 nor
  // 1か月 triggers it.
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> tokens;
    const char* ids;
  } cases[] = {
      {"三本", {{"三", kNumberPos, "さん_0"}, {"本", kCounterPos, "ほん_1"}}, "さん_0 ぼん_1"},
      {"a bare id gets accent 0", {{"六", kNumberPos, "ろく"}, {"本", kCounterPos, "ほん"}},
       "ろっ_0 ぽん_0"},
      {"数 is no number", {{"数", kNumberPos, "すう_0"}, {"本", kCounterPos, "ほん_1"}},
       "すう_0 ほん_1"},
      {"いく is no number", {{"いく", kNumberPos, "いく_0"}, {"本", kCounterPos, "ほん_1"}},
       "いく_0 ほん_1"},
      {"a silence is skipped", {{"三", kNumberPos, "sil"}, {"本", kCounterPos, "ほん_1"}}, "sil ほん_1"},
      {"no counter POS", {{"三", kNumberPos, "さん_0"}, {"木", noun, "き_1"}}, "さん_0 き_1"},
      {"a number without a counter is unchanged", {{"三", kNumberPos, "さん_0"}}, "さん_0"},
      {"a suffix without words", {{"三", kNumberPos, "さん_0"}, {"本", kCounterPos, ""}}, "さん_0"},
      {"number, suffix, suffix: only the first pair",
       {{"一", kNumberPos, "いち_2"}, {"本", kCounterPos, "ほん_1"}, {"本", kCounterPos, "ほん_1"}},
       "いっ_2 ぽん_1 ほん_1"},
      {"a day after a month: ついたち",
       {{"4", kNumberPos, "よん_0"}, {"月", kCounterPos, "がつ_0"}, {"1", kNumberPos, "いち_0"},
        {"日", kCounterPos, "にち_0"}},
       "し_0 がつ_0 つい_0 たち_0"},
      {"after 毎月 too", {{"毎月", noun, "まいつき_0"}, {"1", kNumberPos, "いち_0"},
        {"日", kCounterPos, "にち_0"}},
       "まいつき_0 つい_0 たち_0"},
      {"a day after a kanji month", {{"三", kNumberPos, "さん_0"}, {"月", kCounterPos, "がつ_0"},
        {"一", kNumberPos, "いち_0"}, {"日", kCounterPos, "にち_0"}},
       "さん_0 がつ_0 つい_0 たち_0"},
      {"other days after a month as the rules read them",
       {{"3", kNumberPos, "さん_0"}, {"月", kCounterPos, "がつ_0"}, {"2", kNumberPos, "に_0"},
        {"日", kCounterPos, "にち_0"}},
       "さん_0 がつ_0 ふつ_0 か_0"},
      {"a day after a duration of months is a count",
       {{"1", kNumberPos, "いち_0"}, {"か月", kCounterPos, "かげつ_0"}, {"1", kNumberPos, "いち_0"},
        {"日", kCounterPos, "にち_0"}},
       "いっ_0 かげつ_0 いち_0 にち_0"},
      {"月 after no number is no month",
       {{"月", kCounterPos, "がつ_0"}, {"1", kNumberPos, "いち_0"}, {"日", kCounterPos, "にち_0"}},
       "がつ_0 いち_0 にち_0"},
      {"a count of days: いちにち", {{"1", kNumberPos, "いち_0"}, {"日", kCounterPos, "にち_0"},
        {"3", kNumberPos, "さん_0"}, {"回", kCounterPos, "かい_0"}},
       "いち_0 にち_0 さん_0 かい_0"},
      {"the counter-suffix pattern of other dictionaries",
       {{"一", "名詞,数詞,*", "いち_0"}, {"匹", "接尾辞,名詞的,助数詞", "ひき_0"}}, "いっ_0 ぴき_0"},
  };
  for (const auto& c : cases) {
    Utterance utterance = MakeUtterance(c.tokens);
    // Run returns true for the cases that change nothing as well, so the ids alone tell whether a
    // pair was rewritten.
    EXPECT_TRUE(modifier.Run(&utterance));
    EXPECT_EQ(Ids(utterance), c.ids) << c.what;
  }
  // Spellings follow the readings.
  Utterance spelled = MakeUtterance({{"三", kNumberPos, "さん_0"}, {"本", kCounterPos, "ほん_1"}});
  // Only the suffix word is given a spelling. It must follow the id to ぼん, and the number word,
  // which had none, must not gain one.
  spelled.mutable_linguistic()->mutable_words(1)->set_spelling("ほん");
  EXPECT_TRUE(modifier.Run(&spelled));
  EXPECT_EQ(spelled.linguistic().words(1).spelling(), "ぼん");
  EXPECT_FALSE(spelled.linguistic().words(0).has_spelling());
  // Links outside the word list are skipped.
  Utterance broken = MakeUtterance({{"三", kNumberPos, "さん_0"}, {"本", kCounterPos, "ほん_1"}});
  // The list holds two words, so index 7 points past its end. The whole pair is left alone,
  // including the number, whose own links are intact.
  broken.mutable_linguistic()->mutable_tokens(1)->mutable_links()->set_first_child(7);
  EXPECT_TRUE(modifier.Run(&broken));
  EXPECT_EQ(Ids(broken), "さん_0 ほん_1");
  // Without Init nothing changes.
  NumberSuffixWordModifier empty;
  Utterance untouched = MakeUtterance({{"三", kNumberPos, "さん_0"}, {"本", kCounterPos, "ほん_1"}});
  // A modifier without a verbalizer still reports success, so a caller cannot tell from the result
  // that Init was left out.
  EXPECT_TRUE(empty.Run(&untouched));
  EXPECT_EQ(Ids(untouched), "さん_0 ほん_1");
}

// A verbalizer that writes down what it is given and reads nothing.
class RecordingVerbalizer : public SuffixWordVerbalizerInterface {
 public:
  // The list is borrowed and must outlive the modifier that takes over this verbalizer.
  explicit RecordingVerbalizer(std::vector<std::string>* calls) : calls_(calls) {}
  void Verbalize(const std::string& number, const std::string& suffix,
                 const std::string& number_reading, const std::string& suffix_reading,
                 const std::string& feature, std::string* number_output,
                 std::string* suffix_output) const override {
    // The five inputs are joined with bars in the order of the parameters. The readings are then
    // handed back as they came, so a recorded call does not alter the words seen by later pairs.
    calls_->push_back(number + "|" + suffix + "|" + number_reading + "|" + suffix_reading + "|" +
                      feature);
    *number_output = number_reading;
    *suffix_output = suffix_reading;
  }

 private:
  // Verbalize is const but may still append, since the vector is reached through a pointer.
  std::vector<std::string>* calls_;
};

// The verbalizer sees each pair by its tokens' names and its words'
// readings alone, whatever comes before (a rules file written for pairs
// reads 4月2日 by its exception for 2日).
TEST(NumberSuffixWordModifierTest, TheVerbalizerSeesThePairAlone) {
  // Declared before the modifier, so it is destroyed after the verbalizer that points to it.
  std::vector<std::string> calls;
  NumberSuffixWordModifier modifier;
  ASSERT_TRUE(modifier.Init(std::make_unique<RecordingVerbalizer>(&calls)));
  Utterance utterance = MakeUtterance({{"4", kNumberPos, "よん_0"},
                                       {"月", kCounterPos, "がつ_0"},
                                       {"2", kNumberPos, "に_0"},
                                       {"日", kCounterPos, "にち_0"}});
  EXPECT_TRUE(modifier.Run(&utterance));
  // Two calls are expected for four tokens: 月 followed by 2 makes no pair. Readings arrive without
  // their accents, よん for よん_0, and the feature is the counter's, not the number's. Nothing in the
  // second entry tells of the month before it.
  const std::vector<std::string> expected = {
      std::string("4|月|よん|がつ|") + kCounterPos,
      std::string("2|日|に|にち|") + kCounterPos,
  };
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace japanese
}  // namespace tts
}  // namespace speech
