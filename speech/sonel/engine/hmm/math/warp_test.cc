#include "speech/sonel/engine/hmm/math/warp.h"

#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace warp {
namespace {

typedef std::vector<std::vector<float>> Frames;

void Fill(const Frames& frames, Track* track) {
  track->resize(static_cast<int>(frames.size()), static_cast<int>(frames[0].size()));
  for (size_t f = 0; f < frames.size(); ++f) {
    track->set_time(static_cast<int>(f), 0.005f * f);
    for (size_t c = 0; c < frames[f].size(); ++c) {
      track->set_value(static_cast<int>(f), static_cast<int>(c), frames[f][c]);
    }
  }
}

std::vector<float> Column(const Track& track, int c) {
  std::vector<float> v;
  for (int f = 0; f < track.num_frames(); ++f) v.push_back(track.value(f, c));
  return v;
}

TEST(WarpTest, DtwFollowsTheHandComputedPath) {
  // Local costs 1 - |cos|: R = a b b a, O = a b a with a = (1, 0), b = (0, 1)
  // (O's second frame scaled, which the cosine ignores).
  //            O0 O1 O2
  //   R0        0  1  0
  //   R1        1  0  1
  //   R2        1  0  1
  //   R3        0  1  0
  // Accumulated: row 1: 0 1 1; row 2: 1 0 1; row 3: 2 0 1; row 4: 2 1 0.
  // Back from (3, 2): diagonal to (2, 1), up to (1, 1), diagonal to (0, 0):
  // path (0,0) (1,1) (2,1); frame 3 has no position of its own and takes
  // the last one.
  Track reference, other, warped;
  Fill({{1, 0}, {0, 1}, {0, 1}, {1, 0}}, &reference);
  Fill({{1, 0}, {0, 3}, {2, 0}}, &other);
  std::vector<int> map;
  ASSERT_TRUE(dtw(reference, other, &warped, &map));
  EXPECT_EQ(map, (std::vector<int>{0, 1, 1, 1}));
  ASSERT_EQ(warped.num_frames(), 4);
  ASSERT_EQ(warped.num_channels(), 2);
  EXPECT_EQ(Column(warped, 1), (std::vector<float>{0, 3, 3, 3}));
  EXPECT_FLOAT_EQ(warped.time(3), reference.time(3));
}

TEST(WarpTest, IdenticalTracksTakeTheDiagonalAndTheLastFrameFromItsPredecessor) {
  Track reference, other, warped;
  const Frames frames = {{1, 2}, {3, -1}, {0.5f, 4}, {2, 2}, {-1, 5}};
  Fill(frames, &reference);
  Fill(frames, &other);
  std::vector<int> map;
  ASSERT_TRUE(warping(reference, other, &warped, &map, true));
  EXPECT_EQ(map, (std::vector<int>{0, 1, 2, 3, 3}));
  EXPECT_EQ(Column(warped, 0), (std::vector<float>{1, 3, 0.5f, 2, 2}));
}

TEST(WarpTest, WarpingWithoutDtwFails) {
  Track reference, other, warped;
  Fill({{1, 0}, {0, 1}}, &reference);
  Fill({{1, 0}, {0, 1}}, &other);
  EXPECT_FALSE(warping(reference, other, &warped, false));
  EXPECT_EQ(warped.num_frames(), 0);
  EXPECT_TRUE(warping(reference, other, &warped, true));
  EXPECT_EQ(warped.num_frames(), 2);
}

TEST(WarpTest, BadInputsFail) {
  Track empty, one, two, warped;
  Fill({{1}}, &one);
  Fill({{1}, {2}}, &two);
  EXPECT_FALSE(dtw(empty, two, &warped));
  EXPECT_FALSE(dtw(two, empty, &warped));
  EXPECT_FALSE(dtw(one, two, &warped));  // no cell on the path
  // A zero frame has no direction: cost 1 everywhere, no NaN.
  Track zeros;
  Fill({{0}, {0}, {0}}, &zeros);
  std::vector<int> map;
  ASSERT_TRUE(dtw(zeros, zeros, &warped, &map));
  EXPECT_EQ(map, (std::vector<int>{0, 1, 1}));
}

TEST(WarpTest, FrameMapRebuildsTheTrack) {
  Track track;
  Fill({{10}, {20}, {30}}, &track);
  ASSERT_TRUE(warping(std::vector<int>{2, 0, 0, 1}, &track));
  EXPECT_EQ(Column(track, 0), (std::vector<float>{30, 10, 10, 20}));
  EXPECT_FLOAT_EQ(track.time(0), 0.010f);
  EXPECT_FALSE(warping(std::vector<int>{0, 4}, &track));
  EXPECT_EQ(track.num_frames(), 4);  // unchanged
}

}  // namespace
}  // namespace warp
}  // namespace sonel
}  // namespace speech
