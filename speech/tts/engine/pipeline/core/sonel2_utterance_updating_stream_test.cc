// Stages on the two engine-core utterance bases, in a pipeline built from a
// text definition.
#include "speech/tts/engine/pipeline/core/sonel2_utterance_updating_stream.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"

namespace speech {
namespace tts {

// Inserts a token named "first" before the others; fails (after editing)
// for the filename "fail".
class TestInsertTokenStream : public Sonel2UtteranceUpdatingStream {
 public:
  // The insertion comes before the filename check on purpose: a failing call leaves an edited
  // working copy behind, which must not reach the output or the input.
  bool ModifyUtterance(sonel::Utterance* utterance) const override {
    utterance->InsertToken(0)->set_name("first");
    return utterance->utterance_proto().filename() != "fail";
  }
};

// Removes the word the lexicon reference names (by index) with everything
// below it, and records the references and session options it got.
class TestRemoveWordStream : public Sonel2UtteranceResourceReferenceStream {
 public:
  Res InitFromResources(const ResourceReferenceParams& references) override {
    // The reference has to be a decimal word index such as "0"; std::stoi throws on text that does
    // not start with a number.
    word_ = std::stoi(references.lexicon_ref());
    return Res(0);
  }
  bool ModifyUtterance(sonel::Utterance* utterance) const override {
    // The integrity check runs only after a successful removal, so a bad index and a damaged
    // utterance both fail the read.
    return utterance->RemoveWord(word_) && utterance->CheckIntegrity();
  }
  const SessionParams& session_params() const { return session_params_; }

 private:
  int word_ = 0;
};

// Registration lets the pipeline builder create the stages from the classname strings in
// kPipeline, which must match these names.
REGISTER_CLASS(TestInsertTokenStream);
REGISTER_CLASS(TestRemoveWordStream);

namespace {

using google::protobuf::TextFormat;

// The insertion runs before the removal. Adding a token does not renumber the words, so
// lexicon_ref "0" still means the first word of the input.
constexpr char kPipeline[] = R"(
  stream { name: "input" classname: "CopyStream" }
  stream { name: "insert" classname: "TestInsertTokenStream" }
  stream {
    name: "remove" classname: "TestRemoveWordStream"
    params { [speech.tts.ResourceReferenceParams.id] { lexicon_ref: "0" } }
  }
  connect { from: "input" to: "insert" }
  connect { from: "insert" to: "remove" }
)";

// Two tokens of one word each; the first word has two syllables.
constexpr char kUtterance[] =
    "tokens { first_daughter: 0 last_daughter: 0 } tokens { first_daughter: 1 last_daughter: 1 } "
    "words { parent: 0 first_daughter: 0 last_daughter: 1 } "
    "words { parent: 1 first_daughter: 2 last_daughter: 2 } "
    "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
    "syllables { parent: 0 first_daughter: 1 last_daughter: 1 } "
    "syllables { parent: 1 first_daughter: 2 last_daughter: 2 } "
    "phonemes { parent: 0 name: 'a' } phonemes { parent: 1 name: 'b' } "
    "phonemes { parent: 2 name: 'c' }";

// Builds the pipeline of kPipeline around one input message and reads from its stages by name.
class Sonel2StageBasesTest : public testing::Test {
 protected:
  // Checks parsing with EXPECT because the fatal ASSERT macros return without a value and so do
  // not compile in a function that returns Res.
  Res Build(const sonel::UtteranceP& input) {
    mirel::PipelineDef def;
    EXPECT_TRUE(TextFormat::ParseFromString(kPipeline, &def));
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def, {}, &global);
    if (!res.ok()) return res;
    // The fixture takes ownership of the raw pointer that LoadResources filled in; BuildPipeline
    // below only borrows it.
    global_.reset(global);
    pipeline_.reset(new mirel::Pipeline);
    res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, mirel::Params(),
                                                global_.get(), std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    // The message source is attached last, to the "input" stage, which has no incoming connect
    // line in the definition.
    return pipeline_->ConnectInput(
        std::make_shared<SingleMessageInputStream<sonel::UtteranceP>>(input), "input");
  }

  // Reading is a pull: a Read of "remove" asks "insert", which asks "input", which asks the
  // message source, so one call drives the whole chain.
  Res Read(const std::string& stream_name, std::shared_ptr<const mirel::Object>* out) {
    std::shared_ptr<mirel::InputStream> stream;
    const Res res = pipeline_->GetInputStream(stream_name, &stream);
    if (!res.ok()) return res;
    return stream->Read(out);
  }

  // Declared before pipeline_, so it is destroyed after it and the resources outlive the stages
  // built with them.
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

TEST_F(Sonel2StageBasesTest, StagesEditTheUtteranceInAPipeline) {
  sonel::UtteranceP input;
  ASSERT_TRUE(TextFormat::ParseFromString(kUtterance, &input));
  ASSERT_TRUE(Build(input).ok());
  std::shared_ptr<const mirel::Object> object;
  ASSERT_TRUE(Read("remove", &object).ok());
  // The cast gives null for an object of another message type, which the next assertion turns into
  // a failure instead of a crash.
  const auto* output = dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(object.get());
  ASSERT_NE(output, nullptr);
  // The new token moved the words' parents up; the first word went with
  // its two syllables and phonemes.
  sonel::UtteranceP expected;
  // What remains is renumbered from 0: word 1, syllable 2 and phoneme 2 ('c') each become index 0.
  // The word's parent goes from token 1 to token 2 because of the inserted token, and the token
  // that lost its word stays at index 1 without daughters.
  ASSERT_TRUE(TextFormat::ParseFromString(
      "tokens { name: 'first' } tokens { } tokens { first_daughter: 0 last_daughter: 0 } "
      "words { parent: 2 first_daughter: 0 last_daughter: 0 } "
      "syllables { parent: 0 first_daughter: 0 last_daughter: 0 } "
      "phonemes { parent: 0 name: 'c' }",
      &expected));
  // Comparing the printed text covers which fields are set as well as their values, and a failure
  // shows both utterances in readable form.
  EXPECT_EQ(output->message().ShortDebugString(), expected.ShortDebugString());
}

// Runs the stage by hand, without a pipeline or Init, since this base takes nothing from the
// parameters.
TEST_F(Sonel2StageBasesTest, AFailedEditFailsTheReadAndKeepsTheInput) {
  sonel::UtteranceP input;
  input.set_filename("fail");
  auto source = std::make_shared<SingleMessageInputStream<sonel::UtteranceP>>(input);
  auto stage = std::make_shared<TestInsertTokenStream>();
  stage->set_name("insert");
  ASSERT_TRUE(stage->Connect(source).ok());
  std::shared_ptr<const mirel::Object> object;
  const Res res = stage->Read(&object);
  EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
  EXPECT_STREQ(res.message(), "insert: Failed to process proto!");
  // A failed read leaves the output pointer as it was, here null.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(input.tokens_size(), 0);
}

TEST_F(Sonel2StageBasesTest, InitNeedsResourceReferences) {
  TestRemoveWordStream stage;
  stage.set_name("remove");
  // Empty parameters lack the extension, so Init returns before InitFromResources and the missing
  // reference is never parsed.
  Res res = stage.Init(mirel::Params());
  EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
  EXPECT_STREQ(res.message(), "remove: This stream expects resource reference params!");

  mirel::Params params;
  params.MutableExtension(ResourceReferenceParams::id)->set_lexicon_ref("1");
  ASSERT_TRUE(stage.Init(params).ok());
  // No SessionParams were given, so the message's own default of 1024 shows through.
  EXPECT_EQ(stage.session_params().audio_buffer_size(), 1024);
  // A second Init on the same stage takes the new session options in place of the defaults.
  params.MutableExtension(SessionParams::id)->set_audio_buffer_size(7);
  ASSERT_TRUE(stage.Init(params).ok());
  EXPECT_EQ(stage.session_params().audio_buffer_size(), 7);
}

}  // namespace
}  // namespace tts
}  // namespace speech
