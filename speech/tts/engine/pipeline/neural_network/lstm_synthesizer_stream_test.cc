// LstmSynthesizerStream in pipelines built from text definitions, over
// CPU-chain models written in the test, in both modes.
#include "speech/tts/engine/pipeline/neural_network/lstm_synthesizer_stream.h"

#include <android/host_log_sink.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_fixture.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing::AcousticChain;
using testing::DurationChain;
using ::testing::HasSubstr;
using testing::LstmResource;

// Yields each utterance once, then END_OF_STREAM.
class UtteranceSource : public mirel::InputStream {
 public:
  explicit UtteranceSource(std::vector<Utterance> utterances) : utterances_(utterances) {}
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    // next_ is never set back, so once the utterances are used up each further read reports the
    // end again. A test that needs them a second time makes a new source.
    if (next_ >= utterances_.size()) return Res(mirel::END_OF_STREAM);
    // Each read hands out a new copy, so nothing done to the object downstream can alter the
    // stored utterance.
    out->reset(new mirel::MessageObject<Utterance>(new Utterance(utterances_[next_++])));
    return Res(0);
  }

 private:
  std::vector<Utterance> utterances_;
  size_t next_ = 0;
};

// Builds the two-stream pipeline text. Empty refs leave out the whole params block, not just its
// contents, which is how InitFailures reaches the check for a missing extension.
std::string Streams(const std::string& refs =
                        "add_specification_ref: 'spec' lstm_dur_model_ref: 'dur' "
                        "lstm_speech_model_ref: 'speech' vocoding_ref: 'vocoding'") {
  return "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'vocoder' classname: 'LstmSynthesizerStream' " +
         (refs.empty() ? std::string()
                       : "params { [speech.tts.ResourceReferenceParams.id] { " + refs + " } } ") +
         "}\nconnect { from: 'input' to: 'vocoder' }\n";
}

class LstmSynthesizerStreamTest : public testing::LstmPipelineTest {
 protected:
  void SetUp() override {
    LstmPipelineTest::SetUp();
    // Beware of the names: the portable flag writes the "g" files, which the layer-graph resources
    // load, while the resource classes called Portable load the "c" files of the CPU chain. Both
    // formats are written from chains made with the same arguments, so the two roads can be
    // compared on equal weights.
    for (bool portable : {true, false}) {
      const std::string p = portable ? "g" : "c";
      WriteModel(p + "_dur.bin", DurationChain(3, 0.5f, 1), portable);
      WriteModel(p + "_speech.bin", AcousticChain(8, 0.5f, 2), portable);
    }
    // A one-frame duration model: every specification lasts 5 ms.
    WriteModel("c_dur_one_frame.bin", DurationChain(3, 0.0f, 1, 0.005f), false);
    resources_ =
        LstmResource("dur", "PortableLstmPredictDurationsResource", "c_dur.bin") +
        LstmResource("speech", "PortableLstmPredictSpeechParamsResource", "c_speech.bin") +
        LstmResource("graph_dur", "LstmPredictDurationsResource", "g_dur.bin") +
        LstmResource("graph_speech", "LstmPredictSpeechParamsResource", "g_speech.bin") +
        LstmResource("one_frame", "PortableLstmPredictDurationsResource", "c_dur_one_frame.bin");
  }

  // The utterance of a non-buffered run (with its frames) and its audio.
  std::vector<int16_t> RunWhole(const Utterance& input, Utterance* output) {
    // These are EXPECT checks because the function returns a value, and the ASSERT macros work
    // only in functions that return void. After a failure the caller therefore still gets a
    // vector, possibly an empty one.
    EXPECT_TRUE(Build(input).ok());
    TtsControllerEvent event;
    EXPECT_TRUE(NextEvent(&event).ok());
    EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_FINISHED);
    if (output != nullptr) *output = event.output();
    return testing::Samples(event.audio());
  }

  std::string resources_;
};

// An utterance without outputs counts as zero frames, since output(0) may not be read when the
// list is empty.
int FrameCount(const Utterance& utt) {
  return utt.parametric_synthesis_data().output_size() > 0
             ? utt.parametric_synthesis_data().output(0).frame_size()
             : 0;
}

TEST_F(LstmSynthesizerStreamTest, BothModesGiveTheSameAudio) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  Utterance whole;
  const std::vector<int16_t> audio = RunWhole(testing::LstmTestUtterance(), &whole);
  const int frames = FrameCount(whole);
  // Keeps the checks below from passing on a trivially short utterance, where the bounds on the
  // number of events would say little.
  ASSERT_GT(frames, 20);
  // N frames give N frame periods (the vocoder's flush included).
  EXPECT_EQ(audio.size(), static_cast<size_t>(frames) * 80);
  int loud = 0;
  for (int16_t s : audio) loud += std::abs(s) > 100;
  // The threshold asks for more than 10 loud samples per frame of 80 on average: for 30 frames,
  // more than 300 of the 2400 samples.
  EXPECT_GT(loud, frames * 10) << "speech, not silence";

  // Buffered: one event per frame that gave audio (the vocoder releases
  // whole pitch periods, so some frames give none), then the flushed tail;
  // the same samples.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), 0).ok());
  std::vector<int> chunks;
  EXPECT_EQ(ReadAudio(true, &chunks), audio) << "bit for bit";
  // Both bounds follow from the frame count: 30 frames must give between 15 and 31 events, the
  // upper bound being one for each frame and one for the flushed tail.
  EXPECT_GE(static_cast<int>(chunks.size()), frames / 2);
  EXPECT_LE(static_cast<int>(chunks.size()), frames + 1);
  int largest = 0;
  for (int c : chunks) largest = std::max(largest, c);
  // The limit is 320 samples, or 20 ms at 16 kHz. A stage that saved up its audio and released it
  // in large pieces would fail here even if the samples were right.
  EXPECT_LE(largest, 4 * 80) << "no more than a pitch period or two per event";

  // A buffer size below a frame splits the frames' audio.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), 30).ok());
  EXPECT_EQ(ReadAudio(true), audio);
}

TEST_F(LstmSynthesizerStreamTest, TheLayerGraphPathGivesTheSameFrames) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  Utterance cpu;
  // The result is copied into cpu, so it outlives the pipeline when the second definition is
  // loaded below.
  RunWhole(testing::LstmTestUtterance(), &cpu);
  // The layer-graph stages over the same weights.
  ASSERT_TRUE(
      Load(resources_,
           "stream { name: 'input' classname: 'CopyStream' }\n"
           "stream { name: 'spec' classname: 'AddSpecificationStream' params { "
           "[speech.tts.ResourceReferenceParams.id] { add_specification_ref: 'spec' } } }\n"
           "stream { name: 'dur' classname: 'LstmPredictDurationsStream' params { "
           "[speech.tts.ResourceReferenceParams.id] { lstm_dur_model_ref: 'graph_dur' } } }\n"
           "stream { name: 'speech' classname: 'LstmPredictSpeechParamsStream' params { "
           "[speech.tts.ResourceReferenceParams.id] { lstm_speech_model_ref: "
           "'graph_speech' } } }\n"
           "connect { from: 'input' to: 'spec' } connect { from: 'spec' to: 'dur' } "
           "connect { from: 'dur' to: 'speech' }\n")
          .ok());
  // The output is taken from the 'speech' stage, which gives an Utterance and not a controller
  // event, hence Next and Message instead of NextEvent.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), -1, "speech").ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(Next(&out).ok());
  const Utterance* graph = Message<Utterance>(out);
  ASSERT_NE(graph, nullptr);
  // Has to stop the test on a mismatch, because the loop reads both utterances with the same index
  // t.
  ASSERT_EQ(FrameCount(*graph), FrameCount(cpu));
  const auto& a = cpu.parametric_synthesis_data().output(0);
  const auto& b = graph->parametric_synthesis_data().output(0);
  for (int t = 0; t < a.frame_size(); ++t) {
    const auto& pa = a.frame(t).vocoder_param();
    const auto& pb = b.frame(t).vocoder_param();
    ASSERT_EQ(pa.amplitude_size(), pb.amplitude_size());
    for (int k = 0; k < pa.amplitude_size(); ++k) {
      // The two roads compute the same network with different code, so floats may differ by
      // rounding and get a tolerance. The voiced decision has no such margin and must agree
      // exactly.
      EXPECT_NEAR(pa.amplitude(k), pb.amplitude(k), 1e-5) << t << " " << k;
    }
    for (int k = 0; k < pa.aperiodicity_size(); ++k) {
      EXPECT_NEAR(pa.aperiodicity(k), pb.aperiodicity(k), 1e-5) << t << " " << k;
    }
    EXPECT_NEAR(pa.log_f0(), pb.log_f0(), 1e-5) << t;
    EXPECT_EQ(pa.voiced(), pb.voiced()) << t;
  }
}

TEST_F(LstmSynthesizerStreamTest, ASecondUtteranceSoundsLikeTheFirst) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  const Utterance utt = testing::LstmTestUtterance();
  const std::vector<int16_t> whole = RunWhole(utt, nullptr);
  // A negative buffer asks for the whole-utterance mode, and zero or more for buffered mode.
  for (int buffer : {-1, 0}) {
    SCOPED_TRACE(buffer);
    ASSERT_TRUE(
        Build(std::make_shared<UtteranceSource>(std::vector<Utterance>{utt, utt}), buffer).ok());
    // Each call reads one utterance to its end from the same pipeline. Recurrent or vocoder state
    // left over from the first would change the samples of the second, and the exact comparison
    // would show it.
    EXPECT_EQ(ReadAudio(buffer >= 0), whole);
    EXPECT_EQ(ReadAudio(buffer >= 0), whole) << "fresh state and networks";
  }
}

TEST_F(LstmSynthesizerStreamTest, EdgeCases) {
  ASSERT_TRUE(Load(resources_, Streams()).ok());
  // No phonemes: no specifications; the only audio event is an empty finish.
  ASSERT_TRUE(Build(Utterance(), 0).ok());
  TtsControllerEvent event;
  // Buffered mode announces the pronunciations before any audio, even for an empty utterance, so
  // this event has to be read before the finish.
  ASSERT_TRUE(NextEvent(&event).ok());
  EXPECT_EQ(event.event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
  ASSERT_TRUE(NextEvent(&event).ok());
  EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_FINISHED);
  EXPECT_TRUE(testing::Samples(event.audio()).empty());

  // A structure that fails its check fails the request, in both modes.
  Utterance broken = testing::LstmTestUtterance();
  // Links one phoneme to parent 99, an index this small utterance does not have.
  broken.mutable_linguistic()->mutable_phonemes(2)->mutable_links()->set_parent(99);
  for (int buffer : {-1, 0}) {
    SCOPED_TRACE(buffer);
    // Building still succeeds: the structure is checked when the utterance is read, so the error
    // comes from an event and not from Build.
    ASSERT_TRUE(Build(broken, buffer).ok());
    if (buffer >= 0) {
      // In buffered mode the pronunciations event still arrives, and the failure comes with the
      // read after it. The whole-utterance mode fails on its first read.
      ASSERT_TRUE(NextEvent(&event).ok());
    }
    ScopedLogCapture log;
    const Res res = NextEvent(&event);
    EXPECT_EQ(res.code(), TTS_RUNTIME_ERROR);
    EXPECT_EQ(std::string(res.message()),
              buffer >= 0 ? "Failed to fill buffer!" : "Failed to synthesize waveform!");
  }

  // Specifications already laid out (with features): buffered mode uses
  // them, computing their features afresh, and sounds as without them;
  // the whole-utterance mode refuses them at its first step.
  const std::vector<int16_t> whole = RunWhole(testing::LstmTestUtterance(), nullptr);
  Utterance with_specs = testing::LstmTestUtterance();
  // The pointer is borrowed from the resource manager, so the test must not delete it, and it is
  // good only while global_ keeps these resources.
  const AddSpecificationResource* spec = nullptr;
  ASSERT_TRUE(global_->Get<AddSpecificationResource>("spec", &spec).ok());
  ASSERT_TRUE(
      spec->add_specification().Run(&with_specs, Specification::PARAMETRIC_SYNTHESIS, false));
  ASSERT_TRUE(Build(with_specs, 0).ok());
  EXPECT_EQ(ReadAudio(true), whole);
  ASSERT_TRUE(Build(with_specs).ok());
  {
    ScopedLogCapture log;
    EXPECT_EQ(NextEvent(&event).code(), TTS_RUNTIME_ERROR);
    // The status code is the same as for the broken structure above, so the log text is what shows
    // that the existing specifications were the reason.
    EXPECT_THAT(log.Text(), HasSubstr("Error: !(spec_helper.Empty())"));
  }
}

TEST_F(LstmSynthesizerStreamTest, OneFrameSpecifications) {
  // Every specification of one frame: every frame is vocoded once and the
  // audio is one frame period per specification.
  ASSERT_TRUE(Load(resources_, Streams("add_specification_ref: 'spec' lstm_dur_model_ref: "
                                       "'one_frame' lstm_speech_model_ref: 'speech' "
                                       "vocoding_ref: 'vocoding'"))
                  .ok());
  Utterance whole;
  const std::vector<int16_t> audio = RunWhole(testing::LstmTestUtterance(), &whole);
  // Eight specifications of one 5 ms frame each, so 8 frames and 8 * 80 = 640 samples.
  EXPECT_EQ(FrameCount(whole), 8);
  EXPECT_EQ(audio.size(), 8u * 80);
  // In buffered mode every frame is now both the first and the last of its specification, so the
  // stage has to move on after each step without skipping or repeating one.
  ASSERT_TRUE(Build(testing::LstmTestUtterance(), 0).ok());
  EXPECT_EQ(ReadAudio(true), audio);
}

TEST_F(LstmSynthesizerStreamTest, InitFailures) {
  struct Case {
    const char* name;
    std::string refs;
    int code;
    // Null where only the status code is checked.
    const char* message;
  } cases[] = {
      {"no resource reference params", "", TTS_RUNTIME_ERROR,
       "This stream expects resource reference params!"},
      {"layer-graph duration model",
       "add_specification_ref: 'spec' lstm_dur_model_ref: 'graph_dur' lstm_speech_model_ref: "
       "'speech' vocoding_ref: 'vocoding'",
       mirel::RESOURCE_TYPE_MISMATCH, nullptr},
      {"layer-graph acoustic model",
       "add_specification_ref: 'spec' lstm_dur_model_ref: 'dur' lstm_speech_model_ref: "
       "'graph_speech' vocoding_ref: 'vocoding'",
       mirel::RESOURCE_TYPE_MISMATCH, nullptr},
      {"no specification resource",
       "lstm_dur_model_ref: 'dur' lstm_speech_model_ref: 'speech' vocoding_ref: 'vocoding'",
       mirel::RESOURCE_NOT_DEFINED, nullptr},
      {"no vocoding resource",
       "add_specification_ref: 'spec' lstm_dur_model_ref: 'dur' lstm_speech_model_ref: 'speech'",
       mirel::RESOURCE_NOT_DEFINED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading must succeed in every case, as the resources themselves are valid. The references
    // are resolved while the pipeline is built, so the failure has to come from Build. A reference
    // to a resource of another class and a reference left out give different codes.
    ASSERT_TRUE(Load(resources_, Streams(c.refs)).ok());
    const Res res = Build(testing::LstmTestUtterance());
    EXPECT_EQ(res.code(), c.code);
    if (c.message != nullptr) {
      EXPECT_EQ(std::string(res.message()), c.message);
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
