// The letter-sequence classifier over the small front end's lexicon, with
// an "ABSTRACTIFY" rule that writes every lower-case letter as c and every
// upper-case letter as C, and hand-weighted ranker models.
#include "speech/tts/engine/pipeline/textnorm/lseq/lseq_classifier_stream.h"

#include <android/host_log_sink.h>

#include <string>
#include <utility>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/nlp/maxent_ranker/testing/ranker_model_testing.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"

namespace speech {
namespace tts {
namespace {

using ranker_testing::RankerModel;
using textnorm_testing::FrontEnd;

// Size of the weighted models, 262144. A size of 0 is refused in BadModelsAndGrammars, while
// Taggings runs a model of size 16 that has no weights.
constexpr int kModelSize = 1 << 18;

// Builds an archive with one rule made of 52 single-byte changes, so "Blick" becomes "Ccccc".
// Through it AllOf can cover lower-case spellings with two weights, whatever their letters are.
std::string AbstractionFar() {
  std::vector<std::pair<char, char>> changes;
  for (char c = 'a'; c <= 'z'; ++c) changes.push_back({c, 'c'});
  for (char c = 'A'; c <= 'Z'; ++c) changes.push_back({c, 'C'});
  return grammar_testing::STTableBytes(
      {{"ABSTRACTIFY", grammar_testing::FstBytes(grammar_testing::ByteRule(changes))}});
}

// Every word starts and ends with its tag: all A, all L.
CompactRankerModel AllOf(const std::string& tag) {
  // A key has characters before the colon and their tags after it, with # for the edge of the word
  // on both sides. For tag L the keys are "#c:#L" and "c#:L#", so "blick", abstracted to "ccccc",
  // scores at its first and its last letter. Tag A means read as a word, L means spelled out.
  return RankerModel(kModelSize, {{"#c:#" + tag, 1.0f}, {"c#:" + tag + "#", 1.0f}});
}

// "helloxy" read then spelled at the boundary, "xyhello" the other way.
CompactRankerModel Splits() {
  // These keys use the letters themselves, not the abstracted ones. "oxy:ALL" tags o as A and x
  // and y as L, which cuts "helloxy" into "hello" and "xy"; "xyh:LLA" cuts "xyhello" into "xy" and
  // "hello". A word with neither sequence gets no weight and falls to the all-A reading.
  return RankerModel(kModelSize, {{"oxy:ALL", 1.0f}, {"xyh:LLA", 1.0f}});
}

// Writes the grammar and the all-L model beside the front end's data; the
// definition names them through a path relative to the front end's
// directory.
std::string Resources(const file::ScratchDir& data) {
  // The files are written as a side effect of making the definition text, so they are in place
  // before a FrontEnd is constructed from the returned string.
  data.Write("lseq.far", AbstractionFar());
  std::string model;
  AllOf("L").SerializeToString(&model);
  data.Write("model.pb", model);
  // Only the last component of the path is kept: a directory ending in "/abc" gives "../abc/".
  // This resolves only while the two scratch directories have the same parent.
  const std::string dir = "../" + data.path().substr(data.path().rfind('/') + 1) + "/";
  return std::string(textnorm_testing::kResources) +
         "resource { name: 'lseq_grammar' classname: 'GrmManager' params {"
         "  [speech.tts.GrmFarResourceParams.id] { data_source { path: '" + dir + "lseq.far' } } } }"
         "resource { name: 'ranker' classname: 'CompactRankerModel' params {"
         "  [speech.tts.DataSourceParams.id] { path: '" + dir + "model.pb' } } }"
         "resource { name: 'lseq' classname: 'LseqClassifier' params {"
         "  [speech.tts.ResourceReferenceParams.id] { compact_ranker_model_ref: 'ranker'"
         "    grm_far_ref: 'lseq_grammar' phonology_ref: 'phonology' lexicon_ref: 'lexicon' } } }";
}

// The name 'lseq' is used twice here: for the stream, which is the stage a test asks Run for, and
// in lseq_classifier_algo_ref for the resource that Resources defines. The classifier follows the
// tokenizer because it works on the tokens that one makes.
const char kStages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'lseq' classname: 'LseqClassifierStream' params {
  [speech.tts.ResourceReferenceParams.id] { lseq_classifier_algo_ref: 'lseq' } } }
connect { from: 'tokenize' to: 'lseq' }
)";

// Loads the front end with the extra resources once per test. Most tests then build their own
// LseqClassifier from the borrowed phonology, lexicon and grammar, so that each case can choose
// its model; the all-L model on disk serves the test that runs the whole stage.
class LseqClassifierTest : public ::testing::Test {
 protected:
  // Resources(data_) writes files while front_end_ is being initialized, so data_ must already be
  // constructed. Members are initialized in the order of their declaration, which is why data_ is
  // declared before front_end_.
  LseqClassifierTest() : front_end_("", Resources(data_)) {}

  void SetUp() override {
    // Comes first because the lookups below need a front end that loaded its resources.
    ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message();
    const LexiconResource* lexicon = nullptr;
    ASSERT_TRUE(front_end_.global()->Get<Phonology>("phonology", &phonology_).ok());
    ASSERT_TRUE(front_end_.global()->Get<LexiconResource>("lexicon", &lexicon).ok());
    ASSERT_TRUE(front_end_.global()->Get<GrmManager>("lseq_grammar", &grm_).ok());
    lexicon_ = lexicon->lexicon();
  }

  // Hands back Setup's result without checking it, because the tests of bad models expect false.
  bool SetUpClassifier(const CompactRankerModel& model, LseqClassifier* classifier) {
    return classifier->Setup(model, *phonology_, lexicon_, grm_);
  }

  // An utterance of tokens given in text form.
  static Utterance Tokens(const std::vector<std::string>& tokens) {
    Utterance utterance;
    for (const std::string& text : tokens) {
      Token* token = utterance.mutable_linguistic()->add_tokens();
      // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
      // compile in a function that returns one.
      EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, token)) << text;
    }
    return utterance;
  }

  // Prints each token on one line in brackets and joins them without a separator, for example
  // [name: "abc" type: EXL]. Fields come out in the order of their field numbers, not in the order
  // the input gave them, so expected strings have to follow that order.
  static std::string Text(const Utterance& utterance) {
    std::string text;
    for (const Token& token : utterance.linguistic().tokens()) {
      // The links are cleared on a copy, since the utterance is const, and the expected strings
      // can then leave them out.
      Token shown = token;
      shown.clear_links();
      std::string line;
      google::protobuf::TextFormat::Printer printer;
      printer.SetSingleLineMode(true);
      printer.PrintToString(shown, &line);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += "[" + line + "]";
    }
    return text;
  }

  // Must stay declared before front_end_, whose initializer writes into this directory; it is also
  // destroyed after it.
  file::ScratchDir data_;
  FrontEnd front_end_;
  // This pointer and the two below are set in SetUp from objects fetched through front_end_, and
  // are not deleted here.
  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  const GrmManager* grm_ = nullptr;
};

// Runs the stream itself with the all-L model from disk. "hello" is in the lexicon and stays a
// WORD, while "blick" is unknown and comes out spelled: its letters field is filled and its
// spelling is gone.
TEST_F(LseqClassifierTest, StageSpellsAnUnknownToken) {
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end_.Run("say { text: 'hello blick' }", "lseq", &utterance, kStages).ok())
      << capture.Text();
  const Token* found = nullptr;
  for (const Token& token : utterance.linguistic().tokens()) {
    if (token.name() == "blick") found = &token;
    if (token.name() == "hello") {
      EXPECT_EQ(token.type(), Token::WORD);
    }
  }
  // Stops the test before the null pointer would be dereferenced. The pointer refers into
  // utterance, which is not changed after the loop.
  ASSERT_NE(found, nullptr);
  const Token& blick = *found;
  EXPECT_EQ(blick.type(), Token::SEMIOTIC_CLASS);
  EXPECT_EQ(blick.letters(), "blick");
  EXPECT_FALSE(blick.has_spelling());
}

TEST_F(LseqClassifierTest, Taggings) {
  // Start and end indexes are both inclusive. "HELLOXY" at 3 to 9 is seven characters, so "hello"
  // takes 3 to 7 and "xy" takes 8 to 9. A token spelled whole keeps its name "ABC", but the pieces
  // of a split take theirs from the lower-case spelling. In the last case two tokens become four,
  // in the order of the text.
  const struct {
    const char* what;
    CompactRankerModel model;
    std::vector<std::string> tokens;
    const char* expected;
  } cases[] = {
      {"read as a word: only letters is cleared", AllOf("A"),
       {"name: 'Blick' type: EXL spelling: 'blick' letters: 'x'"},
       "[name: \"Blick\" type: EXL spelling: \"blick\"]"},
      {"no weights at all: the first candidate (all A) wins ties", RankerModel(16, {}),
       {"name: 'blick' type: EXL spelling: 'blick'"},
       "[name: \"blick\" type: EXL spelling: \"blick\"]"},
      {"spelled: one letters token keeping its name", AllOf("L"),
       {"name: 'ABC' type: EXL spelling: 'abc'"},
       "[name: \"ABC\" type: SEMIOTIC_CLASS letters: \"ABC\"]"},
      {"read then spelled: the pieces of the spelling, indexes split", Splits(),
       {"name: 'HELLOXY' type: EXL spelling: 'helloxy' start_index: 3 end_index: 9"},
       "[start_index: 3 end_index: 7 name: \"hello\" type: WORD wordid: \"hello\" spelling: "
       "\"hello\"][start_index: 8 end_index: 9 name: \"xy\" type: SEMIOTIC_CLASS letters: "
       "\"xy\"]"},
      {"spelled then read; the read part unknown stays EXL", Splits(),
       {"name: 'xyhello' type: EXL spelling: 'xyhello'"},
       "[name: \"xy\" type: SEMIOTIC_CLASS letters: \"xy\"][name: \"hello\" type: WORD wordid: "
       "\"hello\" spelling: \"hello\"]"},
      {"only EXL tokens with a spelling are classified", AllOf("L"),
       {"name: 'abc' type: EXL", "name: 'hello' type: WORD spelling: 'hello'"},
       "[name: \"abc\" type: EXL][name: \"hello\" type: WORD spelling: \"hello\"]"},
      {"every token of the utterance, inserted ones not revisited", Splits(),
       {"name: 'xyhello' type: EXL spelling: 'xyhello'",
        "name: 'helloxy' type: EXL spelling: 'helloxy'"},
       "[name: \"xy\" type: SEMIOTIC_CLASS letters: \"xy\"][name: \"hello\" type: WORD wordid: "
       "\"hello\" spelling: \"hello\"][name: \"hello\" type: WORD wordid: \"hello\" spelling: "
       "\"hello\"][name: \"xy\" type: SEMIOTIC_CLASS letters: \"xy\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LseqClassifier classifier;
    ASSERT_TRUE(SetUpClassifier(c.model, &classifier));
    Utterance utterance = Tokens(c.tokens);
    // Changes the utterance in place. The second argument is the diagnostics flag, which the
    // stream takes from the session.
    ASSERT_TRUE(classifier.Run(&utterance, false));
    EXPECT_EQ(Text(utterance), c.expected);
  }
}

// A run of letters longer than kMaxWordCharacters is classified as pieces
// of near-equal length, each an EXL token of its own.
TEST_F(LseqClassifierTest, LongTokensInPieces) {
  const int max = LseqClassifier::kMaxWordCharacters;
  // Repeats the alphabet, so letters(28) is a to z followed by "ab". The text differs along its
  // length, which makes a piece cut at the wrong place show up in the comparison.
  auto letters = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  };
  // 2 * max + 2 letters do not fit in two pieces, so three are needed. If the limit were 20, the
  // 42 letters would give pieces of 14 and, from start index 5, the ranges 5 to 18, 19 to 32 and
  // 33 to 46. Likewise max + 2 would be 22 letters, cut into 11 and 11.
  const std::string limit = letters(max), over = letters(2 * max + 2);
  const struct {
    const char* what;
    CompactRankerModel model;
    std::string token;
    std::vector<std::string> expected;
  } cases[] = {
      {"at the limit: one token", AllOf("A"),
       "name: '" + limit + "' type: EXL spelling: '" + limit + "'",
       {"name: \"" + limit + "\" type: EXL spelling: \"" + limit + "\""}},
      {"beyond it: three read pieces, indexes split", AllOf("A"),
       "name: '" + over + "' type: EXL spelling: '" + over + "' start_index: 5 end_index: " +
           std::to_string(5 + over.size() - 1),
       {"start_index: 5 end_index: " + std::to_string(5 + (over.size() / 3) - 1) + " name: \"" +
            over.substr(0, over.size() / 3) + "\" type: EXL spelling: \"" +
            over.substr(0, over.size() / 3) + "\"",
        "start_index: " + std::to_string(5 + over.size() / 3) + " end_index: " +
            std::to_string(5 + 2 * (over.size() / 3) - 1) + " name: \"" +
            over.substr(over.size() / 3, over.size() / 3) + "\" type: EXL spelling: \"" +
            over.substr(over.size() / 3, over.size() / 3) + "\"",
        "start_index: " + std::to_string(5 + 2 * (over.size() / 3)) + " end_index: " +
            std::to_string(5 + over.size() - 1) + " name: \"" +
            over.substr(2 * (over.size() / 3)) + "\" type: EXL spelling: \"" +
            over.substr(2 * (over.size() / 3)) + "\""}},
      {"spelled pieces; a name of other characters than its spelling names them by it",
       AllOf("L"), "name: 'X' type: EXL spelling: '" + letters(max + 2) + "'",
       {"name: \"" + letters(max + 2).substr(0, max / 2 + 1) +
            "\" type: SEMIOTIC_CLASS letters: \"" + letters(max + 2).substr(0, max / 2 + 1) +
            "\"",
        "name: \"" + letters(max + 2).substr(max / 2 + 1) + "\" type: SEMIOTIC_CLASS letters: \"" +
            letters(max + 2).substr(max / 2 + 1) + "\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LseqClassifier classifier;
    ASSERT_TRUE(SetUpClassifier(c.model, &classifier));
    // The known word behind the long token shows that the pieces are inserted before it and that
    // it is left unchanged.
    Utterance utterance = Tokens({c.token, "name: 'hello' type: WORD"});
    ASSERT_TRUE(classifier.Run(&utterance, false));
    std::string expected;
    for (const std::string& token : c.expected) expected += "[" + token + "]";
    EXPECT_EQ(Text(utterance), expected + "[name: \"hello\" type: WORD]");
  }
}

// Telephone parts are re-cased in place and stay single parts, even when the tagging splits them:
// "HelloXy" becomes "helloXY", its read half in lower case and its spelled half in upper case.
// With the split model "aBc" matches neither key, so it falls to the all-A reading and becomes
// "abc".
TEST_F(LseqClassifierTest, TelephoneParts) {
  const struct {
    const char* what;
    CompactRankerModel model;
    const char* expected;
  } cases[] = {
      // A lexicon spelling and a part with a digit are only lower-cased.
      {"spelled parts upper case", AllOf("L"),
       "number_part: \"ABC\" number_part: \"hello\" number_part: \"12x\""},
      {"read parts lower case", AllOf("A"),
       "number_part: \"abc\" number_part: \"hello\" number_part: \"12x\""},
      {"a split part", Splits(),
       "number_part: \"abc\" number_part: \"hello\" number_part: \"12x\" number_part: "
       "\"helloXY\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LseqClassifier classifier;
    ASSERT_TRUE(SetUpClassifier(c.model, &classifier));
    std::string parts = "number_part: 'aBc' number_part: 'HELLO' number_part: '12X'";
    // The extra part is tied to the title of the case, so renaming that case without changing this
    // string would drop the part and fail the comparison.
    if (std::string(c.what) == "a split part") parts += " number_part: 'HelloXy'";
    Utterance utterance =
        Tokens({"name: 'x' type: SEMIOTIC_CLASS telephone { " + parts + " }"});
    ASSERT_TRUE(classifier.Run(&utterance, false));
    std::string text;
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.PrintToString(utterance.linguistic().tokens(0).telephone(), &text);
    // The single-line printer can leave a space at the end, which the expected strings do not
    // have.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, c.expected);
  }
}

// Setup must return false, and log why, for a model it cannot use. Each model differs from a
// working one in one respect: the name of its hash function, the lack of that name, or a size of
// zero.
TEST_F(LseqClassifierTest, BadModelsAndGrammars) {
  CompactRankerModel unknown = AllOf("A");
  unknown.set_hash_function("CityHash");
  CompactRankerModel absent = AllOf("A");
  absent.clear_hash_function();
  const struct {
    const char* what;
    CompactRankerModel model;
    const char* log;
  } cases[] = {
      {"unknown hash", unknown, "Unknown hash function: CityHash"},
      {"absent hash", absent, "Unknown hash function: "},
      {"no weights", RankerModel(0, {}), "Ranker model has no weights."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LseqClassifier classifier;
    // A new capture for each case, so that a message logged by an earlier case cannot satisfy the
    // checks of this one.
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(SetUpClassifier(c.model, &classifier));
    EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("Failed to load model for LinearLseqRanker."),
              std::string::npos);
  }
  // The front end's grammar has no "ABSTRACTIFY".
  const GrmManager* other = nullptr;
  // The model, phonology and lexicon are ones that work in other tests, which leaves the grammar
  // as the reason for the refusal.
  ASSERT_TRUE(front_end_.global()->Get<GrmManager>("grammar", &other).ok());
  LseqClassifier classifier;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(classifier.Setup(AllOf("A"), *phonology_, lexicon_, other));
}

// Takes the same kind of failure through the resource builder, where a false result from Setup
// turns into the status of the whole front end.
TEST_F(LseqClassifierTest, BuilderRefusesABadModel) {
  file::ScratchDir data;
  // This call also writes a good model.pb. The write below replaces it, and has to come before the
  // FrontEnd is constructed, since that is when the model is read.
  const std::string resources = Resources(data);
  CompactRankerModel bad = AllOf("L");
  bad.set_hash_function("Murmur");
  std::string bytes;
  bad.SerializeToString(&bytes);
  data.Write("model.pb", bytes);
  android_host::ScopedLogCapture capture;
  FrontEnd front_end("", resources);
  EXPECT_EQ(front_end.status().code(), speech::TTS_RUNTIME_ERROR);
  EXPECT_EQ(std::string(front_end.status().message()), "Failed to initialize algorithm!");
}

}  // namespace
}  // namespace tts
}  // namespace speech
