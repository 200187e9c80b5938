// The audio bound of the engine-core synthesis events: a request's audio,
// whole or in chunks, over every utterance of the request, stops at
// kMaxRequestSeconds. Low sample rates keep the waves small.
#include "speech/tts/engine/pipeline/sonel/synthesis_events.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/request_bounds.h"

namespace speech {
namespace tts {
namespace {

// At this rate a second of audio is only 100 samples.
constexpr int kRate = 100;
const char kBoundError[] = "stage: the request's audio stays within kMaxRequestSeconds";

// The vector has one sample more than the wave uses, so data() points at real storage even for a
// length of 0: 30 s at 100 Hz is 3000 samples from an array of 3001.
std::unique_ptr<sonel::Wave> WaveOf(double seconds, int rate) {
  sonel::WaveData data;
  data.Set(static_cast<int>(seconds * rate), rate,
           std::vector<int16_t>(static_cast<size_t>(seconds * rate) + 1, 0).data());
  auto wave = std::make_unique<sonel::Wave>();
  wave->copy_data(data);
  return wave;
}

TEST(SynthesisEventsTest, WholeWavesOfARequestStopAtTheBound) {
  const struct {
    const char* what;
    std::vector<double> utterances;  // seconds each
    int emitted;                     // utterances that are spoken
  } kCases[] = {
      {"one utterance within the bound", {kMaxRequestSeconds - 1}, 1},
      {"one utterance past the bound", {kMaxRequestSeconds + 1}, 0},
      {"two that pass it together", {kMaxRequestSeconds / 2 + 1, kMaxRequestSeconds / 2}, 1},
      {"many short ones", std::vector<double>(100, 30), 100},
  };
  for (const auto& c : kCases) {
    // A new object per case, because the audio total lasts as long as the object. In the third
    // case the first wave fits, and the second takes the sum to one second past the bound.
    SynthesisEvents events;
    ASSERT_TRUE(events.Init("stage", SessionParams()).ok());
    sonel::UtteranceP input;
    sonel::LinguisticUtterance utterance;
    int emitted = 0;
    for (double seconds : c.utterances) {
      // Opened anew for each utterance, so an ERROR line found below belongs to the one that was
      // refused.
      android_host::ScopedLogCapture log;
      std::unique_ptr<TtsControllerEvent> event;
      const Res res = events.MakeFinishedEvent(input, utterance, WaveOf(seconds, kRate).get(),
                                               &event);
      if (!res.ok()) {
        EXPECT_EQ(std::string(res.message()), kBoundError) << c.what;
        EXPECT_NE(log.Text().find("ERROR"), std::string::npos) << c.what;
        break;
      }
      ++emitted;
      EXPECT_EQ(event->audio().sample_rate(), kRate) << c.what;
    }
    EXPECT_EQ(emitted, c.emitted) << c.what;
  }
}

// A generator that never finishes is stopped once its chunks pass the
// bound; one that finishes within it ends normally.
TEST(SynthesisEventsTest, BufferedAudioStopsAtTheBound) {
  // The first total ends 10 s before the bound; the second is so long that only the bound can stop
  // it.
  for (const double total : {kMaxRequestSeconds - 10, 1e9}) {
    SessionParams session;
    session.set_buffered_mode(true);
    session.set_audio_buffer_size(1 << 14);
    SynthesisEvents events;
    ASSERT_TRUE(events.Init("stage", session).ok());
    sonel::UtteranceP input;
    sonel::LinguisticUtterance utterance;
    std::unique_ptr<TtsControllerEvent> event;
    ASSERT_TRUE(events.StartBuffered(input, utterance, &event).ok());
    sonel::SynthesisState state;
    double made = 0;
    const SynthesisEvents::Generator generate = [&](short* samples, unsigned capacity) {
      const double left = total * kRate - made;
      // The comparison is made in double, as 1e9 s * 100 = 1e11 samples would not fit an unsigned.
      const unsigned n = left < capacity ? static_cast<unsigned>(left) : capacity;
      for (unsigned i = 0; i < n; ++i) samples[i] = 1;
      made += n;
      // Set in the same call that writes the last samples, so their chunk becomes the finished
      // event.
      if (made >= total * kRate) state.set_status(sonel::SYNTHESIS_FINISHED);
      return n;
    };
    bool finished = false;
    Res res(0);
    int chunks = 0;
    // The cap ends the test if neither the state nor the bound does.
    while (!finished && chunks < 100000) {
      res = events.NextChunk(utterance, kRate, &state, generate, &event, &finished);
      if (!res.ok()) break;
      ++chunks;
    }
    if (total < kMaxRequestSeconds) {
      EXPECT_TRUE(res.ok()) << res.message();
      EXPECT_TRUE(finished);
    } else {
      EXPECT_EQ(std::string(res.message()), kBoundError);
      // The generator runs before its chunk is counted, so it may pass the bound by up to one
      // chunk: 16384 samples, 163.84 s, well inside the 1000 s allowed here.
      EXPECT_LE(made, (kMaxRequestSeconds + 1000) * kRate);
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
