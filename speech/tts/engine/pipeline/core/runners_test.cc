#include <android/host_log_sink.h>

#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/tts/engine/pipeline/core/async_pipeline_runner.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/core/sentence_pipe.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"
#include "speech/tts/engine/pipeline/core/sync_pipeline_runner.h"

namespace speech {
namespace tts {

// Turns each say of each sentence into one object: "utt:N" an event whose
// utterance has id N (and whose output has the request's session id),
// "audio:<bytes>@<rate>" an audio event, "fail" an error, "sentence" the
// sentence itself, "throw:memory" and "throw:other" an exception (out of
// memory, or another one).
class RunnerScriptStream : public SingleSourceInputStream {
 public:
  Res Init(const mirel::Params& params) override {
    // The value seen here is the one LoadPipeline put into the parameters, which lets a test
    // observe the id through an event's output.
    session_id_ = params.GetExtension(SessionParams::id).session_id();
    return Res(0);
  }
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    // A loop, because a sentence without any say queues nothing and the next one must be read. The
    // source's end or error leaves through the early return.
    while (pending_.empty()) {
      std::shared_ptr<const mirel::Object> object;
      Res res = source()->Read(&object);
      if (!res.ok()) return res;
      // Copied into a member because the object is released at the end of this pass, while a later
      // "sentence" step still needs the content.
      sentence_ = dynamic_cast<const mirel::MessageObject<Sentence>*>(object.get())->message();
      for (const Say& say : sentence_.say()) pending_.push_back(say.text());
    }
    // Taken by value: a reference to the front element would dangle after pop_front.
    const std::string step = pending_.front();
    pending_.pop_front();
    if (step == "fail") return Res(TTS_RUNTIME_ERROR, "scripted failure");
    if (step == "throw:memory") throw std::bad_alloc();
    if (step == "throw:other") throw std::runtime_error("scripted exception");
    if (step == "sentence") {
      out->reset(new mirel::MessageObject<Sentence>(new Sentence(sentence_)));
      return Res(0);
    }
    auto* event = new TtsControllerEvent();
    event->set_event_type(TTS_EVENT_AUDIO_BUFFER_READY);
    if (step.compare(0, 4, "utt:") == 0) {
      event->mutable_utterance()->set_id(std::stoll(step.substr(4)));
      event->mutable_output()->set_id(session_id_);
    } else {
      const size_t at = step.find('@');
      // "audio:" is 6 characters long. In "audio:ab@8000" the '@' is at 8, so the samples are the
      // 2 characters from 6, "ab", and the rate is read from position 9 on, "8000".
      event->mutable_audio()->set_samples(step.substr(6, at - 6));
      event->mutable_audio()->set_sample_rate(std::stoi(step.substr(at + 1)));
    }
    out->reset(new mirel::MessageObject<TtsControllerEvent>(event));
    return Res(0);
  }

 private:
  int64_t session_id_ = 0;
  Sentence sentence_;
  std::deque<std::string> pending_;
};
REGISTER_CLASS(RunnerScriptStream);

namespace {

// The stage names matter: the runners feed "input" and take their events from "controller_events".
constexpr char kDefinition[] =
    "stream { name: 'input' classname: 'CopyStream' }\n"
    "stream { name: 'controller_events' classname: 'RunnerScriptStream' }\n"
    "connect { from: 'input' to: 'controller_events' }\n";

mirel::PipelineDef Parse(const std::string& text) {
  mirel::PipelineDef def;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &def));
  return def;
}

Sentence Script(const std::vector<std::string>& steps) {
  Sentence sentence;
  for (const std::string& step : steps) sentence.add_say()->set_text(step);
  return sentence;
}

class RunnersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LocalPipelineRunner::LoadResources(Parse(kDefinition), {""}, &resources_));
  }
  // LoadResources hands the manager to its caller. The runners are locals of the test bodies and
  // are already gone here, so none outlives its resources.
  void TearDown() override { delete resources_; }

  mirel::ResourceManager* resources_ = nullptr;
};

TEST_F(RunnersTest, SyncReadsEveryEventThenTheEndSignal) {
  SyncPipelineRunner runner;
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  SessionParams options;
  options.set_session_id(7);
  // These two readings bracket Write, so an id taken from the clock inside it must lie between
  // them, while the caller's 7 would fall far below.
  int64_t before = 0, after = 0;
  ASSERT_TRUE(GetTimestamp(&before));
  ASSERT_TRUE(runner.Write(Script({"utt:3", "audio:ab@8000"}), options));
  ASSERT_TRUE(GetTimestamp(&after));
  TtsControllerEvent event;
  ASSERT_EQ(READ_STATUS_SUCCESS, runner.Read(&event));
  EXPECT_EQ(3, event.utterance().id());
  EXPECT_EQ(READ_STATUS_SUCCESS, event.read_status());
  // The request's session id is replaced by the build time.
  EXPECT_GE(static_cast<int64_t>(event.output().id()), before);
  EXPECT_LE(static_cast<int64_t>(event.output().id()), after);
  ASSERT_EQ(READ_STATUS_SUCCESS, runner.Read(&event));
  EXPECT_EQ("ab", event.audio().samples());
  // Reading past the end is allowed and repeats the same answer, so the loop asks twice.
  for (int i = 0; i < 2; ++i) {
    TtsControllerEvent end;
    ASSERT_EQ(READ_STATUS_END_OF_STREAM, runner.Read(&end));
    EXPECT_EQ(TTS_EVENT_SIGNAL, end.event_type());
    EXPECT_EQ(READ_STATUS_END_OF_STREAM, end.read_status());
  }
}

// Each case initialises and writes successfully and fails only in Read, which must turn errors and
// exceptions alike into an error status, a signal event and a specific first log line. Even a
// definition without the final stream passes initialisation.
TEST_F(RunnersTest, SyncReadFailuresMarkTheEvent) {
  struct Case {
    const char* what;
    const char* definition;
    std::vector<std::string> script;
    const char* line;
  } cases[] = {
      {"no final stream", "stream { name: 'input' classname: 'CopyStream' }", {"utt:1"},
       "ERROR: Can't find final input stream: controller_events"},
      {"failing stage", kDefinition, {"fail"}, "ERROR: Pipeline read failed!"},
      {"not an event", kDefinition, {"sentence"},
       "ERROR: Unexpected result - expected controller event!"},
      {"a stage out of memory", kDefinition, {"throw:memory"},
       "ERROR: Out of memory while running the request!"},
      {"a stage throwing", kDefinition, {"throw:other"}, "ERROR: Request failed: scripted exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyncPipelineRunner runner;
    ASSERT_TRUE(runner.InitFromProto(Parse(c.definition), resources_));
    ASSERT_TRUE(runner.Write(Script(c.script), SessionParams()));
    TtsControllerEvent event;
    // Starts from a different type, so the check below proves that Read overwrote it.
    event.set_event_type(TTS_EVENT_AUDIO_FINISHED);
    // Opened after Write, so that the first captured line comes from Read.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(READ_STATUS_ERROR, runner.Read(&event));
    EXPECT_EQ(TTS_EVENT_SIGNAL, event.event_type());
    EXPECT_EQ(READ_STATUS_ERROR, event.read_status());
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_EQ(c.line, capture.lines()[0].text);
  }
  // Reading before any Write has no pipeline to read from and must fail as well.
  SyncPipelineRunner unwritten;
  ASSERT_TRUE(unwritten.InitFromProto(Parse(kDefinition), resources_));
  TtsControllerEvent event;
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(READ_STATUS_ERROR, unwritten.Read(&event));
  EXPECT_EQ("ERROR: Pipeline broken!", capture.Text());
}

// A request larger than its options allow is refused before any stage
// runs; the runner takes the next one.
TEST_F(RunnersTest, RequestsBeyondTheMaximumSizeAreRefused) {
  SyncPipelineRunner runner;
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  SessionParams options;
  options.set_max_request_bytes(64);
  // The 100 characters of the second say alone exceed the 64 bytes allowed.
  const Sentence large = Script({"utt:1", std::string(100, 'x')});
  {
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(runner.Write(large, options));
    EXPECT_NE(capture.Text().find("exceeds the maximum request size of 64 bytes"),
              std::string::npos)
        << capture.Text();
    TtsControllerEvent event;
    // Run must refuse the same request and also mark the caller's event.
    EXPECT_FALSE(runner.Run(large, options, &event));
    EXPECT_EQ(READ_STATUS_ERROR, event.read_status());
  }
  // The same limit still admits a small request, and the earlier refusals leave nothing behind
  // that would disturb it.
  ASSERT_TRUE(runner.Write(Script({"utt:2"}), options));
  TtsControllerEvent event;
  ASSERT_EQ(READ_STATUS_SUCCESS, runner.Read(&event));
  EXPECT_EQ(2, event.utterance().id());
  // The default admits ordinary texts.
  EXPECT_TRUE(runner.Write(Script({"utt:3", std::string(60000, 'x')}), SessionParams()));
}

// Uses one runner throughout: the two failed attempts must leave it uninitialised, so the third
// succeeds, and only then does a further one count as a repeat.
TEST_F(RunnersTest, InitChecksItsArguments) {
  SyncPipelineRunner runner;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(runner.InitFromProto(Parse(kDefinition), nullptr));
  EXPECT_FALSE(runner.InitFromProto(Parse("stream { name: 'x' classname: 'Nothing' }"),
                                    resources_));
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  EXPECT_FALSE(runner.InitFromProto(Parse(kDefinition), resources_));
  const std::vector<android_host::LogLine> lines = capture.lines();
  // The line for the unknown class lies between the two that are compared, so its wording and any
  // extra lines are left open.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ("ERROR: Resource manager is null.  Create a ResourceManager using LoadResources()",
            lines.front().text);
  EXPECT_EQ("ERROR: Pipeline already initialized", lines.back().text);
}

// Run folds all events of a request into one. Samples are appended in order, "ab" and "cd" giving
// "abcd", and the sample rate ends up as that of the last audio event, 22050.
TEST_F(RunnersTest, RunAccumulatesOneUtterance) {
  SyncPipelineRunner runner;
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  TtsControllerEvent event;
  // Audio-only events after the utterance belong to it.
  ASSERT_TRUE(runner.Run(Script({"utt:5", "audio:ab@8000", "audio:cd@22050"}), SessionParams(),
                         &event));
  EXPECT_EQ(READ_STATUS_SUCCESS, event.read_status());
  EXPECT_EQ(5, event.utterance().id());
  EXPECT_EQ("abcd", event.audio().samples());
  EXPECT_EQ(22050, event.audio().sample_rate());

  TtsControllerEvent wrong;
  android_host::ScopedLogCapture capture;
  // The second event carries id 6 while 5 is being accumulated, so Run has to fail rather than mix
  // two utterances.
  EXPECT_FALSE(runner.Run(Script({"utt:5", "utt:6"}), SessionParams(), &wrong));
  EXPECT_EQ(READ_STATUS_ERROR, wrong.read_status());
  EXPECT_EQ("ERROR: Accumulating wrong utterance!\nERROR: Failed to accumulate single event!",
            capture.Text());
}

// Closing stops further writes but keeps what is queued. Read gives 1 for each waiting sentence
// and then 0, which SentenceReaderStream turns into END_OF_STREAM. A second Close is harmless.
TEST(SentencePipeTest, QueuedSentencesAreReadAfterTheClose) {
  SentencePipe pipe;
  ASSERT_TRUE(pipe.Write(Script({"a"})));
  ASSERT_TRUE(pipe.Write(Script({"b"})));
  pipe.Close();
  pipe.Close();
  EXPECT_FALSE(pipe.Write(Script({"c"})));
  Sentence sentence;
  EXPECT_EQ(1, pipe.Read(&sentence));
  EXPECT_EQ("a", sentence.say(0).text());
  EXPECT_EQ(1, pipe.Read(&sentence));
  EXPECT_EQ("b", sentence.say(0).text());
  EXPECT_EQ(0, pipe.Read(&sentence));
}

// Keeps a copy of each event. The callbacks run during the session, so the tests look at the
// events only after Wait has returned.
class Collector : public TtsControllerCallback {
 public:
  void OnEvent(const TtsControllerEvent& event) override { events.push_back(event); }
  std::vector<TtsControllerEvent> events;
};

TEST_F(RunnersTest, AsyncSessionHandsEveryEventToTheCallbacks) {
  AsyncPipelineRunner runner;
  // With no pipeline started, Cancel and Wait have nothing to do and report success, whereas Start
  // needs an initialised runner.
  EXPECT_TRUE(runner.Cancel());
  EXPECT_TRUE(runner.Wait());
  {
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(runner.Start(SessionParams()));
    EXPECT_EQ("ERROR: Pipeline runner not initialized!", capture.Text());
  }
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  SentencePipe pipe;
  Collector first, second;
  runner.SetSentenceReader(&pipe);
  runner.AddCallback(&first);
  runner.AddCallback(&second);
  ASSERT_TRUE(runner.Start(SessionParams()));
  // Written after Start, so the running session picks the sentences up through the pipe.
  ASSERT_TRUE(pipe.Write(Script({"utt:1", "audio:x@16000"})));
  ASSERT_TRUE(pipe.Write(Script({"utt:2"})));
  // The close gives the reader its end, which lets the session finish; it therefore comes before
  // Wait.
  pipe.Close();
  EXPECT_TRUE(runner.Wait());
  // Two sentences with two says and one make three events, and both callbacks must receive all of
  // them.
  ASSERT_EQ(3u, first.events.size());
  EXPECT_EQ(1, first.events[0].utterance().id());
  EXPECT_EQ("x", first.events[1].audio().samples());
  EXPECT_EQ(2, first.events[2].utterance().id());
  EXPECT_EQ(3u, second.events.size());
}

// The scripted error ends the session although the input itself closes normally, and Wait has to
// report it as false. No callbacks are registered, so events are not needed for the failure to be
// noticed.
TEST_F(RunnersTest, AsyncSessionEndsOnAFailingStage) {
  AsyncPipelineRunner runner;
  ASSERT_TRUE(runner.InitFromProto(Parse(kDefinition), resources_));
  SentencePipe pipe;
  runner.SetSentenceReader(&pipe);
  ASSERT_TRUE(runner.Start(SessionParams()));
  ASSERT_TRUE(pipe.Write(Script({"fail"})));
  pipe.Close();
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(runner.Wait());
}

}  // namespace
}  // namespace tts
}  // namespace speech
