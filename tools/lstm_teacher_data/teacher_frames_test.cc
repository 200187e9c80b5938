// The student's frames from the teacher's parameters: the refitted
// envelope against the teacher's, both evaluated from the definition of a
// warped cepstrum on a fine grid below 8 kHz; log F0 through unvoiced runs
// as a table; the frame layout.
#include "tools/lstm_teacher_data/teacher_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace lstm_teacher_data {
namespace {

// The natural-log amplitude of a mel-cepstrum at `hz` for `rate`: the sum
// of c_j cos(j W(w)), W the first-order all-pass warping of w = 2 pi hz /
// rate.
double LogAmplitude(const std::vector<float>& c, double alpha, double hz, double rate) {
  const double w = 2 * M_PI * hz / rate;
  const double warped = w + 2 * std::atan(alpha * std::sin(w) / (1 - alpha * std::cos(w)));
  double sum = 0;
  for (size_t j = 0; j < c.size(); ++j) sum += c[j] * std::cos(static_cast<double>(j) * warped);
  return sum;
}

TEST(TeacherFramesTest, RefitStaysWithinHalfADecibelOfTheTeacherBelow8kHz) {
  EnvelopeRefit refit;
  ASSERT_TRUE(refit.Initialize());
  std::mt19937 rng(3);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  double worst = 0;
  for (int trial = 0; trial < 20; ++trial) {
    // A smooth envelope: coefficients decaying like a speech spectrum's.
    std::vector<float> teacher(kTeacherMcep);
    teacher[0] = 2.0f + normal(rng);
    for (int j = 1; j < kTeacherMcep; ++j) {
      teacher[j] = 0.6f * std::pow(0.85f, static_cast<float>(j)) * normal(rng);
    }
    std::vector<float> student(kMcep);
    refit.Refit(teacher.data(), student.data());
    double sum = 0;
    const int points = 800;
    for (int i = 0; i < points; ++i) {
      const double hz = 8000.0 * i / (points - 1);
      const double db = 20 / std::log(10.0) *
                        (LogAmplitude(teacher, kTeacherAlpha, hz, 32000) -
                         LogAmplitude(student, kAlpha, hz, 16000));
      sum += db * db;
    }
    worst = std::max(worst, std::sqrt(sum / points));
  }
  EXPECT_LT(worst, 0.5) << "RMS distance in dB below 8 kHz";
  EXPECT_GT(worst, 0.0);
}

TEST(TeacherFramesTest, LogF0ThroughUnvoicedRuns) {
  struct Case {
    const char* what;
    std::vector<float> log_f0;
    std::vector<bool> voiced;
    std::vector<float> expected;
  } cases[] = {
      {"all voiced", {5, 5.5f, 6}, {true, true, true}, {5, 5.5f, 6}},
      {"an inner run is linear", {4, 0, 0, 0, 6}, {true, false, false, false, true},
       {4, 4.5f, 5, 5.5f, 6}},
      {"runs at the ends take the nearest voiced value", {0, 0, 5, 0}, {false, false, true, false},
       {5, 5, 5, 5}},
      {"no voiced frame: the fallback", {1, 2}, {false, false}, {4.6f, 4.6f}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = InterpolateLogF0(c.log_f0, c.voiced, 4.6f);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t t = 0; t < got.size(); ++t) EXPECT_FLOAT_EQ(got[t], c.expected[t]) << c.what << " " << t;
  }
}

TEST(TeacherFramesTest, FrameLayout) {
  std::vector<float> mcep(kMcep);
  for (int j = 0; j < kMcep; ++j) mcep[j] = 0.1f * j;
  std::vector<float> frame(kFrameSize, 99.0f);
  StudentFrame(mcep.data(), 5.0f, true, frame.data());
  EXPECT_EQ(kFrameSize, 47);
  EXPECT_FLOAT_EQ(frame[0], kLevelOffset);
  EXPECT_FLOAT_EQ(frame[39], 3.9f);
  for (int b = 0; b < kBands; ++b) {
    EXPECT_EQ(frame[kMcep + b], kVoicedAperiodicityDb[b]);
    if (b > 0) {
      EXPECT_GT(kVoicedAperiodicityDb[b], kVoicedAperiodicityDb[b - 1]);  // rising
    }
  }
  EXPECT_EQ(frame[45], 5.0f);
  EXPECT_EQ(frame[46], 1.0f);
  StudentFrame(mcep.data(), 5.0f, false, frame.data());
  for (int b = 0; b < kBands; ++b) EXPECT_EQ(frame[kMcep + b], 0.0f);
  EXPECT_EQ(frame[46], -1.0f);
}

}  // namespace
}  // namespace lstm_teacher_data
