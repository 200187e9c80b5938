#include "speech/sonel/engine/hmm/japanese_labels/japanese_labels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/hmm/japanese_labels/japanese_label_fields.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// A word of a test utterance: its moras' phonemes ("ky o . o"), accent type,
// accent-phrase start and its token's POS string. The id "sil" makes a
// silence word and "、" a punctuation token without words.
struct TestWord {
  std::string id;
  std::string moras;
  int accent = 0;
  bool phrase_start = false;
  std::string pos = "名詞,一般,*,*,*,*,*";
};

UtteranceP MakeUtterance(const std::vector<TestWord>& words) {
  UtteranceP utt;
  for (const TestWord& test : words) {
    Token* token = utt.add_tokens();
    token->set_name(test.id);
    token->set_user_features(test.pos);
    if (test.id == "、") {
      token->set_phrase_break(true);
      continue;
    }
    Word* word = utt.add_words();
    word->set_parent(utt.tokens_size() - 1);
    word->set_id(test.id);
    if (test.id == "sil") continue;
    word->set_pitch_accent(test.accent);
    word->set_pitch_accent_phrase_start(test.phrase_start);
    word->set_first_daughter(utt.syllables_size());
    std::string rest = test.moras + " .";
    Syllable* syllable = nullptr;
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find(' ', start);
      if (end == std::string::npos) end = rest.size();
      const std::string piece = rest.substr(start, end - start);
      start = end + 1;
      if (piece == ".") {
        syllable->set_last_daughter(utt.phonemes_size() - 1);
        syllable = nullptr;
        continue;
      }
      if (syllable == nullptr) {
        syllable = utt.add_syllables();
        syllable->set_parent(utt.words_size() - 1);
        syllable->set_first_daughter(utt.phonemes_size());
      }
      Phoneme* phoneme = utt.add_phonemes();
      phoneme->set_parent(utt.syllables_size() - 1);
      phoneme->set_name(piece);
    }
    word->set_last_daughter(utt.syllables_size() - 1);
  }
  return utt;
}

std::vector<std::string> Labels(const std::vector<TestWord>& words,
                                std::vector<int>* phonemes = nullptr) {
  std::vector<std::string> labels;
  std::string error;
  EXPECT_TRUE(MakeJapaneseFullContextLabels(MakeUtterance(words), &labels, phonemes, &error))
      << error;
  return labels;
}

// 今日は良い天気です。 as the front end gives it: きょー_1 (phrase start) わ_0
// よい_1 (start) てんき_1 (start) です_0, with the dictionary's POS strings,
// between the framing silences; the labels were written by hand from the
// voice's question definitions.
TEST(JapaneseLabelsTest, SentenceEqualsHandWrittenLabels) {
  const std::vector<TestWord> words = {
      {"sil", "", 0, false, ""},
      {"きょー_1", "ky o . o", 1, true, "名詞,副詞可能,*,*,*,*,*"},
      {"わ_0", "w a", 0, false, "助詞,係助詞,*,*,*,*,*"},
      {"よい_1", "y o . i", 1, true, "形容詞,自立,*,*,形容詞・アウオ段,基本形,*"},
      {"てんき_1", "t e . N . k i", 1, true, "名詞,一般,*,*,*,*,*"},
      {"です_0", "d e . s u", 0, false, "助動詞,*,*,*,特殊・デス,基本形,*"},
      {"sil", "", 0, false, ""},
  };
  std::vector<int> phonemes;
  const std::vector<std::string> labels = Labels(words, &phonemes);
  const std::string expected =
      file::ReadFile(std::string(TESTDATA_DIR) + "/kyou_wa_yoi_tenki_desu.lab");
  std::string got;
  for (const std::string& label : labels) got += label + "\n";
  EXPECT_EQ(got, expected);
  // Every phoneme once, in order, between the silences.
  std::vector<int> want = {-1};
  for (int p = 0; p < 17; ++p) want.push_back(p);
  want.push_back(-1);
  EXPECT_EQ(phonemes, want);
}

// The field `name` of every label whose centre phoneme is `centre`, joined
// by spaces.
std::string FieldOf(const std::vector<std::string>& labels, const std::string& name,
                    const std::string& centre = "") {
  std::string out;
  for (const std::string& label : labels) {
    std::map<std::string, std::string> fields;
    if (!SplitJapaneseLabel(label, &fields)) {
      ADD_FAILURE() << "not in the layout: " << label;
      continue;
    }
    if (!centre.empty() && fields["p3"] != centre) continue;
    out += (out.empty() ? "" : " ") + fields[name];
  }
  return out;
}

TEST(JapaneseLabelsTest, SegmentsAndFieldsOfShortCases) {
  const std::string kNoun = "名詞,一般,*,*,*,*,*";
  const struct Case {
    const char* what;
    std::vector<TestWord> words;
    const char* field;   // label field read
    const char* centre;  // only labels of this centre phoneme ("" all)
    const char* want;
  } kCases[] = {
      // Devoicing: i between voiceless consonants (きた), not on the accent
      // nucleus (き of きた_1), not before a voiced one (きば), the u of す
      // at the end of a breath group, not before a voiced sound inside it.
      {"devoiced i", {{"きた_2", "k i . t a", 2, true}}, "p3", "", "sil k I t a sil"},
      {"nucleus keeps its voice", {{"きた_1", "k i . t a", 1, true}}, "p3", "", "sil k i t a sil"},
      {"voiced neighbour", {{"きば_0", "k i . b a", 0, true}}, "p3", "", "sil k i b a sil"},
      {"final su", {{"ます_1", "m a . s u", 1, true}}, "p3", "", "sil m a s U sil"},
      {"su before a voiced sound",
       {{"すな_0", "s u . n a", 0, true}},
       "p3",
       "",
       "sil s u n a sil"},
      {"no two devoiced in a row",
       {{"ちかく_2", "ch i . k a . k u", 2, true}, {"した_0", "sh i . t a", 0, true}},
       "p3",
       "",
       "sil ch I k a k U sh i t a sil"},
      // The geminate and the moraic nasal are moras of their own.
      {"geminate", {{"きって_0", "k i . cl . t e", 0, true}}, "a2", "", "xx 1 1 2 3 3 xx"},
      {"geminate segment", {{"きって_0", "k i . cl . t e", 0, true}}, "p3", "", "sil k i cl t e sil"},
      {"moraic nasal", {{"ほん_1", "h o . N", 1, true}}, "a3", "", "xx 2 2 1 xx"},
      // A long vowel is its vowel twice, two moras.
      {"long vowel", {{"きょー_1", "ky o . o", 1, true}}, "f1", "o", "2 2"},
      // The accent nucleus on the first mora, on the last, and none.
      {"nucleus first", {{"いのち_1", "i . n o . ch i", 1, true}}, "a1", "", "xx 0 1 1 2 2 xx"},
      {"nucleus last", {{"いもーと_4", "i . m o . o . t o", 4, true}}, "a1", "",
       "xx -3 -2 -2 -1 0 0 xx"},
      {"unaccented", {{"さくら_0", "s a . k u . r a", 0, true}}, "f2", "a", "0 0"},
      // A phrase's type: the first accented word's offset plus its accent.
      {"phrase type from a later word",
       {{"お_0", "o", 0, true}, {"かし_1", "k a . sh i", 1, false}},
       "f2",
       "a",
       "2"},
      // A pause: punctuation between words is one "pau" and splits the
      // breath groups; the phrases around it see it (e5, g5).
      {"pause segment",
       {{"sil", ""}, {"あめ_1", "a . m e", 1, true}, {"、", ""}, {"sil", ""},
        {"ゆき_2", "y u . k i", 2, true}, {"sil", ""}},
       "p3",
       "",
       "sil a m e pau y u k i sil"},
      {"pause splits breath groups",
       {{"あめ_1", "a . m e", 1, true}, {"、", ""}, {"ゆき_2", "y u . k i", 2, true}},
       "i3",
       "",
       "xx 1 1 1 xx 2 2 2 2 xx"},
      {"pause seen by the phrases",
       {{"あめ_1", "a . m e", 1, true}, {"、", ""}, {"ゆき_2", "y u . k i", 2, true}},
       "g5",
       "",
       "xx 1 1 1 xx xx xx xx xx xx"},
      {"previous breath group",
       {{"あめ_1", "a . m e", 1, true}, {"、", ""}, {"ゆき_2", "y u . k i", 2, true}},
       "h2",
       "",
       "xx xx xx xx 2 2 2 2 2 2"},
      {"no pause without words between",
       {{"、", ""}, {"あめ_1", "a . m e", 1, true}, {"、", ""}},
       "p3",
       "",
       "sil a m e sil"},
      // A breath group of more than seven phrases is split with pauses into
      // groups of near-equal size: eight phrases into four and four, fifteen
      // into five, five and five; seven stay one group.
      {"eight phrases", std::vector<TestWord>(8, {"か_0", "k a", 0, true}), "i3", "a",
       "1 1 1 1 2 2 2 2"},
      {"fifteen phrases", std::vector<TestWord>(15, {"か_0", "k a", 0, true}), "f6", "a",
       "5 4 3 2 1 5 4 3 2 1 5 4 3 2 1"},
      {"seven phrases", std::vector<TestWord>(7, {"か_0", "k a", 0, true}), "p3", "",
       "sil k a k a k a k a k a k a k a sil"},
      {"split with a pause", std::vector<TestWord>(8, {"か_0", "k a", 0, true}), "p3", "",
       "sil k a k a k a k a pau k a k a k a k a sil"},
      // Part of speech, conjugation type and form of the neighbours.
      {"word codes",
       {{"みる_1", "m i . r u", 1, true, "動詞,自立,*,*,一段,基本形,*"},
        {"た_0", "t a", 0, false, "助動詞,*,*,*,特殊・タ,基本形,*"}},
       "c1",
       "",
       "xx 20 20 20 20 10 10 xx"},
      {"conjugation",
       {{"みる_1", "m i . r u", 1, true, "動詞,自立,*,*,一段,連用形,*"}},
       "c3",
       "i",
       "1"},
      {"previous word",
       {{"みる_1", "m i . r u", 1, true, "動詞,自立,*,*,五段・ラ行,未然形,*"},
        {"な_0", "n a", 0, false, "助詞,終助詞,*,*,*,*,*"}},
       "b2",
       "a",
       "1"},
      // Breath groups and utterance counts.
      {"utterance", {{"あめ_1", "a . m e", 1, true}, {"、", ""}, {"ゆき_2", "y u . k i", 2, true}},
       "k3", "a", "4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FieldOf(Labels(c.words), c.field, c.centre), c.want);
  }
}

TEST(JapaneseLabelsTest, PosCodes) {
  const struct {
    const char* pos;
    const char* codes;  // pos, type, form
  } kCases[] = {
      {"名詞,一般,*,*,*,*,*", "02 xx xx"},
      {"名詞,固有名詞,人名,姓,*,*,*", "18 xx xx"},
      {"名詞,サ変接続,*,*,*,*,*", "03 xx xx"},
      {"名詞,数,*,*,*,*,*", "05 xx xx"},
      {"名詞,接尾,助数詞,*,*,*,*", "15 xx xx"},
      {"助詞,格助詞,一般,*,*,*,*", "13 xx xx"},
      {"助詞,係助詞,*,*,*,*,*", "24 xx xx"},
      {"動詞,非自立,*,*,五段・カ行促音便,連用タ接続,*", "17 1 1"},
      {"動詞,自立,*,*,サ変・スル,仮定形,*", "20 4 4"},
      {"動詞,自立,*,*,カ変・来ル,命令ｙｏ,*", "20 5 5"},
      {"形容詞,自立,*,*,形容詞・イ段,体言接続,*", "01 6 3"},
      {"助動詞,*,*,*,特殊・マス,未然ウ接続,*", "10 0 0"},
      {"助動詞,*,*,*,不変化型,基本形,*", "10 7 2"},
      {"UNKNOWN", "02 xx xx"},
      {"", "02 xx xx"},
  };
  for (const auto& c : kCases) {
    const JapaneseWordCodes codes = JapaneseWordCodesFromPos(c.pos);
    EXPECT_EQ(codes.pos + " " + codes.conjugation_type + " " + codes.conjugation_form, c.codes)
        << c.pos;
  }
}

TEST(JapaneseLabelsTest, WordlessAndBadUtterances) {
  std::vector<std::string> labels;
  std::string error;
  // No spoken word: one silence without neighbours (it failed before).
  std::vector<int> phonemes;
  EXPECT_TRUE(MakeJapaneseFullContextLabels(MakeUtterance({{"sil", ""}, {"、", ""}}), &labels,
                                            &phonemes, &error));
  EXPECT_EQ(labels, std::vector<std::string>(
                        {"xx^xx-sil+xx=xx/A:xx+xx+xx/B:xx-xx_xx/C:xx_xx+xx/D:xx+xx_xx"
                         "/E:xx_xx!xx_xx-xx/F:xx_xx#xx_xx@xx_xx|xx_xx/G:xx_xx%xx_xx-xx"
                         "/H:xx_xx/I:xx-xx@xx+xx&xx-xx|xx+xx/J:xx_xx/K:0+0-0"}));
  EXPECT_EQ(phonemes, std::vector<int>({-1}));
  UtteranceP utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_words(0)->set_last_daughter(3);
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "word 0 has syllables outside the utterance");
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_words(0)->set_last_daughter(4294967295u);  // -1 as a link
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "word 0 has syllables outside the utterance");
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_syllables(0)->set_last_daughter(4294967295u);
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "syllable 0 has phonemes outside the utterance");
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_words(0)->set_parent(4294967295u);  // no token: a common noun
  EXPECT_TRUE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_syllables(0)->clear_first_daughter();
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "syllable 0 has no phonemes");
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_syllables(0)->set_last_daughter(5);
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "syllable 0 has phonemes outside the utterance");
  utt = MakeUtterance({{"あ_0", "a", 0, true}});
  utt.mutable_words(0)->set_pitch_accent(-2);
  EXPECT_FALSE(MakeJapaneseFullContextLabels(utt, &labels, nullptr, &error));
  EXPECT_EQ(error, "word 0 has the accent type -2");
  // The longest utterance: kMaxJapaneseLabelMoras moras.
  std::vector<TestWord> words(kMaxJapaneseLabelMoras / 2, {"かな_0", "k a . n a", 0, true});
  EXPECT_TRUE(MakeJapaneseFullContextLabels(MakeUtterance(words), &labels, nullptr, &error));
  words.push_back({"か_0", "k a", 0, true});
  EXPECT_FALSE(MakeJapaneseFullContextLabels(MakeUtterance(words), &labels, nullptr, &error));
  EXPECT_EQ(error, "more than 4000 moras");
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
