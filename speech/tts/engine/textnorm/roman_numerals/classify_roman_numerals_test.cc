// Roman numerals with context words over a two-rule string-map grammar:
// windows before and after, the order of the sides, all_proper, every
// semiotic class with its features, equal keys in file order, the rules
// the set-up requires, and what the engine-core form does differently.
#include "speech/tts/engine/textnorm/roman_numerals/classify_roman_numerals.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

// "chapter" stands here twice, and the order matters: at distance 1 both entries fit, and the
// earlier ORDINAL entry must win, while at distance 2 the later CARDINAL entry is the one left.
// Moving the last entry up would turn "chapter IV" into a cardinal. "Volume" is given by text, not
// spelling, because the two forms of the classifier differ on exactly that.
const char kContextWords[] = R"(
  context { spelling: "chapter" semclass: ORDINAL min_distance_before: 1 max_distance_before: 1
            morphosyntactic_features: "gen=m" }
  context { spelling: "the" semclass: DEFINITE_ORDINAL min_distance_before: 1
            max_distance_before: 1 }
  context { spelling: "king" semclass: ORDINAL_MAS min_distance_before: 2
            max_distance_before: 2 all_proper: true }
  context { spelling: "year" semclass: YEAR min_distance_after: 1 max_distance_after: 1
            morphosyntactic_features: "y" }
  context { spelling: "queen" semclass: ORDINAL_FEM min_distance_before: 1
            max_distance_before: 1 }
  context { spelling: "part" semclass: CARDINAL min_distance_before: 1 max_distance_before: 1
            min_distance_after: 1 max_distance_after: 1 }
  context { text: "Volume" semclass: CARDINAL_FEM min_distance_before: 1
            max_distance_before: 1 }
  context { spelling: "chapter" semclass: CARDINAL min_distance_before: 1
            max_distance_before: 2 }
)";

// Compiles `source` (rule language of grammar/rule_compiler) into `grm`.
void AddRules(const std::string& source, GrmManager* grm) {
  std::string error;
  // The assertion returns from this helper alone, so a caller runs on after a failed compile, with
  // the test already marked as failed.
  ASSERT_TRUE(grammar_testing::AddCompiledRules(source, grm, &error)) << error;
}

// WORD tokens, spellings lower-cased.
Utterance MakeUtterance(const std::string& text) {
  Utterance utterance;
  std::istringstream in(text);
  std::string name;
  while (in >> name) {
    Token* token = utterance.mutable_linguistic()->add_tokens();
    token->set_name(name);
    token->set_type(Token::WORD);
    std::string spelling;
    // Lower-cases ASCII letters and copies other bytes unchanged. "Henry" and "henry" thus get the
    // same spelling and differ in the name alone, which is what the all_proper cases depend on. A
    // numeral likewise has the name "IV" and the spelling "iv".
    for (char c : name) spelling.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    token->set_spelling(spelling);
  }
  return utterance;
}

// The classes the numerals became, with their features.
std::string Numerals(const Utterance& utterance) {
  std::string text;
  for (const Token& token : utterance.linguistic().tokens()) {
    std::string item;
    // The branches are tried in this order, so a token holding both an ordinal and a cardinal
    // would be listed as an ordinal. A token with none of the three adds nothing, which makes an
    // utterance without classified numerals read as "".
    if (token.has_ordinal()) {
      item = "ordinal:" + token.ordinal().integer() + "[" +
             token.ordinal().morphosyntactic_features() + "]";
    } else if (token.has_cardinal()) {
      item = "cardinal:" + token.cardinal().integer() + "[" +
             token.cardinal().morphosyntactic_features() + "]";
    } else if (token.has_date()) {
      item = "year:" + token.date().year() + "[" + token.date().morphosyntactic_features() + "]";
    } else {
      continue;
    }
    // A rewritten numeral must have the semiotic type and no spelling left. Otherwise the suffix
    // makes the result differ from the expected text, so each comparison checks this too.
    if (token.type() != Token::SEMIOTIC_CLASS || token.has_spelling()) item += "(untyped)";
    if (!text.empty()) text += ' ';
    text += item;
  }
  return text;
}

class ClassifyRomanNumeralsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // XII is a numeral without an entry in the features rule. That gives the cases one numeral
    // with grammar features and one without.
    AddRules(R"(ROMAN_NUMERAL = ("IV" : "4") | ("XII" : "12");
                MORPHOSYNTACTIC_FEATURES = "IV" : "case=nom";)",
             &grm_);
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        kContextWords, classify_.mutable_context_words()));
    ASSERT_TRUE(classify_.InitGrm(&grm_));
  }

  // Takes the utterance by value, so Run rewrites a copy and the caller's tokens stay as they
  // were.
  std::string Classify(Utterance utterance) {
    // Run has to return true even when no numeral is classified, as in the cases that expect "".
    EXPECT_TRUE(classify_.Run(&utterance, false));
    return Numerals(utterance);
  }

  // Declared before classify_, so it is destroyed after it; SetUp hands classify_ a pointer to
  // this object.
  GrmManager grm_;
  ClassifyRomanNumerals classify_;
};

// The expected features show how the parts combine: those of the grammar first, then those of the
// context entry or the mark of its class (__DEF, __MAS, __FEM), with a comma between. "chapter IV"
// gives "case=nom" and "gen=m"; for XII the grammar part is missing and no leading comma remains.
TEST_F(ClassifyRomanNumeralsTest, ContextWords) {
  struct Case {
    const char* text;
    const char* numerals;
  } cases[] = {
      {"chapter IV", "ordinal:4[case=nom,gen=m]"},
      {"chapter XII", "ordinal:12[gen=m]"},        // no features from the grammar
      {"chapter big IV", "cardinal:4[case=nom]"},  // the second "chapter" at distance 2
      {"the IV", "ordinal:4[case=nom,__DEF]"},
      {"the XII", "ordinal:12[__DEF]"},
      {"the big IV", ""},                          // outside the window
      {"king Henry IV", "ordinal:4[case=nom,__MAS]"},
      {"king henry IV", ""},                       // the token between is no proper name
      {"queen IV", "ordinal:4[case=nom,__FEM]"},
      {"IV year", "year:4[case=nom,y]"},
      {"the XII year", "ordinal:12[__DEF]"},       // before wins over after
      {"part IV", "cardinal:4[case=nom]"},
      {"IV part", "cardinal:4[case=nom]"},
      {"Volume IV", "cardinal:4[case=nom,__FEM]"}, // matched by text
      {"IV", ""},
      {"chapter X", ""},                           // not a numeral for the grammar
  };
  // EXPECT_EQ lets the later rows run after a mismatch, and the row's text names the one that
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Classify(MakeUtterance(c.text)), c.numerals) << c.text;
}

TEST_F(ClassifyRomanNumeralsTest, OldCardinalFieldsAreDropped) {
  Utterance utterance = MakeUtterance("part IV");
  Token* token = utterance.mutable_linguistic()->mutable_tokens(1);
  // The token already holds a cardinal with other values. The result must be exactly "4" and
  // "case=nom", so the old features may be neither kept nor merged with the new ones.
  token->mutable_cardinal()->set_integer("99");
  token->mutable_cardinal()->set_morphosyntactic_features("old");
  token->set_letters("IV");
  token->set_wordid("iv");
  EXPECT_EQ(Classify(utterance), "cardinal:4[case=nom]");
  // Classify worked on a copy, so the test runs the stage again on its own utterance before it
  // looks at the token.
  ASSERT_TRUE(classify_.Run(&utterance, false));
  EXPECT_FALSE(utterance.linguistic().tokens(1).has_letters());
  EXPECT_FALSE(utterance.linguistic().tokens(1).has_wordid());
}

TEST(ClassifyRomanNumeralsInitTest, RequiredRules) {
  GrmManager grm;
  // This grammar has the numeral rule but no MORPHOSYNTACTIC_FEATURES, so the set-up must fail on
  // the second rule, not the first.
  AddRules(R"(ROMAN_NUMERAL = "IV" : "4";)", &grm);
  ClassifyRomanNumerals classify;
  EXPECT_EQ(classify.name(), "classify_roman_numerals");
  // One capture spans both InitGrm calls. The two searches look for different messages, so the
  // text left from the first call cannot satisfy the second check.
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(classify.InitGrm(&grm));
  EXPECT_NE(capture.Text().find("No morphosyntactic features found!"), std::string::npos);
  GrmManager empty;
  EXPECT_FALSE(classify.InitGrm(&empty));
  EXPECT_NE(capture.Text().find("Grammar must contain FST \"ROMAN_NUMERAL\""), std::string::npos);
}

TEST(ClassifyRomanNumeralsFormTest, TheEngineCoreMatchesBySpellingOnlyAndKeepsNoDiagnostics) {
  GrmManager grm;
  AddRules(R"(ROMAN_NUMERAL = ("IV" : "4") | ("XII" : "12");
              MORPHOSYNTACTIC_FEATURES = "IV" : "case=nom";)",
           &grm);
  // No form is set on this one: the kPipeline rows below also show that the pipeline form is the
  // default.
  ClassifyRomanNumerals pipeline;
  ClassifyRomanNumerals core;
  core.set_form(AlgorithmForm::kEngineCore);
  // Both objects get the same context words and the same grammar, which leaves the form as the
  // sole difference between them.
  for (ClassifyRomanNumerals* classify : {&pipeline, &core}) {
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kContextWords,
                                                              classify->mutable_context_words()));
    ASSERT_TRUE(classify->InitGrm(&grm));
  }
  const AlgorithmForm kPipeline = AlgorithmForm::kPipeline;
  const AlgorithmForm kCore = AlgorithmForm::kEngineCore;
  struct Case {
    AlgorithmForm form;
    const char* text;
    const char* numerals;
  } cases[] = {
      {kPipeline, "chapter IV", "ordinal:4[case=nom,gen=m]"},
      {kCore, "chapter IV", "ordinal:4[case=nom,gen=m]"},
      {kPipeline, "king Henry IV", "ordinal:4[case=nom,__MAS]"},
      {kCore, "king Henry IV", "ordinal:4[case=nom,__MAS]"},
      // "Volume" is a context word by its text only.
      {kPipeline, "Volume IV", "cardinal:4[case=nom,__FEM]"},
      {kCore, "Volume IV", ""},
  };
  for (const Case& c : cases) {
    const std::string label = form_testing::FormLogs::Prefix(c.form) + c.text;
    const ClassifyRomanNumerals& classify = c.form == kCore ? core : pipeline;
    // Built anew for each row, because Run rewrites the tokens.
    Utterance utterance = MakeUtterance(c.text);
    // The second argument asks for diagnostics in both forms, so their absence in the engine core
    // comes from the form and not from the flag.
    EXPECT_TRUE(classify.Run(&utterance, true));
    EXPECT_EQ(Numerals(utterance), c.numerals) << label;
    // The pipeline records its rewrites when asked to; the engine core never.
    if (c.form == kCore) {
      EXPECT_FALSE(utterance.has_diagnostics()) << label;
    } else {
      EXPECT_NE(utterance.diagnostics().DebugString().find("rule: \"ROMAN_NUMERAL\""),
                std::string::npos)
          << label;
    }
  }
}

TEST(ClassifyRomanNumeralsFormTest, EachFormReportsMissingFeaturesThroughItsOwnLogger) {
  GrmManager grm;
  AddRules(R"(ROMAN_NUMERAL = "IV" : "4";)", &grm);
  for (AlgorithmForm form : {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore}) {
    ClassifyRomanNumerals classify;
    classify.set_form(form);
    // Created inside the loop and before InitGrm, so it holds the lines of one form's failed
    // set-up.
    form_testing::FormLogs log;
    EXPECT_FALSE(classify.InitGrm(&grm));
    EXPECT_TRUE(log.Has(form_testing::FormLogs::Prefix(form) +
                        "ERROR: No morphosyntactic features found!"))
        << log.Text();
    // The first and the last occurrence are at the same place, so the message was written once.
    // With the prefix check above, this shows that it did not also go to the other form's logger.
    // That check is needed first, since two failed searches would compare equal as well.
    EXPECT_EQ(log.Text().find("No morphosyntactic features found!"),
              log.Text().rfind("No morphosyntactic features found!"))
        << log.Text();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
