// The hybrid synthesis stage in a pipeline built from its text definition:
// Sentence -> OnlyMlfInputStream -> Sonel2UtteranceToEventStream -> the
// stage, over a fake synthesizer that makes a known ramp.
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_stream.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"
#include "speech/tts/engine/pipeline/sonel/testing/fake_synthesis.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {
namespace {

using testing::Session;
using testing::StagePipeline;

// %B is use_linguistic_builder, %E the event type the stage receives.
const char kDefinition[] = R"(
  stream { name: 'input' classname: 'CopyStream' }
  stream { name: 'mlf' classname: 'OnlyMlfInputStream' }
  stream { name: 'events' classname: 'Sonel2UtteranceToEventStream'
           params { [speech.tts.UtteranceToEventParams.id] { event_type: %E } } }
  stream { name: 'synth' classname: 'Sonel1HybridSynthesizerStream'
           params { [speech.tts.ResourceReferenceParams.id] {
             treemap_config_ref: 'config' sonel1_hybrid_synth_ref: 'synth'
             phonology_ref: 'phonology' } } }
  connect { from: 'input' to: 'mlf' }
  connect { from: 'mlf' to: 'events' }
  connect { from: 'events' to: 'synth' }
  resource { name: 'synth' classname: 'TestSonel1HybridSynthesizer' params {
    [speech.tts.Sonel1HybridSynthesizerResourceParams.id] {
      treemap_config_ref: 'config' use_linguistic_builder: %B } } }
)";

// Fills both placeholders of kDefinition and puts the configuration and phonology entries in
// front, which the references 'config' and 'phonology' need in order to resolve.
std::string Definition(bool use_builder,
                       const std::string& event_type = "TTS_EVENT_PRONUNCIATIONS_READY") {
  std::string text(kDefinition);
  // Each placeholder is two characters long and occurs once in the text, so the two replacements
  // may run in either order. A find that missed would make replace throw.
  text.replace(text.find("%E"), 2, event_type);
  text.replace(text.find("%B"), 2, use_builder ? "true" : "false");
  return testing::ConfigAndPhonologyEntries() + text;
}

// Three model labels: three specifications, 480 samples of the ramp.
Sentence Labels() {
  Sentence sentence;
  for (const char* label : {"m1", "m2", "m3"}) sentence.add_say()->set_text(label);
  return sentence;
}

// Decodes the event's audio bytes as 16-bit samples, low byte first. The halved size means that an
// odd last byte would be ignored.
std::vector<short> SamplesOf(const TtsControllerEvent& event) {
  const std::string& bytes = event.audio().samples();
  std::vector<short> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The casts to unsigned char stop a byte of 0x80 or more from spreading its sign over the
    // other half. Bytes 0x34 0x12 give 0x1234, and 0xFF 0xFF give 0xFFFF, which becomes -1 as a
    // short.
    samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// Keeps the pipeline and the events of the latest Run, so that a test can look at the output and
// at the fake synthesizer's counters afterwards. Tests loop over Run freely because each call
// replaces both.
class HybridSynthesizerStreamTest : public ::testing::Test {
 protected:
  // Runs the labels through a pipeline over `voice` with `session`; the
  // result of the read that ended the run.
  Res Run(const std::string& voice, const SessionParams& session, bool use_builder = true,
          const std::string& event_type = "TTS_EVENT_PRONUNCIATIONS_READY") {
    // A new pipeline per run gives a new fake synthesizer, which is why synthesize_calls() can be
    // compared with 0 or 1 inside a loop of cases.
    pipeline_ = std::make_unique<StagePipeline>(voice);
    Res res = pipeline_->Build(Definition(use_builder, event_type), session);
    // Errors of a stage's Init come out here, before anything is fed. The events of an earlier run
    // then stay in events_.
    if (!res.ok()) return res;
    EXPECT_TRUE(pipeline_->Feed(Labels()).ok());
    events_.clear();
    return pipeline_->ReadEvents("synth", &events_);
  }

  // Looks up the same 'synth' resource that the stage uses, so the counters are those of the
  // stage's own calls. It needs a Run whose Build succeeded and a voice resource that holds a
  // FakeSynthesizer.
  const testing::FakeSynthesizer& Synthesizer() const {
    const Sonel1HybridSynthesizerResource* resource = nullptr;
    EXPECT_TRUE(pipeline_->global().Get<Sonel1HybridSynthesizerResource>("synth", &resource).ok());
    return *dynamic_cast<const testing::FakeSynthesizer*>(resource->synthesizer());
  }

  std::vector<TtsControllerEventType> Types() const {
    std::vector<TtsControllerEventType> types;
    for (const TtsControllerEvent& event : events_) types.push_back(event.event_type());
    return types;
  }

  std::unique_ptr<StagePipeline> pipeline_;
  std::vector<TtsControllerEvent> events_;
};

// The n_best of 3 differs from the stage's default of 1, so a test can tell that the value came
// from the configuration. The method is one that searches units in buffered mode as well.
const char kVoice[] = "unit_type \"phone\" ; synthesis_method \"unit_selection\" ; n_best 3 ;\n";

TEST_F(HybridSynthesizerStreamTest, WholeModeOneFinishedEventWithTimingAlways) {
  // Neither time_pointing nor diagnostics: the end times are copied anyway.
  EXPECT_EQ(Run(kVoice, Session(false, 1024, false, false)).code(), mirel::END_OF_STREAM);
  // ASSERT and not EXPECT, because events_[0] is read next and would be out of range without an
  // event.
  ASSERT_EQ(Types(), std::vector<TtsControllerEventType>{TTS_EVENT_AUDIO_FINISHED});
  const TtsControllerEvent& event = events_[0];
  EXPECT_EQ(event.utterance().id(), 4242);
  EXPECT_EQ(event.audio().sample_rate(), 16000);
  const std::vector<short> samples = SamplesOf(event);
  ASSERT_EQ(samples.size(), 480u);
  for (int i = 0; i < 480; ++i) ASSERT_EQ(samples[i], testing::RampSample(i)) << i;
  ASSERT_EQ(event.utterance().specifications_size(), 3);
  for (int i = 0; i < 3; ++i) {
    // The three specifications end at 0.01, 0.02 and 0.03 seconds. The last agrees with the audio,
    // as 480 samples at 16000 per second last 0.03 seconds.
    EXPECT_FLOAT_EQ(event.utterance().specifications(i).end(), (i + 1) / 100.0f);
    EXPECT_FALSE(event.utterance().specifications(i).has_sonel1_diagnostics());
    EXPECT_EQ(event.utterance().specifications(i).model_name(), "m" + std::to_string(i + 1));
  }
  EXPECT_EQ(Synthesizer().synthesize_calls(), 1);
  EXPECT_EQ(Synthesizer().last_n_best(), 3);
}

TEST_F(HybridSynthesizerStreamTest, BufferedModeChunksOfAtMostTheBufferSize) {
  struct Case {
    const char* voice_extra;
    int buffer_size;
    std::vector<size_t> chunks;  // samples of each audio event
  };
  // The default ramp of 480 samples splits into 4 * 100 + 80. With 400 samples the fourth full
  // chunk is already the finished one and no empty event follows it. A buffer of 1024 takes the
  // whole ramp at once.
  const std::vector<Case> cases = {
      {"", 100, {100, 100, 100, 100, 80}},
      {"fake_samples 400 ;", 100, {100, 100, 100, 100}},
      {"", 1024, {480}},
      {"fake_samples 1 ;", 1, {1}},
      // Finished right after InitStreaming: one empty finished event.
      {"fake_samples 0 ;", 1024, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.voice_extra) + " size " + std::to_string(c.buffer_size));
    EXPECT_EQ(Run(std::string(kVoice) + c.voice_extra, Session(true, c.buffer_size, false, false))
                  .code(),
              mirel::END_OF_STREAM);
    // One more than the chunks, for the opening event that carries the specifications and no
    // audio.
    ASSERT_EQ(events_.size(), c.chunks.size() + 1);
    EXPECT_EQ(events_[0].event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_FALSE(events_[0].has_audio());
    EXPECT_EQ(events_[0].utterance().specifications_size(), 3);
    int position = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const TtsControllerEvent& event = events_[i + 1];
      // Only the last chunk is marked finished. When there is a single chunk, that one is the
      // finished event and no AUDIO_BUFFER_READY appears.
      EXPECT_EQ(event.event_type(), i + 1 == c.chunks.size() ? TTS_EVENT_AUDIO_FINISHED
                                                             : TTS_EVENT_AUDIO_BUFFER_READY);
      ASSERT_TRUE(event.has_audio());
      EXPECT_EQ(event.audio().sample_rate(), 16000);
      const std::vector<short> samples = SamplesOf(event);
      ASSERT_EQ(samples.size(), c.chunks[i]);
      // The position runs on across chunks, so a sample lost or repeated at a chunk border shows
      // as a mismatch.
      for (short sample : samples) EXPECT_EQ(sample, testing::RampSample(position++));
      // Without time_pointing and diagnostics a chunk carries only the id.
      EXPECT_EQ(event.utterance().id(), 4242);
      EXPECT_EQ(event.utterance().specifications_size(), 0);
    }
  }
}

TEST_F(HybridSynthesizerStreamTest, BufferedChunksCarryTimingAndDiagnosticsWhenAsked) {
  for (const bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics);
    EXPECT_EQ(Run(kVoice, Session(true, 200, true, diagnostics)).code(), mirel::END_OF_STREAM);
    // The 480 samples at 200 a chunk make 200, 200 and 80, which with the opening event are four
    // events.
    ASSERT_EQ(events_.size(), 4u);
    for (const TtsControllerEvent& event : events_) {
      EXPECT_EQ(event.utterance().id(), 4242);
      ASSERT_EQ(event.utterance().specifications_size(), 3);
      EXPECT_FLOAT_EQ(event.utterance().specifications(2).end(), 0.03f);
      // Timing is asked for in both rounds, so the end times are there each time while the
      // diagnostics follow their own flag.
      EXPECT_EQ(event.utterance().specifications(2).has_sonel1_diagnostics(), diagnostics);
      EXPECT_EQ(event.utterance().phonemes(2).first_daughter(), 2u);
    }
    // Diagnostics are the request's: the shared configuration stays as it was.
    const TreeMapConfigResource* config = nullptr;
    ASSERT_TRUE(pipeline_->global().Get<TreeMapConfigResource>("config", &config).ok());
    // "diag" is set on the utterance's sentence controls. Had the stage written it into the shared
    // tree map, later requests on the same voice would see it.
    EXPECT_FALSE(config->tree_map().contains("diag"));
  }
}

TEST_F(HybridSynthesizerStreamTest, LinguisticBuilderOnAndOff) {
  for (const bool use_builder : {true, false}) {
    SCOPED_TRACE(use_builder);
    // Diagnostics are switched on in both rounds because the "built" mark is looked for in the
    // diagnostics text.
    EXPECT_EQ(Run(kVoice, Session(false, 1024, false, true), use_builder).code(),
              mirel::END_OF_STREAM);
    ASSERT_EQ(events_.size(), 1u);
    ASSERT_EQ(events_[0].utterance().specifications_size(), 3);
    // Only the synthesizer's specification step marks "built".
    const std::string& diagnostics = events_[0].utterance().specifications(0).sonel1_diagnostics();
    // The comparison works both ways: the mark must be there with the builder and must be missing
    // with the direct conversion.
    EXPECT_EQ(diagnostics.find("built") != std::string::npos, use_builder) << diagnostics;
  }
}

TEST_F(HybridSynthesizerStreamTest, HmmMethodsSkipTheUnitSearchInBufferedModeUnlessUnitsDriveThem) {
  // Method (and prosody method), and whether the search runs: HMM
  // synthesis driven by the units' prosody needs it.
  const std::vector<std::pair<std::string, int>> cases = {
      {"\"hmm\"", 0}, {"\"embedded_hmm\"", 0}, {"\"unit_selection\"", 1},
      {"\"hmm\" ; prosody_method \"unit_selection\"", 1},
      {"\"hmm\" ; prosody_method \"none\"", 0},
      {"\"embedded_hmm\" ; prosody_method \"unit_selection\"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string voice = "unit_type \"phone\" ; synthesis_method " + c.first + " ;\n";
    EXPECT_EQ(Run(voice, Session(true, 1024, false, false)).code(), mirel::END_OF_STREAM);
    // The counter shows whether InitializeBuffered ran its search: 1 if it did, 0 if it went
    // straight to InitStreaming.
    EXPECT_EQ(Synthesizer().synthesize_calls(), c.second);
    // The opening event and one finished chunk, since the 480 samples fit into 1024. The cases
    // without a search must still deliver their audio.
    EXPECT_EQ(events_.size(), 2u);
  }
  // Whole mode always searches.
  EXPECT_EQ(Run("unit_type \"phone\" ; synthesis_method \"hmm\" ;\n",
                Session(false, 1024, false, false)).code(),
            mirel::END_OF_STREAM);
  // This voice is the "hmm" one that gave 0 calls in buffered mode; the mode alone makes the
  // difference.
  EXPECT_EQ(Synthesizer().synthesize_calls(), 1);
  // The voice sets no n_best, so the stage's default reaches the synthesizer.
  EXPECT_EQ(Synthesizer().last_n_best(), 1);
}

TEST_F(HybridSynthesizerStreamTest, Failures) {
  android_host::ScopedLogCapture log;
  struct Case {
    std::string voice;
    SessionParams session;
    std::string event_type;
    int code;
    std::string text;
  };
  // The missing method is tried in buffered mode, as whole mode does not read that key. The "wave"
  // failure is listed twice because whole mode meets it in UnitsToWaveWhole and buffered mode when
  // its streaming is started. The "streaming" failure comes later, from the making of a chunk. The
  // two buffer sizes fail already in Build.
  const std::vector<Case> cases = {
      {"unit_type \"phone\" ;\n", Session(true, 1024, false, false),
       "TTS_EVENT_PRONUNCIATIONS_READY", TTS_RUNTIME_ERROR,
       "Feature 'synthesis_method' not defined!"},
      {std::string(kVoice) + "fake_fail \"synthesis\" ;", Session(false, 1024, false, false),
       "TTS_EVENT_PRONUNCIATIONS_READY", TTS_RUNTIME_ERROR, "Failed to run synthesis"},
      {std::string(kVoice) + "fake_fail \"wave\" ;", Session(false, 1024, false, false),
       "TTS_EVENT_PRONUNCIATIONS_READY", TTS_RUNTIME_ERROR, "Failed to generate audio"},
      {std::string(kVoice) + "fake_fail \"wave\" ;", Session(true, 1024, false, false),
       "TTS_EVENT_PRONUNCIATIONS_READY", TTS_RUNTIME_ERROR,
       "Failed to initialize buffered synthesis"},
      {std::string(kVoice) + "fake_fail \"streaming\" ;", Session(true, 1024, false, false),
       "TTS_EVENT_PRONUNCIATIONS_READY", TTS_RUNTIME_ERROR, "Buffered synthesis failed"},
      // Nothing is prepared for an event that brings no pronunciations.
      {kVoice, Session(false, 1024, false, false), "TTS_EVENT_AUDIO_FINISHED",
       mirel::UNEXPECTED_INPUT,
       "synth: expected a TTS_EVENT_PRONUNCIATIONS_READY event, got TTS_EVENT_AUDIO_FINISHED"},
      // A buffer that could never hold a sample.
      {kVoice, Session(true, 0, false, false), "TTS_EVENT_PRONUNCIATIONS_READY",
       TTS_INITIALIZATION_ERROR, "synth: audio_buffer_size must be at least 1, not 0"},
      {kVoice, Session(false, -5, false, false), "TTS_EVENT_PRONUNCIATIONS_READY",
       TTS_INITIALIZATION_ERROR, "synth: audio_buffer_size must be at least 1, not -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The result may come from Build or from a later read; Run returns either one, so a single
    // table serves both kinds of failure.
    const Res res = Run(c.voice, c.session, true, c.event_type);
    EXPECT_EQ(res.code(), c.code);
    EXPECT_EQ(std::string(res.message()), c.text);
  }
}

TEST_F(HybridSynthesizerStreamTest, WrongInputAndMissingResources) {
  android_host::ScopedLogCapture log;
  // The stage fed with the Sentence itself.
  std::string definition = Definition(true);
  // The 26 is the length of the text being replaced. The stage is now joined to 'input', so the
  // Sentence reaches it without being turned into an event.
  definition.replace(definition.find("from: 'events' to: 'synth'"), 26, "from: 'input' to: 'synth'");
  StagePipeline pipeline(kVoice);
  // Build succeeds although the stages do not fit together, because the type of the object is
  // checked only when the stage reads it.
  ASSERT_TRUE(pipeline.Build(definition, Session(false, 1024, false, false)).ok());
  ASSERT_TRUE(pipeline.Feed(Labels()).ok());
  std::shared_ptr<const mirel::Object> out;
  EXPECT_EQ(pipeline.Read("synth", &out).code(), mirel::UNEXPECTED_INPUT);
  EXPECT_EQ(out, nullptr);
  // No synthesizer resource of that name.
  definition = Definition(true);
  // The 32 is the length of the old reference. The resource itself stays defined, but no entry is
  // called 'none', so the stage's Init fails and Build reports it.
  definition.replace(definition.find("sonel1_hybrid_synth_ref: 'synth'"), 32,
                     "sonel1_hybrid_synth_ref: 'none'");
  StagePipeline missing(kVoice);
  EXPECT_EQ(missing.Build(definition, Session(false, 1024, false, false)).code(),
            mirel::RESOURCE_NOT_DEFINED);
}

}  // namespace
}  // namespace tts
}  // namespace speech
