// Verbalization in its two forms over string-map rules and a small lexicon:
// the logger, text and level of each message, the debug lines of the
// engine-core form, its links between tokens and words, and diagnostics.
#include "speech/tts/engine/textnorm/verbalize_grm.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

using form_testing::FormLogs;
using form_testing::ScopedCoreLevel;
using grammar_testing::StringMapRule;
using grammar_testing::StringPair;

// The smallest inventory the tests need: a consonant, a vowel and stress levels 0 and 1 on that
// vowel, enough for the lexicon's "k e1". Language "xx" and region "XX" match the "xx-XX." prefix
// of the lexicon's variant id.
const char kPhonology[] = R"(
  language: "xx" region: "XX" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "e"
  phoneme_def { name: "k" } phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "e" } stress_def { stress: 1 vowels: "e" }
)";

// Holds a single word with a single variant, "xx-XX.0". A rule output such as "three_1|bogus"
// therefore finds the word but not the variant, which is what the unknown-variant rows rely on.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "three_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "three" } c: "" }
)";

// A rule over the serialized token: each input, with or without the quotes
// around its value, to its output.
nlp_fst::StdVectorFst TokenRule(const std::vector<StringPair>& quoted) {
  std::vector<StringPair> pairs;
  // For example, cardinal { integer: "3" } also yields cardinal { integer: 3 }, both with the
  // output three_1, so the rule matches whichever way the token is serialized.
  for (const StringPair& pair : quoted) {
    pairs.push_back(pair);
    std::string unquoted = pair.input;
    unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), '"'), unquoted.end());
    // An input without quotes comes out of the erase unchanged and is not added again, which keeps
    // duplicate pairs out of the rule.
    if (unquoted != pair.input) pairs.push_back({unquoted, pair.output});
  }
  return StringMapRule(pairs, false);
}

class VerbalizeGrmTest : public ::testing::Test {
 protected:
  // The phonology comes first because the lexicon is given its legal vowels before loading. In
  // "ALL", "three_1|bogus sil|nope" packs an unknown variant and an unknown pause into the output
  // of one token, while the duplicator entry is the only one that reads a date.
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    lexicon_.set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
    grm_.AddFst("ALL", new nlp_fst::StdVectorFst(TokenRule(
                           {{"cardinal { integer: \"3\" }", "three_1"},
                            {"cardinal { integer: \"4\" }", "three_1|bogus sil|nope"},
                            {"duplicator { date { day: \"1\" } date { day: \"1\" } }",
                             "three_1"}})));
    // Doubles the cardinal 3 (as "x", so "xx"), which no rule reads further.
    grm_.AddFst("REDUP",
                new nlp_fst::StdVectorFst(TokenRule({{"cardinal { integer: \"3\" }", "x"}})));
  }

  // Sets the form before InitGrm, since setup messages already go to the log of the form. Empty
  // params parse to a default TextnormParams. The checks are EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  std::unique_ptr<VerbalizeGrm> Verbalizer(AlgorithmForm form, const std::string& params = "") {
    TextnormParams textnorm;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(params, &textnorm));
    std::unique_ptr<VerbalizeGrm> verbalizer(new VerbalizeGrm);
    verbalizer->set_form(form);
    EXPECT_EQ(verbalizer->form(), form);
    EXPECT_TRUE(verbalizer->InitGrm(grm_, textnorm, phonology_, lexicon_));
    return verbalizer;
  }

  // An utterance of `tokens` (a LinguisticStructure in text form).
  static Utterance MakeUtterance(const std::string& tokens) {
    Utterance utterance;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(tokens,
                                                              utterance.mutable_linguistic()));
    return utterance;
  }

  // These fixture members outlive the verbalizers, which are locals of the test bodies, so the
  // references handed to InitGrm stay valid for as long as a verbalizer exists.
  Phonology phonology_;
  FlexibleLexicon lexicon_;
  GrmManager grm_;
};

// Run is expected to return true in every row: a token that cannot be verbalized is reported in
// the log, not through the result.
TEST_F(VerbalizeGrmTest, EachFormWritesItsMessagesAtTheirLevels) {
  // Rows come in pairs, one per form, with equal severity. The cardinal 7 has no entry in "ALL";
  // the cardinal 4 appears in two pairs because its output raises two different warnings; the
  // pause rows configure PAUSE_SHORT alone, so PAUSE_LONG has no match.
  const struct {
    AlgorithmForm form;
    const char* params;
    const char* tokens;
    const char* severity;
    const char* log;
  } kCases[] = {
      {AlgorithmForm::kPipeline, "", "tokens { type: SEMIOTIC_CLASS cardinal { integer: '7' } }",
       "WARNING", "Failure to verbalize in FST ALL: for markup [cardinal {"},
      {AlgorithmForm::kEngineCore, "", "tokens { type: SEMIOTIC_CLASS cardinal { integer: '7' } }",
       "WARNING", "Failure to verbalize in FST ALL: for markup [cardinal {"},
      {AlgorithmForm::kPipeline, "", "tokens { type: SEMIOTIC_CLASS verbatim: 'q' }", "INFO",
       "Failure to verbalize in FST ALL: for markup [verbatim: \"q\""},
      {AlgorithmForm::kEngineCore, "", "tokens { type: SEMIOTIC_CLASS verbatim: 'q' }", "INFO",
       "Failure to verbalize in FST ALL: for markup [verbatim: \"q\""},
      {AlgorithmForm::kPipeline, "", "tokens { type: WORD name: 'w' }", "ERROR",
       "Unable to verbalize token [name: \"w\""},
      {AlgorithmForm::kEngineCore, "", "tokens { type: WORD name: 'w' }", "ERROR",
       "Unable to verbalize token [name: \"w\""},
      // The two forms write the unknown variant with different spacing.
      {AlgorithmForm::kPipeline, "", "tokens { type: SEMIOTIC_CLASS cardinal { integer: '4' } }",
       "WARNING", "Unknown variant bogus(or xx-XX.bogus) in word three_1"},
      {AlgorithmForm::kEngineCore, "",
       "tokens { type: SEMIOTIC_CLASS cardinal { integer: '4' } }", "WARNING",
       "Unknown variant bogus (or xx-XX.bogus) in word three_1"},
      {AlgorithmForm::kPipeline, "", "tokens { type: SEMIOTIC_CLASS cardinal { integer: '4' } }",
       "WARNING", "Unknown pause duration requested: nope"},
      {AlgorithmForm::kEngineCore, "",
       "tokens { type: SEMIOTIC_CLASS cardinal { integer: '4' } }", "WARNING",
       "Unknown pause duration requested: nope"},
      {AlgorithmForm::kPipeline, "pause { duration: 0.1 name: 'short' length: PAUSE_SHORT }",
       "tokens { type: PUNCT pause_length: PAUSE_LONG }", "WARNING",
       "Unknown pause type requested"},
      {AlgorithmForm::kEngineCore, "pause { duration: 0.1 name: 'short' length: PAUSE_SHORT }",
       "tokens { type: PUNCT pause_length: PAUSE_LONG }", "WARNING",
       "Unknown pause type requested"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.log);
    const std::unique_ptr<VerbalizeGrm> verbalizer = Verbalizer(c.form, c.params);
    Utterance utterance = MakeUtterance(c.tokens);
    // Created after InitGrm and just before Run, so the check below concerns the messages of Run.
    FormLogs logs;
    EXPECT_TRUE(verbalizer->Run(&utterance, false));
    EXPECT_TRUE(logs.Only(c.form, c.severity, c.log)) << logs.Text();
  }
}

TEST_F(VerbalizeGrmTest, TheEngineCoreWritesDebugLinesWhereThePipelineNeedsTheFlag) {
  // Each line belongs to a different step: the first to the cardinal token, the second to "REDUP",
  // whose "x" is doubled to "xx", and the third to the date.
  const char* const kLines[] = {
      "Verbalizing: [type: SEMIOTIC_CLASS cardinal {",
      "Reduplication successful: xx",
      "Duplicated semiotic class of type date in code.",
  };
  // The pipeline row uses the debug threshold and still expects nothing, which shows that this
  // threshold does not govern its debug lines. The last row shows that the engine core does obey
  // it.
  const struct {
    AlgorithmForm form;
    sonel::LogLevel threshold;
    bool written;
  } kCases[] = {
      {AlgorithmForm::kPipeline, sonel::LOG_LEVEL_DEBUG, false},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_DEBUG, true},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_INFO, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    // Listing date as duplicated turns date { day: "1" } into a duplicator holding that date
    // twice, the form "ALL" has an entry for. A plain date would match nothing there.
    const std::unique_ptr<VerbalizeGrm> verbalizer =
        Verbalizer(c.form, "duplicated_message_types: 'date'");
    Utterance utterance = MakeUtterance(
        "tokens { type: SEMIOTIC_CLASS cardinal { integer: '3' } }"
        "tokens { type: SEMIOTIC_CLASS date { day: '1' } }");
    ScopedCoreLevel level(c.threshold);
    FormLogs logs;
    ASSERT_TRUE(verbalizer->Run(&utterance, false));
    // One word per token. This is an ASSERT because words(1), read next, must exist; its id
    // three_1 shows that the date went through the duplicator entry.
    ASSERT_EQ(utterance.linguistic().words_size(), 2);
    EXPECT_EQ(utterance.linguistic().words(1).id(), "three_1");
    for (const char* line : kLines) {
      // Comparing with c.written checks absence as well as presence, so a line that appears above
      // the threshold's limit fails too.
      EXPECT_EQ(logs.Has(AlgorithmForm::kEngineCore, "DEBUG", line), c.written)
          << line << "\n" << logs.Text();
      EXPECT_FALSE(logs.Mentions(AlgorithmForm::kPipeline, line)) << logs.Text();
    }
  }
}

TEST_F(VerbalizeGrmTest, WordsHangUnderTheirTokenByTheRulesOfTheForm) {
  const struct {
    AlgorithmForm form;
    int parent;       // of the new word
    int first_child;  // of the token afterwards
    bool diagnostics;
  } kCases[] = {
      // The pipeline takes the token's own index and replaces a negative
      // first child; the engine core takes the token's position and keeps
      // any first child it finds.
      {AlgorithmForm::kPipeline, 7, 1, true},
      {AlgorithmForm::kEngineCore, 1, -1, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    const std::unique_ptr<VerbalizeGrm> verbalizer = Verbalizer(c.form);
    // The second token sits at position 1 but has own_index 7, so the parent of its word tells the
    // two rules apart. With equal numbers both forms would pass either way. The first_child of -1
    // is set explicitly to show whether it gets replaced by word index 1.
    Utterance utterance = MakeUtterance(
        "tokens { type: PUNCT phrase_break: true }"
        "tokens { type: SEMIOTIC_CLASS cardinal { integer: '3' }"
        "         links { own_index: 7 first_child: -1 } }");
    // The other tests pass false here. With true, the pipeline form must leave stream diagnostics
    // behind and the engine core none.
    ASSERT_TRUE(verbalizer->Run(&utterance, true));
    const LinguisticStructure& structure = utterance.linguistic();
    ASSERT_EQ(structure.words_size(), 2);
    EXPECT_EQ(structure.words(1).links().parent(), c.parent);
    EXPECT_EQ(structure.tokens(1).links().first_child(), c.first_child);
    EXPECT_EQ(structure.tokens(1).links().last_child(), 1);
    EXPECT_EQ(utterance.diagnostics().textnorm().stream_diagnostics_size() > 0, c.diagnostics);
  }
}

TEST_F(VerbalizeGrmTest, SetupFailuresGoToTheLogOfTheForm) {
  // Has a rule, but not under the required name, so InitGrm fails on the missing "ALL" and not on
  // an empty manager.
  GrmManager without_all;
  without_all.AddFst("OTHER", new nlp_fst::StdVectorFst(grammar_testing::ByteRule({})));
  // The NOPE rows name the existing "ALL" as the main rule, so the failure comes from the
  // companion rule, parens in one row and redup in the other. The missing "ALL" is worded with
  // quotes by the pipeline and brackets by the engine core.
  const struct {
    AlgorithmForm form;
    GrmManager* grm;
    const char* params;
    const char* log;
  } kCases[] = {
      {AlgorithmForm::kPipeline, &without_all, "", "Grammar must contain FST \"ALL\""},
      {AlgorithmForm::kEngineCore, &without_all, "", "Grammar must contain FST [ALL]"},
      {AlgorithmForm::kPipeline, &grm_, "number_factorization: 'Bogus'",
       "Unknown number factorization: Bogus"},
      {AlgorithmForm::kEngineCore, &grm_, "number_factorization: 'Bogus'",
       "Unknown number factorization: Bogus"},
      {AlgorithmForm::kPipeline, &grm_, "verbalization_rule { name: 'ALL' parens: 'NOPE' }",
       "Grammar doesn't contain required rule NOPE"},
      {AlgorithmForm::kEngineCore, &grm_, "verbalization_rule { name: 'ALL' redup: 'NOPE' }",
       "Grammar doesn't contain required rule NOPE"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.log);
    TextnormParams params;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.params, &params));
    // Built by hand because Verbalizer expects InitGrm to succeed. The form and the log capture
    // must both be in place before InitGrm, which writes the message under test.
    VerbalizeGrm verbalizer;
    verbalizer.set_form(c.form);
    FormLogs logs;
    EXPECT_FALSE(verbalizer.InitGrm(*c.grm, params, phonology_, lexicon_));
    EXPECT_TRUE(logs.Only(c.form, "ERROR", c.log)) << logs.Text();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
