/*
 * Runs Deltas on tracks small enough to work out by hand, covering the matrix edges, the undefined
 * marker and refused input. The default windows turn C channels into 3 C columns, so with two
 * channels columns 0 and 1 are statics, 2 and 3 deltas, 4 and 5 delta-deltas.
 */
#include "speech/sonel/engine/hmm/dsp/deltas.h"

#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace dsp {
namespace {

typedef std::vector<std::vector<float>> Frames;

TEST(DeltasTest, DefaultWindowsOnASmallTrack) {
  // Two channels, four frames; the statics come first, then all deltas, then
  // all delta-deltas.
  Frames frames = {{1, 10}, {2, 20}, {4, 40}, {8, 80}};
  ASSERT_TRUE(Deltas().Apply(&frames));
  const Frames expected = {
      {1, 10, 1.0f, 10, 0, 0},     // delta 0.5 (2 - 0); delta-delta -2 + 2
      {2, 20, 1.5f, 15, 1, 10},    // 0.5 (4 - 1); 1 - 4 + 4
      {4, 40, 3.0f, 30, 2, 20},    // 0.5 (8 - 2); 2 - 8 + 8
      {8, 80, -2.0f, -20, -12, -120},  // 0.5 (0 - 4); 4 - 16
  };
  EXPECT_EQ(frames, expected);
}

TEST(DeltasTest, OneFrame) {
  Frames frames = {{3}};
  ASSERT_TRUE(Deltas().Apply(&frames));
  // Both neighbours are missing, so the delta is 0 * 3 = 0 and the delta-delta -2 * 3 = -6.
  EXPECT_EQ(frames, (Frames{{3, 0, -6}}));
}

TEST(DeltasTest, UndefinedValuesSpreadToTheNeighbours) {
  const float u = Deltas::kUndefined;
  Frames frames = {{1, 1}, {2, 2}, {u, 3}, {4, 4}, {5, 5}};
  ASSERT_TRUE(Deltas().Apply(&frames));
  for (int t = 0; t < 5; ++t) {
    // Three-tap windows reach one frame each way, so frame 2 affects frames 1 to 3.
    const bool near = t >= 1 && t <= 3;
    EXPECT_EQ(frames[t][2] == u, near) << t;  // delta of channel 0
    EXPECT_EQ(frames[t][4] == u, near) << t;  // delta-delta of channel 0
    EXPECT_NE(frames[t][3], u) << t;          // channel 1 is untouched
  }
  EXPECT_EQ(frames[2][0], u);
}

TEST(DeltasTest, EvenWindowsAndRaggedRowsAreRefused) {
  Frames frames = {{1, 2}, {3, 4}};
  const Frames before = frames;
  // The second window has two taps, which refuses the whole call despite the valid first one.
  EXPECT_FALSE(Deltas({{1.0f}, {0.5f, 0.5f}}).Apply(&frames));
  EXPECT_EQ(frames, before);
  Frames ragged = {{1, 2}, {3}};
  EXPECT_FALSE(Deltas().Apply(&ragged));
  Frames empty;
  EXPECT_TRUE(Deltas().Apply(&empty));
}

}  // namespace
}  // namespace dsp
}  // namespace sonel
}  // namespace speech
