/*
 * Tests the GrmAlgorithm base through a minimal subclass and a small grammar of two byte rules.
 * The fixture fills a GrmManager that each test lends to its algorithms, and log captures show
 * which messages a call wrote and to which log. The cases cover set-up checks, the texts of both
 * forms, the grouping of diagnostics, and composition and printing, including inputs that no rule
 * path accepts.
 */
#include "speech/tts/engine/textnorm/grm_algorithm.h"

#include <android/host_log_sink.h>

#include <string>

#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ByteRule;

// Run is pure virtual in the base, so a stub is needed to create an object; the tests call the
// base's methods directly.
class TestAlgorithm : public GrmAlgorithm {
 public:
  explicit TestAlgorithm(const std::string& name) : GrmAlgorithm(name) {}
  bool Run(Utterance* /*utterance*/, bool /*diagnostics*/) const override { return true; }
};

int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  // Moves on by one character, not by the length of the piece, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

class GrmAlgorithmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A_TO_B turns 'a' into 'b' and passes other letters through, as "abca" to "bbcb" below shows.
    // A tab is outside what it accepts, which gives the tests their rejected input.
    grm_.AddFst("A_TO_B", new nlp_fst::StdVectorFst(ByteRule({{'a', 'b'}})));
    // A target of 0 is the epsilon label, so the rule deletes each 'a'.
    grm_.AddFst("DROP_A", new nlp_fst::StdVectorFst(ByteRule({{'a', 0}})));
  }

  GrmManager grm_;
};

TEST_F(GrmAlgorithmTest, Init) {
  // The first two rows expect the same message with and without a required rule, which pins the
  // order of the checks: manager first, rule second. An empty log text means that Init must write
  // nothing.
  const struct {
    const char* what;
    bool with_grm;
    const char* required;
    bool ok;
    const char* log;
  } cases[] = {
      {"no manager, no rule required", false, "", false, "No grammar manager supplied!"},
      {"no manager", false, "A_TO_B", false, "No grammar manager supplied!"},
      {"no rule required", true, "", true, ""},
      {"the rule is there", true, "A_TO_B", true, ""},
      {"the rule is missing", true, "REWRITE", false, "Grammar must contain FST \"REWRITE\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestAlgorithm algorithm("test");
    if (c.with_grm) algorithm.set_grm(&grm_);
    algorithm.set_required_fst_name(c.required);
    // Opened after the set-up calls, so the text compared below comes from Init and HasGrm alone.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(algorithm.Init(), c.ok);
    EXPECT_EQ(algorithm.HasGrm(), c.with_grm);
    if (*c.log == '\0') {
      EXPECT_EQ(capture.Text(), "");
    } else {
      EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    }
  }
}

TEST_F(GrmAlgorithmTest, RuleChecks) {
  TestAlgorithm algorithm("test");
  // The empty name is accepted before the manager is looked at, so an unset optional rule passes
  // even this early.
  EXPECT_TRUE(algorithm.CheckOptionalRule(""));  // without a manager
  algorithm.set_grm(&grm_);
  EXPECT_TRUE(algorithm.HasRule("A_TO_B"));
  EXPECT_TRUE(algorithm.CheckOptionalRule("DROP_A"));
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(algorithm.CheckRule("CLASSIFY"));
  EXPECT_FALSE(algorithm.CheckOptionalRule("CLASSIFY"));
  // One line from CheckRule and one from CheckOptionalRule, which passes a name that is not empty
  // on to it.
  EXPECT_EQ(Count(capture.Text(), "Grammar doesn't contain required rule CLASSIFY"), 2);
}

// The engine-core form writes the base's messages to the engine-core log
// with its own texts and records no diagnostics.
TEST_F(GrmAlgorithmTest, EachFormWritesTheBaseMessagesToItsOwnLog) {
  struct Case {
    AlgorithmForm form;
    const char* missing_required;
    const char* missing_rule;
    const char* missing_fst;
  };
  // The forms differ only in the message for the required rule: quotes around the name in the
  // pipeline, square brackets in the engine core.
  const Case cases[] = {
      {AlgorithmForm::kPipeline, "Grammar must contain FST \"REWRITE\"",
       "Grammar doesn't contain required rule CLASSIFY", "Failed to find input FST CLASSIFY"},
      {AlgorithmForm::kEngineCore, "Grammar must contain FST [REWRITE]",
       "Grammar doesn't contain required rule CLASSIFY", "Failed to find input FST CLASSIFY"},
  };
  for (const Case& c : cases) {
    TestAlgorithm algorithm("test");
    algorithm.set_form(c.form);
    {
      // The inner block ends this capture before the next one starts. Both would use the one
      // engine-core callback and the same static list of lines, which the constructor clears and
      // the destructor detaches.
      form_testing::FormLogs logs;
      EXPECT_FALSE(algorithm.Init());
      EXPECT_TRUE(logs.Only(c.form, "ERROR", "No grammar manager supplied!")) << logs.Text();
    }
    algorithm.set_grm(&grm_);
    form_testing::FormLogs logs;
    EXPECT_FALSE(algorithm.InitRequiring("REWRITE"));
    // Only also demands that the other log lacks the text, so a message sent to both logs would
    // fail here.
    EXPECT_TRUE(logs.Only(c.form, "ERROR", c.missing_required)) << logs.Text();
    EXPECT_FALSE(algorithm.CheckRule("CLASSIFY"));
    EXPECT_TRUE(logs.Only(c.form, "ERROR", c.missing_rule)) << logs.Text();
    nlp_fst::StdVectorFst input;
    nlp_fst::StdVectorFst output;
    ASSERT_TRUE(algorithm.StringToFst("a", &input));
    EXPECT_FALSE(algorithm.Compose("CLASSIFY", &input, &output));
    EXPECT_TRUE(logs.Only(c.form, "ERROR", c.missing_fst)) << logs.Text();
    // A new FST has no start state and hence no path, which is the case that PathToString reports
    // as an error.
    nlp_fst::StdVectorFst empty;
    std::string text;
    EXPECT_FALSE(algorithm.FstToString(empty, &text));
    EXPECT_TRUE(logs.Only(c.form, "ERROR", "Failed to print FST to string.")) << logs.Text();
    Utterance utterance;
    // Compares two truth values: a pointer is expected in the pipeline form, and null in the
    // engine core even though recording is asked for.
    EXPECT_EQ(algorithm.GetDiagnostics(&utterance, true) != nullptr,
              c.form == AlgorithmForm::kPipeline);
  }
}

TEST_F(GrmAlgorithmTest, DiagnosticsGroupConsecutiveOperations) {
  TestAlgorithm a("a");
  TestAlgorithm b("b");
  a.set_grm(&grm_);
  b.set_grm(&grm_);
  Utterance utterance;
  EXPECT_EQ(a.GetDiagnostics(&utterance, false), nullptr);
  // Asking with recording off must not create the field as a side effect.
  EXPECT_FALSE(utterance.has_diagnostics());
  TextnormDiagnostics* diagnostics = a.GetDiagnostics(&utterance, true);
  ASSERT_EQ(diagnostics, utterance.mutable_diagnostics()->mutable_textnorm());

  std::string out;
  EXPECT_TRUE(a.RewriteBytes("A_TO_B", "aa", "", &out, diagnostics));
  EXPECT_EQ(out, "bb");
  EXPECT_FALSE(a.RewriteBytes("A_TO_B", "a\tb", "", &out, diagnostics));
  // Still the result of the first rewrite: the rejected call left the string alone, and "bb" is
  // also what gets recorded as its result.
  EXPECT_EQ(out, "bb");
  ASSERT_EQ(diagnostics->stream_diagnostics_size(), 1);
  EXPECT_EQ(diagnostics->stream_diagnostics(0).operation_size(), 2);
  // The entry of b comes between two runs of a, so the next operation of a has to open a third
  // entry and not join the first.
  b.LogCodeRewrite("note", diagnostics);
  a.LogCodeRewrite("again", diagnostics);
  // A null pointer records nothing; the expected message below has no trace of this call, nor of
  // the failed rewrite that follows.
  a.LogCodeRewrite("note", nullptr);
  {
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(a.RewriteBytes("MISSING", "x", "", &out, nullptr));
  }

  // Built by hand as three entries: a with an accepted and a rejected rewrite, b with one note,
  // and a again with one note.
  TextnormDiagnostics expected;
  auto* first = expected.add_stream_diagnostics();
  first->set_component("a");
  auto* accepted = first->add_operation()->mutable_grm_application_diagnostic();
  accepted->set_rule("A_TO_B");
  accepted->set_input("aa");
  accepted->set_result("bb");
  accepted->set_accepted(true);
  auto* rejected = first->add_operation()->mutable_grm_application_diagnostic();
  rejected->set_rule("A_TO_B");
  rejected->set_input("a\tb");
  rejected->set_result("bb");
  rejected->set_accepted(false);
  auto* second = expected.add_stream_diagnostics();
  second->set_component("b");
  second->add_operation()->set_code_diagnostic("note");
  auto* third = expected.add_stream_diagnostics();
  third->set_component("a");
  third->add_operation()->set_code_diagnostic("again");
  // Comparing the full text catches extra entries and fields as well as wrong values.
  EXPECT_EQ(diagnostics->DebugString(), expected.DebugString());
}

TEST_F(GrmAlgorithmTest, ComposeAndPrint) {
  TestAlgorithm algorithm("test");
  algorithm.set_grm(&grm_);
  nlp_fst::StdVectorFst input;
  ASSERT_TRUE(algorithm.StringToFst("abca", &input));
  nlp_fst::StdVectorFst output;
  ASSERT_TRUE(algorithm.Compose("A_TO_B", &input, &output));
  std::string text;
  ASSERT_TRUE(algorithm.FstToString(output, &text));
  EXPECT_EQ(text, "bbcb");
  // Composition keeps the input labels next to the rewritten ones, so the original text can be
  // read back from the same FST.
  ASSERT_TRUE(algorithm.FstToString(output, &text, true));
  EXPECT_EQ(text, "abca");

  // Only epsilon output labels: the empty text.
  ASSERT_TRUE(algorithm.StringToFst("aa", &input));
  ASSERT_TRUE(algorithm.Compose("DROP_A", &input, &output));
  // A value set beforehand shows that the empty text is really written and not just left over.
  text = "x";
  ASSERT_TRUE(algorithm.FstToString(output, &text));
  EXPECT_EQ(text, "");

  // No path: an empty result is still a successful composition.
  ASSERT_TRUE(algorithm.StringToFst("a\t", &input));
  ASSERT_TRUE(algorithm.Compose("A_TO_B", &input, &output));
  EXPECT_EQ(output.Start(), nlp_fst::kNoStateId);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(algorithm.FstToString(output, &text));
  EXPECT_NE(capture.Text().find("Failed to print FST to string."), std::string::npos);
}

TEST_F(GrmAlgorithmTest, ComposeWithAnUnknownRuleLeavesTheOutput) {
  TestAlgorithm algorithm("test");
  algorithm.set_grm(&grm_);
  nlp_fst::StdVectorFst input;
  ASSERT_TRUE(algorithm.StringToFst("ab", &input));
  nlp_fst::StdVectorFst output;
  // Filled beforehand, so that any write to the output on the failing path would show when it is
  // printed below.
  ASSERT_TRUE(algorithm.StringToFst("kept", &output));
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(algorithm.Compose("NOPE", &input, &output));
  EXPECT_NE(capture.Text().find("Failed to find input FST NOPE"), std::string::npos);
  std::string text;
  ASSERT_TRUE(algorithm.FstToString(output, &text));
  EXPECT_EQ(text, "kept");
}

TEST_F(GrmAlgorithmTest, RewriteRecordsTheBestPath) {
  TestAlgorithm algorithm("test");
  algorithm.set_grm(&grm_);
  Utterance utterance;
  TextnormDiagnostics* diagnostics = algorithm.GetDiagnostics(&utterance, true);
  nlp_fst::StdVectorFst input;
  nlp_fst::StdVectorFst output;
  ASSERT_TRUE(algorithm.StringToFst("aXa", &input));
  ASSERT_TRUE(algorithm.Rewrite("A_TO_B", input, "", "", &output, diagnostics));
  const GrmApplicationDiagnostics& first =
      diagnostics->stream_diagnostics(0).operation(0).grm_application_diagnostic();
  // This text comes from the input side of the output FST, not from the FST passed in; here they
  // agree because the rule accepts the whole of "aXa".
  EXPECT_EQ(first.input(), "aXa");
  EXPECT_EQ(first.result(), "bXb");
  EXPECT_TRUE(first.accepted());

  // An output without a path: each of the two prints logs its failure.
  ASSERT_TRUE(algorithm.StringToFst("a\t", &input));
  android_host::ScopedLogCapture capture;
  algorithm.Rewrite("A_TO_B", input, "", "", &output, diagnostics);
  // One failure for the input side and one for the output side, each printed by its own call.
  EXPECT_EQ(Count(capture.Text(), "Failed to print FST to string."), 2);
  // The same algorithm wrote last, so the second operation joins entry 0 at index 1, even though
  // it has no text to show.
  ASSERT_EQ(diagnostics->stream_diagnostics(0).operation_size(), 2);
  const GrmApplicationDiagnostics& second =
      diagnostics->stream_diagnostics(0).operation(1).grm_application_diagnostic();
  EXPECT_EQ(second.rule(), "A_TO_B");
  EXPECT_EQ(second.input(), "");
  EXPECT_EQ(second.result(), "");
}

TEST_F(GrmAlgorithmTest, MessagesOnOneLine) {
  TestAlgorithm algorithm("test");
  Token token;
  // The last letter is two bytes in UTF-8; finding them unchanged below shows that the printer
  // does not turn them into octal escapes.
  token.set_name("caf\xc3\xa9");
  token.set_type(Token::PUNCT);
  const std::string text = algorithm.ToString(token);
  EXPECT_NE(text.find("name: \"caf\xc3\xa9\""), std::string::npos) << text;
  EXPECT_NE(text.find("type: PUNCT"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
  Word word;
  word.set_id("w");
  EXPECT_NE(algorithm.WordToString(word).find("id: \"w\""), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
