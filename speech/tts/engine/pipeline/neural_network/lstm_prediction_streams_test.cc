// The layer-graph LSTM stages in pipelines built from text definitions:
// AddSpecificationStream, LstmPredictDurationsStream,
// LstmPredictSpeechParamsStream and VocodingStream over models written in
// the test.
#include "speech/tts/engine/pipeline/neural_network/lstm_prediction_streams.h"

#include <android/host_log_sink.h>

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_fixture.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using ::testing::HasSubstr;
using testing::AcousticChain;
using testing::DurationChain;
using testing::LstmResource;

// `refs` is pasted unescaped as the body of the extension, so it must be text-format fields. An
// empty string still gives an extension that is present but has no field set, which InitFailures
// treats as a different case from a stream without params.
std::string Stream(const std::string& name, const std::string& classname,
                   const std::string& refs) {
  return "stream { name: '" + name + "' classname: '" + classname +
         "' params { [speech.tts.ResourceReferenceParams.id] { " + refs + " } } }\n";
}

// input -> spec -> dur -> speech -> vocoder, over the resources "dur" and
// "speech" (the stage references can be replaced).
std::string LayerGraphStreams(const std::string& dur_ref = "lstm_dur_model_ref: 'dur'") {
  return "stream { name: 'input' classname: 'CopyStream' }\n" +
         Stream("spec", "AddSpecificationStream", "add_specification_ref: 'spec'") +
         Stream("dur", "LstmPredictDurationsStream", dur_ref) +
         Stream("speech", "LstmPredictSpeechParamsStream", "lstm_speech_model_ref: 'speech'") +
         Stream("vocoder", "VocodingStream", "vocoding_ref: 'vocoding'") +
         "connect { from: 'input' to: 'spec' } connect { from: 'spec' to: 'dur' } "
         "connect { from: 'dur' to: 'speech' } connect { from: 'speech' to: 'vocoder' }\n";
}

class LstmPredictionStreamsTest : public testing::LstmPipelineTest {
 protected:
  // The base SetUp writes the shared text files into the scratch directory; the models are then
  // written beside them, and resources_ refers to them by file name.
  void SetUp() override {
    LstmPipelineTest::SetUp();
    // The flag and the class names run crosswise: the g_ files, written with `portable` true, feed
    // the LstmPredict resources, while the c_ files feed the PortableLstmPredict ones.
    for (bool portable : {true, false}) {
      WriteModel(portable ? "g_dur.bin" : "c_dur.bin", DurationChain(3, 0.5f, 1), portable);
      WriteModel(portable ? "g_speech.bin" : "c_speech.bin", AcousticChain(8, 0.5f, 2),
                 portable);
    }
    // "cpu_dur" is referenced by none of the default streams; InitFailures points the duration
    // stage at it to get a resource of the wrong type.
    resources_ = LstmResource("dur", "LstmPredictDurationsResource", "g_dur.bin") +
                 LstmResource("speech", "LstmPredictSpeechParamsResource", "g_speech.bin") +
                 LstmResource("cpu_dur", "PortableLstmPredictDurationsResource", "c_dur.bin");
  }
  std::string resources_;
};

TEST_F(LstmPredictionStreamsTest, TheUtteranceBecomesAudio) {
  // Load comes first because Build works on the definition and resources it leaves in the fixture.
  // One Load serves the three Builds of this test, each of which makes a new pipeline.
  ASSERT_TRUE(Load(resources_, LayerGraphStreams()).ok());
  // The speech-parameter stage's utterance: durations and frames.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), -1, "speech").ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(Next(&out).ok());
  const Utterance* utt = Message<Utterance>(out);
  ASSERT_NE(utt, nullptr);
  const SpecificationHelper helper(*utt, Specification::PARAMETRIC_SYNTHESIS);
  ASSERT_EQ(helper.Size(), 8) << "one per phoneme";
  int frames = 0;
  for (int s = 0; s < helper.Size(); ++s) {
    ASSERT_EQ(helper.Get(s).durations_size(), 1);
    // Features are split by value type over three lists, so it is their sum that has to match the
    // models' feature count.
    EXPECT_EQ(helper.Get(s).feature_data().bool_features_size() +
                  helper.Get(s).feature_data().int_features_size() +
                  helper.Get(s).feature_data().float_features_size(),
              testing::kFeatures);
    // Durations are in seconds and a frame lasts 0.005 s, so 0.04 s counts as 8 frames. Rounding
    // instead of truncating keeps a float quotient just under 8 from losing a frame.
    frames += static_cast<int>(std::lround(helper.Get(s).durations(0) / 0.005f));
  }
  const auto& output = utt->parametric_synthesis_data().output(0);
  // Ties the two predictors together: the acoustic stage must give as many frames as the durations
  // add up to.
  ASSERT_EQ(output.frame_size(), frames);
  EXPECT_EQ(output.frame(0).vocoder_param().amplitude_size(), testing::kMcep);
  EXPECT_EQ(output.frame(0).vocoder_param().aperiodicity_size(), testing::kBands);
  // After one utterance the stage ends.
  EXPECT_EQ(Next(&out).code(), mirel::END_OF_STREAM);

  // The whole definition: N frames give N frame periods of audio.
  ASSERT_TRUE(Build(testing::LstmTestUtterance()).ok());
  const std::vector<int16_t> audio = ReadAudio(false);
  // At 16000 samples per second a 0.005 s frame is 80 samples, so 64 frames would give 5120.
  EXPECT_EQ(audio.size(), static_cast<size_t>(frames) * 80);
  // Counts samples with a magnitude above 100. More than 10 per frame are wanted, that is over one
  // in eight of a frame's 80, so a right length filled with near silence does not pass.
  int loud = 0;
  for (int16_t s : audio) loud += std::abs(s) > 100;
  EXPECT_GT(loud, frames * 10) << "speech, not silence";
  // Buffered chunks concatenated are the same audio.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), 256).ok());
  // ReadAudio(true) also checks the event order and that no chunk is empty; the comparison is
  // exact, sample by sample, so splitting into chunks may not change the signal.
  EXPECT_EQ(ReadAudio(true), audio);
}

TEST_F(LstmPredictionStreamsTest, ZeroWeightsGiveTheOutputMeans) {
  // The smallest chains (input straight to output) with zero weights, on
  // both paths: every duration and every frame is the output means.
  const testing::LstmChainModel dur = DurationChain(0, 0.0f, 1, 0.04f);
  // With zero weights the input has no effect on the output, which is why the float comparisons
  // below can be exact.
  const testing::LstmChainModel speech = AcousticChain(0, 0.0f, 1);
  for (bool portable : {true, false}) {
    WriteModel(portable ? "g_zero_dur.bin" : "c_zero_dur.bin", dur, portable);
    WriteModel(portable ? "g_zero_speech.bin" : "c_zero_speech.bin", speech, portable);
  }
  const std::string zero =
      LstmResource("dur", "LstmPredictDurationsResource", "g_zero_dur.bin") +
      LstmResource("speech", "LstmPredictSpeechParamsResource", "g_zero_speech.bin") +
      LstmResource("cpu_dur", "PortableLstmPredictDurationsResource", "c_zero_dur.bin") +
      LstmResource("cpu_speech", "PortableLstmPredictSpeechParamsResource", "c_zero_speech.bin");
  // This stream hangs on the same "input" as the layer-graph chain, so one loaded definition holds
  // both paths and the loop picks one by the name of its output stage.
  const std::string streaming =
      "stream { name: 'synth' classname: 'LstmSynthesizerStream' params { "
      "[speech.tts.ResourceReferenceParams.id] { add_specification_ref: 'spec' "
      "lstm_dur_model_ref: 'cpu_dur' lstm_speech_model_ref: 'cpu_speech' "
      "vocoding_ref: 'vocoding' } } }\n"
      "connect { from: 'input' to: 'synth' }\n";
  ASSERT_TRUE(Load(zero, LayerGraphStreams() + streaming).ok());
  for (const char* output : {"speech", "synth"}) {
    SCOPED_TRACE(output);
    ASSERT_TRUE(Build(testing::LstmTestUtterance(), -1, output).ok());
    std::shared_ptr<const mirel::Object> out;
    ASSERT_TRUE(Next(&out).ok());
    const Utterance* utt = Message<Utterance>(out);
    // The "speech" stage hands out an Utterance and "synth" an event that carries one in output().
    // Message gives null for the other type, so one pointer is set in each round. Both point into
    // `out`, which has to stay alive while they are read.
    const TtsControllerEvent* event = Message<TtsControllerEvent>(out);
    if (event != nullptr) utt = &event->output();
    ASSERT_NE(utt, nullptr);
    const SpecificationHelper helper(*utt, Specification::PARAMETRIC_SYNTHESIS);
    ASSERT_EQ(helper.Size(), 8);
    for (int s = 0; s < helper.Size(); ++s) {
      EXPECT_EQ(helper.Get(s).durations(0), dur.output_means[0]) << s;
    }
    const auto& frames = utt->parametric_synthesis_data().output(0).frame();
    // Eight phonemes of 0.04 s at 0.005 s per frame: 8 frames each, 64 in all.
    ASSERT_EQ(frames.size(), 8 * 8);
    for (const auto& frame : frames) {
      const auto& p = frame.vocoder_param();
      ASSERT_EQ(p.amplitude_size(), testing::kMcep);
      // The model's output vector is laid out as kMcep amplitudes, then kBands aperiodicities,
      // then log F0 at index kMcep + kBands; the checks below follow that order.
      for (int k = 0; k < testing::kMcep; ++k) EXPECT_EQ(p.amplitude(k), speech.output_means[k]);
      for (int b = 0; b < testing::kBands; ++b) {
        EXPECT_EQ(p.aperiodicity(b), speech.output_means[testing::kMcep + b]);
      }
      EXPECT_EQ(p.log_f0(), speech.output_means[testing::kMcep + testing::kBands]);
      EXPECT_TRUE(p.voiced());
    }
  }
}

TEST_F(LstmPredictionStreamsTest, InitFailures) {
  struct Case {
    const char* name;
    std::string dur_ref;
    int code;
  } cases[] = {
      {"a CPU-chain resource", "lstm_dur_model_ref: 'cpu_dur'", mirel::RESOURCE_TYPE_MISMATCH},
      {"no reference", "", mirel::RESOURCE_NOT_DEFINED},
      {"an unknown name", "lstm_dur_model_ref: 'none'", mirel::RESOURCE_NOT_DEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading succeeds in each case, since the resources themselves are sound and a stage's
    // reference is resolved only when the pipeline is built. The definition is loaded anew because
    // its text differs from case to case.
    ASSERT_TRUE(Load(resources_, LayerGraphStreams(c.dur_ref)).ok());
    EXPECT_EQ(Build(testing::LstmTestUtterance()).code(), c.code);
  }
  // Without resource reference params Init fails before any lookup.
  ASSERT_TRUE(Load(resources_,
                   "stream { name: 'input' classname: 'CopyStream' }\n"
                   "stream { name: 'dur' classname: 'LstmPredictDurationsStream' }\n"
                   "connect { from: 'input' to: 'dur' }\n")
                  .ok());
  // The output is named "dur" because this short definition has no "vocoder" stage, which is
  // Build's default.
  const Res res = Build(testing::LstmTestUtterance(), -1, "dur");
  // LstmSynthesizerStream answers the same omission with TTS_RUNTIME_ERROR and a different text,
  // so the two are not interchangeable for callers that test the code.
  EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
  EXPECT_EQ(std::string(res.message()), "dur: This stream expects resource reference params.");
}

TEST_F(LstmPredictionStreamsTest, PredictionFailuresFailTheRead) {
  // The prediction stages straight after the input: no specifications for
  // the durations, no frames' output for the speech parameters.
  struct Case {
    const char* stage;
    const char* classname;
    const char* refs;
    const char* message;
  } cases[] = {
      {"dur", "LstmPredictDurationsStream", "lstm_dur_model_ref: 'dur'",
       "Failed to predict durations by LSTM"},
      {"speech", "LstmPredictSpeechParamsStream", "lstm_speech_model_ref: 'speech'",
       "Failed to predict speech parameters by LSTM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    ASSERT_TRUE(Load(resources_, "stream { name: 'input' classname: 'CopyStream' }\n" +
                                     Stream(c.stage, c.classname, c.refs) +
                                     "connect { from: 'input' to: '" + c.stage + "' }\n")
                    .ok());
    // Building has to succeed here: the stage finds its resource, and what is lacking is in the
    // utterance, which is first looked at when the output is read.
    ASSERT_TRUE(Build(testing::LstmTestUtterance(), -1, c.stage).ok());
    // Capture starts after Build, so the text searched below comes from the read and not from
    // loading or initialization.
    ScopedLogCapture log;
    std::shared_ptr<const mirel::Object> out;
    const Res res = Next(&out);
    EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
    // The read's status names only the stage, and the cause appears only in the log, so both are
    // checked.
    EXPECT_EQ(std::string(res.message()), std::string(c.stage) + ": Failed to process proto!");
    EXPECT_THAT(log.Text(), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
