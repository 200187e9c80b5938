// NeuralNetworkUtils: coarse codes, the duration input and input columns,
// checked against values computed from the definitions.
#include "speech/tts/engine/neural_network/neural_network_utils.h"

#include <android/host_log_sink.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace speech {
namespace tts {
namespace {

// The literals below have six decimals and may be off by 5e-7 from rounding alone; the tolerance
// covers that and float error.
constexpr float kTolerance = 1e-6f;

// A size mismatch leaves only this helper, which keeps the loop inside both vectors; the calling
// test goes on.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], kTolerance) << "element " << i;
  }
}

// The raised-cosine bump of width 4 at position n * (L - 1), written
// independently of the code under test.
std::vector<float> CodeOracle(double n, int length) {
  std::vector<float> code(length);
  for (int i = 0; i < length; ++i) {
    // With n = 0.25 and length 3, e is 0.5, -0.5, -1.5, the same distances as for frame 1 of 5 in
    // the table below.
    const double e = n * (length - 1) - i;
    code[i] = std::fabs(e) < 2 ? 0.5 + 0.5 * std::cos(e * M_PI / 2) : 0.0;
  }
  return code;
}

// Results are checked against the table's literals and, for codes of two or more values, also
// against CodeOracle, so a mistyped literal and a wrong formula can be told apart.
TEST(NeuralNetworkUtilsTest, ExtraFeaturesOfFrames) {
  struct Case {
    const char* what;
    int length;      // coarse-coding length L
    float duration;  // seconds
    int num_frames;
    int frame;
    std::vector<float> extras;  // code, then the duration logistic
  } cases[] = {
      {"L 3, frame 0 of 5", 3, 0.1f, 5, 0, {1, 0.5f, 0, 0.524979f}},
      {"L 3, frame 1 of 5", 3, 0.1f, 5, 1, {0.853553f, 0.853553f, 0.146447f, 0.524979f}},
      {"L 3, frame 2 of 5", 3, 0.1f, 5, 2, {0.5f, 1, 0.5f, 0.524979f}},
      {"L 3, frame 3 of 5", 3, 0.1f, 5, 3, {0.146447f, 0.853553f, 0.853553f, 0.524979f}},
      {"L 3, frame 4 of 5", 3, 0.1f, 5, 4, {0, 0.5f, 1, 0.524979f}},
      {"L 3, a single frame marks the last position", 3, 0.005f, 1, 0,
       {0, 0.5f, 1, 0.501250f}},
      {"L 5 at the centre: zero from distance 2 on", 5, 0.1f, 3, 1,
       {0, 0.5f, 1, 0.5f, 0, 0.524979f}},
      {"L 1 keeps the raw frame index", 1, 0.1f, 11, 5, {5, 0.524979f}},
      {"L 0: only the duration", 0, 0.005f, 4, 2, {0.501250f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NeuralNetworkUtils utils(c.length);
    ASSERT_EQ(utils.ExtraFeatureSize(), c.length + 1);
    // No expected result contains -7, so an element that was never written shows up as a mismatch.
    std::vector<float> extras(utils.ExtraFeatureSize(), -7.0f);
    ASSERT_TRUE(utils.SetExtraFeatures(c.duration, c.num_frames, c.frame, &extras));
    ExpectNear(extras, c.extras);
    EXPECT_NEAR(extras.back(), 1 / (1 + std::exp(-static_cast<double>(c.duration))), kTolerance);
    // Shorter codes have nothing to compare with the oracle: length 0 has no code, and length 1
    // holds the raw frame index, 5 in the table, instead of a cosine.
    if (c.length >= 2) {
      // Follows the zero-maximum rule of CoarseCoding: a single frame counts as position 1, since
      // 0 / 0 has no usable value.
      const double n = c.num_frames == 1 ? 1.0 : static_cast<double>(c.frame) / (c.num_frames - 1);
      ExpectNear(std::vector<float>(extras.begin(), extras.end() - 1), CodeOracle(n, c.length));
    }
  }
}

TEST(NeuralNetworkUtilsTest, CoarseCodingLeavesTheRestAndFailsWithItsMessages) {
  const NeuralNetworkUtils utils(3);
  // Two elements more than the code length, to show that CoarseCoding writes the first three and
  // leaves the tail at -7.
  std::vector<float> code(5, -7.0f);
  ASSERT_TRUE(utils.CoarseCoding(1, 2, 3, &code));
  ExpectNear(code, {0.5f, 1, 0.5f, -7, -7});
  // -3 / 2 = -1.5 puts the bump at position -3, so the distances are -3, -4 and -5 and all three
  // code values are 0. The call still succeeds, because only the upper bound is checked.
  ASSERT_TRUE(utils.CoarseCoding(-3, 2, 3, &code)) << "no lower bound";
  std::vector<float> expected = CodeOracle(-1.5, 3);
  expected.resize(5, -7.0f);
  ExpectNear(code, expected);

  struct Case {
    const char* what;
    float value, max_value;
    int length;
    size_t size;
    bool null;
    // Text the log must contain. The NaN row gives just the end of its line, so it does not depend
    // on how NaN is printed.
    const char* log;
  } failures[] = {
      {"a negative length", 0, 1, -1, 3, false,
       "ERROR: condition failed: code_length (-1) >= 0 (0)."},
      {"no vector", 0, 1, 3, 0, true, "ERROR: condition failed: code (0) != NULL (0)."},
      {"a short vector", 0, 1, 3, 2, false,
       "ERROR: condition failed: code->size() (2) >= code_length (3)."},
      {"a value above the maximum", 3, 2, 3, 3, false,
       "ERROR: condition failed: normalized_value (1.5) <= 1.0 (1)."},
      {"NaN", std::nanf(""), 2, 3, 3, false, "<= 1.0 (1)."},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    std::vector<float> target(c.size, -7.0f);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.CoarseCoding(c.value, c.max_value, c.length, c.null ? nullptr : &target));
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
    // Each refusal comes before the first write, so the sentinels must survive. In the null row
    // the vector is not passed at all and the comparison holds trivially.
    EXPECT_EQ(target, std::vector<float>(c.size, -7.0f));
  }
}

TEST(NeuralNetworkUtilsTest, SetExtraFeaturesRefusals) {
  struct Case {
    const char* what;
    float duration;
    int num_frames, frame;
    size_t size;
    // The row with frame 5 of 5 looks for the line of SetExtraFeatures itself; CoarseCoding has
    // logged its own about the normalised value before it.
    const char* log;
  } cases[] = {
      {"a zero duration", 0, 5, 0, 4, "ERROR: condition failed: dur (0) > 0.0 (0)."},
      {"a NaN duration", std::nanf(""), 5, 0, 4, "> 0.0 (0)."},
      {"no frames", 0.1f, 0, 0, 4, "ERROR: condition failed: num_frames (0) > 0 (0)."},
      {"a frame beyond the last", 0.1f, 5, 5, 4,
       "ERROR: Error: !(CoarseCoding(frame_index, num_frames - 1, coarse_coding_length_, "
       "extra_features))"},
      {"a vector shorter than ExtraFeatureSize() fails without an exception", 0.1f, 5, 0, 3,
       "ERROR: condition failed: extra_features->size() (3) >= ExtraFeatureSize() (4)."},
  };
  const NeuralNetworkUtils utils(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> extras(c.size, -7.0f);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.SetExtraFeatures(c.duration, c.num_frames, c.frame, &extras));
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
  }
  android_host::ScopedLogCapture log;
  // Null needs its own call, since the loop passes a real vector in each row. Only the return
  // value is checked here.
  EXPECT_FALSE(utils.SetExtraFeatures(0.1f, 5, 0, nullptr));
}

TEST(NeuralNetworkUtilsTest, FeatureColumns) {
  FeatureData features;
  features.add_bool_features(true);
  features.add_bool_features(false);
  features.add_int_features(0);
  features.add_int_features(-2);
  features.add_int_features(3);
  features.add_float_features(0.25f);
  // Must not take a row: if it were counted, there would be eleven values and the first block
  // below, with ten rows, would fail.
  features.add_string_features("not an input");
  const std::vector<float> extras = {0.5f, 1, 0.5f, 0.524979f};
  // Rows 0 and 1 are the bools, 2 to 4 the logistics of 0, -2 and 3 (0.5, about 0.119 and 0.953),
  // 5 the float and 6 to 9 the extras.
  const std::vector<float> column = {1,    0,    0.5f, float(1 / (1 + std::exp(2.0))),
                                     float(1 / (1 + std::exp(-3.0))), 0.25f,
                                     0.5f, 1,    0.5f, 0.524979f};
  const NeuralNetworkUtils utils(3);
  {
    SCOPED_TRACE("one column of a matrix of three, the others untouched");
    // The target is the middle column, so a write that strays to either side is caught.
    Eigen::MatrixXf frame = Eigen::MatrixXf::Constant(column.size(), 3, -7.0f);
    ASSERT_TRUE(utils.FeatureToFrame(features, extras, 1, &frame));
    for (size_t r = 0; r < column.size(); ++r) {
      EXPECT_NEAR(frame(r, 1), column[r], kTolerance) << "row " << r;
      EXPECT_EQ(frame(r, 0), -7.0f);
      EXPECT_EQ(frame(r, 2), -7.0f);
    }
  }
  {
    SCOPED_TRACE("one row too many: the index message, the last row 0");
    Eigen::MatrixXf frame = Eigen::MatrixXf::Constant(column.size() + 1, 2, -7.0f);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.FeatureToFrame(features, extras, 0, &frame));
    EXPECT_NE(log.Text().find("ERROR: condition failed: index (10) == frame->rows() (11)."),
              std::string::npos)
        << log.Text();
    // Row 10 gets no value, yet it is 0 and not -7: the column is cleared before the count is
    // found wrong.
    EXPECT_EQ(frame(column.size(), 0), 0.0f);
    EXPECT_EQ(frame(0, 1), -7.0f);
  }
  {
    SCOPED_TRACE("one row too few: nothing written outside the column");
    // Eigen stores a matrix column by column unless told otherwise, so an unchecked tenth value of
    // column 0 would land in row 0 of column 1. The loop below looks for that.
    Eigen::MatrixXf frame = Eigen::MatrixXf::Constant(column.size() - 1, 2, -7.0f);
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.FeatureToFrame(features, extras, 0, &frame));
    EXPECT_NE(log.Text().find("condition failed: index (10) == frame->rows() (9)."),
              std::string::npos)
        << log.Text();
    for (int r = 0; r < frame.rows(); ++r) EXPECT_EQ(frame(r, 1), -7.0f);
  }
  {
    SCOPED_TRACE("a null matrix and a column outside the matrix");
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(utils.FeatureToFrame(features, extras, 0, nullptr));
    EXPECT_NE(log.Text().find("ERROR: condition failed: frame (0) != NULL (0)."),
              std::string::npos);
    // Valid columns are 0 and 1; 2 and -1 are the nearest indices outside on each side.
    Eigen::MatrixXf frame = Eigen::MatrixXf::Zero(column.size(), 2);
    EXPECT_FALSE(utils.FeatureToFrame(features, extras, 2, &frame));
    EXPECT_FALSE(utils.FeatureToFrame(features, extras, -1, &frame));
  }
  {
    SCOPED_TRACE("a duration column: features only");
    const NeuralNetworkUtils duration_utils(0);
    // Two bools, three ints and one float fill six rows. FeatureToFrame does not consult the code
    // length, so empty extras are accepted although ExtraFeatureSize() is 1 here.
    Eigen::MatrixXf frame = Eigen::MatrixXf::Constant(6, 1, -7.0f);
    ASSERT_TRUE(duration_utils.FeatureToFrame(features, {}, 0, &frame));
    for (int r = 0; r < 6; ++r) EXPECT_NEAR(frame(r, 0), column[r], kTolerance);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
