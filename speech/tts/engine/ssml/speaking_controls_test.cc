/*
 * Exercises the speaking controls and RequestAudio on hand-built events, with no engine or voice
 * loaded. Samples and Values turn 16-bit numbers into the byte strings that audio travels in and
 * back, while EngineCoreEvent and PipelineEvent build the two utterance shapes timing can be read
 * from. The delivery tests feed such events to a RequestAudio, call Finish, and compare what its
 * callbacks recorded. Marks and audio go into one list of strings there, so a wrong order fails as
 * surely as a wrong sample number. The last test compares two measured times instead of values.
 */
#include "speech/tts/engine/ssml/speaking_controls.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

// Low byte first, the order ScaleSamples works in. The cast to uint16_t comes before the shift so
// that a negative value gives its plain two's complement bytes: -1000 is 0xFC18, stored as 18 FC.
std::string Samples(const std::vector<int16_t>& values) {
  std::string bytes;
  for (int16_t v : values) {
    bytes += static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
    bytes += static_cast<char>(static_cast<uint16_t>(v) >> 8);
  }
  return bytes;
}

// Inverse of Samples. Each byte goes through unsigned char, since a plain char of 0x80 or more
// could sign-extend and overwrite the other half. A last odd byte is ignored.
std::vector<int16_t> Values(const std::string& bytes) {
  std::vector<int16_t> values;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    values.push_back(static_cast<int16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return values;
}

TEST(SpeakingControlsTest, RangesAreChecked) {
  struct Case {
    std::string (*check)(double);
    double value;
    bool ok;
  };
  // Values exactly on a bound (0.25 and 4 for rate, 0.5 for pitch, 0 for volume) must be accepted:
  // the ranges are inclusive.
  const Case kCases[] = {{&CheckRate, 0.25, true},  {&CheckRate, 4, true},
                         {&CheckRate, 0.2, false},  {&CheckRate, 4.5, false},
                         {&CheckPitch, 0.5, true},  {&CheckPitch, 2.1, false},
                         {&CheckVolume, 0, true},   {&CheckVolume, 1.01, false},
                         {&CheckVolume, -0.1, false}};
  for (const Case& c : kCases) EXPECT_EQ(c.check(c.value).empty(), c.ok) << c.value;
  EXPECT_EQ(CheckRate(5), "rate 5 is out of range (0.25 to 4)");
}

TEST(SpeakingControlsTest, RateAndPitchMultiplyEverySayButPauses) {
  Sentence sentence;
  sentence.add_say()->set_text("a");
  Say* slow = sentence.add_say();
  slow->set_text("b");
  slow->mutable_voicemod()->set_dur_scale(2.0f);
  sentence.add_say()->set_pause(0.5f);
  // The three values are rate, pitch and volume; pitch_range keeps its default of 1 and so changes
  // nothing. At rate 2 the unset duration scale of say 0 becomes 1 / 2 = 0.5, and the 2.0 of say 1
  // becomes 1.0.
  ApplyControls({2.0, 1.5, 1.0}, &sentence);
  EXPECT_FLOAT_EQ(sentence.say(0).voicemod().dur_scale(), 0.5f);
  EXPECT_FLOAT_EQ(sentence.say(0).voicemod().f0_scale(), 1.5f);
  EXPECT_FLOAT_EQ(sentence.say(1).voicemod().dur_scale(), 1.0f);
  // Not even an empty voicemod may be added to a pause, whose 0.5 s is a stated length that the
  // rate must leave alone.
  EXPECT_FALSE(sentence.say(2).has_voicemod());
}

TEST(SpeakingControlsTest, AskingForAPitch) {
  Sentence request;
  request.add_say()->set_text("a");
  // A voicemod that only changes duration must not count as asking for a pitch.
  request.add_say()->mutable_voicemod()->set_dur_scale(2.0f);
  EXPECT_FALSE(AsksForPitch(request));
  request.add_say()->mutable_voicemod()->set_f0_scale(1.2f);
  EXPECT_TRUE(AsksForPitch(request));
}

TEST(SpeakingControlsTest, VolumeScalesAndSaturates) {
  std::string samples = Samples({1000, -1000, 32767, -32768, 3});
  ScaleSamples(0.5, &samples);
  // Halves round away from zero here: 32767 * 0.5 = 16383.5 gives 16384, and 3 * 0.5 = 1.5 gives
  // 2.
  EXPECT_EQ(Values(samples), (std::vector<int16_t>{500, -500, 16384, -16384, 2}));
  samples = Samples({20000, -20000});
  ScaleSamples(2.0, &samples);
  // The products are 40000 and -40000; without saturation they would wrap around to the opposite
  // sign.
  EXPECT_EQ(Values(samples), (std::vector<int16_t>{32767, -32768}));
}

// An engine-core event of words "a" (say 0) and "b" (say 2) with their
// specifications ending at the given times.
TtsControllerEvent EngineCoreEvent(int rate, int samples) {
  TtsControllerEvent event;
  event.set_event_type(TTS_EVENT_AUDIO_FINISHED);
  sonel::UtteranceP* u = event.mutable_utterance();
  // Say 1 has no word of its own, so its start has to come from the next word, "b". The leading
  // "sil" belongs to say 0 but is not a spoken word, which is why say 0 starts at 0.1 s and not at
  // 0.
  const int says[] = {0, 0, 2};
  const char* ids[] = {"sil", "a", "b"};
  const float ends[] = {0.1f, 0.3f, 0.6f};
  // Every level has one item per word, so parent i links specification, phoneme, syllable, word
  // and token in a straight chain; only the token's parent names a say.
  for (int i = 0; i < 3; ++i) {
    u->add_tokens()->set_parent(says[i]);
    sonel::Word* word = u->add_words();
    word->set_id(ids[i]);
    word->set_parent(i);
    u->add_syllables()->set_parent(i);
    u->add_phonemes()->set_parent(i);
    sonel::Specification* spec = u->add_specifications();
    spec->set_parent(i);
    spec->set_end(ends[i]);
  }
  event.mutable_audio()->set_sample_rate(rate);
  event.mutable_audio()->set_samples(std::string(2 * samples, '\x10'));
  return event;
}

TEST(SpeakingControlsTest, MarksComeAtTheirWordsBeforeTheAudioAfterThem) {
  std::vector<std::string> order;
  // Mark "end" sits at say 3, after the last say, so no word can place it. It waits for Finish and
  // gets the end of the audio, 500 + 700 = 1200.
  RequestAudio audio(
      {{"before_a", 0}, {"before_b", 1}, {"end", 3}}, {1.0f, 1.0f, 1.0f}, 1.0, 500,
      [&](const std::string& name, uint64_t sample) {
        order.push_back(name + "@" + std::to_string(sample));
      },
      [&](std::string* samples, int) {
        order.push_back("audio " + std::to_string(samples->size() / 2));
        return true;
      });
  ASSERT_TRUE(audio.needs_timing());
  ASSERT_TRUE(audio.Event(EngineCoreEvent(1000, 700)));
  ASSERT_TRUE(audio.Finish());
  // "a" starts at 0.1 s, "b" (the next word after say 1) at 0.3 s, both
  // from the request's start at sample 500.
  EXPECT_EQ(order, (std::vector<std::string>{"before_a@600", "before_b@800", "audio 700",
                                             "end@1200"}));
}

TEST(SpeakingControlsTest, PerSayVolumeFollowsTheWords) {
  std::vector<int16_t> out;
  RequestAudio audio({}, {1.0f, 1.0f, 0.5f}, 1.0, 0, nullptr, [&](std::string* samples, int) {
    const std::vector<int16_t> values = Values(*samples);
    out.insert(out.end(), values.begin(), values.end());
    return true;
  });
  // At 10 Hz the 0.6 s utterance is exactly six samples, and 0.3 s falls on sample 3.
  TtsControllerEvent event = EngineCoreEvent(10, 6);
  event.mutable_audio()->set_samples(Samples({100, 100, 100, 100, 100, 100}));
  ASSERT_TRUE(audio.Event(event));
  ASSERT_TRUE(audio.Finish());
  // Say 2 ("b") from 0.3 s: samples 3 on at half.
  EXPECT_EQ(out, (std::vector<int16_t>{100, 100, 100, 50, 50, 50}));
}

TEST(SpeakingControlsTest, AudioWaitsForTheTiming) {
  std::vector<std::string> order;
  RequestAudio audio(
      {{"m", 1}}, {}, 1.0, 0,
      [&](const std::string& name, uint64_t sample) {
        order.push_back(name + "@" + std::to_string(sample));
      },
      [&](std::string* samples, int) {
        order.push_back("audio " + std::to_string(samples->size() / 2));
        return true;
      });
  TtsControllerEvent chunk;
  chunk.set_event_type(TTS_EVENT_AUDIO_BUFFER_READY);
  chunk.mutable_audio()->set_sample_rate(1000);
  // 400 bytes are 200 samples. The event carries no utterance, so the mark cannot be placed yet
  // and nothing may reach the callbacks.
  chunk.mutable_audio()->set_samples(std::string(400, '\0'));
  ASSERT_TRUE(audio.Event(chunk));
  EXPECT_TRUE(order.empty());
  TtsControllerEvent last = EngineCoreEvent(1000, 500);
  ASSERT_TRUE(audio.Event(last));
  ASSERT_TRUE(audio.Finish());
  // The held 200 samples lie before the mark's word at 0.3 s.
  EXPECT_EQ(order, (std::vector<std::string>{"audio 200", "m@300", "audio 500"}));
}

// A pipeline event of `words` words, one say and one specification of
// `seconds` each; the durations of the first `timed` only.
TtsControllerEvent PipelineEvent(int words, int timed, double seconds, int rate, int samples) {
  TtsControllerEvent event;
  event.set_event_type(TTS_EVENT_AUDIO_BUFFER_READY);
  LinguisticStructure* ls = event.mutable_output()->mutable_linguistic();
  auto* input = event.mutable_output()->mutable_parametric_synthesis_data()->mutable_input();
  for (int i = 0; i < words; ++i) {
    ls->add_tokens()->mutable_links()->set_parent(i);
    Word* word = ls->add_words();
    word->set_id("w");
    word->mutable_links()->set_parent(i);
    ls->add_syllables()->mutable_links()->set_parent(i);
    ls->add_phonemes()->mutable_links()->set_parent(i);
    Specification* spec = input->add_target_spec();
    spec->mutable_links()->set_parent(i);
    // A specification past `timed` is present but has no durations, as in a streaming event whose
    // later words are not predicted yet.
    if (i < timed) spec->add_durations(static_cast<float>(seconds));
  }
  event.mutable_audio()->set_sample_rate(rate);
  event.mutable_audio()->set_samples(std::string(2 * samples, '\x10'));
  return event;
}

TEST(SpeakingControlsTest, StreamedDurationsPlaceMarksAsTheyCome) {
  std::vector<std::string> order;
  RequestAudio audio(
      {{"w1", 1}, {"w3", 3}}, {}, 1.0, 0,
      [&](const std::string& name, uint64_t sample) {
        order.push_back(name + "@" + std::to_string(sample));
      },
      [&](std::string* samples, int) {
        order.push_back("audio " + std::to_string(samples->size() / 2));
        return true;
      });
  // Words of 0.1 s at 1000 Hz: the first two timed with the first 150
  // samples, all four with the rest.
  ASSERT_TRUE(audio.Event(PipelineEvent(4, 2, 0.1, 1000, 150)));
  // The first event's timing reached 0.2 s, sample 200, which covers its 150 samples, so they went
  // out although "w3" had no place yet. This one brings samples 150 to 399 and the time of "w3",
  // 0.3 s.
  ASSERT_TRUE(audio.Event(PipelineEvent(4, 4, 0.1, 1000, 250)));
  ASSERT_TRUE(audio.Finish());
  EXPECT_EQ(order, (std::vector<std::string>{"w1@100", "audio 150", "w3@300", "audio 250"}));
}

// The seconds RequestAudio takes over one event of `words` words whose
// says have alternating volumes, or one volume.
double DeliverySeconds(int words, bool alternating) {
  std::vector<float> volume;
  for (int i = 0; i < words; ++i) volume.push_back(alternating && i % 2 == 1 ? 0.5f : 1.0f);
  RequestAudio audio({}, volume, 1.0, 0, nullptr, [](std::string*, int) { return true; });
  // 0.05 s at 16000 Hz is 800 samples a word, so the audio is as long as the timing. The event is
  // built before the clock starts, to keep its cost out of the measurement.
  const TtsControllerEvent event = PipelineEvent(words, words, 0.05, 16000, words * 800);
  const auto start = std::chrono::steady_clock::now();
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(audio.Event(event));
  EXPECT_TRUE(audio.Finish());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loose bound that a cost per sample growing with the says (a scan of
// every say for each sample: seconds against a millisecond here) would
// pass by far.
TEST(SpeakingControlsTest, PerSayVolumeCostsNoMoreThanTheSamples) {
  const double uniform = DeliverySeconds(200, false);
  const double alternating = DeliverySeconds(200, true);
  // The added 0.5 s keeps the bound usable when the uniform run is too short to measure well: 1 ms
  // there allows 0.52 s. With 200 words there are 160,000 samples, so scanning all says for each
  // one would take 32 million steps.
  EXPECT_LT(alternating, 20 * uniform + 0.5) << alternating << " s against " << uniform << " s";
}

}  // namespace
}  // namespace tts
}  // namespace speech
