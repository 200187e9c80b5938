#include "speech/tts/engine/textnorm/rewrite_grm.h"

#include <android/host_log_sink.h>

#include <string>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "i18n/unicode/utf8_normalizers.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ByteRule;

// "e" + combining acute accent, and the precomposed character.
const char kDecomposed[] = "e\xcc\x81";
const char kComposed[] = "\xc3\xa9";

// Composes the one decomposed character the tests use.
bool FakeNfc(const std::string& in, std::string* out) {
  *out = in;
  // Searches from the start after each replacement; this ends because the composed form contains
  // no decomposed sequence. The length 3 counts bytes: one for "e" and two for the accent.
  for (size_t at = out->find(kDecomposed); at != std::string::npos; at = out->find(kDecomposed)) {
    out->replace(at, 3, kComposed);
  }
  return true;
}

bool FailingNfc(const std::string& /*in*/, std::string* /*out*/) { return false; }

class RewriteGrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Printable ASCII and the two bytes of the precomposed character; "x"
    // becomes a space and "_" is dropped.
    const nlp_fst::StdVectorFst rule = ByteRule({{'x', ' '}, {'_', 0}}, "\xc3\xa9");
    grm_.AddFst("REWRITE", new nlp_fst::StdVectorFst(rule));
  }
  // The normalizers are set through a free function and not on the fixture, so a fake one left in
  // place could reach the next test.
  void TearDown() override { SetUtf8Normalizers(nullptr, nullptr); }

  // The sentence of `utterance_text` after one run.
  std::string RunOn(const std::string& sentence_text, bool nfc, bool diagnostics,
                    Utterance* utterance) {
    TextnormParams params;
    params.set_normalize_to_nfc(nfc);
    RewriteGrm rewrite;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this helper
    // returns a string.
    EXPECT_TRUE(rewrite.InitGrm(params, &grm_));
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(sentence_text,
                                                              utterance->mutable_sentence()));
    EXPECT_TRUE(rewrite.Run(utterance, diagnostics));
    return utterance->sentence().ShortDebugString();
  }

  GrmManager grm_;
};

// The two failures differ in their message: an empty manager gets as far as the rule lookup, while
// a null one is refused for being absent.
TEST_F(RewriteGrmTest, InitNeedsTheRule) {
  GrmManager empty;
  RewriteGrm rewrite;
  EXPECT_EQ(rewrite.name(), "rewrite_grm");
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(rewrite.InitGrm(TextnormParams(), &empty));
  EXPECT_NE(capture.Text().find("Grammar must contain FST \"REWRITE\""), std::string::npos);
  EXPECT_FALSE(rewrite.InitGrm(TextnormParams(), nullptr));
  EXPECT_NE(capture.Text().find("No grammar manager supplied!"), std::string::npos);
}

// "xa_bxcx" becomes " ab c " in the grammar and "ab c" once stripped. The letters Say keeps its
// "x" because it has no text field. The escaped \t reaches the grammar as a real tab, which it
// rejects, so even the "x" after it stays.
TEST_F(RewriteGrmTest, RewritesTextSaysOnly) {
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(RunOn("say { text: 'xa_bxcx' } say { letters: 'xy' } say { text: 'tab\\tx' } "
                  "say { text: '' }",
                  false, false, &utterance),
            "say { text: \"ab c\" } say { letters: \"xy\" } say { text: \"tab\\tx\" } "
            "say { text: \"\" }");
  EXPECT_NE(capture.Text().find("Failed to rewrite input: [tab\tx]"), std::string::npos);
  EXPECT_FALSE(utterance.has_diagnostics());
}

// Three Says give two operations, since the cardinal one is skipped before the grammar is called.
TEST_F(RewriteGrmTest, DiagnosticsOneOperationPerTextSay) {
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  RunOn("say { text: 'ax' } say { cardinal { integer: '1' } } say { text: 'b\\t' }", false, true,
        &utterance);
  const TextnormDiagnostics& diagnostics = utterance.diagnostics().textnorm();
  ASSERT_EQ(diagnostics.stream_diagnostics_size(), 1);
  const StreamDiagnostics& stream = diagnostics.stream_diagnostics(0);
  EXPECT_EQ(stream.component(), "rewrite_grm");
  ASSERT_EQ(stream.operation_size(), 2);
  // The result keeps its trailing space because it is recorded before the stripping.
  EXPECT_EQ(stream.operation(0).grm_application_diagnostic().ShortDebugString(),
            "rule: \"REWRITE\" input: \"ax\" result: \"a \" accepted: true");
  EXPECT_EQ(stream.operation(1).grm_application_diagnostic().rule(), "REWRITE");
  EXPECT_EQ(stream.operation(1).grm_application_diagnostic().input(), "b\t");
  // A rejected rewrite is recorded too, with its input, and differs by the accepted flag.
  EXPECT_FALSE(stream.operation(1).grm_application_diagnostic().accepted());
}

TEST_F(RewriteGrmTest, NormalizesToNfcFirst) {
  SetUtf8Normalizers(FakeNfc, nullptr);
  android_host::ScopedLogCapture capture;
  const std::string decomposed = kDecomposed;
  const std::string composed = kComposed;
  {
    // Without the switch the grammar sees the combining accent and rejects.
    Utterance utterance;
    RunOn("say { text: 'caf" + decomposed + "' }", false, false, &utterance);
    EXPECT_EQ(utterance.sentence().say(0).text(), "caf" + decomposed);
  }
  {
    Utterance utterance;
    // The accent is composed first, which the grammar accepts; the "x" then becomes a trailing
    // space and is stripped.
    RunOn("say { text: 'caf" + decomposed + "x' }", true, false, &utterance);
    EXPECT_EQ(utterance.sentence().say(0).text(), "caf" + composed);
  }
  {
    // Rejected after normalization: the text as it came.
    Utterance utterance;
    // The tab causes the rejection, and the composed copy is dropped with it, so the Say still
    // holds the three-byte form.
    RunOn("say { text: 'caf" + decomposed + "\\t' }", true, false, &utterance);
    EXPECT_EQ(utterance.sentence().say(0).text(), "caf" + decomposed + "\t");
  }
}

// A failed normalization costs only a warning: the rule still runs on the raw text, turning "axb"
// into "a b".
TEST_F(RewriteGrmTest, FailedNormalizationRewritesTheTextAsItCame) {
  SetUtf8Normalizers(FailingNfc, nullptr);
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  RunOn("say { text: 'axb' }", true, false, &utterance);
  EXPECT_EQ(utterance.sentence().say(0).text(), "a b");
  EXPECT_NE(capture.Text().find("Failed to normalize input to NFC: [axb]"), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
