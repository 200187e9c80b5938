/*
 * Checks the Japanese text helpers of TTSUtils against tables of inputs and expected results; a
 * loop runs each table and puts the failing input in the message. Predicates and in-place rewrites
 * are reached through function pointers, so a new case is one more row. The expectations go from
 * single-string tests and splitters through rewrites and kana conversion to moras, syllables and
 * accents, and end with NormalizeString, which shows several of the rewrites acting together. The
 * last two tests change the normalizers shared through SetUtf8Normalizers, so each sets the state
 * it needs before its first call.
 */
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "i18n/unicode/utf8_normalizers.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

using Strings = std::vector<std::string>;

// POS strings as the dictionary writes them.
constexpr char kNumber[] = "名詞,数,*,*,*,*,三,サン,サン";
constexpr char kProperPlace[] = "名詞,固有名詞,地域,一般,*,*,東京,トウキョウ,トーキョー";
constexpr char kCommonNoun[] = "名詞,一般,*,*,*,*,天気,テンキ,テンキ";
constexpr char kCounter[] = "名詞,接尾,助数詞,*,*,*,本,ホン,ホン";
constexpr char kPeriod[] = "記号,句点,*,*,*,*,。,。,。";
constexpr char kComma[] = "記号,読点,*,*,*,*,、,、,、";
constexpr char kBracket[] = "記号,括弧開,*,*,*,*,「,「,「";
constexpr char kSymbol[] = "記号,一般,*,*,*,*,＠,＠,＠";
constexpr char kParticle[] = "助詞,係助詞,*,*,*,*,は,ハ,ワ";
// Eight fields, not nine as in the entries above. IsOOVPos must accept this row but refuse a bare
// "UNKNOWN" with no fields after it.
constexpr char kUnknown[] = "UNKNOWN,*,*,*,*,*,*,*";
// Expected to pass as a counter suffix although its class is a prefix, and expected not to pass as
// a noun.
constexpr char kPrefix[] = "接頭詞,名詞接続,*,*,*,*,第,ダイ,ダイ";

// The classes overlap, and the table fixes where: a number is also a noun, an opening bracket is a
// symbol but not punctuation, and a full stop is accepted by IsSymbolOrNumberPos but refused by
// IsSymbolPos.
TEST(TTSUtilsTest, PartOfSpeechPredicates) {
  typedef bool (*Predicate)(const std::string&);
  const struct {
    const char* name;
    Predicate predicate;
    Strings yes;
    // May be empty, as in the bracket row, which checks acceptance alone.
    Strings no;
  } cases[] = {
      {"number", &TTSUtils::IsNumberPos, {kNumber, "数-数詞"}, {kCounter, kCommonNoun}},
      {"counter", &TTSUtils::IsCounterSuffixPos, {kCounter, kPrefix, "名詞-助数詞"}, {kNumber}},
      {"symbol or number", &TTSUtils::IsSymbolOrNumberPos,
       // The second alternative is not anchored.
       {kPeriod, kSymbol, kNumber, "x名詞,数"}, {kCommonNoun, "x記号,一般"}},
      {"symbol", &TTSUtils::IsSymbolPos, {kSymbol, "記号,括弧"}, {kPeriod, kComma, kNumber}},
      {"symbol brackets", &TTSUtils::IsSymbolPos, {kBracket}, {}},
      {"punctuation", &TTSUtils::IsPunctuationPos, {kPeriod, kComma}, {kSymbol, kBracket}},
      {"proper noun", &TTSUtils::IsProperNounPos, {kProperPlace}, {kCommonNoun, kNumber}},
      {"noun", &TTSUtils::IsNounPos, {kProperPlace, kCommonNoun, kNumber}, {kParticle, kPrefix}},
      {"unknown", &TTSUtils::IsOOVPos, {kUnknown}, {"UNKNOWN", kCommonNoun}},
  };
  for (const auto& c : cases) {
    for (const auto& s : c.yes) EXPECT_TRUE(c.predicate(s)) << c.name << ": " << s;
    for (const auto& s : c.no) EXPECT_FALSE(c.predicate(s)) << c.name << ": " << s;
  }
}

// The rows fix three things that are easy to change by accident: whether a predicate takes one
// character or a whole string ("AB" is not upper, "12" is not a digit), whether full-width forms
// count ("１" is not a digit, yet half-width "ｶﾅ" is kana), and what an empty string gives (false
// wherever it is listed). The long mark ー passes as kana, as yoon and inside hiragana.
TEST(TTSUtilsTest, TextPredicates) {
  typedef bool (*Predicate)(const std::string&);
  const struct {
    const char* name;
    Predicate predicate;
    Strings yes;
    Strings no;
  } cases[] = {
      {"upper", &TTSUtils::IsUpperLatinAlpha, {"A", "Z"}, {"a", "AB", "Ａ", ""}},
      {"lower", &TTSUtils::IsLowerLatinAlpha, {"a", "z"}, {"A", "ab"}},
      {"digit", &TTSUtils::IsDigit, {"0", "9"}, {"12", "１", "a"}},
      {"kana", &TTSUtils::IsKana, {"かな", "カナー", "ー", "ｶﾅ"}, {"", "漢字", "かa"}},
      {"yoon", &TTSUtils::IsYoon, {"ゃ", "ー", "ッ", "っ"}, {"や", "ゃゃ", ""}},
      {"alphabets", &TTSUtils::IsAllAlphabets, {"sushi", "Tōkyō"}, {"abc1", "a b", ""}},
      {"proper noun letters", &TTSUtils::IsProperNounInAlphabets, {"Tom", "Ōsaka"}, {"TOM", "tom", "T"}},
      {"special sound", &TTSUtils::IsSpecialSound, {"きゃ", "かー", "ほん", "かっ"}, {"か", "ぁ"}},
      {"hiragana", &TTSUtils::IsHiragana, {"かーな"}, {"カナ", "かa", ""}},
      {"non-accent mora", &TTSUtils::IsNonAccentMora, {"ん", "ー", "っ"}, {"か", "ゃ"}},
      {"ing", &TTSUtils::IsSuffixIng, {"きんぐ", "ぼーりんぐ"}, {"きんぐあ", "かんぐ"}},
      {"latin", &TTSUtils::IsLatinAlphaNumber, {"abc 12", "A"}, {"abc.", "あa", ""}},
      {"partly latin", &TTSUtils::IsPartiallyLatinAlphaNumber, {"あa", "1"}, {"あい", ""}},
      {"labeller output", &TTSUtils::IsAccentLabelerOutput, {"B-0", "I-12"}, {"B-", "X-1", "B-1 "}},
  };
  for (const auto& c : cases) {
    for (const auto& s : c.yes) EXPECT_TRUE(c.predicate(s)) << c.name << ": " << s;
    for (const auto& s : c.no) EXPECT_FALSE(c.predicate(s)) << c.name << ": " << s;
  }
}

// The suffix must match as a whole: 本 is type 1 but 本目 has none, and 月 is type 11 while ヶ月 is type
// 0. A suffix without a type gives -1.
TEST(TTSUtilsTest, CounterSuffixTypesFirstMatchWins) {
  const struct {
    const char* suffix;
    int type;
  } cases[] = {
      {"個", 0}, {"度", 0}, {"本", 1}, {"升", 2}, {"年", 3}, {"回", 4}, {"着", 0}, {"角", 5},
      {"円", 6}, {"匹", 7}, {"合", 8}, {"人", 10}, {"日", 11}, {"月", 11}, {"寸", 12},
      {"ヶ月", 0}, {"本目", -1}, {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTSUtils::CounterSuffixType(c.suffix), c.type) << c.suffix;
    // The two functions have to agree wherever a type exists; rows with -1 are left out because -1
    // is a result, not a type.
    if (c.type >= 0) {
      EXPECT_TRUE(TTSUtils::IsCounterSuffixType(c.suffix, c.type)) << c.suffix;
    }
  }
  // A suffix of type 0 must not match type 9, and numbers outside the table, 13 and -1, must give
  // false instead of matching anything.
  EXPECT_FALSE(TTSUtils::IsCounterSuffixType("度", 9));
  EXPECT_FALSE(TTSUtils::IsCounterSuffixType("個", 13));
  EXPECT_FALSE(TTSUtils::IsCounterSuffixType("個", -1));
}

// Each splitter returns whether the text had the expected form and hands its parts back through
// pointers.
TEST(TTSUtilsTest, SplittersWithCaptures) {
  // Start values that no case yields, so a splitter that reports success without writing its
  // outputs is noticed.
  std::string pron = "unchanged";
  int accent = -7;
  EXPECT_TRUE(TTSUtils::GetPronunciationAndAccent("きょー_1", &pron, &accent));
  EXPECT_EQ(pron, "きょー");
  EXPECT_EQ(accent, 1);
  // The last underscore is the separator: "a_b_12" gives "a_b" and 12, so a pronunciation may
  // itself contain underscores.
  EXPECT_TRUE(TTSUtils::GetPronunciationAndAccent("a_b_12", &pron, &accent));
  EXPECT_EQ(pron, "a_b");
  EXPECT_EQ(accent, 12);
  // In turn: no separator, no number, no pronunciation, a space inside the pronunciation, and an
  // accent that is not a number.
  for (const char* bad : {"きょー", "きょー_", "_1", "き ょ_1", "きょー_x"}) {
    // Reset on each pass, since the check below is that a refused input leaves the caller's string
    // as it was.
    pron = "unchanged";
    EXPECT_FALSE(TTSUtils::GetPronunciationAndAccent(bad, &pron, &accent)) << bad;
    EXPECT_EQ(pron, "unchanged");
  }
  std::string boundary;
  EXPECT_TRUE(TTSUtils::GetAccentBoundaryAndAccent("I-3", &boundary, &accent));
  EXPECT_EQ(boundary, "I");
  EXPECT_EQ(accent, 3);
  EXPECT_FALSE(TTSUtils::GetAccentBoundaryAndAccent("C-3", &boundary, &accent));
  int mod = 0, value = 0;
  EXPECT_TRUE(TTSUtils::ModTypeParser("M2@14", &mod, &value));
  EXPECT_EQ(mod, 2);
  EXPECT_EQ(value, 14);
  EXPECT_FALSE(TTSUtils::ModTypeParser("M3@1", &mod, &value));
  std::string con;
  // The match may start inside the text: the leading x is skipped, and the capture keeps the comma
  // that ends it but not the y. The adjective case below shows that the end of the text serves as
  // well as a comma, and that the number may be negative.
  EXPECT_TRUE(TTSUtils::GetConTypeVerb("x動詞%F2@1,y", &con));
  EXPECT_EQ(con, "動詞%F2@1,");
  EXPECT_TRUE(TTSUtils::GetConTypeAdj("形容詞%F1@-1", &con));
  EXPECT_EQ(con, "形容詞%F1@-1");
  EXPECT_FALSE(TTSUtils::GetConTypeNoun("名詞%Fx", &con));
  // The first number of the list counts, after a leading space; "*" holds no number and gives -1.
  EXPECT_EQ(TTSUtils::GetFirstAccentType(" 2,0"), 2);
  EXPECT_EQ(TTSUtils::GetFirstAccentType("*"), -1);
}

// Each rewrite edits the string in place and returns how many replacements it made. Matches do not
// share characters: in "1ー2ー3" the first match uses up the 2, so the second ー stays and the count
// is 1, while "1ー2 3ー4" has two separate pairs and gives 2. A run of spaces between kanji counts
// once.
TEST(TTSUtilsTest, Rewrites) {
  typedef int (*Rewrite)(std::string*);
  const struct {
    Rewrite rewrite;
    const char* in;
    const char* out;
    int count;
  } cases[] = {
      {&TTSUtils::ReplaceHyphenLike, "a\u2013b\u2212c\uFF0Dd", "a-b-c-d", 3},
      {&TTSUtils::ReplaceHyphenAroundNumber, "1ー2ー3", "1-2ー3", 1},
      {&TTSUtils::ReplaceHyphenAroundNumber, "1ー2 3ー4", "1-2 3-4", 2},
      {&TTSUtils::ReplaceHyphenBetweenAlphabetAndNumber, "A-1 b-2 c-d", "A1 b2 c-d", 2},
      {&TTSUtils::ReplaceHandakutenDakuten, "ハ\u309Aン", "ハン", 1},
      {&TTSUtils::ReplaceDotBetweenDigits, "1・2・3", "1-2・3", 1},
      {&TTSUtils::ReplaceEqualAroundKatakana, "ジャン=ポール", "ジャン・ポール", 1},
      {&TTSUtils::ReplaceWhitespaceBetweenKanji, "東京  都", "東京都", 1},
      {&TTSUtils::ReplaceWhitespaceBetweenKanji, "東京 と", "東京 と", 0},
      {&TTSUtils::ReplaceLongVowel, "カアキイクウケイコウ", "カーキークーケーコー", 5},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(c.rewrite(&text), c.count) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Characters that are not kana pass through, and ー is kept in both directions. The nested call
// goes せんせい, センセイ, センセー, せんせー, because the long-vowel step works on katakana.
TEST(TTSUtilsTest, KanaConversions) {
  EXPECT_EQ(TTSUtils::ToHiragana("トーキョー漢a"), "とーきょー漢a");
  EXPECT_EQ(TTSUtils::ToKatakana("とーきょー"), "トーキョー");
  EXPECT_EQ(TTSUtils::ToLongVowelizedKatakana("トウキョウ"), "トーキョー");
  EXPECT_EQ(TTSUtils::ToHiragana(TTSUtils::ToLongVowelizedKatakana(TTSUtils::ToKatakana("せんせい"))),
            "せんせー");
  EXPECT_EQ(TTSUtils::ReadingToPron("ヅヂを ヲゐゑ"), "ズジお おいえ");
  Strings fields;
  // A comma inside quotes does not split the field, and the quotes themselves are removed.
  TTSUtils::SplitCSV("名詞,\"a,b\",*", &fields);
  EXPECT_EQ(fields, (Strings{"名詞", "a,b", "*"}));
}

// SplitIntoMoras reads hiragana: a small ゃ or ょ joins the kana before it, but ん, ー, っ and a small
// ぁ stand alone. Kanji and katakana are skipped, so カナ gives an empty list.
TEST(TTSUtilsTest, Moras) {
  const struct {
    const char* text;
    Strings moras;
  } cases[] = {
      {"きょー", {"きょ", "ー"}},
      {"きゃっきゅ", {"きゃ", "っ", "きゅ"}},
      {"ほんや", {"ほ", "ん", "や"}},
      {"んゃ", {"ん", "ゃ"}},
      {"ーぁ", {"ー", "ぁ"}},
      {"ぁか", {"ぁ", "か"}},
      {"きゃぁ", {"きゃ", "ぁ"}},
      {"カナ", {}},
      {"か漢な", {"か", "な"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TTSUtils::SplitIntoMoras(c.text), c.moras) << c.text;
  // LengthInMora does accept katakana: ト, ー, キョ, ー make 4.
  EXPECT_EQ(TTSUtils::LengthInMora("トーキョー"), 4);
  // The highest valid accent is the mora count, here 2 for きょ and ー.
  EXPECT_TRUE(TTSUtils::IsValidAccentType("きょー", 2));
  EXPECT_FALSE(TTSUtils::IsValidAccentType("きょー", 3));
  EXPECT_FALSE(TTSUtils::IsValidAccentType("きょー", -1));
  EXPECT_FALSE(TTSUtils::IsValidAccentType("キョ", 1));  // not converted
}

// Unlike moras, a long vowel stays with its syllable (きょー is one piece), and characters that are
// not kana come back one by one instead of being dropped.
TEST(TTSUtilsTest, Syllables) {
  const struct {
    const char* text;
    Strings syllables;
  } cases[] = {
      {"きょーと", {"きょー", "と"}},
      {"びょーいん", {"びょー", "い", "ん"}},
      {"びょ", {"び", "ょ"}},  // びょ alone is not in the table
      {"きゅぅ", {"きゅぅ"}},
      {"漢a", {"漢", "a"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TTSUtils::SplitIntoSyllables(c.text), c.syllables) << c.text;
}

// The accent is a mora position counted from 1, with 0 for no accented mora. The general rule is
// mora count minus 2: アメリカ has 4, so 2. The short-word rule comes before the -ing rule, as キング
// gives 1 and not 0. When the position falls on ー it moves left: エレベーター has 6 moras, 6 - 2 = 4 is
// ー, so 3.
TEST(TTSUtilsTest, LoanwordAccent) {
  const struct {
    const char* word;
    int accent;
  } cases[] = {
      {"テレビ", 1},           // up to three moras
      {"すし", 1},
      {"パソコン", 1},         // four moras ending in ン
      {"アメリカ", 2},         // antepenultimate of four
      {"キャンペーン", 3},     // ends in ーン: antepenultimate ペ
      {"スクリーン", 3},
      {"ボーリング", 0},       // five moras ending in -ing
      {"キング", 1},           // three moras
      {"ビルディング", 0},
      {"エレベーター", 3},     // final ー: one further left (ベ)
      {"コンピューター", 3},   // final ー, then left past ュー to ピュ
      {"チョコレート", 3},     // チョ コ レ ー ト: antepenultimate レ
      {"ゴールデンウィーク", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(TTSUtils::AccentTypeOfAdoptedWord(c.word), c.accent) << c.word;
}

// Stands in for a host normalizer: it copies its input and reports success, so whatever still
// changes was done by NormalizeString itself.
bool IdentityNfkc(const std::string& in, std::string* out) {
  *out = in;
  return true;
}

TEST(TTSUtilsTest, NormalizeWithoutHostUsesTheBuiltInSubset) {
  // Null pointers select the built-in mapping, whatever an earlier test installed.
  SetUtf8Normalizers(nullptr, nullptr);
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  １２３ ", "123"},
      {"ＡＢＣ　ｄｅｆ！", "ABC def!"},
      {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞｰｽ", "ガギパポヴース"},
      {"ｱﾞ", "ア\u3099"},        // no voiced form: the combining mark stays
      {"ﾊﾟﾟ", "パ"},             // the second semi-voiced mark is dropped
      {"｢ﾃｽﾄ｣｡", "「テスト」。"},
      {"①⑳²₃", "12023"},
      {"￥１００", "¥100"},
      {"１－２", "1-2"},         // full-width hyphen-minus, then digits
      {"Ａ\u2014１", "A1"},       // a dash, then letter-dash-digit
      {"１ー２ー３", "1-2ー3"},
      {"東京　都", "東京都"},
      {"カ=カ", "カ・カ"},
      {"漢字かな", "漢字かな"},
  };
  for (const auto& c : cases) EXPECT_EQ(TTSUtils::NormalizeString(c.in), c.out) << c.in;
}

TEST(TTSUtilsTest, NormalizeThroughTheHost) {
  SetUtf8Normalizers(&IdentityNfkc, &IdentityNfkc);
  // The host's normaliser is used as it is: here it changes nothing.
  EXPECT_EQ(TTSUtils::NormalizeString(" １\u2013２ "), "１-２");
  // Takes the stub out again, so that tests run later in this process do not normalize through it.
  SetUtf8Normalizers(nullptr, nullptr);
}

}  // namespace
}  // namespace japanese
}  // namespace tts
}  // namespace speech
