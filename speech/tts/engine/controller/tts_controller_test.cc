/*
 * Checks the controller from outside, through a two-stage pipeline whose synthesis stage turns
 * each byte of text into one sample, so that expected audio can be worked out by hand. The tests
 * cover loading a definition, buffered and one-shot requests, cancelling, and asynchronous
 * sessions with a collecting callback. Error behaviour is checked through captured log text as
 * well as return values, so the wording of the controller's messages is part of what these tests
 * fix.
 */
#include "speech/tts/engine/controller/tts_controller.h"

#include <android/host_log_sink.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/controller/testing/test_stages.h"

namespace speech {
namespace tts {
namespace {

// CopyStream feeds the sentence to the test synthesiser, whose stream is the one that yields the
// controller's events.
constexpr char kDefinition[] =
    "stream { name: 'input' classname: 'CopyStream' }\n"
    "stream { name: 'controller_events' classname: 'TestSynthesisStream' }\n"
    "connect { from: 'input' to: 'controller_events' }\n";

mirel::PipelineDef Parse(const std::string& text) {
  mirel::PipelineDef def;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def));
  return def;
}

Sentence Say(const std::vector<std::string>& texts) {
  Sentence sentence;
  for (const std::string& text : texts) sentence.add_say()->set_text(text);
  return sentence;
}

// A size of 0 or less leaves audio_buffer_size unset, so the request falls back on the field's
// default, which the cases below take to be 1024.
SessionParams Buffered(int size) {
  SessionParams options;
  options.set_buffered_mode(true);
  if (size > 0) options.set_audio_buffer_size(size);
  return options;
}

TEST(TtsControllerTest, InitReadsDefinitionFilesByTheirName) {
  file::ScratchDir dir;
  const std::string text = dir.Write("definition.txt", kDefinition);
  const std::string binary = dir.Write("definition.pb", Parse(kDefinition).SerializeAsString());
  // A name of two characters is shorter than the ".pb" suffix, so it exercises the length test in
  // Init and must be read as text.
  const std::string text_named_pb = dir.Write("pb", kDefinition);
  for (const std::string& path : {text, binary, text_named_pb}) {
    SCOPED_TRACE(path);
    TtsController controller;
    EXPECT_TRUE(controller.Init(path, dir.path()));
    EXPECT_NE(nullptr, controller.GetResourceManager());
  }
  // A text definition under a binary name.
  const std::string wrong = dir.Write("text.pb", kDefinition);
  TtsController controller;
  android_host::ScopedLogCapture capture;
  // The name alone selects the binary parser, with no second try as text, so valid text under this
  // name fails. The resources stay null because Init stops before loading them.
  EXPECT_FALSE(controller.Init(wrong, dir.path()));
  EXPECT_NE(std::string::npos,
            capture.Text().find("ERROR: Failed to read pipeline from \"" + wrong + "\"!"));
  EXPECT_EQ(nullptr, controller.GetResourceManager());
}

TEST(TtsControllerTest, InitRunsOnce) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  const mirel::ResourceManager* resources = controller.GetResourceManager();
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(controller.Init(Parse(kDefinition), ""));
  // The whole captured text is compared, so the refused second Init must log this one line and
  // nothing more.
  EXPECT_EQ("ERROR: Failed to initialize synchronous pipeline!", capture.Text());
  // The same pointer shows that the refused call did not replace the resources that the runners
  // read.
  EXPECT_EQ(resources, controller.GetResourceManager());
}

TEST(TtsControllerTest, BufferedModeChecksTheChunkSize) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  // The limit itself passes and one sample more fails. The sizes count samples, and one byte of
  // text makes one sample, so 1025 letters give 1025 samples.
  struct Case {
    const char* what;
    SessionParams options;
    size_t samples;
    bool passes;
  } cases[] = {
      {"exactly the default size", Buffered(0), 1024, true},
      {"one more than the default", Buffered(0), 1025, false},
      {"small buffer", Buffered(3), 4, false},
      {"unbuffered: no check", SessionParams(), 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TtsController::State* state =
        controller.SyncSetupBuffered(Say({std::string(c.samples, 'x')}), c.options);
    ASSERT_NE(nullptr, state);
    TtsControllerEvent event;
    // The first event carries the pronunciations and no audio, so it passes in every case; the
    // size check can only bite at the second read.
    ASSERT_EQ(READ_STATUS_SUCCESS, controller.SyncReadBuffered(state, &event));
    // Starts after the first read, so that the comparison below sees only what the second read
    // logs.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(c.passes ? READ_STATUS_SUCCESS : READ_STATUS_ERROR,
              controller.SyncReadBuffered(state, &event));
    if (!c.passes) {
      EXPECT_EQ(READ_STATUS_ERROR, event.read_status());
      // For the small buffer this gives "Too many samples (4) for the supplied audio buffer size
      // (3)!".
      EXPECT_EQ("ERROR: Too many samples (" + std::to_string(c.samples) +
                    ") for the supplied audio buffer size (" +
                    std::to_string(c.options.audio_buffer_size()) + ")!",
                capture.Text());
    }
    TtsController::SyncFinalizeBuffered(state);
  }
  // Finalizing null has to be harmless, as callers may pass on the result of a failed setup.
  TtsController::SyncFinalizeBuffered(nullptr);
}

// A set cancel flag ends the request at the next read, quietly, as its
// stream's end; every read after it too.
TEST(TtsControllerTest, ACancelEndsTheRequestAtTheNextRead) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  TtsController::State* state = controller.SyncSetupBuffered(Say({"abc", "def"}), Buffered(0));
  ASSERT_NE(nullptr, state);
  std::atomic<bool> stop{false};
  // The state borrows the flag, so the flag has to live until the last read.
  state->cancel = &stop;
  TtsControllerEvent event;
  ASSERT_EQ(READ_STATUS_SUCCESS, controller.SyncReadBuffered(state, &event));
  // Only the pronunciations event has been read so far; the chunks for "abc" and "def" are still
  // due, so the end of stream seen below comes from the flag and not from an exhausted request.
  stop.store(true);
  android_host::ScopedLogCapture capture;
  // The second round shows that the end is lasting: the flag is still set and is looked at again
  // on each read.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(READ_STATUS_END_OF_STREAM, controller.SyncReadBuffered(state, &event));
    EXPECT_EQ(READ_STATUS_END_OF_STREAM, event.read_status());
    EXPECT_FALSE(event.has_audio());
  }
  EXPECT_EQ("", capture.Text());
  TtsController::SyncFinalizeBuffered(state);
}

TEST(TtsControllerTest, BadReadArguments) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  TtsControllerEvent event;
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(READ_STATUS_ERROR, controller.SyncReadBuffered(nullptr, &event));
  // Even without a state the status is written into the event, so a caller that looks only at the
  // event sees the error.
  EXPECT_EQ(READ_STATUS_ERROR, event.read_status());
  TtsController::State* state = controller.SyncSetupBuffered(Say({"a"}), SessionParams());
  ASSERT_NE(nullptr, state);
  // With no event to write to, the return value alone carries the error.
  EXPECT_EQ(READ_STATUS_ERROR, controller.SyncReadBuffered(state, nullptr));
  EXPECT_EQ("ERROR: Invalid state!\nERROR: Invalid output!", capture.Text());
  TtsController::SyncFinalizeBuffered(state);
}

TEST(TtsControllerTest, RequestsFailOnAControllerThatIsNotInitialized) {
  TtsController controller;
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(nullptr, controller.SyncSetupBuffered(Say({"a"}), SessionParams()));
  // Searches for the line instead of comparing the whole text, so other lines logged during the
  // failed setup do not matter.
  EXPECT_NE(std::string::npos, capture.Text().find("ERROR: Failed to initialize pipeline!"));
}

TEST(TtsControllerTest, SyncRunGivesOneEvent) {
  TtsController controller;
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  TtsControllerEvent event;
  ASSERT_TRUE(controller.SyncRun(Say({"ab", "c"}), Buffered(0), &event));
  // Although buffered mode would deliver "ab" and "c" as separate chunks, SyncRun joins them:
  // three samples in one event, which ends with the type of the last chunk.
  EXPECT_EQ(testing::SamplesOf("abc"), event.audio().samples());
  EXPECT_EQ(TTS_EVENT_AUDIO_FINISHED, event.event_type());
  EXPECT_EQ(READ_STATUS_SUCCESS, event.read_status());
}

// Copies each event, since the reference is only good during the call. It has no lock, so a test
// should read the events after the session has ended.
class Collector : public TtsControllerCallback {
 public:
  void OnEvent(const TtsControllerEvent& event) override { events.push_back(event); }
  std::vector<TtsControllerEvent> events;
};

TEST(TtsControllerTest, AsyncSession) {
  TtsController controller;
  {
    android_host::ScopedLogCapture capture;
    // Before any AsyncStart there is no pipe: waiting succeeds quietly, while writing fails with a
    // log line.
    EXPECT_TRUE(controller.AsyncWait());
    EXPECT_FALSE(controller.AsyncWrite(Say({"a"})));
    EXPECT_EQ("ERROR: Invalid sentence pipe!", capture.Text());
  }
  ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
  Collector collector;
  ASSERT_TRUE(controller.AsyncStart(SessionParams(), &collector));
  ASSERT_TRUE(controller.AsyncWrite(Say({"ab"})));
  EXPECT_TRUE(controller.AsyncWait());
  // Unbuffered, one sentence makes two events: the pronunciations, then the whole audio at index
  // 1.
  ASSERT_EQ(2u, collector.events.size());
  EXPECT_EQ(testing::SamplesOf("ab"), collector.events[1].audio().samples());
  // Cancelling after the session has ended still reports success.
  EXPECT_TRUE(controller.AsyncCancel());
}

TEST(TtsControllerTest, RunningSessionsEndBeforeTheirPipeAndResourcesGo) {
  // Declared outside the inner block so that both callbacks outlive the controller, whose
  // destructor ends the second session.
  Collector first, second;
  {
    TtsController controller;
    ASSERT_TRUE(controller.Init(Parse(kDefinition), ""));
    ASSERT_TRUE(controller.AsyncStart(SessionParams(), &first));
    // A second session replaces the first one, which is still waiting for
    // sentences; the controller then goes while the second still runs.
    ASSERT_TRUE(controller.AsyncStart(SessionParams(), &second));
    ASSERT_TRUE(controller.AsyncWrite(Say({"a"})));
  }
  // No sentence was ever written to the first session. Nothing is asserted about the second,
  // because how far it gets before the controller goes depends on timing.
  EXPECT_TRUE(first.events.empty());
}

TEST(TtsControllerTest, TimestampsAreMillisecondsInSixtyFourBits) {
  int64_t now = 0;
  ASSERT_TRUE(GetTimestamp(&now));
  // 2^40 milliseconds is a moment in late 2004. A current time counted in seconds, or cut to 32
  // bits, would be far below it.
  EXPECT_GT(now, int64_t{1} << 40);
  TtsControllerEvent event;
  UpdateEventTimestamp(&event);
  // Not an equality, since the clock may have moved on between the two calls.
  EXPECT_GE(event.timestamp(), now);
}

}  // namespace
}  // namespace tts
}  // namespace speech
