// The specification filling stage in a pipeline built from its text
// definition: UtteranceP -> Sonel2UtteranceToEventStream -> the stage.
#include "speech/tts/engine/pipeline/sonel/sonel1_fill_specification_stream.h"

#include <android/host_log_sink.h>

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/synthesizer/synthesizer.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing::Session;
using testing::StagePipeline;

std::string Definition(const std::string& event_type) {
  return testing::ConfigAndPhonologyEntries() +
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'events' classname: 'Sonel2UtteranceToEventStream' params { "
         "[speech.tts.UtteranceToEventParams.id] { event_type: " + event_type + " } } }\n"
         "stream { name: 'fill' classname: 'Sonel1FillSpecificationStream' params { "
         "[speech.tts.ResourceReferenceParams.id] { treemap_config_ref: 'config' } } }\n"
         "connect { from: 'input' to: 'events' }\n"
         "connect { from: 'events' to: 'fill' }\n";
}

// Reads one object from "fill" of a pipeline over `voice` fed with `input`.
Res FillOne(const std::string& voice, const std::string& event_type,
            const sonel::UtteranceP& input, std::shared_ptr<const mirel::Object>* out) {
  StagePipeline pipeline(voice);
  Res res = pipeline.Build(Definition(event_type), Session(false, 1024, false, false));
  if (!res.ok()) return res;
  EXPECT_TRUE(pipeline.Feed(input).ok());
  return pipeline.Read("fill", out);
}

const Sonel1ControllerEvent* PairOf(const std::shared_ptr<const mirel::Object>& object) {
  const auto* message = dynamic_cast<const mirel::MessageObject<Sonel1ControllerEvent>*>(object.get());
  return message == nullptr ? nullptr : &message->message();
}

TEST(Sonel1FillSpecificationStreamTest, FillsPhoneAndDiphoneSpecifications) {
  struct Case {
    std::string voice;
    sonel::UtteranceP input;
    int specifications;
  };
  const Case cases[] = {
      {sonel::testing_util::PhoneVoiceText(), testing::SatUtterance(), 5},
      {sonel::testing_util::DiphoneVoiceText(), testing::SatDiphoneUtterance(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specifications);
    const sonel::UtteranceP& input = c.input;
    std::shared_ptr<const mirel::Object> out;
    const Res res = FillOne(c.voice, "TTS_EVENT_PRONUNCIATIONS_READY", input, &out);
    ASSERT_TRUE(res.ok()) << res.message();
    const Sonel1ControllerEvent* pair = PairOf(out);
    ASSERT_NE(pair, nullptr);
    // The event is a copy of the input event, its type kept.
    EXPECT_EQ(pair->event()->event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_EQ(pair->event()->utterance().SerializeAsString(), input.SerializeAsString());
    const sonel::LinguisticUtterance& utterance = *pair->utterance();
    EXPECT_EQ(utterance.runtime_id(), 77);
    ASSERT_EQ(utterance.specifications()->size(), c.specifications);
    for (const sonel::LinguisticItem* spec = utterance.specifications()->head(); spec != nullptr;
         spec = spec->next()) {
      EXPECT_TRUE(spec->contains("mf")) << spec->ToString();
    }
  }
}

// A configuration whose target cost reads HMM models gets labels on every
// specification: the English full-context ones with their layout named;
// the generic ones without, which need feature codes this voice lacks.
TEST(Sonel1FillSpecificationStreamTest, LabelsSpecificationsForMethodsThatReadHmmModels) {
  const std::string voice =
      sonel::testing_util::DiphoneVoiceText() + "target_cost_method \"velkor\" ;\n";
  std::shared_ptr<const mirel::Object> out;
  Res res = FillOne(voice + "hmm_label_layout \"HTS_TTS_ENG\" ;\n",
                    "TTS_EVENT_PRONUNCIATIONS_READY", testing::SatDiphoneUtterance(), &out);
  ASSERT_TRUE(res.ok()) << res.message();
  const sonel::LinguisticUtterance& utterance = *PairOf(out)->utterance();
  ASSERT_GT(utterance.specifications()->size(), 0);
  for (const sonel::LinguisticItem* spec = utterance.specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    std::string label;
    ASSERT_TRUE(spec->GetString("hmm_label", &label)) << spec->ToString();
    EXPECT_NE(label.find("/A:"), std::string::npos) << label;
  }
  res = FillOne(voice, "TTS_EVENT_PRONUNCIATIONS_READY", testing::SatDiphoneUtterance(), &out);
  EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
}

TEST(Sonel1FillSpecificationStreamTest, FailedReads) {
  android_host::ScopedLogCapture log;
  struct Case {
    std::string voice;
    std::string event_type;
    std::string line;
  };
  const Case cases[] = {
      {sonel::testing_util::PhoneVoiceText(), "TTS_EVENT_AUDIO_FINISHED",
       "Failed to add specification, pronuncations are not ready"},
      // A voice without "unit_type".
      {"", "TTS_EVENT_PRONUNCIATIONS_READY", "Feature 'unit_type' not defined!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::shared_ptr<const mirel::Object> out;
    const Res res = FillOne(c.voice, c.event_type, testing::SatUtterance(), &out);
    EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
    EXPECT_EQ(std::string(res.message()), "fill: Failed to process proto!");
    EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
  }
  // A phone that the voice does not know fails the filling.
  sonel::UtteranceP unknown = testing::SatUtterance();
  unknown.mutable_phonemes(2)->set_name("zz");
  unknown.mutable_specifications(2)->set_name("zz");
  std::shared_ptr<const mirel::Object> out;
  EXPECT_EQ(FillOne(sonel::testing_util::PhoneVoiceText(), "TTS_EVENT_PRONUNCIATIONS_READY",
                    unknown, &out).code(),
            TTS_RUNTIME_ERROR);
  EXPECT_NE(log.Text().find("Failed to fill specifications"), std::string::npos) << log.Text();
}

// A label step that names every specification by its position, or fails.
bool g_labels_fail = false;
bool CountingLabels(const sonel::TreeMap& /*params*/, sonel::LinguisticUtterance* utterance) {
  if (g_labels_fail) return false;
  int k = 0;
  for (sonel::LinguisticItem* spec = utterance->specifications()->head(); spec != nullptr;
       spec = spec->next()) {
    spec->set("hmm_label", "label" + std::to_string(k++));
  }
  return true;
}

// The label step runs when the configuration names a method that reads HMM
// labels (here the Velkor target cost), and its failure fails the read.
TEST(Sonel1FillSpecificationStreamTest, LabelsForMethodsThatReadThem) {
  const sonel::HmmLabelHook saved = sonel::GetHmmLabelHook();
  sonel::SetHmmLabelHook(&CountingLabels);
  const struct {
    const char* extra;
    bool fail;
    bool labelled;
  } kCases[] = {
      {"", false, false},
      {"target_cost_method \"velkor\" ;\n", false, true},
      {"prosody_method \"hmm\" ;\n", false, true},
      {"target_cost_method \"velkor\" ;\n", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.extra) + (c.fail ? " (the step fails)" : ""));
    g_labels_fail = c.fail;
    std::shared_ptr<const mirel::Object> out;
    const Res res = FillOne(sonel::testing_util::DiphoneVoiceText() + c.extra,
                            "TTS_EVENT_PRONUNCIATIONS_READY", testing::SatDiphoneUtterance(), &out);
    if (c.fail) {
      EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
      continue;
    }
    ASSERT_TRUE(res.ok()) << res.message();
    const sonel::LinguisticUtterance& utterance = *PairOf(out)->utterance();
    int k = 0;
    for (const sonel::LinguisticItem* spec = utterance.specifications()->head(); spec != nullptr;
         spec = spec->next(), ++k) {
      // Unlabelled, the item keeps what the conversion copied (the model
      // name of the front end's specification).
      EXPECT_EQ(spec->HasString("hmm_label", "label" + std::to_string(k)), c.labelled) << k;
    }
  }
  g_labels_fail = false;
  sonel::SetHmmLabelHook(saved);
}

}  // namespace
}  // namespace tts
}  // namespace speech
