// The accent-labeller features (the seed of a word, both feature sets' rows
// and templates), the CRF labeller over hand-made models written with the
// tagger library's own writer, and the accent modifier.
#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"
#include "speech/tts/engine/textnorm/japanese/accent_modifier.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"

namespace speech {
namespace tts {
namespace japanese {
namespace {

std::string Join(const std::vector<std::string>& columns) {
  std::string out;
  for (const std::string& c : columns) out += (out.empty() ? "" : " ") + c;
  return out;
}

// An utterance of tokens, each with its POS string and word ids, between
// two "sil" words (each the only word of a token of its own).
struct TokenSpec {
  std::string name, pos;
  std::vector<std::string> words;
};

Utterance MakeUtterance(const std::vector<TokenSpec>& tokens) {
  Utterance u;
  LinguisticStructure* s = u.mutable_linguistic();
  std::vector<TokenSpec> all = {{"", "", {"sil"}}};
  all.insert(all.end(), tokens.begin(), tokens.end());
  all.push_back({"", "", {"sil"}});
  for (const TokenSpec& spec : all) {
    Token* t = s->add_tokens();
    t->set_name(spec.name);
    if (!spec.pos.empty()) t->set_user_features(spec.pos);
    t->mutable_links()->set_first_child(s->words_size());
    for (const std::string& id : spec.words) {
      Word* w = s->add_words();
      w->set_id(id);
      w->mutable_links()->set_parent(s->tokens_size() - 1);
    }
    t->mutable_links()->set_last_child(s->words_size() - 1);
  }
  return u;
}

std::string Ids(const Utterance& u) {
  std::string out;
  for (const Word& w : u.linguistic().words()) {
    out += (out.empty() ? "" : " ") + w.id();
    if (w.has_pitch_accent_phrase_start()) out += w.pitch_accent_phrase_start() ? "/B" : "/I";
  }
  return out;
}

TEST(ALFeaturesSeedTest, WordsOfTokens) {
  const Utterance u = MakeUtterance({{"今日", "名詞,副詞可能,*,*", {"きょー_1"}},
                                     {"三本", "名詞,数,*,*", {"さん_0", "ぼん"}},
                                     {"、", "", {"sil"}}});
  struct Case {
    int word;
    const char *orth, *pron, *accent, *pos;
  } cases[] = {
      {1, "今日", "きょー", "1", "名詞,副詞可能,*,*"},
      // Two words in one token: the second has no surface, neither a POS.
      {2, "三本", "さん", "0", "*"},
      {3, "*", "ぼん", "*", "*"},
      // A token without user_features; a silence has no reading.
      {4, "、", "*", "*", "*"},
  };
  for (const Case& c : cases) {
    ALFeaturesSeed seed;
    ASSERT_TRUE(ALFeaturesInterface::GetFeaturesSeed(u, c.word, &seed));
    EXPECT_EQ(seed.orth, c.orth) << c.word;
    EXPECT_EQ(seed.pron, c.pron) << c.word;
    EXPECT_EQ(seed.accent_type, c.accent) << c.word;
    EXPECT_EQ(seed.pos, c.pos) << c.word;
  }
}

// A word index outside the utterance, or a word whose parent link names no
// token (a broken utterance), is refused instead of read out of range.
TEST(ALFeaturesSeedTest, LinksOutsideTheUtteranceAreRefused) {
  Utterance u = MakeUtterance({{"今日", "名詞,副詞可能,*,*", {"きょー_1"}}});
  ALFeaturesSeed seed;
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(ALFeaturesInterface::GetFeaturesSeed(u, u.linguistic().words_size(), &seed));
  EXPECT_FALSE(ALFeaturesInterface::GetFeaturesSeed(u, -1, &seed));
  for (int parent : {-1, u.linguistic().tokens_size(), 1 << 30}) {
    u.mutable_linguistic()->mutable_words(1)->mutable_links()->set_parent(parent);
    EXPECT_FALSE(ALFeaturesInterface::GetFeaturesSeed(u, 1, &seed)) << parent;
  }
  EXPECT_NE(log.Text().find("which the utterance does not hold"), std::string::npos);
}

TEST(ALFeaturesForRuzenTest, Rows) {
  // Columns: orth pron aType1 pos IsNumber IsCounterSuffix Nmora RelAType
  // Two HasSpecialSound * Mora1..Mora7.
  struct Case {
    ALFeaturesSeed seed;
    const char* row;
  } cases[] = {
      {{"天気", "てんき", "1", "名詞,一般,*,*,*,*,天気,テンキ,テンキ"},
       "天気 てんき 1 名詞,一般 * * 3 * * 1 * て ん * て ん ん き"},
      // Accent "*": no aType1, RelAType or moras around the nucleus.
      {{"今日", "きょー", "*", "名詞,副詞可能,*,*"},
       "今日 きょー * 名詞,副詞可能 * * 2 * 1 1 * きょ ー * * * きょ ー"},
      // Not a number: the features stop after HasSpecialSound; katakana
      // readings become hiragana, spaces "_".
      {{"天 気", "テンキ", "x", "*"}, "天_気 てんき * * * * 3 * * 1 * * * * * * * *"},
      {{"*", "はし", "0", "名詞,一般"}, "* はし 0 名詞,一般 * * 2 non 1 * * は し * * は は し"},
      {{"*", "はし", "2", "*"}, "* はし 2 * * * 2 last 1 * * は し は し * は し"},
      // One less than the mora count: the last two moras.
      {{"桜", "さくら", "2", "名詞,一般,*,*"},
       "桜 さくら 2 名詞,一般 * * 3 くら * * * さ く さ く ら く ら"},
      // A third POS field "*": two fields; a number.
      {{"三", "さん", "0", "名詞,数,*,*,*,*,三,サン,サン"},
       "三 さん 0 名詞,数 1 * 2 non 1 1 * さ ん * * さ さ ん"},
      // One mora.
      {{"は", "わ", "0", "助詞,係助詞,*,*"}, "は わ 0 助詞,係助詞 * * 1 non 1 * * わ * * * わ * わ"},
      // A counter suffix: its type is never written (column 10).
      {{"本", "ほん", "1", "名詞,接尾,助数詞,*"},
       "本 ほん 1 名詞,接尾,助数詞 * 1 2 ほん 1 1 * ほ ん * ほ ん ほ ん"},
  };
  ALFeaturesForRuzen features;
  android_host::ScopedLogCapture log;
  for (const Case& c : cases) {
    std::vector<std::string> columns = {"stale"};
    ASSERT_TRUE(features.ExtractFeatures(c.seed, &columns));
    ASSERT_EQ(columns.size(), 18u);
    EXPECT_EQ(Join(columns), c.row) << c.seed.pron << " " << c.seed.accent_type;
  }
  EXPECT_NE(log.Text().find("Accent type should be digit:[x]"), std::string::npos);
}

// Rows from real entries of unidic-mecab's lex_3_1.csv (copied here), its
// fields rearranged into the 26 feature fields of the older UniDic layout
// the feature set reads (pos1..fForm, kana, kanaBase, form, formBase,
// iConType, fConType, aType, aConType, aModType).
TEST(ALFeaturesFromUniDicTest, RowsOfLexiconEntries) {
  const char* const kLex[] = {
      "天気,3566,13259,3860,名詞,普通名詞,一般,*,*,*,テンキ,天気,天気,テンキ,天気,テンキ,漢,*,*,*,"
      "*,*,*,体,テンキ,テンキ,テンキ,テンキ,1,C1,*,6972286733263360,25365",
      "です,11554,80,918,助動詞,*,*,*,助動詞-デス,終止形-一般,デス,です,です,デス,です,デス,和,*,*,*,"
      "*,*,*,助動,デス,デス,デス,デス,*,\"形容詞%F2@-1,動詞%F2@0,名詞%F2@1\",*,7051468750332587,"
      "25653",
      "会い掛けよう,14194,12957,6519,動詞,一般,*,*,下一段-カ行,意志推量形,アイカケル,会い掛ける,"
      "会い掛けよう,アイカケヨー,会い掛ける,アイカケル,和,*,*,*,*,*,*,用,アイカケヨウ,アイカケル,"
      "アイカケヨウ,アイカケル,4,C1,M1@1,24146933304140385,87846",
  };
  const char* const kRows[] = {
      "天気 てんき 名詞-普通名詞-一般 * * 天気 漢 * * C1 * 3 * * * * * 1 て ん * て ん ん き 1 * * * *",
      "です です 助動詞 助動詞-デス 終止形-一般 です 和 * * 形容詞%F2@-1,動詞%F2@0,名詞%F2@1 * 2 * * * "
      "* 1 * で す * * * で す * 動詞%F2@0 形容詞%F2@-1 名詞%F2@1 *",
      // M1@1: six moras less one.
      "会い掛けよう あいかけよー 動詞-一般 下一段-カ行 意志推量形 会い掛ける 和 * M1@1 C1 M1@1 6 * * * "
      "* * 1 あ い か け よ よ ー 4 * * * 5",
  };
  ALFeaturesFromUniDic features;
  for (size_t k = 0; k < 3; ++k) {
    std::vector<std::string> lex;
    TTSUtils::SplitCSV(kLex[k], &lex);
    ASSERT_EQ(lex.size(), 33u);
    std::vector<std::string> f(lex.begin() + 4, lex.begin() + 21);
    for (int i : {24, 25, 26, 27, 21, 22, 28, 29, 30}) f.push_back(lex[i]);
    std::string pos;
    for (const std::string& field : f) {
      const bool quote = field.find(',') != std::string::npos;
      pos += (pos.empty() ? "" : ",") + (quote ? "\"" + field + "\"" : field);
    }
    ALFeaturesSeed seed{lex[0], TTSUtils::ToHiragana(lex[13]), lex[28], pos};
    std::vector<std::string> columns;
    ASSERT_TRUE(features.ExtractFeatures(seed, &columns));
    ASSERT_EQ(columns.size(), 30u);
    EXPECT_EQ(Join(columns), kRows[k]);
  }
}

TEST(ALFeaturesFromUniDicTest, GetPOS) {
  EXPECT_EQ(ALFeaturesFromUniDic::GetPOS({"名詞", "普通名詞", "*", "一般"}), "名詞-普通名詞");
  android_host::ScopedLogCapture log;
  EXPECT_EQ(ALFeaturesFromUniDic::GetPOS({"名詞", "普通名詞"}), "");
  EXPECT_NE(log.Text().find("Number of fields(2is less than the position of POS(4)."),
            std::string::npos);
}

TEST(ALFeaturesTemplateTest, BothSets) {
  const std::string ruzen = ALFeaturesForRuzen().CreateTemplate();
  std::vector<std::string> lines;
  for (size_t p = 0; p < ruzen.size();) {
    const size_t nl = ruzen.find('\n', p);
    ASSERT_NE(nl, std::string::npos);
    lines.push_back(ruzen.substr(p, nl - p));
    p = nl + 1;
  }
  ASSERT_EQ(lines.size(), 153u);
  EXPECT_EQ(lines[0], "UU-2_01:%x[-2,1]");
  EXPECT_EQ(lines[16], "UU-2_17:%x[-2,17]");
  EXPECT_EQ(lines[84], "UU2_17:%x[2,17]");
  EXPECT_EQ(lines[85], "UB-2_-1_01:%x[-2,1]/%x[-1,1]");
  EXPECT_EQ(lines[152], "UB1_2_17:%x[1,17]/%x[2,17]");
  const std::string unidic = ALFeaturesFromUniDic().CreateTemplate();
  // 5 and 4 times 29 lines, 24 pair lines and the bigram line.
  EXPECT_EQ(std::count(unidic.begin(), unidic.end(), '\n'), 9 * 29 + 24 + 1);
  EXPECT_EQ(unidic.compare(0, 17, "UU-2_01:%x[-2,1]\n"), 0);
  EXPECT_NE(unidic.find("UU2_29:%x[2,29]\nUB-2_-1_01:"), std::string::npos);
  EXPECT_NE(unidic.find("UB1_2_29:%x[1,29]/%x[2,29]\nUS00:%x[-1,9]/%x[0,25]\n"
                        "US01:%x[0,9]/%x[0,25]\nUS02:%x[1,9]/%x[0,25]\nUS03:%x[-1,9]/%x[0,29]\n"),
            std::string::npos);
  const std::string tail = "US21:%x[-1,28]/%x[0,29]\nUS22:%x[0,28]/%x[0,29]\n"
                           "US23:%x[1,28]/%x[0,29]\nB\n";
  EXPECT_EQ(unidic.substr(unidic.size() - tail.size()), tail);
}

// Models with the ruzen template whose labels follow one column: the
// accent type (column 2) gives "B-<type>", a particle POS (column 3) "I-0".
crfpp_tts::testing_util::HandModel RuzenModel(const std::string& templ) {
  crfpp_tts::testing_util::HandModel model;
  model.tags = {"B-0", "B-1", "B-2", "I-0"};
  model.xsize = 18;
  for (size_t p = 0; p < templ.size();) {
    const size_t nl = templ.find('\n', p);
    model.templates.push_back(templ.substr(p, nl - p));
    p = nl + 1;
  }
  model.weights["UU0_02:0"] = {1, 0, 0, 0};
  model.weights["UU0_02:1"] = {0, 1, 0, 0};
  model.weights["UU0_02:2"] = {0, 0, 1, 0};
  model.weights["UU0_03:助詞,係助詞"] = {0, 0, 0, 3};
  return model;
}

struct LoadedLabeler {
  std::string bytes;
  CRFAccentLabeler labeler;
  bool ok = false;
};

std::unique_ptr<LoadedLabeler> Load(const crfpp_tts::testing_util::HandModel& model) {
  auto loaded = std::make_unique<LoadedLabeler>();
  if (!crfpp_tts::testing_util::WriteHandModel(model, &loaded->bytes)) return loaded;
  // The labeller copies a memory model's bytes: the resource goes now.
  auto resource = std::make_unique<crfpp_tts::testing_util::BytesResource>(loaded->bytes);
  loaded->ok = loaded->labeler.SetUp(CRFAccentLabeler::kRuzenFeatures, resource.get());
  resource.reset();
  loaded->bytes.assign(loaded->bytes.size(), '\0');
  return loaded;
}

TEST(CRFAccentLabelerTest, LabelsAndModifies) {
  auto loaded = Load(RuzenModel(ALFeaturesForRuzen().CreateTemplate()));
  ASSERT_TRUE(loaded->ok);
  AccentModifier modifier(&loaded->labeler);
  struct Case {
    std::vector<TokenSpec> tokens;
    const char* ids;
  } cases[] = {
      // One word between the silences: unchanged.
      {{{"今日", "名詞,副詞可能", {"きょー_2"}}}, "sil きょー_2 sil"},
      {{{"今日", "名詞,副詞可能", {"きょー_1"}}, {"は", "助詞,係助詞", {"わ_1"}}},
       "sil きょー_1/B わ_0/I sil"},
      // An inner silence keeps its id; a bare-kana id gets "_" and the
      // predicted accent.
      {{{"今日", "", {"きょー_2"}}, {"、", "", {"sil"}}, {"は", "助詞,係助詞", {"わ"}}},
       "sil きょー_2/B sil わ_0/I sil"},
  };
  for (const Case& c : cases) {
    Utterance u = MakeUtterance(c.tokens);
    ASSERT_TRUE(modifier.Run(&u));
    EXPECT_EQ(Ids(u), c.ids);
  }
  EXPECT_EQ(modifier.failed_runs(), 0);
}

// A row the tagger refuses (a reading longer than its row pool) fails the
// run: the modifier leaves the accents, warns and counts.
TEST(CRFAccentLabelerTest, RefusedRowLeavesTheAccents) {
  auto loaded = Load(RuzenModel(ALFeaturesForRuzen().CreateTemplate()));
  ASSERT_TRUE(loaded->ok);
  AccentModifier modifier(&loaded->labeler);
  std::string long_reading;
  for (int i = 0; i < 3000; ++i) long_reading += "あ";
  Utterance u = MakeUtterance({{"今日", "名詞", {"きょー_2"}}, {"x", "名詞", {long_reading + "_1"}}});
  android_host::ScopedLogCapture log;
  EXPECT_TRUE(modifier.Run(&u));
  EXPECT_EQ(u.linguistic().words(1).id(), "きょー_2");
  EXPECT_FALSE(u.linguistic().words(1).has_pitch_accent_phrase_start());
  EXPECT_NE(log.Text().find("Number of tokens are inconsistent (1 vs 2)."), std::string::npos);
  EXPECT_EQ(modifier.failed_runs(), 1);
}

TEST(CRFAccentLabelerTest, RefusesAnotherTemplate) {
  std::string templ = ALFeaturesForRuzen().CreateTemplate();
  templ[templ.size() - 3] = '6';  // ...%x[2,17] -> ...%x[2,16]
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(Load(RuzenModel(templ))->ok);
  EXPECT_NE(log.Text().find("condition failed: features_->CreateTemplate() ("), std::string::npos);
  // Nor does the UniDic set take a ruzen model.
  std::string bytes;
  ASSERT_TRUE(crfpp_tts::testing_util::WriteHandModel(
      RuzenModel(ALFeaturesForRuzen().CreateTemplate()), &bytes));
  crfpp_tts::testing_util::BytesResource resource(bytes);
  CRFAccentLabeler labeler;
  EXPECT_FALSE(labeler.SetUp(CRFAccentLabeler::kUniDicFeatures, &resource));
  std::vector<std::string> labels;
  EXPECT_FALSE(labeler.Run({ALFeaturesSeed()}, &labels));
  // A file that is no model.
  const std::string junk_bytes(64, 'x');
  crfpp_tts::testing_util::BytesResource junk(junk_bytes);
  EXPECT_FALSE(labeler.SetUp(CRFAccentLabeler::kRuzenFeatures, &junk));
  EXPECT_NE(log.Text().find("Error: !(crfpp_model_.get())"), std::string::npos);
}

TEST(CRFAccentLabelerTest, MalformedLabelFailsTheRun) {
  auto model = RuzenModel(ALFeaturesForRuzen().CreateTemplate());
  model.tags[3] = "I-x";
  auto loaded = Load(model);
  ASSERT_TRUE(loaded->ok);
  AccentModifier modifier(&loaded->labeler);
  Utterance u = MakeUtterance({{"今日", "名詞", {"きょー_1"}}, {"は", "助詞,係助詞", {"わ_0"}}});
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(modifier.Run(&u));
  EXPECT_NE(log.Text().find("Malformed accent type [I-x]"), std::string::npos);
}

// A labeller that gives one label fewer than asked for, or fails.
class ShortLabeler : public AccentLabelerInterface {
 public:
  explicit ShortLabeler(bool fail) : fail_(fail) {}
  bool Run(const std::vector<ALFeaturesSeed>& seeds,
           std::vector<std::string>* labels) const override {
    labels->assign(seeds.size() - 1, "B-3");
    return !fail_;
  }

 private:
  bool fail_;
};

TEST(AccentModifierTest, FailuresLeaveTheAccents) {
  for (bool fail : {false, true}) {
    ShortLabeler labeler(fail);
    AccentModifier modifier(&labeler);
    Utterance u = MakeUtterance({{"今日", "名詞", {"きょー_1"}}, {"は", "助詞", {"わ_0"}}});
    android_host::ScopedLogCapture log;
    EXPECT_TRUE(modifier.Run(&u));
    EXPECT_EQ(Ids(u), "sil きょー_1 わ_0 sil");
    EXPECT_NE(log.Text().find("Failed to estimate accent modification ["), std::string::npos);
    EXPECT_EQ(modifier.failed_runs(), 1);
    ASSERT_EQ(u.diagnostics().textnorm().stream_diagnostics_size(), 1);
    EXPECT_EQ(u.diagnostics().textnorm().stream_diagnostics(0).component(),
              "JapaneseAccentModifier");
  }
  // Not framed by silences.
  ShortLabeler labeler(false);
  AccentModifier modifier(&labeler);
  Utterance u = MakeUtterance({{"今日", "名詞", {"きょー_1"}}});
  u.mutable_linguistic()->mutable_words(0)->set_id("きょー_1");
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(modifier.Run(&u));
  EXPECT_NE(log.Text().find("Utterance should begin and end with sil."), std::string::npos);
}

}  // namespace
}  // namespace japanese
}  // namespace tts
}  // namespace speech
