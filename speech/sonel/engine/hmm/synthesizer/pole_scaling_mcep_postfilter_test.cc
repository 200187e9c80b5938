/*
 * Checks the pole scaling postfilter in two stages: the preprocessor, which parses a scale file
 * into lists per triphone and state and turns labelled state durations into one rho per frame, and
 * the filter, which applies such rho values to a stream of cepstral frames. Tests that need a
 * scale file write one into a scratch directory, load it and compare the table and the captured
 * log. The filter test passes its rho values in directly and depends on no file.
 */
#include "speech/sonel/engine/hmm/synthesizer/pole_scaling_mcep_postfilter.h"

#include <cmath>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/hmm/dsp/test_log_capture.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using dsp::LogCapture;
typedef PoleScalingMcepPostfilterPreProcessor PreProcessor;

// An entry line: "{", six characters, the name, " -s", the index, "}=".
std::string Entry(const std::string& name, const std::string& index, const std::string& values) {
  return "{mcp[1]" + name + " -s" + index + "}=" + values + " rest of the line\n";
}

TEST(PoleScalingPreProcessorTest, ParsesEntriesAndSkipsOtherLines) {
  file::ScratchDir dir;
  // State 2 is given before state 1, and state 0 twice, so the table has to grow to the highest
  // index and accept entries out of order.
  const std::string path = dir.Write(
      "scales.txt", "# a comment\n\n" + Entry("k-a+t", "0", "0.25,0.5") + Entry("k-a+t", "2", "0.75") +
                        Entry("p^k-a+t", "1", "-0.5,1,2") + Entry("x-y+z", "-1", "9") +
                        Entry("k-a+t", "1", "0.125") + "not an entry\n" +
                        Entry("k-a+t", "", "0.3"));
  PreProcessor pre;
  LogCapture log;
  ASSERT_TRUE(pre.Initialise(path));
  EXPECT_TRUE(log.lines().empty());
  const auto& table = pre.scale_factors();
  ASSERT_EQ(table.count("x-y+z"), 0u);  // negative index: ignored
  const std::vector<std::vector<float>>& kat = table.at("k-a+t");
  ASSERT_EQ(kat.size(), 3u);
  // The empty index reads 0; a shorter list keeps the longer one's tail.
  EXPECT_EQ(kat[0], (std::vector<float>{0.3f, 0.5f}));
  EXPECT_EQ(kat[1], (std::vector<float>{0.125f}));
  EXPECT_EQ(kat[2], (std::vector<float>{0.75f}));
  EXPECT_EQ(table.at("p^k-a+t")[1], (std::vector<float>{-0.5f, 1, 2}));
}

// A bad number does not fail the load: it is stored as 0 and logged, and its neighbours in the
// list survive, as 0.5 does in "0.5,nan". A bad index stores nothing. 1e60 counts as bad because
// float ends near 3.4e38, and 4000000000 is past the largest 32-bit int, 2147483647.
TEST(PoleScalingPreProcessorTest, InvalidValuesAndIndices) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<float> stored;  // state 2 of "k-a+t"; empty: no entry
    const char* message;
  } cases[] = {
      {"nan", Entry("k-a+t", "2", "nan"), {0.0f}, "Invalid value (nan) in k-a+t 2 "},
      {"inf", Entry("k-a+t", "2", "inf"), {0.0f}, "Invalid value (inf) in k-a+t 2 "},
      {"nan piece", Entry("k-a+t", "2", "0.5,nan"), {0.5f, 0.0f}, "Invalid value (nan) in k-a+t 2 "},
      {"infinity", Entry("k-a+t", "2", "-infinity"), {0.0f}, "Invalid value (-infinity)"},
      {"overflowing float", Entry("k-a+t", "2", "1e60"), {0.0f}, "Invalid value (1e60)"},
      {"huge index", Entry("k-a+t", "4000000000", "0.5"), {}, "State index 4000000000 out of range"},
      {"negative index", Entry("k-a+t", "-3", "0.5"), {}, nullptr},
  };
  for (const Case& test : cases) {
    file::ScratchDir dir;
    PreProcessor pre;
    LogCapture log;
    ASSERT_TRUE(pre.LoadScaleFactorsFromFile(dir.Write("s.txt", test.line))) << test.name;
    if (test.stored.empty()) {
      EXPECT_EQ(pre.scale_factors().count("k-a+t"), 0u) << test.name;
    } else {
      EXPECT_EQ(pre.scale_factors().at("k-a+t").at(2), test.stored) << test.name;
    }
    // A null message means that nothing may be logged: the negative index is skipped silently,
    // while the huge one is reported.
    if (test.message != nullptr) {
      EXPECT_TRUE(log.Contains(test.message)) << test.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << test.name;
    }
  }
}

TEST(PoleScalingPreProcessorTest, MissingFile) {
  PreProcessor pre;
  LogCapture log;
  EXPECT_FALSE(pre.Initialise("/nonexistent/scales.txt"));
  EXPECT_TRUE(log.Contains("failed to open scale file /nonexistent/scales.txt for reading"));
}

// The name runs up to the "=", without the leading "^" or "<"; a "^" inside it, as in "p^k-a+t",
// stays. The centre is the part between "-" and "+" and may itself contain underscores.
TEST(PoleScalingPreProcessorTest, TriphoneNames) {
  struct Case {
    const char* label;
    const char* triphone;
    const char* centre;
  } cases[] = {
      {"^k-a+t=/A:1:/B:2:", "k-a+t", "a"},
      {"<p^k-a+t=o>/A:1:", "p^k-a+t", "a"},
      {"^x-a__b+y=/A:1:", "x-a__b+y", "a__b"},
      {"^sil-sil+h=", "sil-sil+h", "sil"},
  };
  PreProcessor pre;
  for (const Case& test : cases) {
    std::string centre;
    EXPECT_EQ(pre.GetTriPhoneName(test.label, &centre), test.triphone);
    EXPECT_EQ(centre, test.centre);
    // The centre is optional: with a null pointer the same name must come back.
    EXPECT_EQ(pre.GetTriPhoneName(test.label, nullptr), test.triphone);
  }
}

TEST(PoleScalingPreProcessorTest, ComputeGivesOneRhoPerFrame) {
  file::ScratchDir dir;
  PreProcessor pre;
  ASSERT_TRUE(pre.Initialise(dir.Write(
      "s.txt", Entry("k-a+t", "0", "0.5,9") + Entry("k-a+t", "2", "0.25") +
                   Entry("sil-sil+k", "0", "3"))));
  std::vector<std::vector<float>> per_frame;
  LogCapture log;
  pre.Compute({{"^sil-sil+k=", {1, 1}},        // silence: 0
               {"^k-a+t=/A:", {2, 1, 1}},      // state 1 has no list: 0
               {"^q-u+x=/A:", {1}}},           // no entry: 0, logged
              &per_frame);
  // The state durations add up to the frame count, 2 + 4 + 1 = 7. The list "0.5,9" gives only its
  // first value, once for each of the two frames of state 0, and the silence frames stay 0
  // although the file holds 3 for sil-sil+k.
  const std::vector<std::vector<float>> expected = {{0}, {0}, {0.5f}, {0.5f}, {0}, {0.25f}, {0}};
  EXPECT_EQ(per_frame, expected);
  EXPECT_TRUE(log.Contains("No scale coefficients found for model 'q-u+x'"));
}

TEST(PoleScalingMcepPostfilterTest, WholeStreamSmoothingAndNeutralRho) {
  PoleScalingMcepPostfilter postfilter;
  postfilter.Initialise(1.0f, false, false);
  std::vector<std::vector<float>> frames(5, std::vector<float>(3, 1.0f));
  const std::vector<std::vector<float>> rho = {{0}, {0}, {1}, {0}, {0}};
  ASSERT_TRUE(postfilter.Apply(rho, &frames));
  // Frame t is scaled by exp(rho'_t k); the last frame is never filtered.
  const std::vector<float> smoothed = {0, 0.15f, 0.7f, 0.15f, 0};
  for (int t = 0; t < 5; ++t) {
    EXPECT_EQ(frames[t][0], 1.0f);
    // The lone rho of 1 at frame 2 is spread over its neighbours with weights 0.15, 0.7 and 0.15,
    // so coefficient 2 of that frame becomes exp(1.4), about 4.06. Coefficient 0 has k = 0 and
    // keeps its value.
    EXPECT_NEAR(frames[t][2], std::exp(2 * smoothed[t]), 1e-6) << t;
  }
  // rho 0 everywhere leaves the stream as it was, also with de-emphasis.
  for (bool deemphasis : {false, true}) {
    PoleScalingMcepPostfilter neutral;
    neutral.Initialise(1.0f, deemphasis, true);
    std::vector<std::vector<float>> c(4, std::vector<float>{0.5f, 0.25f, -0.125f, 0.1f});
    const auto before = c;
    ASSERT_TRUE(neutral.Apply(std::vector<std::vector<float>>(4, {0.0f}), &c));
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(c[t][k], before[t][k], 1e-6);
    }
  }
  std::vector<std::vector<float>> too_long(2, std::vector<float>(41, 0.0f));
  EXPECT_FALSE(postfilter.Apply(rho, &too_long));
  EXPECT_FALSE(postfilter.AddMcepFilter(1, &too_long));
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
