// Transliteration over string-map rules and a small lexicon: which words
// are tried, one rule and two chained rules, the NFC normaliser installed
// through the controller's hook, and the failures.
#include "speech/tts/engine/textnorm/transliterate_grm.h"

#include <android/host_log_sink.h>

#include <string>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

// The pronunciations in kLexicon are written with just these two phonemes, the digit after "e"
// being one of the two stress values defined here.
const char kPhonology[] = R"(
  language: "xx" region: "XX" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "e"
  phoneme_def { name: "k" } phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "e" } stress_def { stress: 1 vowels: "e" }
)";

// "ke" in a Cyrillic-like script: "\xd0\xba" + "e" and a combining mark that
// the normaliser composes with it.
const char kDecomposed[] = "\xd0\xba" "e\xcc\x81";
// One byte shorter than kDecomposed: the last three bytes of that string become two. A byte-wise
// lexicon lookup therefore tells the two forms apart, which is what lets the tests see whether
// normalization took place.
const char kComposed[] = "\xd0\xba\xc3\xa9";

// "ke_1" lists only the composed spelling, so a decomposed result finds no entry. "kk_1" and
// "kk_2" share one spelling on purpose: a word rewritten to it becomes a HOMOGRAPH and gets no id,
// while "ke_1" gives a WORD with its id.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "ke_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "\xd0\xba\xc3\xa9" } c: "" }
w { id: "kk_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "\xd0\xba\xd0\xba" } c: "" }
w { id: "kk_2" p { id: "xx-XX.0" v: "k e0" } s { id: "xx.0" v: "\xd0\xba\xd0\xba" } c: "" }
)";

// Compiles `source` (rule language of grammar/rule_compiler) into `grm`.
void AddRules(const std::string& source, GrmManager* grm) {
  std::string error;
  // ASSERT_TRUE returns from this helper only, so a test that calls it goes on after a rule that
  // did not compile. It also requires the helper to return void.
  ASSERT_TRUE(grammar_testing::AddCompiledRules(source, grm, &error)) << error;
}

// Replaces the first decomposed pair only, which is enough because no spelling in these tests
// yields more than one. It never fails, so a refused result in a test comes from a missing hook
// and not from this function.
bool FakeNfc(const std::string& in, std::string* out) {
  *out = in;
  const size_t at = out->find("e\xcc\x81");
  if (at != std::string::npos) out->replace(at, 3, "\xc3\xa9");
  return true;
}

// Words: "spelling/TYPE" items.
Utterance MakeUtterance(const std::vector<std::pair<std::string, Word::Type>>& words) {
  Utterance utterance;
  for (const auto& item : words) {
    Word* word = utterance.mutable_linguistic()->add_words();
    word->set_spelling(item.first);
    word->set_type(item.second);
  }
  return utterance;
}

// Writes the words as "spelling/TYPE", with "/id" added only when the id is set, joined by single
// spaces. A WORD with an id reads like "x/WORD/ke_1" and an untouched one like "zz/EXL", so one
// string comparison covers spelling, type, id and order.
std::string Words(const Utterance& utterance) {
  std::string text;
  for (const Word& word : utterance.linguistic().words()) {
    if (!text.empty()) text += ' ';
    text += word.spelling() + "/" + Word::Type_Name(word.type());
    if (word.has_id()) text += "/" + word.id();
  }
  return text;
}

// Holds the lexicon and the grammar that the algorithm objects borrow. They are fixture members,
// so they outlive the objects built inside the test bodies.
class TransliterateGrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUtf8Normalizers(FakeNfc, nullptr);
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    // The vowels come from phonology_, so its Setup must have run before this line.
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    // "TRANS" writes the decomposed form; "FIRST" then "SECOND" read "kk"
    // in two steps: k -> q, q -> the Cyrillic letter.
    AddRules(R"(TRANS = ("ke" : "\xd0\xbae\xcc\x81") | ("kk" : "\xd0\xba\xd0\xba") | "zz";
                FIRST = (("k" : "q") | ("e" : "e\xcc\x81"))*;
                SECOND = (("q" : "\xd0\xba") | "e\xcc\x81")*;)",
             &grm_);
  }
  // The normaliser hook is global to the process. Clearing it keeps FakeNfc from reaching tests
  // that run later.
  void TearDown() override { SetUtf8Normalizers(nullptr, nullptr); }

  Phonology phonology_;
  FlexibleLexicon lexicon_;
  GrmManager grm_;
};

// Of the ten words only "ke", "kk", "zz" and "xy" as EXL qualify. The others are held back by
// their type, by being one letter long, or by holding a capital, a digit or a hyphen.
TEST_F(TransliterateGrmTest, OneRule) {
  TransliterateGrm transliterate;
  // Empty parameters name no rule, so "TRANS" alone is applied.
  ASSERT_TRUE(transliterate.InitGrm(TextnormParams(), lexicon_, grm_));
  EXPECT_EQ(transliterate.name(), "transliterate_grm");
  Utterance utterance = MakeUtterance({{"ke", Word::EXL},
                                       {"kk", Word::EXL},
                                       {"zz", Word::EXL},
                                       {"ke", Word::WORD},
                                       {"kk", Word::HOMOGRAPH},
                                       {"k", Word::EXL},
                                       {"Ke", Word::EXL},
                                       {"k2", Word::EXL},
                                       {"k-e", Word::EXL},
                                       {"xy", Word::EXL}});
  android_host::ScopedLogCapture capture;
  // Run succeeds although "xy" cannot be rewritten: a failed word is left as it was and does not
  // stop the words around it.
  ASSERT_TRUE(transliterate.Run(&utterance, true));
  // "zz" is accepted by "TRANS" and rewritten to itself, but the lexicon has no such spelling, so
  // it stays EXL. "xy" also stays EXL, for the other reason that the rule rejects it, and only
  // that case leaves a log line.
  EXPECT_EQ(Words(utterance), std::string(kComposed) + "/WORD/ke_1 \xd0\xba\xd0\xba/HOMOGRAPH "
                                  "zz/EXL ke/WORD kk/HOMOGRAPH k/EXL Ke/EXL k2/EXL k-e/EXL xy/EXL");
  EXPECT_NE(capture.Text().find("Failed to rewrite \"xy\" using rule \"TRANS\"!"),
            std::string::npos)
      << capture.Text();
}

TEST_F(TransliterateGrmTest, ChainedRules) {
  TextnormParams params;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "translit_rule { name: 'FIRST' } translit_rule { name: 'SECOND' }", &params));
  TransliterateGrm transliterate;
  // Passes the check for "TRANS" because grm_ holds that rule, even though the parameters do not
  // list it.
  ASSERT_TRUE(transliterate.InitGrm(params, lexicon_, grm_));
  Utterance utterance = MakeUtterance({{"ke", Word::EXL}});
  ASSERT_TRUE(transliterate.Run(&utterance, true));
  // FIRST turns "ke" into "q" plus the decomposed vowel, SECOND turns the "q" into the Cyrillic
  // letter and passes the vowel through, and FakeNfc composes the vowel. Only then does the
  // spelling match "ke_1".
  EXPECT_EQ(Words(utterance), std::string(kComposed) + "/WORD/ke_1");
  // One operation per rule, under the algorithm's name.
  const std::string diagnostics = utterance.diagnostics().DebugString();
  EXPECT_NE(diagnostics.find("transliterate_grm"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("FIRST"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("SECOND"), std::string::npos) << diagnostics;
}

TEST_F(TransliterateGrmTest, Failures) {
  android_host::ScopedLogCapture capture;
  // Without a normaliser the result is refused.
  SetUtf8Normalizers(nullptr, nullptr);
  TransliterateGrm transliterate;
  ASSERT_TRUE(transliterate.InitGrm(TextnormParams(), lexicon_, grm_));
  std::string out;
  // "TRANS" does accept "ke", so the failure can only come from the missing normaliser. The null
  // diagnostics pointer shows that a caller need not supply a record.
  EXPECT_FALSE(transliterate.Transliterate("ke", &out, nullptr));
  // "TRANS" is required even when other rules are named.
  GrmManager without_trans;
  AddRules(R"(FIRST = ("k" : "q")*;)", &without_trans);
  TextnormParams params;
  params.add_translit_rule()->set_name("FIRST");
  // The manager does hold "FIRST", the one rule listed, which leaves the absent "TRANS" as the
  // cause.
  EXPECT_FALSE(transliterate.InitGrm(params, lexicon_, without_trans));
  EXPECT_NE(capture.Text().find("Grammar must contain FST \"TRANS\""), std::string::npos);
  // No lexicon.
  TransliterateGrm uninitialised;
  Utterance utterance;
  // The utterance has no words, yet Run fails: the lexicon is required even when there is nothing
  // to transliterate.
  EXPECT_FALSE(uninitialised.Run(&utterance, false));
  EXPECT_NE(capture.Text().find("No lexicon supplied!"), std::string::npos);
}

TEST_F(TransliterateGrmTest, EachFormKeepsItsResultAndLogsItsFailures) {
  TextnormParams chained;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "translit_rule { name: 'FIRST' } translit_rule { name: 'SECOND' }", &chained));
  // Each row runs one EXL word through one form. "ke" separates the forms by its combining mark:
  // composed it finds "ke_1", decomposed it finds nothing and stays EXL. "kk" has no mark, so
  // there the normaliser matters only by its presence. "xy" fails in both forms, but with two
  // rules the pipeline notices it only when printing the result.
  const struct {
    const char* what;
    AlgorithmForm form;
    bool normalizer;
    const TextnormParams params;
    const char* spelling;
    const char* words;  // after Run
    const char* log;    // an ERROR line of the form's log ("": none)
  } kCases[] = {
      {"the pipeline composes the result", AlgorithmForm::kPipeline, true, TextnormParams(), "ke",
       "\xd0\xba\xc3\xa9/WORD/ke_1", ""},
      {"the engine core keeps what the grammar wrote", AlgorithmForm::kEngineCore, true,
       TextnormParams(), "ke", "\xd0\xba" "e\xcc\x81/EXL", ""},
      {"the pipeline refuses a result it cannot normalize", AlgorithmForm::kPipeline, false,
       TextnormParams(), "kk", "kk/EXL", ""},
      {"the engine core needs no normaliser", AlgorithmForm::kEngineCore, false, TextnormParams(),
       "kk", "\xd0\xba\xd0\xba/HOMOGRAPH", ""},
      {"a rejected spelling", AlgorithmForm::kPipeline, true, TextnormParams(), "xy", "xy/EXL",
       "Failed to rewrite \"xy\" using rule \"TRANS\"!"},
      {"a rejected spelling", AlgorithmForm::kEngineCore, true, TextnormParams(), "xy", "xy/EXL",
       "Failed to rewrite \"xy\" using rule \"TRANS\"!"},
      {"a cascade without a path", AlgorithmForm::kPipeline, true, chained, "xy", "xy/EXL",
       "Could not print stringified fst!"},
      {"the engine core names the last rule", AlgorithmForm::kEngineCore, true, chained, "xy",
       "xy/EXL", "Failed to rewrite \"xy\" using rule \"SECOND\"!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Set again for each row, since the hook would otherwise keep the value of the row before.
    SetUtf8Normalizers(c.normalizer ? FakeNfc : nullptr, nullptr);
    TransliterateGrm transliterate;
    transliterate.set_form(c.form);
    EXPECT_EQ(transliterate.form(), c.form);
    ASSERT_TRUE(transliterate.InitGrm(c.params, lexicon_, grm_));
    Utterance utterance = MakeUtterance({{c.spelling, Word::EXL}});
    form_testing::FormLogs logs;
    // True in the failing rows too; the failure shows in the unchanged word and in the log.
    ASSERT_TRUE(transliterate.Run(&utterance, false));
    EXPECT_EQ(Words(utterance), c.words);
    // An empty log column means that the log is not checked, not that it must be silent.
    if (*c.log != '\0') {
      EXPECT_TRUE(logs.Only(c.form, "ERROR", c.log)) << logs.Text();
    }
  }
}

TEST_F(TransliterateGrmTest, TheEngineCoreWritesTheWordListAsADebugLineAndNoDiagnostics) {
  // The second and third rows differ only in the threshold, which shows that the word list depends
  // on the level. The first row has the lowest threshold of the table and still expects no line in
  // the engine-core log.
  const struct {
    AlgorithmForm form;
    sonel::LogLevel threshold;
    bool debug_line;
    bool diagnostics;
  } kCases[] = {
      {AlgorithmForm::kPipeline, sonel::LOG_LEVEL_DEBUG, false, true},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_DEBUG, true, false},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_INFO, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    TransliterateGrm transliterate;
    transliterate.set_form(c.form);
    ASSERT_TRUE(transliterate.InitGrm(TextnormParams(), lexicon_, grm_));
    Utterance utterance = MakeUtterance({{"ke", Word::EXL}});
    form_testing::ScopedCoreLevel level(c.threshold);
    form_testing::FormLogs logs;
    // Diagnostics are requested in every row, so their absence in the engine-core rows is due to
    // the form and not to the argument.
    ASSERT_TRUE(transliterate.Run(&utterance, true));
    EXPECT_EQ(logs.Has(AlgorithmForm::kEngineCore, "DEBUG", "Transliterate: Words\n"),
              c.debug_line)
        << logs.Text();
    EXPECT_EQ(utterance.diagnostics().textnorm().stream_diagnostics_size() > 0, c.diagnostics);
  }
}

TEST_F(TransliterateGrmTest, EngineCoreFailuresGoToTheEngineCoreLog) {
  GrmManager without_trans;
  AddRules(R"(FIRST = ("k" : "q")*;)", &without_trans);
  TransliterateGrm transliterate;
  // Set before InitGrm, because InitGrm itself logs the missing rule and picks the logger by the
  // form.
  transliterate.set_form(AlgorithmForm::kEngineCore);
  form_testing::FormLogs logs;
  EXPECT_FALSE(transliterate.InitGrm(TextnormParams(), lexicon_, without_trans));
  // The rule name stands in square brackets here, whereas the pipeline form puts it in quotation
  // marks.
  EXPECT_TRUE(logs.Only(AlgorithmForm::kEngineCore, "ERROR", "Grammar must contain FST [TRANS]"))
      << logs.Text();
  TransliterateGrm uninitialised;
  // A new object does not take over the form of the one above, so it is set again before Run.
  uninitialised.set_form(AlgorithmForm::kEngineCore);
  Utterance utterance;
  EXPECT_FALSE(uninitialised.Run(&utterance, false));
  EXPECT_TRUE(logs.Only(AlgorithmForm::kEngineCore, "ERROR", "No lexicon supplied!"))
      << logs.Text();
}

}  // namespace
}  // namespace tts
}  // namespace speech
