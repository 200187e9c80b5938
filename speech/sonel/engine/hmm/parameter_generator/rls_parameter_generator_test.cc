// Tests of frame-by-frame RLS parameter generation: its timing, how close
// it comes to the whole-utterance trajectory as the delay grows, GV and the
// failures.
#include "speech/sonel/engine/hmm/parameter_generator/rls_parameter_generator.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/parameter_generator/test_streams.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using ::speech::sonel::testing_util::ScopedSonelLog;
using testing_util::RandomStream;
using testing_util::ThreeWindows;

// The input pdfs of frame t of a random stream (mean, precision).
std::vector<OneDimPdf> FramePdfs(const RandomStream& s, int t) {
  std::vector<OneDimPdf> pdfs(s.vector_size);
  for (int i = 0; i < s.vector_size; ++i) {
    pdfs[i].mean = s.means[static_cast<size_t>(t) * s.vector_size + i];
    pdfs[i].variance = s.precisions[static_cast<size_t>(t) * s.vector_size + i];
  }
  return pdfs;
}

std::vector<std::vector<OneDimPdf>> AllPdfs(const RandomStream& s) {
  std::vector<std::vector<OneDimPdf>> frames;
  for (int t = 0; t < s.num_frames; ++t) frames.push_back(FramePdfs(s, t));
  return frames;
}

// The whole-utterance ML trajectory of the stream, per frame.
std::vector<std::vector<float>> MlTrajectory(const RandomStream& s, const DynamicWindow* windows) {
  MlParameterStream stream;
  stream.windows = windows;
  stream.num_frames = s.num_frames;
  stream.static_size = s.static_size;
  stream.vector_size = s.vector_size;
  stream.EstimateSize(s.num_frames, s.vector_size, s.static_size, nullptr);
  std::vector<float> buffer(stream.size, 0.0f);
  stream.Initialize(buffer.data(), nullptr);
  s.Fill(&stream);
  SynthParams params;
  EXPECT_TRUE(MlParameterGenerator(params).Run(&stream, false, false));
  std::vector<std::vector<float>> out(s.num_frames, std::vector<float>(s.static_size));
  for (int t = 0; t < s.num_frames; ++t) {
    for (int m = 0; m < s.static_size; ++m) out[t][m] = stream.parameters[t * s.static_size + m];
  }
  return out;
}

TEST(RlsParameterGeneratorTest, InvertPrecision) {
  const struct {
    float x;
    float expected;
  } kCases[] = {
      {1e19f, 0.0f},          {-1e19f, 0.0f},  {0.0f, kInfiniteVariance},
      {1e-20f, kInfiniteVariance}, {-1e-20f, -kInfiniteVariance},
      {4.0f, 0.25f},          {-2.0f, -0.5f},
  };
  for (const auto& test : kCases) EXPECT_EQ(InvertPrecision(test.x), test.expected) << test.x;
}

TEST(RlsParameterGeneratorTest, InitializeSizesAndRefusals) {
  auto windows = ThreeWindows();
  {
    RlsMlParameterStream stream;
    stream.windows = windows.get();
    ASSERT_TRUE(stream.Initialize(6, 2, 1, nullptr));
    EXPECT_EQ(stream.matrices.ring_size, 256);
    EXPECT_EQ(stream.matrices.ring_mask, 255);
    EXPECT_EQ(stream.matrices.covariance.size(), 5u);
    EXPECT_EQ(stream.matrices.frame, 0);
    EXPECT_EQ(stream.band_width, 3);
    EXPECT_EQ(stream.matrices.covariance[2].values[7], kInfiniteVariance);
    EXPECT_EQ(stream.gv.trajectory, nullptr);
  }
  {
    RlsMlParameterStream stream;
    stream.windows = windows.get();
    ASSERT_TRUE(stream.Initialize(6, 2, 300, nullptr));
    EXPECT_EQ(stream.matrices.ring_size, 512);
  }
  {
    RlsMlParameterStream stream;
    stream.windows = windows.get();
    EXPECT_FALSE(stream.Initialize(6, 2, 0, nullptr));
  }
  {
    // Windows that reach two frames need a delay of at least two.
    std::unique_ptr<DynamicWindow> wide(
        DynamicWindow::FromString("1 1\n5 0.1 -0.2 0 0.2 -0.1\n"));
    ASSERT_NE(wide, nullptr);
    RlsMlParameterStream stream;
    stream.windows = wide.get();
    ScopedSonelLog log;
    EXPECT_FALSE(stream.Initialize(4, 2, 1, nullptr));
    EXPECT_TRUE(log.Has("shorter than the reach of the windows (2)"));
    EXPECT_TRUE(stream.Initialize(4, 2, 2, nullptr));
  }
}

TEST(RlsParameterGeneratorTest, UpdateInputRefusesWrongSize) {
  auto windows = ThreeWindows();
  RlsMlParameterStream stream;
  stream.windows = windows.get();
  ASSERT_TRUE(stream.Initialize(3, 1, 2, nullptr));
  ASSERT_TRUE(stream.UpdateInput({{1, 2}, {3, 4}, {5, 6}}));
  ScopedSonelLog log;
  EXPECT_FALSE(stream.UpdateInput({{7, 8}}));
  EXPECT_TRUE(log.Has("Mismatching stream/PDF dimensions: 1 != 3"));
  EXPECT_EQ(stream.input_means, (std::vector<float>{1, 3, 5}));
  EXPECT_EQ(stream.input_precisions, (std::vector<float>{2, 4, 6}));
}

TEST(RlsParameterGeneratorTest, OutputLagsInputByDelayAndReach) {
  // With delay 1 and windows reaching one frame, call k outputs the frame
  // of the input given at call k - 2; the first two outputs are zero.
  auto windows = ThreeWindows();
  const RandomStream random(40, 2, 3, 21);
  SynthParams params;
  const RlsMlParameterGenerator generator(params);
  RlsMlParameterStream whole;
  whole.windows = windows.get();
  ASSERT_TRUE(whole.Initialize(6, 2, 1, nullptr));
  std::vector<std::vector<float>> track;
  ASSERT_TRUE(generator.GenerateAll(AllPdfs(random), nullptr, &whole, false, false, &track));
  ASSERT_EQ(track.size(), 40u);

  RlsMlParameterStream stream;
  stream.windows = windows.get();
  ASSERT_TRUE(stream.Initialize(6, 2, 1, nullptr));
  for (int k = 0; k < 40; ++k) {
    ASSERT_TRUE(stream.UpdateInput(FramePdfs(random, k)));
    generator.GenerateOneFrame(&stream, false, false, nullptr);
    for (int m = 0; m < 2; ++m) {
      if (k < 2) {
        EXPECT_EQ(stream.output[m], 0.0f);
      } else {
        EXPECT_FLOAT_EQ(stream.output[m], track[k - 2][m]) << k;
      }
    }
  }
}

TEST(RlsParameterGeneratorTest, ApproachesWholeUtteranceTrajectoryAsDelayGrows) {
  auto windows = ThreeWindows();
  const RandomStream random(600, 3, 3, 7);  // more than two ring lengths
  const std::vector<std::vector<float>> ml = MlTrajectory(random, windows.get());
  SynthParams params;
  const RlsMlParameterGenerator generator(params);
  std::vector<double> errors;
  for (int delay : {2, 8, 32}) {
    RlsMlParameterStream stream;
    stream.windows = windows.get();
    ASSERT_TRUE(stream.Initialize(9, 3, delay, nullptr));
    std::vector<std::vector<float>> track;
    ASSERT_TRUE(generator.GenerateAll(AllPdfs(random), nullptr, &stream, false, false, &track));
    // At the ends of the utterance the whole-utterance solve keeps the
    // windows that reach past the edge, truncated, while the recursion
    // skips windows over frames it has no information about; the two only
    // agree away from the ends.
    double squares = 0, reference = 0;
    for (int t = 40; t < 560; ++t) {
      for (int m = 0; m < 3; ++m) {
        squares += (track[t][m] - ml[t][m]) * (track[t][m] - ml[t][m]);
        reference += ml[t][m] * ml[t][m];
      }
    }
    errors.push_back(std::sqrt(squares / reference));
  }
  EXPECT_LT(errors[1], errors[0]);
  EXPECT_LT(errors[2], errors[1]);
  EXPECT_LT(errors[2], 1e-5) << errors[0] << " " << errors[1] << " " << errors[2];
}

TEST(RlsParameterGeneratorTest, GvScalesSelectedFrames) {
  auto windows = ThreeWindows();
  const RandomStream random(60, 2, 3, 9);
  gv::Model model(2);
  model.mutable_mean()[0] = 4.0;
  model.mutable_mean()[1] = 4.0;
  SynthParams params;
  const RlsMlParameterGenerator generator(params);
  BitVector frames(200, true);

  auto run = [&](bool use_gv, bool first, const BitVector* bits, float reference_variance) {
    RlsMlParameterStream stream;
    stream.windows = windows.get();
    EXPECT_TRUE(stream.Initialize(6, 2, 2, &model));
    for (OneDimPdf& reference : stream.reference_statistics) reference = {0.5f, reference_variance};
    stream.gv.gv_weight = 0.5f;
    std::vector<std::vector<float>> track;
    EXPECT_TRUE(generator.GenerateAll(AllPdfs(random), bits, &stream, use_gv, first, &track));
    return track;
  };
  const auto plain = run(false, false, nullptr, 1.0f);
  const auto scaled = run(true, false, &frames, 1.0f);
  const auto unselected = run(true, true, nullptr, 1.0f);
  const auto flat = run(true, true, &frames, 0.0f);
  for (int t = 0; t < 60; ++t) {
    EXPECT_FLOAT_EQ(scaled[t][0], plain[t][0]);  // first dimension left out
    // sqrt(4 / 1) = 2 about the reference mean, blended by one half.
    EXPECT_NEAR(scaled[t][1], plain[t][1] + (0.5f + (plain[t][1] - 0.5f) * 2 - plain[t][1]) * 0.5f,
                1e-4f);
    EXPECT_FLOAT_EQ(unselected[t][1], plain[t][1]);  // no frames selected
    EXPECT_FLOAT_EQ(flat[t][1], plain[t][1]);        // no reference variance
  }
}

}  // namespace
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
