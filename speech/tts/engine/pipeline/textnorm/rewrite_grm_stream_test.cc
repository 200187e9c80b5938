/*
 * Drives the rewriting stage through a real pipeline, with grammar archives and configurations
 * written to a scratch directory. SetUp loads them into one resource manager, Build makes a
 * pipeline on top of it with the references under test, and Rewrite feeds in a sentence and reads
 * back the result. The installed normalizer is state that outlives the fixture, so TearDown resets
 * it.
 */
#include "speech/tts/engine/pipeline/textnorm/rewrite_grm_stream.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ArchiveEntry;
using grammar_testing::ByteRule;
using grammar_testing::FstBytes;
using grammar_testing::STTableBytes;

// Composes "e" + combining acute accent; the only decomposed text used here.
bool FakeNfc(const std::string& in, std::string* out) {
  *out = in;
  // The sequence is three bytes and its replacement two: "cafe" plus the accent matches at index 3
  // and shrinks from 6 bytes to 5. Only the first occurrence is composed.
  const size_t at = out->find("e\xcc\x81");
  if (at != std::string::npos) out->replace(at, 3, "\xc3\xa9");
  return true;
}

// Resources: two grammars (with and without "REWRITE") and two engine
// configurations (NFC on; no textnorm part).
constexpr char kResources[] =
    "resource { name: 'grammar' classname: 'GrmManager' params { "
    "  [speech.tts.GrmFarResourceParams.id] { data_source { path: 'rewrite.far' } } } }\n"
    "resource { name: 'other_grammar' classname: 'GrmManager' params { "
    "  [speech.tts.GrmFarResourceParams.id] { data_source { path: 'other.far' } } } }\n"
    "resource { name: 'nfc_config' classname: 'EngineConfig' params { "
    "  [speech.tts.DataSourceParams.id] { path: 'nfc.textproto' } } }\n"
    "resource { name: 'plain_config' classname: 'EngineConfig' params { "
    "  [speech.tts.DataSourceParams.id] { path: 'plain.textproto' } } }\n";

// The references are pasted inside the extension's braces, so an empty string gives a stage whose
// reference names are all unset.
std::string Definition(const std::string& references) {
  return std::string(kResources) +
         "stream { name: 'rewrite' classname: 'RewriteGrmStream' params { "
         "[speech.tts.ResourceReferenceParams.id] { " +
         references + " } } }\n";
}

class RewriteGrmStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "x" becomes a space, "_" is dropped; bytes 0xc3 and 0xa9 pass.
    const nlp_fst::StdVectorFst rule = ByteRule({{'x', ' '}, {'_', 0}}, "\xc3\xa9");
    // Both archives hold the same rule and differ in its name, so the failure with other.far comes
    // from the missing REWRITE entry alone.
    dir_.Write("rewrite.far", STTableBytes({{"REWRITE", FstBytes(rule)}}));
    dir_.Write("other.far", STTableBytes({{"TOKENIZE_AND_CLASSIFY", FstBytes(rule)}}));
    dir_.Write("nfc.textproto", "textnorm { normalize_to_nfc: true }");
    dir_.Write("plain.textproto", "");
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(Definition(""), &def_));
    android_host::ScopedLogCapture capture;  // the loaders' progress lines
    // The files above must be written first, since the resource paths are looked up in this
    // directory.
    ASSERT_TRUE(mirel::PipelineBuilder::LoadResources(def_, {dir_.path()}, &global_).ok());
    SetUtf8Normalizers(FakeNfc, nullptr);
  }
  void TearDown() override {
    // Undoes the installation in SetUp, so that FakeNfc does not leak into later tests.
    SetUtf8Normalizers(nullptr, nullptr);
    // Still null if SetUp stopped before loading, in which case delete does nothing.
    delete global_;
  }

  // Builds the pipeline with the stage's references for one request.
  Res Build(const std::string& references, bool diagnostics, mirel::Pipeline* pipeline) {
    mirel::PipelineDef def;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(Definition(references), &def));
    // The definition text carries the resources too; they are already loaded in global_, so only
    // the stream is kept for this build.
    def.clear_resource();
    mirel::Params request;
    request.MutableExtension(SessionParams::id)->set_generate_diagnostics(diagnostics);
    return mirel::PipelineBuilder::BuildPipeline(pipeline, def, request, global_,
                                                 std::make_shared<mirel::Logger>());
  }

  // The sentence the stage makes of `sentence_text`; "" when the read fails.
  std::string Rewrite(mirel::Pipeline* pipeline, const std::string& sentence_text) {
    Sentence sentence;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(sentence_text, &sentence));
    EXPECT_TRUE(pipeline
                    ->ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                                   "rewrite")
                    .ok());
    std::shared_ptr<mirel::InputStream> stage;
    EXPECT_TRUE(pipeline->GetInputStream("rewrite", &stage).ok());
    std::shared_ptr<const mirel::Object> object;
    if (!stage->Read(&object).ok()) return "";
    const auto* out = dynamic_cast<const mirel::MessageObject<Sentence>*>(object.get());
    EXPECT_NE(out, nullptr);
    // One sentence in must give exactly one out, so the second read has to find the end of the
    // stream.
    EXPECT_EQ(stage->Read(&object).code(), mirel::END_OF_STREAM);
    return out == nullptr ? "" : out->message().ShortDebugString();
  }

  file::ScratchDir dir_;
  mirel::PipelineDef def_;
  mirel::ResourceManager* global_ = nullptr;
};

TEST_F(RewriteGrmStreamTest, RewritesWithAndWithoutDiagnostics) {
  for (bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics);
    mirel::Pipeline pipeline;
    ASSERT_TRUE(Build("grm_far_ref: 'grammar' engine_config_ref: 'plain_config'", diagnostics,
                      &pipeline)
                    .ok());
    android_host::ScopedLogCapture capture;
    // The rule alone turns "x_hixthere" into " hi there": the first x becomes a space, the
    // underscore goes and the second x becomes a space. The expected result lacks the leading
    // space. The letters field is left alone, and the tab, which the rule does not accept, leaves
    // its text unchanged with a log message.
    EXPECT_EQ(Rewrite(&pipeline,
                      "say { text: 'x_hixthere' } say { letters: 'x' } say { text: 'no\\t' }"),
              "say { text: \"hi there\" } say { letters: \"x\" } say { text: \"no\\t\" }");
    EXPECT_NE(capture.Text().find("Failed to rewrite input: [no\t]"), std::string::npos);
  }
}

TEST_F(RewriteGrmStreamTest, NormalizationFromTheEngineConfiguration) {
  const struct {
    const char* config;
    const char* text;
  } cases[] = {
      {"nfc_config", "say { text: \"caf\\303\\251\" }"},
      {"plain_config", "say { text: \"cafe\\314\\201\" }"},  // rejected, kept
  };
  // The same decomposed input runs both times. With NFC on, bytes 65 cc 81 become c3 a9, which the
  // rule passes; without it, cc and 81 reach the rule, which refuses them, so the text stays as
  // written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    mirel::Pipeline pipeline;
    ASSERT_TRUE(Build(std::string("grm_far_ref: 'grammar' engine_config_ref: '") + c.config + "'",
                      false, &pipeline)
                    .ok());
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(Rewrite(&pipeline, "say { text: 'cafe\\314\\201' }"), c.text);
  }
}

TEST_F(RewriteGrmStreamTest, InitFailures) {
  // The cases fail at successive steps of Init: the grammar fetch, the configuration fetch
  // (missing, then of the wrong type) and last the rewriter's own set-up, after both fetches have
  // succeeded.
  const struct {
    const char* what;
    const char* references;
    int code;
    const char* message;
  } cases[] = {
      {"no references", "", mirel::RESOURCE_NOT_DEFINED, ""},
      {"no engine configuration", "grm_far_ref: 'grammar'", mirel::RESOURCE_NOT_DEFINED, ""},
      {"the grammar named as configuration", "grm_far_ref: 'grammar' engine_config_ref: 'grammar'",
       mirel::RESOURCE_TYPE_MISMATCH, ""},
      {"a grammar without REWRITE",
       "grm_far_ref: 'other_grammar' engine_config_ref: 'plain_config'",
       speech::TTS_INITIALIZATION_ERROR, "Failed to initialize rewrite!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mirel::Pipeline pipeline;
    android_host::ScopedLogCapture capture;
    const Res res = Build(c.references, false, &pipeline);
    EXPECT_EQ(res.code(), c.code);
    // An empty message in the table means that only the code is compared.
    if (*c.message != '\0') {
      EXPECT_STREQ(res.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
