// The diphone conversion stage in a pipeline built from its text
// definition: UtteranceP -> the stage.
#include "speech/tts/engine/pipeline/sonel/utt2_to_utt1_converter_stream.h"

#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing::Session;
using testing::StagePipeline;

// The phonology name is a parameter so that a test can name a resource that the entries do not
// define.
std::string Definition(const std::string& phonology_ref) {
  return testing::ConfigAndPhonologyEntries() +
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'utt1' classname: 'Utt2ToUtt1ConverterStream' params { "
         "[speech.tts.ResourceReferenceParams.id] { phonology_ref: '" + phonology_ref + "' } } }\n"
         "connect { from: 'input' to: 'utt1' }\n";
}

// Feeds one message through the stage and checks both halves of the pair, although the configured
// voice is a phone voice.
TEST(Utt2ToUtt1ConverterStreamTest, DiphoneUnitsWhateverTheVoice) {
  StagePipeline pipeline(sonel::testing_util::PhoneVoiceText());
  ASSERT_TRUE(pipeline.Build(Definition("phonology"), Session(false, 1024, false, false)).ok());
  const sonel::UtteranceP input = testing::SatDiphoneUtterance();
  ASSERT_TRUE(pipeline.Feed(input).ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(pipeline.Read("utt1", &out).ok());
  const auto* message = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(out.get());
  ASSERT_NE(message, nullptr);
  const Sonel1ControllerEvent& pair = message->message();
  // A new event without a type, carrying the message.
  EXPECT_FALSE(pair.event()->has_event_type());
  // Reading the unset field gives its default value, so this check alone would not show that no
  // type was set.
  EXPECT_EQ(pair.event()->event_type(), TTS_EVENT_SIGNAL);
  EXPECT_EQ(pair.event()->utterance().SerializeAsString(), input.SerializeAsString());
  const sonel::LinguisticUtterance& utterance = *pair.utterance();
  // The id comes from the input message, by way of set_runtime_id.
  EXPECT_EQ(utterance.runtime_id(), 77);
  // No unit ends in the leading silence; each later phoneme has its own.
  ASSERT_EQ(utterance.phonemes()->size(), 5);
  // A diphone spans two neighbouring phonemes, so 5 phonemes give 5 - 1 = 4 units.
  ASSERT_EQ(utterance.specifications()->size(), 4);
  EXPECT_EQ(utterance.phonemes()->head()->first_daughter(), nullptr);
  // Each unit hangs under the phoneme it ends in: the first unit under the second phoneme, the
  // last unit under the last phoneme.
  EXPECT_EQ(utterance.phonemes()->GetNth(1)->first_daughter(), utterance.specifications()->head());
  EXPECT_EQ(utterance.phonemes()->tail()->first_daughter(), utterance.specifications()->tail());
  // One message in gives exactly one event out.
  EXPECT_EQ(pipeline.Read("utt1", &out).code(), mirel::END_OF_STREAM);
}

// The conversion never uses the phonology, yet Init returns the failed lookup, so the pipeline is
// refused when built, before any message is fed.
TEST(Utt2ToUtt1ConverterStreamTest, NeedsThePhonology) {
  StagePipeline pipeline(sonel::testing_util::PhoneVoiceText());
  EXPECT_EQ(pipeline.Build(Definition("none"), Session(false, 1024, false, false)).code(),
            mirel::RESOURCE_NOT_DEFINED);
}

}  // namespace
}  // namespace tts
}  // namespace speech
