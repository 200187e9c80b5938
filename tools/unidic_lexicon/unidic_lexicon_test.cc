// The lexicon reader on a small fixture, the choice of a word's line, and
// the accent combination rules against phrases worked out by hand from the
// rules' definitions (standard Tokyo accents: いきま\す, がくせーで\す,
// よさ\んあん, きしゃか\いけん).
#include "tools/unidic_lexicon/unidic_lexicon.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace unidic {
namespace {

std::string LexLine(const std::string& surface, int cost, const std::string& pos,
                    const std::string& kana, const std::string& a_type,
                    const std::string& a_con_type) {
  return surface + ",1,2," + std::to_string(cost) + "," + pos + ",*,*,X," + surface + "," +
         surface + "," + kana + "," + surface + "," + kana + ",和,*,*,*,*,*,*,体," + kana + "," +
         kana + "," + kana + "," + kana + "," + a_type + "," + a_con_type + ",M4@1,1,2\n";
}

TEST(UnidicLexiconTest, ReadsTheFieldsUsed) {
  const std::string text = LexLine("雪", 3017, "名詞,普通名詞,一般,*", "ユキ", "2", "C3") + "\n" +
                           LexLine("て", -259, "助詞,接続助詞,*,*", "テ", "*",
                                   "\"動詞%F1,形容詞%F2@-1\"");
  std::vector<Line> lines;
  std::string error;
  ASSERT_TRUE(ForEachLine(text, [&](const Line& l) { lines.push_back(l); return true; }, &error))
      << error;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].surface, "雪");
  EXPECT_EQ(lines[0].cost, 3017);
  EXPECT_EQ(lines[0].pos, "名詞,普通名詞,一般,*");
  EXPECT_EQ(lines[0].kana, "ユキ");
  EXPECT_EQ(lines[0].a_type, "2");
  EXPECT_EQ(lines[0].a_mod_type, "M4@1");
  EXPECT_EQ(lines[1].cost, -259);
  EXPECT_EQ(lines[1].a_con_type, "動詞%F1,形容詞%F2@-1");
  EXPECT_EQ(lines[1].line_number, 3);  // the empty line is counted
  EXPECT_FALSE(ForEachLine("雪,1,2\n", [](const Line&) { return true; }, &error));
  EXPECT_EQ(error, "line 1 does not have 33 fields");
}

TEST(UnidicLexiconTest, AccentTypes) {
  EXPECT_EQ(FirstAccentType("2"), 2);
  EXPECT_EQ(FirstAccentType("1,0"), 1);
  EXPECT_EQ(FirstAccentType("*"), -1);
  EXPECT_EQ(FirstAccentType(""), -1);
}

TEST(UnidicLexiconTest, WordClasses) {
  const struct {
    const char* ipadic;
    const char* unidic;
    WordClass expected;
  } kCases[] = {
      {"名詞,一般,*,*,*,*,*", "名詞,普通名詞,一般,*", WordClass::kCommonNoun},
      {"名詞,サ変接続,*,*,*,*,*", "名詞,普通名詞,サ変可能,*", WordClass::kVerbalNoun},
      {"名詞,形容動詞語幹,*,*,*,*,*", "形状詞,一般,*,*", WordClass::kAdjectivalNoun},
      {"名詞,副詞可能,*,*,*,*,*", "名詞,普通名詞,副詞可能,*", WordClass::kAdverbialNoun},
      {"名詞,代名詞,一般,*,*,*,*", "代名詞,*,*,*", WordClass::kPronoun},
      {"名詞,数,*,*,*,*,*", "名詞,数詞,*,*", WordClass::kNumber},
      {"名詞,接尾,助数詞,*,*,*,*", "接尾辞,名詞的,助数詞,*", WordClass::kCounter},
      {"名詞,接尾,一般,*,*,*,*", "接尾辞,名詞的,一般,*", WordClass::kNounSuffix},
      {"名詞,固有名詞,人名,名,*,*,*", "名詞,固有名詞,人名,名", WordClass::kPersonName},
      {"名詞,固有名詞,地域,一般,*,*,*", "名詞,固有名詞,地名,一般", WordClass::kPlaceName},
      {"名詞,固有名詞,組織,*,*,*,*", "名詞,固有名詞,一般,*", WordClass::kProperNoun},
      {"動詞,自立,*,*,サ変・スル,連用形,*", "動詞,非自立可能,*,*", WordClass::kVerb},
      {"形容詞,自立,*,*,形容詞・アウオ段,基本形,*", "形容詞,一般,*,*", WordClass::kAdjective},
      {"副詞,一般,*,*,*,*,*", "副詞,*,*,*", WordClass::kAdverb},
      {"連体詞,*,*,*,*,*,*", "連体詞,*,*,*", WordClass::kAdnominal},
      {"接続詞,*,*,*,*,*,*", "接続詞,*,*,*", WordClass::kConjunction},
      {"感動詞,*,*,*,*,*,*", "感動詞,一般,*,*", WordClass::kInterjection},
      {"助詞,格助詞,一般,*,*,*,*", "助詞,格助詞,*,*", WordClass::kParticle},
      {"助動詞,*,*,*,特殊・マス,基本形,*", "助動詞,*,*,*", WordClass::kAuxiliary},
      {"接頭詞,名詞接続,*,*,*,*,*", "接頭辞,*,*,*", WordClass::kPrefix},
      {"記号,句点,*,*,*,*,*", "補助記号,句点,*,*", WordClass::kSymbol},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ClassOfIpadicPos(c.ipadic), c.expected) << c.ipadic;
    EXPECT_EQ(ClassOfUnidicPos(c.unidic), c.expected) << c.unidic;
  }
}

TEST(UnidicLexiconTest, ChoosesTheLineOfTheWordsClassThenTheMostFrequent) {
  // 雪 ゆき: two given-name lines (type 1), the common noun (type 2).
  const std::vector<Candidate> yuki = {{WordClass::kPersonName, 7889, 1},
                                       {WordClass::kPersonName, 3017, 1},
                                       {WordClass::kCommonNoun, 3017, 2}};
  EXPECT_EQ(Choose(WordClass::kCommonNoun, yuki), 2);
  EXPECT_EQ(Choose(WordClass::kPersonName, yuki), 1);
  // A place name takes a person's line before a common noun's.
  EXPECT_EQ(Choose(WordClass::kPlaceName, yuki), 1);
  // Same class: an accent type over none, then the lower cost.
  const std::vector<Candidate> same = {{WordClass::kCommonNoun, 100, -1},
                                       {WordClass::kCommonNoun, 900, 0},
                                       {WordClass::kCommonNoun, 500, 3}};
  EXPECT_EQ(Choose(WordClass::kCommonNoun, same), 2);
  // A verb's し before the noun's, a particle's before a verb's.
  const std::vector<Candidate> shi = {{WordClass::kNumber, 9387, 1},
                                      {WordClass::kVerb, 2517, 0},
                                      {WordClass::kParticle, 4576, -1}};
  EXPECT_EQ(Choose(WordClass::kVerb, shi), 1);
  EXPECT_EQ(Choose(WordClass::kParticle, shi), 2);
  EXPECT_EQ(Choose(WordClass::kAuxiliary, shi), 2);
  EXPECT_EQ(Choose(WordClass::kVerb, {}), -1);
}

TEST(UnidicLexiconTest, Moras) {
  EXPECT_EQ(Moras("きょー"), (std::vector<std::string>{"きょ", "ー"}));
  EXPECT_EQ(Moras("しゃしん"), (std::vector<std::string>{"しゃ", "し", "ん"}));
  EXPECT_EQ(Moras("ティー"), (std::vector<std::string>{"ティ", "ー"}));
  EXPECT_TRUE(Moras("").empty());
}

TEST(UnidicLexiconTest, FunctionWordsJoinByTheirCombinationRules) {
  const std::string kMasu = "動詞%F4@1";
  const std::string kDesu = "形容詞%F2@-1,動詞%F2@0,名詞%F2@1";
  const struct {
    const char* first;
    int first_accent;
    const char* previous_pos;
    const char* word;
    int own;
    std::string con_type;
    int nucleus;
  } kCases[] = {
      {"いき", 0, "動詞,一般,*,*", "ます", -1, kMasu, 3},       // いきま\す
      {"たべ", 2, "動詞,一般,*,*", "ます", -1, kMasu, 3},       // たべま\す
      {"がくせー", 0, "名詞,普通名詞,一般,*", "です", -1, kDesu, 5},  // がくせーで\す
      {"あめ", 1, "名詞,普通名詞,一般,*", "です", -1, kDesu, 1},  // あ\めです
      {"あかい", 0, "形容詞,一般,*,*", "です", -1, kDesu, 2},   // あか\いです
      {"いく", 0, "動詞,一般,*,*", "です", -1, kDesu, 2},       // F2@0: いく\です
      {"ありませ", 3, "動詞,一般,*,*", "ん", -1, "動詞%F4@0", 4},  // ありませ\ん
      {"あめ", 1, "名詞,普通名詞,一般,*", "が", -1, "*", 1},    // no rule: kept
      {"みず", 0, "代名詞,*,*,*", "です", -1, kDesu, 3},        // 代名詞 as 名詞
      {"ほん", 1, "名詞,普通名詞,一般,*", "だけ", -1, "名詞%F3@1", 3},  // F3 moves it
      {"みず", 0, "名詞,普通名詞,一般,*", "だけ", -1, "名詞%F3@1", 0},  // F3 on flat
      {"ほん", 1, "名詞,普通名詞,一般,*", "など", -1, "名詞%F5", 0},
      {"みず", 0, "名詞,普通名詞,一般,*", "まで", -1, "名詞%F6@1@0", 3},
      {"みず", 0, "名詞,普通名詞,一般,*", "か", -1, "名詞%F4@5", 3},  // past the end
      {"かいしゃ", 0, "名詞,普通名詞,一般,*", "いん", 2, "*", 4},   // suffix as C1
      {"さん", 0, "名詞,数詞,*,*", "ぼん", -1, "C3", 1},         // a counter: さ\んぼん
      {"じゅっ", 0, "名詞,数詞,*,*", "ぷん", -1, "C3", 1},       // じゅ\っぷん
  };
  for (const auto& c : kCases) {
    const Phrase phrase = StartPhrase(Moras(c.first), c.first_accent);
    const Phrase joined = JoinFunctionWord(phrase, c.previous_pos, Moras(c.word), c.own, c.con_type);
    EXPECT_EQ(joined.nucleus, c.nucleus) << c.first << " " << c.word;
    EXPECT_EQ(joined.moras.size(), Moras(c.first).size() + Moras(c.word).size());
  }
}

TEST(UnidicLexiconTest, ConjugatedFormsTakeTheirModifiedAccents) {
  const struct {
    int accent;
    const char* mod_type;
    int moras;
    int expected;
  } kCases[] = {
      {2, "M4@1", 2, 1},   // 閉め: し\め(て)
      {1, "M4@1", 2, 1},   // 1 stays
      {0, "M4@1", 2, 0},   // flat stays
      {-1, "M4@1", 2, -1},
      {-1, "M1@0", 2, 2},  // ましょ
      {3, "M1@1", 3, 2},
      {0, "M2@1", 3, 2},   // M2 accents a flat word
      {1, "M2@1", 3, 1},
      {2, "*", 3, 2},
      {2, "", 3, 2},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ModifiedAccent(c.accent, c.mod_type, c.moras), c.expected) << c.mod_type;
  }
  // Where a function word's rule puts the nucleus on it, its form's
  // modification moves it: ましょ(う) after a verb, F4@1 and M1@0.
  const Phrase ai = StartPhrase(Moras("あい"), 0);
  EXPECT_EQ(JoinFunctionWord(ai, "動詞,一般,*,*", Moras("ましょ"), -1, "動詞%F4@1", "M1@0").nucleus, 4);
  EXPECT_EQ(JoinFunctionWord(ai, "動詞,一般,*,*", Moras("ませ"), -1, "動詞%F4@1", "*").nucleus, 3);
  // A rule that keeps the phrase's nucleus is not moved.
  const Phrase ame = StartPhrase(Moras("あめ"), 1);
  EXPECT_EQ(JoinFunctionWord(ame, "名詞,普通名詞,一般,*", Moras("でしょー"), -1,
                             "形容詞%F2@-1,動詞%F2@0,名詞%F2@1", "M1@1").nucleus, 1);
  EXPECT_EQ(JoinFunctionWord(StartPhrase(Moras("みず"), 0), "名詞,普通名詞,一般,*",
                             Moras("でしょー"), -1, "形容詞%F2@-1,動詞%F2@0,名詞%F2@1", "M1@1")
                .nucleus,
            4);  // みずでしょ\ー
}

TEST(UnidicLexiconTest, CompoundsJoinByTheirCompoundTypes) {
  const struct {
    const char* first;
    int first_accent;
    const char* second;
    int own;
    const char* con_type;
    int nucleus;
  } kCases[] = {
      {"でんし", 1, "じしょ", 1, "C1", 4},          // でんしじ\しょ
      {"でんし", 1, "じしょ", 0, "C1", 0},
      {"きしゃ", 1, "かいけん", 0, "C2", 3},        // きしゃか\いけん
      {"よさん", 0, "あん", 1, "C3", 2},            // よさ\んあん (not on ん)
      {"にほん", 2, "ふー", 0, "C4", 0},
      {"あ", 1, "みず", 0, "C5", 1},
      {"とーきょー", 0, "だいがく", 0, "C2", 5},    // とーきょーだ\いがく
      {"がっ", 1, "こー", 0, "C3,C1", 1},           // off っ; the first of two types
      {"げつよう", 0, "び", 0, "C3", 3},            // off a long vowel's う: げつよ\うび
      {"せんせい", 3, "がた", 0, "C3", 3},          // and off い after せ
      {"ごおく", 0, "えん", 0, "C5", 0},
      {"ご", 1, "おく", 0, "C3", 1},               // off お after ご: ご\おく
  };
  for (const auto& c : kCases) {
    const Phrase joined =
        JoinCompound(StartPhrase(Moras(c.first), c.first_accent), Moras(c.second), c.own, c.con_type);
    EXPECT_EQ(joined.nucleus, c.nucleus) << c.first << " " << c.second << " " << c.con_type;
  }
}

}  // namespace
}  // namespace unidic
