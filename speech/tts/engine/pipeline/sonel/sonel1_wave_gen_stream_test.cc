// The wave generation stage in a pipeline built from its text definition:
// UtteranceP -> Utt2ToUtt1ConverterStream -> the stage, over fake
// generators of both voice kinds.
#include "speech/tts/engine/pipeline/sonel/sonel1_wave_gen_stream.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_stage_test_util.h"
#include "speech/tts/engine/pipeline/sonel/testing/fake_synthesis.h"

namespace speech {
namespace tts {
namespace {

using testing::Session;
using testing::StagePipeline;

// `voice_ref` goes into the stage's Sonel1WaveGenResourceParams.
std::string Definition(const std::string& voice_ref) {
  // The resource names 'config' and 'phonology' that the entries define are the ones the two
  // stages' parameters refer to.
  return testing::ConfigAndPhonologyEntries() +
         "stream { name: 'input' classname: 'CopyStream' }\n"
         "stream { name: 'utt1' classname: 'Utt2ToUtt1ConverterStream' params { "
         "[speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' } } }\n"
         "stream { name: 'wavegen' classname: 'Sonel1WaveGenStream' params { "
         "[speech.tts.Sonel1WaveGenResourceParams.id] { treemap_config_ref: 'config' " +
         voice_ref + " } } }\n"
         "connect { from: 'input' to: 'utt1' }\n"
         "connect { from: 'utt1' to: 'wavegen' }\n";
}

// Which reference is set decides the voice kind the stage asks for: this one gives
// "unit_selection", the next one "hmm".
const char kUnitSelection[] = "composite_audio_ref: 'audio'";
const char kHmm[] = "hmm_voice_ref: 'hmm_voice'";

// Each Run replaces the pipeline and leaves its events in events_ for the test to check. voices_
// is declared first, so the fake generators exist before any pipeline is built and outlive the
// last one.
class WaveGenStreamTest : public ::testing::Test {
 protected:
  // Runs the diphone "sil sat sil" (four specifications, 640 samples).
  Res Run(const std::string& voice_ref, const SessionParams& session,
          const std::string& voice = "") {
    pipeline_ = std::make_unique<StagePipeline>(sonel::testing_util::DiphoneVoiceText() + voice);
    Res res = pipeline_->Build(Definition(voice_ref), session);
    // The failure is returned, not asserted, so a test can check the code of a stage that refuses
    // its parameters. events_ then still holds the previous run's events.
    if (!res.ok()) return res;
    // ASSERT_TRUE cannot stand here because the function returns a value.
    EXPECT_TRUE(pipeline_->Feed(testing::SatDiphoneUtterance()).ok());
    events_.clear();
    return pipeline_->ReadEvents("wavegen", &events_);
  }

  // Needs a run that left at least one event, since it reads the last one. "-" marks a
  // specification without the field.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const sonel::Specification& spec : events_.back().utterance().specifications()) {
      names.push_back(spec.has_filename() ? spec.filename() : "-");
    }
    return names;
  }

  testing::FakeWaveGenVoices voices_;
  std::unique_ptr<StagePipeline> pipeline_;
  std::vector<TtsControllerEvent> events_;
};

TEST_F(WaveGenStreamTest, WholeModeWithAndWithoutFileNames) {
  android_host::ScopedLogCapture log;
  for (const bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics);
    EXPECT_EQ(Run(kUnitSelection, Session(false, 1024, false, diagnostics)).code(),
              mirel::END_OF_STREAM);
    ASSERT_EQ(events_.size(), 1u);
    const TtsControllerEvent& event = events_[0];
    EXPECT_EQ(event.event_type(), TTS_EVENT_AUDIO_FINISHED);
    EXPECT_EQ(event.utterance().id(), 77);
    // 640 samples of two bytes each, 1280 bytes.
    EXPECT_EQ(event.audio().samples().size(), 2u * 640);
    EXPECT_EQ(event.audio().sample_rate(), 16000);
    // Stops the test before the indexing below. The last end time is 640 samples / 16000 Hz = 0.04
    // s.
    ASSERT_EQ(event.utterance().specifications_size(), 4);
    // End times without time_pointing, linked to their own phonemes.
    EXPECT_FLOAT_EQ(event.utterance().specifications(3).end(), 0.04f);
    // The input gives specification 0 the parent 0; the 1 here, the phoneme "s", shows that the
    // link was set during synthesis and not just copied from the input.
    EXPECT_EQ(event.utterance().specifications(0).parent(), 1u);
    // The voice has two files: the units of file 2 and 3 name none.
    const std::vector<std::string> expected =
        diagnostics ? std::vector<std::string>{"file0.wav", "file1.wav", "-", "-"}
                    : std::vector<std::string>{"-", "-", "-", "-"};
    EXPECT_EQ(FileNames(), expected);
  }
  EXPECT_NE(log.Text().find("Audio file index 3 is outside the 2 files of the voice"),
            std::string::npos)
      << log.Text();
}

// File ids of the wrong type cost the file names and one log line per specification, but the audio
// still comes out and the stream ends normally.
TEST_F(WaveGenStreamTest, FileIndexThatIsNoInteger) {
  android_host::ScopedLogCapture log;
  EXPECT_EQ(Run(kUnitSelection, Session(false, 1024, false, true), "fake_string_file_ids true ;")
                .code(),
            mirel::END_OF_STREAM);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"-", "-", "-", "-"}));
  int lines = 0;
  for (const auto& line : log.lines()) {
    if (line.text.find("Expected Val \"path_0.filename_id\" to be of type TYPE_INT") !=
        std::string::npos) {
      ++lines;
    }
  }
  EXPECT_EQ(lines, 4);
}

TEST_F(WaveGenStreamTest, HmmVoiceKind) {
  android_host::ScopedLogCapture log;
  // Diagnostics with an HMM voice: no file list, so no file names.
  EXPECT_EQ(Run(kHmm, Session(false, 1024, false, true)).code(), mirel::END_OF_STREAM);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"-", "-", "-", "-"}));
  EXPECT_EQ(log.Text().find("Audio file index"), std::string::npos) << log.Text();
  // Both counts are read before the second Run below builds another pipeline.
  EXPECT_EQ(voices_.made("hmm"), 1);
  EXPECT_EQ(voices_.made("unit_selection"), 0);
  // Buffered chunks come at the HMM voice's rate.
  EXPECT_EQ(Run(kHmm, Session(true, 1024, false, false)).code(), mirel::END_OF_STREAM);
  // All the samples fit in one chunk of 1024, so the event after the pronunciations is already the
  // finished one.
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].audio().sample_rate(), 22050);
}

TEST_F(WaveGenStreamTest, BufferedModeChunks) {
  for (const bool time_pointing : {false, true}) {
    SCOPED_TRACE(time_pointing);
    EXPECT_EQ(Run(kUnitSelection, Session(true, 100, time_pointing, false)).code(),
              mirel::END_OF_STREAM);
    // 640 samples in chunks of 100 make six full chunks and a last one of 40, seven audio events
    // after the pronunciation event.
    ASSERT_EQ(events_.size(), 8u);
    EXPECT_EQ(events_[0].event_type(), TTS_EVENT_PRONUNCIATIONS_READY);
    EXPECT_FALSE(events_[0].has_audio());
    // Runs on across the events, so a sample lost, repeated or moved at a chunk border breaks the
    // ramp.
    int position = 0;
    for (size_t i = 1; i < events_.size(); ++i) {
      const TtsControllerEvent& event = events_[i];
      EXPECT_EQ(event.event_type(),
                i == 7 ? TTS_EVENT_AUDIO_FINISHED : TTS_EVENT_AUDIO_BUFFER_READY);
      EXPECT_EQ(event.audio().sample_rate(), 16000);
      const std::string& bytes = event.audio().samples();
      ASSERT_EQ(bytes.size(), i == 7 ? 80u : 200u);
      for (size_t k = 0; k < bytes.size(); k += 2, ++position) {
        // The low byte comes first. Without the unsigned casts a low byte of 0xF0 would be
        // sign-extended where char is signed and overwrite the high byte: F0 01 must give 0x01F0,
        // 496.
        const short sample = static_cast<short>(static_cast<unsigned char>(bytes[k]) |
                                                static_cast<unsigned char>(bytes[k + 1]) << 8);
        ASSERT_EQ(sample, testing::RampSample(position));
      }
      EXPECT_EQ(event.utterance().id(), 77);
      // Without time_pointing and diagnostics a chunk event carries only the utterance id.
      EXPECT_EQ(event.utterance().specifications_size(), time_pointing ? 4 : 0);
    }
  }
}

TEST_F(WaveGenStreamTest, Failures) {
  android_host::ScopedLogCapture log;
  EXPECT_EQ(Run(kUnitSelection, Session(false, 1024, false, false), "fake_fail \"wave\" ;").code(),
            TTS_RUNTIME_ERROR);
  EXPECT_EQ(Run(kUnitSelection, Session(true, 1024, false, false), "fake_fail \"wave\" ;").code(),
            TTS_RUNTIME_ERROR);
  // This generator starts well and fails while it writes samples, so the message is the one from
  // SynthesisEvents::NextChunk.
  const Res failed =
      Run(kUnitSelection, Session(true, 1024, false, false), "fake_fail \"streaming\" ;");
  EXPECT_EQ(std::string(failed.message()), "Buffered synthesis failed");
  // The buffer size is refused while the pipeline is built, so Run returns before it feeds
  // anything.
  EXPECT_EQ(Run(kUnitSelection, Session(true, 0, false, false)).code(), TTS_INITIALIZATION_ERROR);
  // The stage fed with the engine-core message itself.
  std::string definition = Definition(kUnitSelection);
  // 26 is the length of the text being replaced. The converter stays in the definition but no
  // longer feeds the stage.
  definition.replace(definition.find("from: 'utt1' to: 'wavegen'"), 26, "from: 'input' to: 'wavegen'");
  StagePipeline pipeline(sonel::testing_util::DiphoneVoiceText());
  ASSERT_TRUE(pipeline.Build(definition, Session(false, 1024, false, false)).ok());
  ASSERT_TRUE(pipeline.Feed(testing::SatDiphoneUtterance()).ok());
  std::shared_ptr<const mirel::Object> out;
  // Build succeeded above: the type of the incoming object is checked only when it is read.
  EXPECT_EQ(pipeline.Read("wavegen", &out).code(), mirel::UNEXPECTED_INPUT);
}

// Without the fakes the shipped creators fetch the voice data the
// parameters name; a definition without it fails Init with the lookup's
// error.
TEST(WaveGenStreamShippedCreatorsTest, FetchTheNamedVoiceData) {
  android_host::ScopedLogCapture log;
  for (const std::string kind : {"hmm", "unit_selection"}) {
    SCOPED_TRACE(kind);
    StagePipeline pipeline(sonel::testing_util::DiphoneVoiceText());
    const Res res = pipeline.Build(Definition(kind == "hmm" ? kHmm : kUnitSelection),
                                   Session(false, 1024, false, false));
    // A kind without a registered creator would give TTS_INITIALIZATION_ERROR, so this code also
    // shows that the creator was found and got as far as its lookup.
    EXPECT_EQ(res.code(), mirel::RESOURCE_NOT_DEFINED) << res.message();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
