// The two utterance converter stages in a pipeline built from a text
// definition.
#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// Engine core -> pipeline -> engine core; both stages get parameters they
// must ignore.
constexpr char kRoundTrip[] = R"(
  stream { name: "input" classname: "CopyStream" }
  stream {
    name: "to_pipeline" classname: "Sonel2ToNewUtteranceConverterStream"
    params { [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_AUDIO_FINISHED } }
  }
  stream {
    name: "to_engine_core" classname: "NewUtteranceToSonel2ConverterStream"
    params { [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_SIGNAL } }
  }
  connect { from: "input" to: "to_pipeline" }
  connect { from: "to_pipeline" to: "to_engine_core" }
)";

// Fixture that builds a pipeline from text, feeds it one message and lets a test read any stage by
// name. Reading is by pull: a read of "to_engine_core" makes that stage read "to_pipeline", which
// in turn reads "input", so results and errors of earlier stages surface at the stage the test
// asked for.
class ConverterStreamsTest : public testing::Test {
 protected:
  // Builds `definition` and connects a source of the one message `input`.
  template <typename T>
  void Build(const char* definition, const T& input) {
    mirel::PipelineDef def;
    ASSERT_TRUE(TextFormat::ParseFromString(definition, &def));
    mirel::ResourceManager* global = nullptr;
    ASSERT_TRUE(mirel::PipelineBuilder::LoadResources(def, {}, &global).ok());
    // The old pipeline goes before the resource manager it was built over, which matters when a
    // test calls Build a second time, as Failures does.
    pipeline_.reset(new mirel::Pipeline);
    global_.reset(global);
    const Res res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, mirel::Params(),
                                                          global_.get(),
                                                          std::make_shared<mirel::Logger>());
    ASSERT_TRUE(res.ok()) << res.message();
    // The source feeds the stage named "input", a CopyStream in kRoundTrip. T may be a type the
    // next stage does not accept, which is how a type mismatch is provoked.
    ASSERT_TRUE(
        pipeline_->ConnectInput(std::make_shared<SingleMessageInputStream<T>>(input), "input").ok());
  }

  Res Read(const std::string& stream_name, std::shared_ptr<const mirel::Object>* out) {
    std::shared_ptr<mirel::InputStream> stream;
    const Res res = pipeline_->GetInputStream(stream_name, &stream);
    if (!res.ok()) return res;
    return stream->Read(out);
  }

  std::unique_ptr<mirel::ResourceManager> global_;
  // Declared after global_ and therefore destroyed before it, so the resources outlive the
  // pipeline that uses them.
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

// Converts a small utterance to the pipeline form and back, and requires the result to equal the
// input field by field. The items link to each other by index, so a lost or reordered item would
// show up as a difference.
TEST_F(ConverterStreamsTest, RoundTripGivesBackTheItems) {
  sonel::UtteranceP input;
  ASSERT_TRUE(TextFormat::ParseFromString(
      "id: 12 input { say { text: 'Hello' } } "
      "tokens { name: 'Hello' first_daughter: 0 last_daughter: 0 } "
      "words { parent: 0 id: 'hello' first_daughter: 0 last_daughter: 1 } "
      "syllables { parent: 0 first_daughter: 0 last_daughter: 1 stress: 2 } "
      "syllables { parent: 0 first_daughter: 2 last_daughter: 2 stress: 1 tone: 0 } "
      "phonemes { parent: 0 name: 'hh' } phonemes { parent: 0 name: 'ah' vowel: true } "
      "phonemes { parent: 1 name: 'l' stats { score: 0.5 } }",
      &input));
  Build(kRoundTrip, input);
  std::shared_ptr<const mirel::Object> object;
  ASSERT_TRUE(Read("to_engine_core", &object).ok());
  const auto* output = dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(object.get());
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(MessageDifferencer::Equals(input, output->message()))
      << output->message().ShortDebugString();
  // The source holds a single message, so the second read has to carry the end through both
  // converters.
  EXPECT_EQ(Read("to_engine_core", &object).code(), mirel::END_OF_STREAM);
}

// Reads the middle stage directly, so the second converter takes no part. The expected text shows
// what the first one adds to a lone word: an empty sentence, and links holding the word's own
// index, 0 for the first.
TEST_F(ConverterStreamsTest, PipelineFormInBetween) {
  sonel::UtteranceP input;
  input.add_words()->set_id("w");
  Build(kRoundTrip, input);
  std::shared_ptr<const mirel::Object> object;
  ASSERT_TRUE(Read("to_pipeline", &object).ok());
  const auto* output = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->message().ShortDebugString(),
            "sentence { } linguistic { words { links { own_index: 0 } id: \"w\" } }");
}

TEST_F(ConverterStreamsTest, Failures) {
  android_host::ScopedLogCapture log;
  {
    SCOPED_TRACE("a pipeline utterance where an engine-core one is expected");
    // The copy stage passes the wrong type on, "to_pipeline" rejects it, and "to_engine_core"
    // returns that error unchanged. The message therefore names "to_pipeline" although the last
    // stage was read.
    Build(kRoundTrip, Utterance());
    std::shared_ptr<const mirel::Object> object;
    const Res res = Read("to_engine_core", &object);
    EXPECT_EQ(res.code(), mirel::UNEXPECTED_INPUT);
    EXPECT_NE(std::string(res.message()).find("to_pipeline didn't receive speech.sonel.UtteranceP"),
              std::string::npos)
        << res.message();
    // A failed read must not write its output.
    EXPECT_EQ(object, nullptr);
  }
  {
    SCOPED_TRACE("a conversion that fails");
    sonel::UtteranceP input;
    // A stress of 12 is a value the converter does not know, so the first conversion fails. The
    // returned status says only which stage failed; the reason is found in the log.
    input.add_syllables()->set_stress(12);
    Build(kRoundTrip, input);
    std::shared_ptr<const mirel::Object> object;
    const Res res = Read("to_engine_core", &object);
    EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
    EXPECT_EQ(std::string(res.message()), "to_pipeline: Failed to process proto!");
    EXPECT_NE(log.Text().find("Unknown stress value"), std::string::npos);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
