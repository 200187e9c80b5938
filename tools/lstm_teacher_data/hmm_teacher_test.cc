// The HMM teacher over the slt voice the build converts (skipped without
// it): one student frame per generated frame, label durations that add up
// to them, voicing and log F0 as the student reads them.
#include "tools/lstm_teacher_data/hmm_teacher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "speech/sonel/engine/hmm/synthesizer/testing/slt_fixture.h"

namespace lstm_teacher_data {
namespace {

TEST(HmmTeacherTest, SltFramesAndDurations) {
  const char* dir = std::getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(dir, nullptr) << "run through ctest";
  speech::sonel::hmm::SltFixture slt;
  std::string error;
  if (!slt.LoadVoice(std::string(dir) + "/data", &error) ||
      !slt.LoadLexicon(std::string(dir) + "/data", &error)) {
    GTEST_SKIP() << error;
  }
  std::vector<std::string> labels;
  ASSERT_TRUE(slt.Labels("the quick brown fox", &labels, &error)) << error;
  EnvelopeRefit refit;
  ASSERT_TRUE(refit.Initialize());
  TeacherUtterance teacher;
  ASSERT_TRUE(RunTeacher(&slt.voice(), &slt.config(), labels, refit, &teacher, &error)) << error;

  ASSERT_EQ(teacher.models.size(), labels.size());
  EXPECT_EQ(teacher.models, labels);
  const int frames = std::accumulate(teacher.frames_per_model.begin(),
                                     teacher.frames_per_model.end(), 0);
  EXPECT_EQ(teacher.frames.cols(), frames);
  EXPECT_EQ(teacher.frames.rows(), kFrameSize);
  // Four words of speech between pauses: well over half a second.
  EXPECT_GT(frames, 100);
  for (int d : teacher.frames_per_model) EXPECT_GT(d, 0);
  int voiced = 0;
  for (int t = 0; t < frames; ++t) {
    const float v = teacher.frames(kFrameSize - 1, t);
    const float log_f0 = teacher.frames(kFrameSize - 2, t);
    ASSERT_TRUE(v == 1.0f || v == -1.0f) << t;
    if (v > 0) ++voiced;
    EXPECT_GT(log_f0, std::log(60.0f)) << t;
    EXPECT_LT(log_f0, std::log(500.0f)) << t;
    for (int m = 0; m < kMcep; ++m) ASSERT_TRUE(std::isfinite(teacher.frames(m, t))) << t;
  }
  // The leading pause is unvoiced, the words mostly voiced.
  EXPECT_EQ(teacher.frames(kFrameSize - 1, 0), -1.0f);
  EXPECT_GT(voiced, frames / 4);
  EXPECT_LT(voiced, frames);
}

// A sentence longer than the windows that speech is generated in: the
// teacher still reads every frame of the whole sentence.
TEST(HmmTeacherTest, ALongSentenceIsTaughtWhole) {
  const char* dir = std::getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(dir, nullptr) << "run through ctest";
  speech::sonel::hmm::SltFixture slt;
  std::string error;
  if (!slt.LoadVoice(std::string(dir) + "/data", &error) ||
      !slt.LoadLexicon(std::string(dir) + "/data", &error)) {
    GTEST_SKIP() << error;
  }
  std::string text;
  for (int k = 0; k < 12; ++k) text += "the quick brown fox jumps over the lazy dog ";
  std::vector<std::string> labels;
  ASSERT_TRUE(slt.Labels(text, &labels, &error)) << error;
  EnvelopeRefit refit;
  ASSERT_TRUE(refit.Initialize());
  TeacherUtterance teacher;
  ASSERT_TRUE(RunTeacher(&slt.voice(), &slt.config(), labels, refit, &teacher, &error)) << error;
  const int frames = std::accumulate(teacher.frames_per_model.begin(),
                                     teacher.frames_per_model.end(), 0);
  // More than two windows of 800 frames.
  EXPECT_GT(frames, 1600);
  EXPECT_EQ(teacher.frames.cols(), frames);
}

}  // namespace
}  // namespace lstm_teacher_data
