/*
 * Checks the English label stage inside a real two-stage pipeline, where a copy stage feeds the
 * label stage. Run fills the pause name into the definition text, loads resources, builds the
 * pipeline, connects the input and returns the status of one read, so the tests can examine both
 * results and failures. The cases cover pauses without phonemes, pauses with phonemes of their
 * own, and rejected input.
 */
#include "speech/tts/engine/pipeline/hmm/english_full_context_label_stream.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace {

// The %s is not a printf argument: Run replaces it in the text before parsing.
const char kDefinition[] = R"pb(
  stream { name: "input" classname: "CopyStream" }
  stream {
    name: "labels"
    classname: "EnglishFullContextLabelStream"
    params { [speech.tts.EnglishFullContextLabelParams.id] { pause_name: "%s" } }
  }
  connect { from: "input" to: "labels" }
)pb";

// "hi" between two pause words: words sil, hi, sil; one syllable hh ay1.
const char kUtterance[] = R"pb(
  words { id: "sil" }
  words { id: "hi" spelling: "hi" first_daughter: 0 last_daughter: 0 }
  words { id: "sil" }
  syllables { parent: 1 first_daughter: 0 last_daughter: 1 stress: 1 }
  phonemes { parent: 0 name: "hh" }
  phonemes { parent: 0 name: "ay" vowel: true }
  specifications { name: "stale" }
)pb";

class EnglishFullContextLabelStreamTest : public ::testing::Test {
 protected:
  // Builds the pipeline with `pause_name` and reads one object from
  // "labels" after feeding `input`.
  template <typename T>
  Res Run(const std::string& pause_name, const T& input,
          std::shared_ptr<const mirel::Object>* out) {
    std::string text(kDefinition);
    text.replace(text.find("%s"), 2, pause_name);
    mirel::PipelineDef def;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def));
    mirel::ResourceManager* global = nullptr;
    Res res = mirel::PipelineBuilder::LoadResources(def, {"."}, &global);
    if (!res.ok()) return res;
    global_.reset(global);
    pipeline_ = std::make_unique<mirel::Pipeline>();
    res = mirel::PipelineBuilder::BuildPipeline(pipeline_.get(), def, mirel::Params(),
                                               global_.get(), std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and Run has to
    // return a Res.
    EXPECT_TRUE(pipeline_->ConnectInput(std::make_shared<SingleMessageInputStream<T>>(input),
                                        "input").ok());
    std::shared_ptr<mirel::InputStream> labels;
    EXPECT_TRUE(pipeline_->GetInputStream("labels", &labels).ok());
    return labels->Read(out);
  }

  sonel::UtteranceP Utterance() {
    sonel::UtteranceP utt;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(kUtterance, &utt));
    return utt;
  }

  // Declared before pipeline_ so that it is destroyed after it: the pipeline is built with a raw
  // pointer to this manager.
  std::unique_ptr<mirel::ResourceManager> global_;
  std::unique_ptr<mirel::Pipeline> pipeline_;
};

TEST_F(EnglishFullContextLabelStreamTest, OneLinkedSpecificationPerSegment) {
  // Two different names show that the pause name comes from the parameters and is not fixed in the
  // stage.
  for (const char* pause : {"pau", "h#"}) {
    SCOPED_TRACE(pause);
    std::shared_ptr<const mirel::Object> out;
    ASSERT_TRUE(Run(pause, Utterance(), &out).ok());
    const auto* message = dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(out.get());
    ASSERT_NE(message, nullptr);
    const sonel::UtteranceP& utt = message->message();
    // The "stale" specification of the input would make five, so the count also shows that old
    // ones are replaced.
    ASSERT_EQ(utt.specifications_size(), 4);  // pause, hh, ay, pause
    const std::string p(pause);
    EXPECT_EQ(utt.specifications(0).name(), p);
    // The pause words here own no phoneme, so the pause has nothing to link to.
    EXPECT_FALSE(utt.specifications(0).has_parent());
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(utt.specifications(0).model_name().rfind("x^x-" + p + "+hh=ay@x_x/", 0), 0u)
        << utt.specifications(0).model_name();
    EXPECT_EQ(utt.specifications(1).name(), "hh");
    EXPECT_EQ(utt.specifications(1).parent(), 0u);
    // The five-name window has moved on by one segment: the pause now precedes hh, and ay and the
    // closing pause follow.
    EXPECT_EQ(utt.specifications(1).model_name().rfind("x^" + p + "-hh+ay=" + p + "@1_2/", 0), 0u)
        << utt.specifications(1).model_name();
    EXPECT_EQ(utt.specifications(2).parent(), 1u);
    // ay is phoneme 1 but specification 2, because the opening pause takes index 0. The link has
    // to hold in both directions.
    EXPECT_EQ(utt.phonemes(1).first_daughter(), 2u);
    EXPECT_EQ(utt.phonemes(1).last_daughter(), 2u);
    EXPECT_EQ(utt.specifications(3).name(), p);
    EXPECT_NE(utt.specifications(2).model_name().find("/B:1-1-2@1-1&1-1"), std::string::npos)
        << utt.specifications(2).model_name();
  }
}

// Pause words with a phoneme of their own (as the front end makes them)
// hold their pause: readers that walk the phonemes keep it in place.
TEST_F(EnglishFullContextLabelStreamTest, PausesLinkToThePauseWordsPhonemes) {
  sonel::UtteranceP in;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"pb(
    words { id: "sil" first_daughter: 0 last_daughter: 0 }
    words { id: "hi" spelling: "hi" first_daughter: 1 last_daughter: 1 }
    words { id: "sil" first_daughter: 2 last_daughter: 2 }
    syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
    syllables { parent: 1 first_daughter: 1 last_daughter: 2 stress: 1 }
    syllables { parent: 2 first_daughter: 3 last_daughter: 3 }
    phonemes { parent: 0 name: "sil" }
    phonemes { parent: 1 name: "hh" }
    phonemes { parent: 1 name: "ay" vowel: true }
    phonemes { parent: 2 name: "sil" }
  )pb", &in));
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(Run("pau", in, &out).ok());
  const auto* message = dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(out.get());
  ASSERT_NE(message, nullptr);
  const sonel::UtteranceP& utt = message->message();
  ASSERT_EQ(utt.specifications_size(), 4);
  // With a phoneme behind each pause word there are four phonemes for four specifications, so the
  // indices match one to one; in the test above the opening pause had no parent.
  const uint32_t kParents[] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(utt.specifications(i).parent(), kParents[i]);
    EXPECT_EQ(utt.phonemes(kParents[i]).first_daughter(), static_cast<uint32_t>(i));
    EXPECT_EQ(utt.phonemes(kParents[i]).last_daughter(), static_cast<uint32_t>(i));
  }
  EXPECT_EQ(utt.specifications(0).name(), "pau");
  EXPECT_EQ(utt.specifications(3).name(), "pau");
}

TEST_F(EnglishFullContextLabelStreamTest, BadInputFailsTheRead) {
  android_host::ScopedLogCapture log;
  sonel::UtteranceP broken = Utterance();
  // Syllable 0 now claims phonemes 0 to 7 while the utterance has two, so label making fails and
  // the read with it.
  broken.mutable_syllables(0)->set_last_daughter(7);
  std::shared_ptr<const mirel::Object> out;
  EXPECT_EQ(Run("pau", broken, &out).code(), TTS_RUNTIME_ERROR);
  EXPECT_NE(log.Text().find("cannot label the utterance: syllable 0 has phonemes outside"),
            std::string::npos)
      << log.Text();
  // A Sentence is not the message type the stage reads, which gives a different code from a
  // labelling failure.
  EXPECT_EQ(Run("pau", Sentence(), &out).code(), mirel::UNEXPECTED_INPUT);
}

}  // namespace
}  // namespace tts
}  // namespace speech
