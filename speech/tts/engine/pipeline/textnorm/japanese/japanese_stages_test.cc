// The Japanese front-end stages in the definition the build copies beside
// the Japanese data (build/data/ja-JP/ja_front_end_pipeline.pbtxt), over the
// real dictionary and grammar archive: the tokenizer's tokens and its edge
// cases, the whole front end on a sentence with a counter, the
// transliterator, and the builders' failures.
#include <android/host_log_sink.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/textnorm/japanese/japanese_transliterator.h"
#include "speech/tts/engine/textnorm/japanese/tokenizer/japanese_tokenizer_ruzen.h"

namespace speech {
namespace tts {
namespace {

std::string DataDir() { return std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP"; }

// The definition's resources, loaded once; its streams.
struct FrontEnd {
  mirel::PipelineDef streams;
  mirel::ResourceManager* global = nullptr;
  Res status;
};

FrontEnd& Loaded() {
  static FrontEnd* front_end = [] {
    auto* f = new FrontEnd;
    mirel::PipelineDef def;
    const std::string text = file::ReadFile(DataDir() + "/ja_front_end_pipeline.pbtxt");
    if (!google::protobuf::TextFormat::ParseFromString(text, &def)) {
      f->status = Res(-1, "bad definition");
      return f;
    }
    f->streams = def;
    f->streams.clear_resource();
    android_host::ScopedLogCapture quiet;
    f->status = mirel::PipelineBuilder::LoadResources(def, {DataDir()}, &f->global);
    return f;
  }();
  return *front_end;
}

// Reads the stage `last` of the definition fed with `sentence`.
Res RunSentence(const Sentence& sentence, const std::string& last, Utterance* out) {
  FrontEnd& f = Loaded();
  if (!f.status.ok()) return f.status;
  mirel::Params request;
  request.MutableExtension(SessionParams::id)->set_session_id(7);
  mirel::Pipeline pipeline;
  Res res = mirel::PipelineBuilder::BuildPipeline(&pipeline, f.streams, request, f.global,
                                                  std::make_shared<mirel::Logger>());
  if (!res.ok()) return res;
  res = pipeline.ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                              f.streams.stream(0).name());
  if (!res.ok()) return res;
  std::shared_ptr<mirel::InputStream> stage;
  res = pipeline.GetInputStream(last, &stage);
  if (!res.ok()) return res;
  std::shared_ptr<const mirel::Object> object;
  res = stage->Read(&object);
  if (!res.ok()) return res;
  const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
  if (message == nullptr) return Res(-1, "not an utterance");
  *out = message->message();
  return Res(0);
}

Res RunText(const std::string& text, const std::string& last, Utterance* out) {
  Sentence sentence;
  sentence.add_say()->set_text(text);
  return RunSentence(sentence, last, out);
}

// Tokens between the two phrase tokens, one "name:type:wordid" each (type 0
// when unset), verbatim appended after "=".
std::string Tokens(const Utterance& utterance) {
  std::string out;
  const auto& tokens = utterance.linguistic().tokens();
  for (int i = 1; i + 1 < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (!out.empty()) out += " ";
    out += t.name() + ":" + std::to_string(t.has_type() ? t.type() : 0) + ":" + t.wordid();
    if (t.has_verbatim()) out += "=" + t.verbatim();
  }
  return out;
}

// The words' readings (their ids without the accent type), silences left
// out.
std::string Readings(const Utterance& utterance) {
  std::string out;
  for (const Word& word : utterance.linguistic().words()) {
    if (word.id() == "sil") continue;
    out += (out.empty() ? "" : " ") + word.id().substr(0, word.id().rfind('_'));
  }
  return out;
}

// The readings of `text` after the whole front end (its counter-suffix
// stage), or "failed: " and the error.
std::string FrontEndReadings(const std::string& text) {
  Utterance utterance;
  const Res res = RunText(text, "number_suffix", &utterance);
  return res.ok() ? Readings(utterance) : std::string("failed: ") + res.message();
}

// The tokens between the two phrase tokens, one "name:say" each (the
// wordid for a token without a name, "-" for no parent link).
std::string SayLinks(const Utterance& utterance) {
  std::string out;
  const auto& tokens = utterance.linguistic().tokens();
  for (int i = 1; i + 1 < tokens.size(); ++i) {
    const Token& t = tokens[i];
    out += (out.empty() ? "" : " ") + (t.name().empty() ? t.wordid() : t.name()) + ":" +
           (t.links().has_parent() ? std::to_string(t.links().parent()) : std::string("-"));
  }
  return out;
}

std::string WordIds(const Utterance& utterance) {
  std::string out;
  for (const Word& word : utterance.linguistic().words()) {
    if (word.id() == "sil") continue;
    out += (out.empty() ? "" : " ") + word.id();
  }
  return out;
}

TEST(JapaneseTokenizerStageTest, RealSentence) {
  Utterance utterance;
  const Res res = RunText("今日は良い天気です。", "tokenize", &utterance);
  ASSERT_TRUE(res.ok()) << res.message();
  EXPECT_EQ(utterance.id(), 7u);
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 8);
  // The phrase tokens around the sentence.
  for (int i : {0, 7}) {
    EXPECT_EQ(tokens[i].type(), Token::PUNCT);
    EXPECT_TRUE(tokens[i].phrase_break());
    EXPECT_EQ(tokens[i].name(), "");
  }
  // The reading, "_" and the accent type the dictionary joined (0 without).
  const struct {
    const char* name;
    const char* wordid;
    const char* pos;  // a prefix of user_features
  } expected[] = {
      {"今日", "きょー_1", "名詞,副詞可能"}, {"は", "わ_0", "助詞,係助詞"},
      {"良い", "よい_1", "形容詞,自立"},     {"天気", "てんき_1", "名詞,一般"},
      {"です", "です_0", "助動詞"},
  };
  for (int i = 0; i < 5; ++i) {
    const Token& t = tokens[i + 1];
    EXPECT_EQ(t.name(), expected[i].name);
    EXPECT_EQ(t.type(), Token::WORD) << t.name();
    EXPECT_EQ(t.wordid(), expected[i].wordid);
    EXPECT_EQ(t.user_features().rfind(expected[i].pos, 0), 0u) << t.user_features();
    EXPECT_TRUE(t.next_space());
  }
  EXPECT_EQ(tokens[6].name(), "。");
  EXPECT_EQ(tokens[6].type(), Token::PUNCT);
  EXPECT_TRUE(tokens[6].phrase_break());
  EXPECT_EQ(tokens[6].user_features().rfind("記号,句点", 0), 0u);
}

TEST(JapaneseTokenizerStageTest, EdgeCases) {
  const struct {
    const char* what;
    const char* text;
    const char* tokens;
  } cases[] = {
      {"Latin letters stay one verbatim token", "XYZを", "XYZ:2:=XYZ を:1:を_0"},
      {"a Latin word of the loanword list is a word", "ABCを", "ABC:1:えーびーしー_5 を:1:を_0"},
      {"a Latin word", "sushi", "sushi:2:=sushi"},
      {"digits stay together, a boundary after them", "12円", "12:2: 円:1:えん_1"},
      {"a percent", "50%", "50%:2:"},
      {"a readable symbol is a word", "%", "%:0:ぱーせんと_3"},
      {"white space only", "   ", ""},
      {"punctuation only", "、。", "、:5: 。:5:"},
      {"full-width digits are normalised", "１２円", "12:2: 円:1:えん_1"},
      {"行 after a place name reads ゆき", "大阪行", "大阪:1:おーさか_0 行:1:ゆき_0"},
      {"行 after a place name and a noun", "大阪駅行", "大阪:1:おーさか_0 駅:1:えき_1 行:1:ゆき_0"},
      {"kanji numbers", "三百二十一", "三百二十一:2:"},
      {"a kanji number with the zero in Arabic digits", "一〇〇", "100:2:"},
      {"an unknown Latin word between spaces is one word", "これは xyz です",
       "これ:1:これ_0 は:1:わ_0 xyz:2:=xyz です:1:です_0"},
      {"a Latin word the dictionary knows in another case", "computerを",
       "computer:1:こんぴゅーたー_3 を:1:を_0"},
      {"letters with a diacritic as their base letters", "xÿzを", "xyz:2:=xyz を:1:を_0"},
  };
  for (const auto& c : cases) {
    Utterance utterance;
    const Res res = RunText(c.text, "tokenize", &utterance);
    ASSERT_TRUE(res.ok()) << c.what << ": " << res.message();
    EXPECT_EQ(Tokens(utterance), c.tokens) << c.what;
  }
}

TEST(JapaneseTokenizerStageTest, DestinationReadsYuki) {
  const struct {
    const char* text;
    int index;
  } cases[] = {
      {"大阪行", 2},    // after a place name
      {"大阪駅行", 3},  // after a place name and a noun
  };
  for (const auto& c : cases) {
    Utterance utterance;
    ASSERT_TRUE(RunText(c.text, "tokenize", &utterance).ok());
    const Token& token = utterance.linguistic().tokens(c.index);
    EXPECT_EQ(token.name(), "行");
    EXPECT_EQ(token.wordid(), "ゆき_0") << c.text;
    // The verb's POS string replaces the dictionary's suffix.
    EXPECT_EQ(token.user_features(), "動詞,自立,*,*,五段・カ行促音便,連用形,行く,*") << c.text;
  }
}

TEST(JapaneseTokenizerStageTest, GrammarTokensAndTheirFeatures) {
  Utterance utterance;
  ASSERT_TRUE(RunText("50%と12", "tokenize", &utterance).ok());
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 5);
  EXPECT_EQ(tokens[1].name(), "50%");
  EXPECT_EQ(tokens[1].percent().integer_part(), "50");
  // "50%" is not one node of the dictionary.
  EXPECT_EQ(tokens[1].user_features(), "UNKNOWN");
  EXPECT_EQ(tokens[3].cardinal().integer(), "12");
  EXPECT_EQ(tokens[3].user_features().rfind("名詞,数", 0), 0u) << tokens[3].user_features();
  EXPECT_FALSE(tokens[3].has_start_index());
}

TEST(JapaneseTokenizerStageTest, BadRequests) {
  Utterance utterance;
  // No say item: the two phrase tokens.
  ASSERT_TRUE(RunSentence(Sentence(), "tokenize", &utterance).ok());
  EXPECT_EQ(utterance.linguistic().tokens_size(), 2);
  // Invalid UTF-8 is refused.
  {
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(RunText("今日\xff\xfeは", "tokenize", &utterance).ok());
    EXPECT_NE(log.Text().find("Failed to tokenize sentence!"), std::string::npos);
  }
  // A long sentence is tokenized.
  std::string text;
  while (text.size() < 30000) text += "今日は良い天気です。";
  ASSERT_TRUE(RunText(text, "tokenize", &utterance).ok());
  EXPECT_GT(utterance.linguistic().tokens_size(), 5000);
}

TEST(JapaneseTokenizerStageTest, PronunciationOfAPiece) {
  Sentence sentence;
  Say* say = sentence.add_say();
  say->mutable_verbal_info()->set_text("今日");
  say->mutable_verbal_info()->set_pronunciation("こんにち");
  Utterance utterance;
  ASSERT_TRUE(RunSentence(sentence, "tokenize", &utterance).ok());
  std::string pron;
  for (int i = 1; i + 1 < utterance.linguistic().tokens_size(); ++i) {
    const std::string& id = utterance.linguistic().tokens(i).wordid();
    pron += id.substr(0, id.rfind('_'));
  }
  EXPECT_EQ(pron, "こんにち");
}

TEST(JapaneseTokenizerStageTest, SayItems) {
  Sentence sentence;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
    say { words: "a  b" }
    say { text: "今日" voicemod { f0_scale: 2 } }
    say { pause: 0.5 }
    say { cardinal { integer: "3" } voicemod { dur_scale: 3 } }
    say { word_sequence { id: "x" variant: "v" } }
  )", &sentence));
  Utterance utterance;
  ASSERT_TRUE(RunSentence(sentence, "tokenize", &utterance).ok());
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 8);
  EXPECT_EQ(tokens[1].wordid(), "a");
  EXPECT_EQ(tokens[2].wordid(), "b");
  EXPECT_EQ(tokens[3].name(), "今日");
  EXPECT_EQ(tokens[3].voice_mod().f0_scale(), 2);
  EXPECT_EQ(tokens[4].wordid(), "sil");
  EXPECT_EQ(tokens[4].type(), Token::PUNCT);
  EXPECT_EQ(tokens[4].pause_duration(), 0.5f);
  EXPECT_EQ(tokens[5].type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(tokens[5].cardinal().integer(), "3");
  EXPECT_EQ(tokens[5].voice_mod().dur_scale(), 3);
  EXPECT_EQ(tokens[6].wordid(), "x");
  EXPECT_EQ(tokens[6].variant(), "v");
  // Each token links to its say item; the phrase tokens to none.
  EXPECT_EQ(SayLinks(utterance), "a:0 b:0 今日:1 sil:2 :3 x:4");
  EXPECT_FALSE(tokens[0].links().has_parent());
  EXPECT_FALSE(tokens[7].links().has_parent());
  // A say item of no kind fails the sentence.
  Sentence bad;
  bad.add_say()->set_morphosyntactic_features("x");
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(RunSentence(bad, "tokenize", &utterance).ok());
}

// Text items tokenized together still give each token its own say item,
// whatever path made it (dictionary words, the grammar's number, Latin
// words), and a pause between them stays a pause token of its length.
TEST(JapaneseTokenizerStageTest, TokensLinkToTheirSayItems) {
  const struct {
    const char* name;
    const char* sentence;
    const char* tokens;  // "name:parent" each
  } kCases[] = {
      {"adjacent_texts", R"(say { text: "今日は" } say { text: "良い天気です。" })",
       "今日:0 は:0 良い:1 天気:1 です:1 。:1"},
      {"pause_between", R"(say { text: "今日は" } say { pause: 0.5 } say { text: "良い" })",
       "今日:0 は:0 sil:1 良い:2"},
      {"number_and_latin", R"(say { text: "3人" } say { text: "abc" } say { text: "今日" })",
       "3:0 人:0 abc:1 今日:2"},
  };
  for (const auto& c : kCases) {
    Sentence sentence;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.sentence, &sentence)) << c.name;
    Utterance utterance;
    ASSERT_TRUE(RunSentence(sentence, "tokenize", &utterance).ok()) << c.name;
    EXPECT_EQ(SayLinks(utterance), c.tokens) << c.name;
  }
}

// The request's pauses and factors are bounded as on the English road.
TEST(JapaneseTokenizerStageTest, PausesAndFactorsAreBounded) {
  Sentence sentence;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(
    say { pause: inf }
    say { pause: nan }
    say { text: "今日" voicemod { dur_scale: nan f0_scale: 2 } }
  )", &sentence));
  android_host::ScopedLogCapture log;
  Utterance utterance;
  ASSERT_TRUE(RunSentence(sentence, "tokenize", &utterance).ok());
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_GE(tokens.size(), 4);
  EXPECT_EQ(tokens[1].pause_duration(), 20.0f);
  EXPECT_EQ(tokens[2].pause_duration(), 0.0f);
  EXPECT_FALSE(tokens[3].voice_mod().has_dur_scale());
  EXPECT_EQ(tokens[3].voice_mod().f0_scale(), 2);
  // Together the pauses of a request stay within an hour: 250 of 20 s fail.
  Sentence too_long;
  for (int i = 0; i < 250; ++i) {
    too_long.add_say()->set_text("今日");
    too_long.add_say()->set_pause(20);
  }
  Utterance refused;
  EXPECT_FALSE(RunSentence(too_long, "tokenize", &refused).ok());
  EXPECT_NE(log.Text().find("exceed the bound of 3600 s for one request"), std::string::npos);
}

TEST(JapaneseTokenizerStageTest, SegmentationConstraints) {
  JapaneseTokenizerRuzen tokenizer;
  const struct {
    const char* text;
    const char* constraints;  // type@position
  } cases[] = {
      {"ABC", "1@1 1@2"},
      {"abc", "1@1 1@2"},
      {"aB", ""},
      {"Ab", "1@1"},
      {"12円", "1@1 0@2"},
      {"キャー", "1@3 1@6"},
      {"あ", ""},
      {"tōkyō", "1@1 1@3 1@4 1@5"},  // vowels with macron are letters
  };
  for (const auto& c : cases) {
    std::vector<ruzen::tokenizer::SegmentationConstraint> constraints;
    tokenizer.GetSegmentationConstraint(c.text, &constraints);
    std::string out;
    for (const auto& constraint : constraints) {
      out += (out.empty() ? "" : " ") + std::to_string(constraint.type) + "@" +
             std::to_string(constraint.position);
    }
    EXPECT_EQ(out, c.constraints) << c.text;
  }
}

TEST(JapaneseFrontEndTest, CounterSuffixesNumbersAndLatinWords) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"今日は三本の木を見ました。", "きょー_1 わ_0 さん_0 ぼん_0 の_0 き_1 を_0 み_1 まし_0 た_0"},
      {"一本", "いっ_0 ぽん_0"},
      {"六本", "ろっ_0 ぽん_0"},
      {"十本", "じゅっ_0 ぽん_0"},
      {"一人", "ひと_0 り_0"},
      {"三匹", "さん_0 びき_0"},
      {"二十日", "はつ_0 か_0"},
      {"12本", "じゅーに_0 ほん_0"},  // a counter has no type of its own
      {"数本", "すー_0 ほん_0"},  // 数 keeps its reading and is no number
      {"三", "さん"},  // a number without a counter is unchanged
      {"二千五百万", "にせんごひゃくまん"},
      {"10000000", "いっせんまん"},
      {"3.14", "さんてんいちよん"},
      {"50%", "ごじゅっ ぱーせんと_3"},
      {"0120", "ぜろいちにぜろ"},
      {"sushi", "すし_1"},
      {"Tokyo", "とーきょー_0"},  // in the loanword list
      {"Tokio", "ときお_1"},      // not: romanised
      {"xyz", "えっくす わい ぜっと"},  // four letters or fewer: the letters
      {"abc", "えーびーしー_5"},          // the loanword list's ABC
      // Latin words inside a sentence are spoken, in any case: the loanword
      // list's word (Computer), else spelled.
      {"これは computer です", "これ_0 わ_0 こんぴゅーたー_3 です_0"},
      {"これはcomputerです", "これ_0 わ_0 こんぴゅーたー_3 です_0"},
      {"Wi-Fiとcomputerを", "わいふぁい_0 と_0 こんぴゅーたー_3 を_0"},
      {"computer", "こんぴゅーたー_3"},
      {"これは COMPUTER です", "これ_0 わ_0 こんぴゅーたー_3 です_0"},
      {"これは xyzzy です", "これ_0 わ_0 えっくすわいぜっとぜっとわい_0 です_0"},
      {"これは xyz と abc です",
       "これ_0 わ_0 えっくす わい ぜっと と_0 えーびーしー_5 です_0"},
      {"これは xÿz です", "これ_0 わ_0 えっくす わい ぜっと です_0"},
      {"これは tōkyō です", "これ_0 わ_0 とーきょー_1 です_0"},  // romanised, with macrons
      {"これは kōen です", "これ_0 わ_0 こーえん_1 です_0"},
  };
  for (const auto& c : cases) {
    Utterance utterance;
    const Res res = RunText(c.text, "number_suffix", &utterance);
    ASSERT_TRUE(res.ok()) << c.text << ": " << res.message();
    EXPECT_EQ(WordIds(utterance), c.words) << c.text;
  }
  // The readings are also the words' spellings.
  Utterance utterance;
  ASSERT_TRUE(RunText("木を三本", "number_suffix", &utterance).ok());
  std::string spellings;
  for (const Word& word : utterance.linguistic().words()) spellings += word.spelling() + " ";
  EXPECT_EQ(spellings, " き を さん ぼん  ");
}

// Words the segmenter read wrongly, and why, each mended in the dictionary
// data set (tools/japanese_dictionary_compiler/number_tables.txt): a
// reading of the same cost class that won (大勢 たいせい, dropped), a word the
// sources lack (洗濯物, 数日, 一日中, added), an entry that joins its
// neighbour (the place name 春の, the counter 日間 にちかん, the suffix 雨 う,
// dropped), a counter missing (月 がつ, added); and readings that must stay
// (行った after へ).
TEST(JapaneseFrontEndTest, SegmentationOfWordsThatLostToTheirNeighbours) {
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"大勢の人が集まりました。", "おーぜい の ひと が あつまり まし た"},
      {"学校へ行った。", "がっこー え いっ た"},
      {"友達は東京へ行ったそうです。", "ともだち わ とーきょー え いっ た そー です"},
      {"洗濯物を干しました。", "せんたくもの を ほし まし た"},
      {"『春の海』を聴きました。", "はる の うみ を きき まし た"},
      {"数日間雨が続きました。", "すーじつ かん あめ が つずき まし た"},
      {"3日間休みます。", "みっ か かん やすみ ます"},
      {"一日中雨でした。", "いちにちじゅー あめ でし た"},
      {"3月に桜が咲きます。", "さん がつ に さくら が さき ます"},
      {"私は明日行きます。", "わたし わ あした いき ます"},
      {"日本海", "にほんかい"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrontEndReadings(c.text), c.readings) << c.text;
}

// Numbers, dates, counters and telephone numbers as the whole front end
// reads them (the grammars, the dictionary's counters, the counter-suffix
// rules): every counter the rules know with its sound changes, a day of the
// month against a count of days, digits with 万 and 億, percentages and
// telephone numbers read digit by digit in groups. Readings only; the
// accents are the accent stage's.
TEST(JapaneseFrontEndTest, NumbersDatesCountersAndTelephoneNumbers) {
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"1本", "いっ ぽん"},
      {"3本", "さん ぼん"},
      {"6本", "ろっ ぽん"},
      {"8本", "はっ ぽん"},
      {"10本", "じゅっ ぽん"},
      {"100本", "ひゃっ ぽん"},
      {"2匹", "に ひき"},
      {"3匹", "さん びき"},
      {"1杯", "いっ ぱい"},
      {"3杯", "さん ばい"},
      {"6杯", "ろっ ぱい"},
      {"1分", "いっ ぷん"},
      {"3分", "さん ぷん"},
      {"4分", "よん ぷん"},
      {"5分", "ご ふん"},
      {"10分", "じゅっ ぷん"},
      {"1個", "いっ こ"},
      {"6個", "ろっ こ"},
      {"1回", "いっ かい"},
      {"6回", "ろっ かい"},
      {"3階", "さん がい"},
      {"1階", "いっ かい"},
      {"1軒", "いっ けん"},
      {"3軒", "さん げん"},
      {"1冊", "いっ さつ"},
      {"8冊", "はっ さつ"},
      {"10冊", "じゅっ さつ"},
      {"1歳", "いっ さい"},
      {"8歳", "はっ さい"},
      {"20歳", "にじゅっ さい"},
      {"1枚", "いち まい"},
      {"6枚", "ろく まい"},
      {"1人", "ひと り"},
      {"2人", "ふた り"},
      {"3人", "さん にん"},
      {"4人", "よ にん"},
      {"7人", "なな にん"},
      {"1日", "いち にち"},
      {"3日", "みっ か"},
      {"4日", "よっ か"},
      {"7日", "なの か"},
      {"9日", "ここの か"},
      {"10日", "とお か"},
      {"14日", "じゅーよっ か"},
      {"20日", "はつ か"},
      {"24日", "にじゅーよっ か"},
      {"1つ", "ひと つ"},
      {"3つ", "みっ つ"},
      {"9つ", "ここの つ"},
      {"4円", "よ えん"},
      {"120円", "ひゃくにじゅー えん"},
      {"4時", "よ じ"},
      {"7時", "しち じ"},
      {"9時", "く じ"},
      {"4年", "よ ねん"},
      {"2024年", "にせんにじゅーよ ねん"},
      {"1月", "いち がつ"},
      {"4月", "し がつ"},
      {"7月", "しち がつ"},
      {"9月", "く がつ"},
      {"12月", "じゅーに がつ"},
      {"4月1日", "し がつ つい たち"},
      {"毎月1日", "まいつき つい たち"},
      {"1日3回", "いち にち さん かい"},
      {"6月15日(月)", "ろく がつ じゅーご にち げつよーび"},
      {"12万8000円", "じゅーにまんはっせん えん"},
      {"1万円札", "いちまん えん さつ"},
      {"1400万人", "せんよんひゃくまん にん"},
      {"5億円", "ごおく えん"},
      {"10%", "じゅっ ぱーせんと"},
      {"1%", "いっ ぱーせんと"},
      {"6%", "ろっ ぱーせんと"},
      {"8%", "はっ ぱーせんと"},
      {"100%", "ひゃっ ぱーせんと"},
      {"2.5%", "にてんご ぱーせんと"},
      {"03-1234-5678", "ぜろさん いちにーさんよん ごーろくななはち"},
      {"090-1234-5678", "ぜろきゅーぜろ いちにーさんよん ごーろくななはち"},
      {"0120-123-456", "ぜろいちにーぜろ いちにーさん よんごーろく"},
      {"ケーキを1つください。", "けーき を ひと つ ください"},
      // The first of a month is a date only right after a month.
      {"3月1日", "さん がつ つい たち"},
      {"三月一日", "さん がつ つい たち"},
      {"3月2日", "さん がつ ふつ か"},
      {"1か月1日に一度", "いっ かげつ いち にち に いち ど"},
      {"6ヶ月", "ろっ かげつ"},
      // Numbers longer than 16 digits, digit by digit.
      {"12,345,678,901,234,567円です",
       "いちにさんよんごろくななはちきゅーぜろいちにさんよんごろくなな えん です"},
      {"12345678901234567円です",
       "いちにさんよんごろくななはちきゅーぜろいちにさんよんごろくなな えん です"},
      {"12,345,678,901,234,567.5円",
       "いちにさんよんごろくななはちきゅーぜろいちにさんよんごろくなな てん ご えん"},
      {"12,345,678,901,234,567%",
       "いちにさんよんごろくななはちきゅーぜろいちにさんよんごろくなな ぱーせんと"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrontEndReadings(c.text), c.readings) << c.text;
}

// The kanji zero 〇: a digit beside other numerals (white space aside), the
// number zero before a counter (read as 0 is), else the mark まる or, more
// than one, a placeholder.
TEST(JapaneseFrontEndTest, KanjiZeroAsNumberMarkOrPlaceholder) {
  const struct {
    const char* what;
    const char* text;
    const char* readings;
  } cases[] = {
      {"a digit of a number", "一〇〇円", "ひゃく えん"},
      {"a digit of a number", "三〇〇〇円", "さんぜん えん"},
      {"a digit of a number", "二〇二四年一〇月", "にせんにじゅーよ ねん じゅー がつ"},
      {"a digit of a number with units", "二〇万円", "にじゅーまん えん"},
      {"a digit of a digit string", "〇一二〇", "ぜろいちにぜろ"},
      {"zeros beside another digit", "〇〇一", "ぜろぜろいち"},
      {"white space inside a number", "一 〇 〇", "ひゃく"},
      {"white space inside a number", "二 〇 二 四", "にせんにじゅーよん"},
      {"zero before a counter", "〇歳", "ぜろ さい"},
      {"zero before a counter", "〇時", "ぜろ じ"},
      {"zero before a counter", "〇回", "ぜろ かい"},
      {"zero before a counter", "〇点", "ぜろ てん"},
      {"zero before a counter", "〇人", "ぜろ にん"},
      {"zero before a counter, spaced", "〇 歳", "ぜろ さい"},
      {"the mark after an Arabic digit and a space", "3×4 〇と×",
       "さん かける よん まる と ばつ"},
      {"the mark", "正しい答えに〇をつけてください", "ただしい こたえ に まる を つけ て ください"},
      {"the mark", "答えは〇です", "こたえ わ まる です"},
      {"the mark before a name's suffix", "〇様", "まる さま"},
      {"the compound 〇印", "〇印をつける", "まるじるし を つける"},
      {"the pair 〇×", "〇×クイズ", "まるばつ くいず"},
      {"× beside a mark", "〇と×", "まる と ばつ"},
      {"× beside a mark", "×と〇", "ばつ と まる"},
      {"× beside a mark", "〇か×で答える", "まる か ばつ で こたえる"},
      {"× between numbers", "3×4", "さん かける よん"},
      {"a placeholder", "〇〇", "まるまる"},
      {"a placeholder", "〇〇〇", "まるまるまる"},
      {"a placeholder before さん", "〇〇さん", "まるまる さん"},
      {"a placeholder before 様", "〇〇様", "まるまる さま"},
      {"a placeholder before 氏", "〇〇氏", "まるまる し"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrontEndReadings(c.text), c.readings) << c.what << ": " << c.text;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech

namespace speech {
namespace tts {
namespace {

const GrmManager& Grammar() {
  const GrmManager* grm = nullptr;
  FrontEnd& f = Loaded();
  EXPECT_TRUE(f.status.ok());
  EXPECT_TRUE(f.global->Get<GrmManager>("textnorm_grammar", &grm).ok());
  return *grm;
}

TEST(JapaneseGrammarTest, Rules) {
  const struct {
    const char* rule;
    const char* input;
    const char* output;
  } cases[] = {
      {"TOKENIZE", "%", "tokens { name: \"%\" wordid: \"ぱーせんと_3\" } "},
      {"TOKENIZE", "1,234", "tokens { cardinal { integer: \"1234\" } } "},
      {"TOKENIZE", "三百二十一", "tokens { cardinal { integer: \"0000000000000321\" } } "},
      {"TOKENIZE", "二千五百万", "tokens { cardinal { integer: \"0000000025000000\" } } "},
      {"TOKENIZE", "3.14", "tokens { decimal { integer_part: \"3\" fractional_part: \"14\" } } "},
      {"TOKENIZE", "A4", "tokens { verbatim: \"A\" } tokens { cardinal { integer: \"4\" } } "},
      {"TOKENIZE", "\"", "tokens { name: \"\\\"\" type: PUNCT } "},
      {"ALL", "cardinal { integer: \"0\" }", "ぜろ"},
      {"ALL", "cardinal { integer: \"1001\" }", "せんいち"},
      {"ALL", "cardinal { integer: \"368\" }", "さんびゃくろくじゅーはち"},
      {"ALL", "cardinal { integer: \"8000\" }", "はっせん"},
      {"ALL", "cardinal { integer: \"100000001\" }", "いちおくいち"},
      {"ALL", "cardinal { integer: \"1234567890123456\" }",
       "せんにひゃくさんじゅーよんちょーごせんろっぴゃくななじゅーはちおくきゅーせんじゅーにまんさんぜんよんひゃくごじゅーろく"},
      {"ALL", "cardinal { integer: \"10001000\" }", "いっせんまんせん"},
      {"ALL", "cardinal { integer: \"-5\" }", "まいなす ご"},
      {"ROMAJI", "sushi", "すし"},
      {"ROMAJI", "tōkyō", "とーきょー"},
      {"ROMAJI", "shimbun", "しんぶん"},
      {"ROMAJI", "kippu", "きっぷ"},
      {"ROMAJI", "konnichiwa", "こんにちわ"},
      {"EN_TO_JA_PHONEMES", "ab", "e : b i :"},
      {"JA_PHONEMES_TO_HIRAGANA", "k o N py u : t a :", "こんぴゅーたー"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_TRUE(Grammar().RewriteBytes(c.rule, c.input, &out, "")) << c.rule << " " << c.input;
    EXPECT_EQ(out, c.output) << c.rule << " " << c.input;
  }
  // Not romanised Japanese.
  std::string out;
  EXPECT_FALSE(Grammar().RewriteBytes("ROMAJI", "computer", &out, ""));
}

// Tokens of the transliterator's tests: a SEMIOTIC_CLASS token with the
// verbatim `word`.
Utterance VerbatimTokens(const std::vector<std::string>& words) {
  Utterance utterance;
  for (const std::string& word : words) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    token->set_type(Token::SEMIOTIC_CLASS);
    token->set_verbatim(word);
  }
  return utterance;
}

TEST(JapaneseTransliteratorTest, ReadingsOfLatinWords) {
  JapaneseTransliterator transliterator;
  ASSERT_TRUE(transliterator.InitGrm(Grammar()));
  const struct {
    const char* word;
    const char* wordid;  // empty: left alone
  } cases[] = {
      {"sushi", "すし_1"},              // romanised
      {"Sushi", "すし_1"},              // lowered first
      {"Tom", "てぃーおーえむ_3"},      // capitalised, three letters: the letter names
      {"hello", "えいちいーえるえるおー_8"},  // English: the phoneme route
      {"TOKYO", "ときょ_1"},            // letters only: lowered, romanised
      {"tom", ""},                      // lower case, three letters
      {"abcd", ""},                     // four letters
      {"ab1cd", ""},                    // not letters only
  };
  for (const auto& c : cases) {
    Utterance utterance = VerbatimTokens({c.word});
    ASSERT_TRUE(transliterator.Run(&utterance, false));
    const Token& token = utterance.linguistic().tokens(0);
    if (*c.wordid == '\0') {
      EXPECT_EQ(token.type(), Token::SEMIOTIC_CLASS) << c.word;
      EXPECT_FALSE(token.has_wordid()) << c.word;
      continue;
    }
    EXPECT_EQ(token.type(), Token::WORD) << c.word;
    EXPECT_EQ(token.wordid(), c.wordid) << c.word;
    EXPECT_EQ(token.verbatim(), c.word);
    EXPECT_TRUE(token.next_space());
  }
  // A skipped token is left alone.
  Utterance skipped = VerbatimTokens({"sushi"});
  skipped.mutable_linguistic()->mutable_tokens(0)->set_skip(true);
  ASSERT_TRUE(transliterator.Run(&skipped, false));
  EXPECT_FALSE(skipped.linguistic().tokens(0).has_wordid());
}

TEST(JapaneseTransliteratorTest, AFailedRewriteIsLoggedAndLeavesTheWord) {
  GrmManager grm;
  std::string error;
  ASSERT_TRUE(grammar_testing::AddCompiledRules("OTHER = \"x\";", &grm, &error)) << error;
  JapaneseTransliterator transliterator;
  ASSERT_TRUE(transliterator.InitGrm(grm));
  Utterance utterance = VerbatimTokens({"sushi"});
  android_host::ScopedLogCapture log;
  ASSERT_TRUE(transliterator.Run(&utterance, false));
  EXPECT_NE(log.Text().find("Could not transliterate [sushi]"), std::string::npos) << log.Text();
  EXPECT_EQ(utterance.linguistic().tokens(0).type(), Token::SEMIOTIC_CLASS);
  EXPECT_FALSE(utterance.linguistic().tokens(0).has_wordid());
}

TEST(JapaneseBuildersTest, Failures) {
  file::ScratchDir dir;
  dir.Write("junk.dict", std::string(64, 'x'));
  dir.Write("bad_rules.textproto", "category { rule: \"x\" re: \"(\" }");
  dir.Write("textnorm.far", file::ReadFile(DataDir() + "/textnorm.far"));
  const struct {
    const char* entry;
    const char* message;
  } cases[] = {
      {"name: 'tok' classname: 'JapaneseTokenizerRuzen' params { "
       "[speech.tts.JapaneseTokenizerRuzenResourceParams.id] { ref { grm_far_ref: 'grammar' } "
       "dict { path: 'missing.dict' } } }",
       "Failed to open Ruzen data source!"},
      {"name: 'tok' classname: 'JapaneseTokenizerRuzen' params { "
       "[speech.tts.JapaneseTokenizerRuzenResourceParams.id] { ref { grm_far_ref: 'grammar' } "
       "dict { path: 'junk.dict' } } }",
       "Failed to initialize algorithm!"},
      {"name: 'tok' classname: 'JapaneseTokenizerRuzen' params { "
       "[speech.tts.DataSourceParams.id] { path: 'junk.dict' } }",
       "Invalid resource params!"},
      {"name: 'suffixes' classname: 'NumberSuffixWordModifier' params { "
       "[speech.tts.DataSourceParams.id] { path: 'bad_rules.textproto' } }",
       "Failed to initialize verbalizer!"},
      {"name: 'suffixes' classname: 'NumberSuffixWordModifier' params { }",
       "Invalid params: expected DataSourceParams"},
  };
  for (const auto& c : cases) {
    mirel::ResourceManager manager;
    ASSERT_TRUE(testing_util::BuildEntry(
                    "name: 'grammar' classname: 'GrmManager' params { "
                    "[speech.tts.GrmFarResourceParams.id] { data_source { path: 'textnorm.far' } } }",
                    {dir.path()}, &manager)
                    .ok());
    android_host::ScopedLogCapture log;
    const Res res = testing_util::BuildEntry(c.entry, {dir.path()}, &manager);
    EXPECT_FALSE(res.ok()) << c.entry;
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
