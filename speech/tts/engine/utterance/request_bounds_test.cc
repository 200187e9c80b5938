/*
 * Checks the request bounds through both their results and their log lines: the tests search the
 * text of a ScopedLogCapture for the expected warning or error. Tables of cases cover values at,
 * just above and far beyond the limits, with infinity and NaN among them.
 */
#include "speech/tts/engine/utterance/request_bounds.h"

#include <android/host_log_sink.h>

#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

TEST(RequestBoundsTest, Pauses) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float requested, spoken;
    // Whether a WARNING is expected; exactly 20 s and negative values pass without one.
    bool warned;
  } cases[] = {
      {0.3f, 0.3f, false}, {20.0f, 20.0f, false}, {0.0f, 0.0f, false}, {-1.0f, -1.0f, false},
      {20.5f, 20.0f, true}, {1e5f, 20.0f, true},  {inf, 20.0f, true},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps the warning of an earlier case from counting for this
    // one.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(c.spoken, BoundedPause(c.requested)) << c.requested;
    EXPECT_EQ(c.warned, log.Text().find("WARNING") != std::string::npos) << c.requested;
  }
}

// The pauses of a request count as they are spoken (each at most 20 s, a
// pause that is not a number none), and together they may last an hour.
TEST(RequestBoundsTest, PausesOfARequestShareOneBound) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int count;
    float pause;
    bool within;
  } cases[] = {
      {"no pause", 0, 0.0f, true},
      {"180 of 20 s: exactly the bound", 180, 20.0f, true},
      {"181 of 20 s", 181, 20.0f, false},
      {"250 of 20 s", 250, 20.0f, false},
      {"250 bounded to 20 s each", 250, inf, false},
      {"179 bounded to 20 s each", 179, 1e9f, true},
      {"pauses that are not numbers", 1000, nan, true},
      {"negative pauses", 1000, -50.0f, true},
  };
  for (const auto& c : cases) {
    Sentence sentence;
    for (int i = 0; i < c.count; ++i) {
      // Text items stand between the pauses; they have no pause of their own and must not change
      // the sum.
      sentence.add_say()->set_text("a");
      sentence.add_say()->set_pause(c.pause);
    }
    android_host::ScopedLogCapture log;
    EXPECT_EQ(PausesWithinRequestBound(sentence), c.within) << c.what;
    // The error line must appear exactly when the bound is broken, so a request within it must not
    // log the line.
    EXPECT_EQ(log.Text().find("exceed the bound of 3600 s for one request") != std::string::npos,
              !c.within)
        << c.what;
  }
  // The bound itself is accepted; 0.01 s more is refused, with the stage named at the start of the
  // message.
  EXPECT_TRUE(AudioWithinRequestBound(kMaxRequestSeconds, "stage"));
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(AudioWithinRequestBound(kMaxRequestSeconds + 0.01, "stage"));
  EXPECT_NE(log.Text().find("stage: the request's"), std::string::npos);
}

TEST(RequestBoundsTest, NonFiniteFactorsAreDropped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  VoiceMod mod;
  mod.set_words_per_minute(120);
  mod.set_f0_scale(nan);
  // Large but finite, so it must be kept: the function drops factors that are not finite and
  // applies no range.
  mod.set_dur_scale(1e6f);
  android_host::ScopedLogCapture log;
  VoiceMod bounded = BoundedVoiceMod(mod);
  EXPECT_FALSE(bounded.has_f0_scale());
  EXPECT_EQ(1e6f, bounded.dur_scale());
  EXPECT_EQ(120, bounded.words_per_minute());
  // The roles swap: a finite f0 factor must now survive while the infinite duration factor is
  // dropped.
  mod.set_f0_scale(0.5f);
  mod.set_dur_scale(-inf);
  bounded = BoundedVoiceMod(mod);
  EXPECT_EQ(0.5f, bounded.f0_scale());
  EXPECT_FALSE(bounded.has_dur_scale());
  EXPECT_NE(log.Text().find("Requested duration scaling factor (-inf) is not finite"),
            std::string::npos)
      << log.Text();
}

}  // namespace
}  // namespace tts
}  // namespace speech
