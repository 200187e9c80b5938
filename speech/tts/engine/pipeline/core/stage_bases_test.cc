/*
 * Checks the stage bases without a pipeline, by connecting stages directly to a scripted source.
 * The source replays prepared statuses and objects and counts how often it is asked, which shows
 * both what a stage returns and whether it reads upstream at all. Covered are the editing base,
 * the replacement of a source, and the stage that wraps utterances in events.
 */
#include <android/host_log_sink.h>

#include <deque>
#include <memory>
#include <string>

#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/core/sonel2_utterance_to_event_stream.h"
#include "speech/tts/engine/pipeline/core/utterance_to_event_params.pb.h"
#include "speech/tts/engine/pipeline/core/utterance_updating_stream.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::util::MessageDifferencer;

// Yields its scripted results in order, then END_OF_STREAM; counts reads.
class ScriptedSource : public mirel::InputStream {
 public:
  // Status and object are independent, so a script can also pair success with no object, something
  // a stage has to reject.
  void Add(Res status, std::shared_ptr<const mirel::Object> object = nullptr) {
    script_.push_back({status, std::move(object)});
  }
  Res Read(std::shared_ptr<const mirel::Object>* out) override {
    // Counted before the script is consulted, so reads past its end show up too.
    ++reads;
    if (script_.empty()) return Res(mirel::END_OF_STREAM);
    Step step = script_.front();
    script_.pop_front();
    // A step without an object leaves *out alone, so the caller's pointer keeps its earlier value.
    if (step.object != nullptr) *out = step.object;
    return step.status;
  }
  int reads = 0;

 private:
  struct Step {
    Res status;
    std::shared_ptr<const mirel::Object> object;
  };
  std::deque<Step> script_;
};

template <typename T>
std::shared_ptr<const mirel::Object> Message(const T& message) {
  // MessageObject takes a heap copy of the message, so the caller's original and the object are
  // separate.
  return std::make_shared<mirel::MessageObject<T>>(new T(message));
}

Utterance MakeUtterance(const std::string& filename) {
  Utterance utterance;
  utterance.set_filename(filename);
  return utterance;
}

// Appends "!" to the filename; fails (after editing) for "fail".
class AppendStage : public UtteranceUpdatingStream {
 public:
  // Records the references before judging them, so a test can inspect them even after a failure; a
  // set lexicon_ref is the trigger for a failing Init.
  Res InitFromResources(const ResourceReferenceParams& references) override {
    references_ = references;
    return references.has_lexicon_ref() ? Res(mirel::INVALID_PARAMETER) : Res(0);
  }
  bool ModifyUtterance(Utterance* utterance) const override {
    // Must be read before the edit: afterwards the filename is "fail!" and the comparison would no
    // longer match.
    const bool fail = utterance->filename() == "fail";
    utterance->set_filename(utterance->filename() + "!");
    return !fail;
  }
  const SessionParams& session_params() const { return session_params_; }
  ResourceReferenceParams references_;
};

// A named stage already connected to its own empty source; tests add steps to the source before
// reading. The stage is not initialized, which Read does not need.
struct Stage {
  std::shared_ptr<AppendStage> stage = std::make_shared<AppendStage>();
  std::shared_ptr<ScriptedSource> source = std::make_shared<ScriptedSource>();
  explicit Stage(const std::string& name = "append") {
    stage->set_name(name);
    // EXPECT rather than ASSERT, as fatal assertions cannot be used in a constructor.
    EXPECT_TRUE(stage->Connect(source).ok());
  }
};

TEST(UtteranceUpdatingStreamTest, EditsACopyAndYieldsOneResultPerRequest) {
  Stage s;
  auto input = Message(MakeUtterance("a"));
  s.source->Add(Res(0), input);
  std::shared_ptr<const mirel::Object> out;
  ASSERT_EQ(0, s.stage->Read(&out).code());
  const auto* result = dynamic_cast<const mirel::MessageObject<Utterance>*>(out.get());
  ASSERT_NE(nullptr, result);
  EXPECT_EQ("a!", result->message().filename());
  // The input object is still held here, so this sees the very message the stage was given and
  // proves that the edit went to a copy.
  EXPECT_EQ("a", dynamic_cast<const mirel::MessageObject<Utterance>*>(input.get())
                     ->message()
                     .filename());
  // Later reads end the stream without asking the source again.
  Res second = s.stage->Read(&out);
  EXPECT_EQ(mirel::END_OF_STREAM, second.code());
  EXPECT_STREQ("", second.message());
  // The exhausted source would also answer END_OF_STREAM, so only the count shows that the stage
  // ended the stream by itself.
  EXPECT_EQ(1, s.source->reads);
}

// Each case scripts one upstream result and states what the stage makes of it: upstream statuses
// other than success pass through unchanged, a missing or wrongly typed object gives
// UNEXPECTED_INPUT, and a failed edit gives TTS_RUNTIME_ERROR. Of these, only UNEXPECTED_INPUT is
// logged.
TEST(UtteranceUpdatingStreamTest, FailuresOfTheFirstRead) {
  struct Case {
    const char* what;
    Res source_status;
    std::shared_ptr<const mirel::Object> object;
    const char* stage_name;
    int code;
    const char* message;
    bool logged;
  } cases[] = {
      {"end of stream passes", Res(mirel::END_OF_STREAM), nullptr, "s", mirel::END_OF_STREAM, "",
       false},
      {"source error passes with its message", Res(mirel::STREAM_BROKEN, "gone"), nullptr, "s",
       mirel::STREAM_BROKEN, "gone", false},
      {"wrong kind of object", Res(0), Message(Sentence()), "s", mirel::UNEXPECTED_INPUT,
       "s didn't receive speech.tts.Utterance input", true},
      {"success without object", Res(0), nullptr, "s", mirel::UNEXPECTED_INPUT,
       "s didn't receive speech.tts.Utterance input", true},
      {"edit that fails", Res(0), Message(MakeUtterance("fail")), "s", TTS_RUNTIME_ERROR,
       "s: Failed to process proto!", false},
      {"empty name", Res(0), Message(MakeUtterance("fail")), "", TTS_RUNTIME_ERROR,
       ": Failed to process proto!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new stage for each case, because a stage asks its source only once and a used one would
    // just report the end.
    Stage s(c.stage_name);
    s.source->Add(c.source_status, c.object);
    std::shared_ptr<const mirel::Object> out;
    // Created after the setup and before the Read, so that the text compared below comes from the
    // read.
    android_host::ScopedLogCapture capture;
    Res res = s.stage->Read(&out);
    EXPECT_EQ(c.code, res.code());
    EXPECT_STREQ(c.message, res.message());
    // None of the failures may hand out an object, not even the edit that had already changed its
    // copy.
    EXPECT_EQ(nullptr, out);
    if (c.logged) {
      EXPECT_EQ(std::string("ERROR: ") + c.stage_name + " didn't receive speech.tts.Utterance " +
                    "input. Does this proto type match the output type of the stream feeding " +
                    "into " + c.stage_name + "?",
                capture.Text());
    } else {
      EXPECT_EQ("", capture.Text());
    }
    // A failed first read is not retried.
    EXPECT_EQ(mirel::END_OF_STREAM, s.stage->Read(&out).code());
    // Still 1 after two reads of the stage: the failure used up its single request.
    EXPECT_EQ(1, s.source->reads);
  }
}

// One stage goes through three Init calls: without references, with acceptable ones, and with ones
// that InitFromResources refuses.
TEST(UtteranceUpdatingStreamTest, InitNeedsResourceReferences) {
  Stage s("stage");
  mirel::Params params;
  Res res = s.stage->Init(params);
  // This base reports TTS_INITIALIZATION_ERROR and ends its message with a period, whereas the
  // engine-core base uses TTS_RUNTIME_ERROR and an exclamation mark.
  EXPECT_EQ(TTS_INITIALIZATION_ERROR, res.code());
  EXPECT_STREQ("stage: This stream expects resource reference params.", res.message());

  // MutableExtension creates the extension, and its presence is what Init asks for; which
  // references are needed is left to InitFromResources.
  params.MutableExtension(ResourceReferenceParams::id)->set_phonology_ref("");
  ASSERT_TRUE(s.stage->Init(params).ok());
  EXPECT_TRUE(s.stage->references_.has_phonology_ref());
  EXPECT_EQ(1024, s.stage->session_params().audio_buffer_size());

  params.MutableExtension(SessionParams::id)->set_audio_buffer_size(7);
  params.MutableExtension(ResourceReferenceParams::id)->set_lexicon_ref("x");
  // The code chosen by InitFromResources comes back from Init unchanged.
  EXPECT_EQ(mirel::INVALID_PARAMETER, s.stage->Init(params).code());
  // The new value is there although Init failed, so the session options are stored before
  // InitFromResources is called.
  EXPECT_EQ(7, s.stage->session_params().audio_buffer_size());
}

// Stage has already connected its own source, so the Connect below is the second one; the two read
// counts show which source served the request.
TEST(SingleSourceInputStreamTest, ConnectReplacesTheSourceAndUnconnectedReadsFail) {
  Stage s;
  auto second = std::make_shared<ScriptedSource>();
  second->Add(Res(0), Message(MakeUtterance("b")));
  EXPECT_TRUE(s.stage->Connect(second).ok());
  std::shared_ptr<const mirel::Object> out;
  ASSERT_TRUE(s.stage->Read(&out).ok());
  EXPECT_EQ(0, s.source->reads);
  EXPECT_EQ(1, second->reads);

  // Never connected, so its source is null and Read must report that instead of using it.
  AppendStage unconnected;
  EXPECT_EQ(mirel::STREAM_NOT_CONNECTABLE, unconnected.Read(&out).code());
}

// Runs the stage once without parameters and once with a configured type, and checks the event
// field by field.
TEST(Sonel2UtteranceToEventStreamTest, WrapsACopyOfTheUtteranceInAnEvent) {
  struct Case {
    const char* what;
    bool with_params;
    TtsControllerEventType type;
  } cases[] = {
      {"no parameters: TTS_EVENT_SIGNAL", false, TTS_EVENT_SIGNAL},
      {"configured type", true, TTS_EVENT_AUDIO_FINISHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sonel2UtteranceToEventStream stage;
    mirel::Params params;
    if (c.with_params) params.MutableExtension(UtteranceToEventParams::id)->set_event_type(c.type);
    ASSERT_TRUE(stage.Init(params).ok());
    auto source = std::make_shared<ScriptedSource>();
    sonel::UtteranceP utterance;
    utterance.set_id(42);
    // Adds a nested item, so the comparison covers more than a plain top-level field.
    utterance.add_tokens();
    auto input = Message(utterance);
    source->Add(Res(0), input);
    ASSERT_TRUE(stage.Connect(source).ok());
    std::shared_ptr<const mirel::Object> out;
    ASSERT_TRUE(stage.Read(&out).ok());
    const auto* event = dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(out.get());
    ASSERT_NE(nullptr, event);
    // Presence is checked apart from the value, since an unset field would also read as its
    // default type.
    EXPECT_TRUE(event->message().has_event_type());
    EXPECT_EQ(c.type, event->message().event_type());
    EXPECT_TRUE(MessageDifferencer::Equals(utterance, event->message().utterance()));
    // 1 << 40 is about 1.1e12, so an unset timestamp of 0 fails, and so would a current Unix time
    // in whole seconds, about 1.7e9.
    EXPECT_GT(event->message().timestamp(), int64_t{1} << 40);
    EXPECT_FALSE(event->message().has_read_status());
    EXPECT_FALSE(event->message().has_output());
    EXPECT_FALSE(event->message().has_audio());
    // The source's own object must still equal the original, which shows that the event holds a
    // copy.
    EXPECT_TRUE(MessageDifferencer::Equals(
        utterance,
        dynamic_cast<const mirel::MessageObject<sonel::UtteranceP>*>(input.get())->message()));
  }
}

// Feeds a pipeline Utterance to a stage that expects the engine-core sonel::UtteranceP; the two
// are distinct message types, so the read fails before ModifyProto is reached.
TEST(Sonel2UtteranceToEventStreamTest, RejectsOtherInput) {
  Sonel2UtteranceToEventStream stage;
  stage.set_name("to_event");
  auto source = std::make_shared<ScriptedSource>();
  source->Add(Res(0), Message(MakeUtterance("x")));
  ASSERT_TRUE(stage.Connect(source).ok());
  std::shared_ptr<const mirel::Object> out;
  android_host::ScopedLogCapture capture;
  Res res = stage.Read(&out);
  EXPECT_EQ(mirel::UNEXPECTED_INPUT, res.code());
  // The type appears with its full protobuf name, package included, which tells the two utterance
  // types apart.
  EXPECT_STREQ("to_event didn't receive speech.sonel.UtteranceP input", res.message());
}

}  // namespace
}  // namespace tts
}  // namespace speech
