/*
 * Checks how distances turn into bytes and how a matrix survives being saved and loaded. A matrix
 * is filled in memory, saved through StoredFile, then loaded through plain, mapped and in-memory
 * resources and compared pair by pair. Cut files must be refused and leave no data pointer.
 */
#include "speech/sonel/engine/common/core/scaled_distance_matrix.h"

#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::StoredFile;

TEST(ScaledDistanceMatrixTest, ScaleRoundsAndClamps) {
  ScaledDistanceMatrix matrix;
  ASSERT_TRUE(matrix.Reset(3, 10.0f));
  // With scale 10, 3.14 gives floor(31.4 + 0.499) = 31, 0.06 gives floor(1.099) = 1 and 0.04 gives
  // floor(0.899) = 0; 25.6 reaches 256 and is clamped to 255.
  const struct {
    float distance;
    int byte;
  } cases[] = {{3.14f, 31}, {25.6f, 255}, {1000.0f, 255}, {-2.0f, 0}, {0.06f, 1}, {0.04f, 0}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(matrix.Scale(c.distance), c.byte) << c.distance;
  EXPECT_FLOAT_EQ(matrix.ScaleAndUnscale(3.14f), 3.1f);
  ScaledDistanceMatrix unscaled;
  ASSERT_TRUE(unscaled.Reset(2, 0.0f));
  EXPECT_EQ(unscaled.Scale(7.6f), 8);
}

TEST(ScaledDistanceMatrixTest, PairsRoundTripEveryWay) {
  ScaledDistanceMatrix matrix;
  const uint32_t n = 7;
  ASSERT_TRUE(matrix.Reset(n, 2.0f));
  EXPECT_EQ(matrix.byte_count(), 21u);
  for (uint32_t i = 0; i < n; ++i) {
    // The largest distance is 56, for the pair (5, 6), stored as 112, so no byte is clamped and a
    // mixed-up pair index would show.
    for (uint32_t j = i + 1; j < n; ++j) matrix.Set(i, j, 10 * i + j);
  }
  EXPECT_EQ(matrix.Get(5, 2), matrix.Get(2, 5));
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return matrix.SaveMemoryMapped(r); }));
  EXPECT_EQ(file.Bytes().size(), 8u + 21u);
  for (ReadKind kind : kAllKinds) {
    auto resource = file.Open(kind);
    ScaledDistanceMatrix loaded;
    ASSERT_TRUE(loaded.LoadMemoryMapped(resource.get())) << KindName(kind);
    // A plain file is copied, so the matrix never holds a null pointer.
    EXPECT_EQ(loaded.owned(), kind == ReadKind::kPlain);
    EXPECT_EQ(loaded.scale(), 2.0f);
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t j = i + 1; j < n; ++j) {
        EXPECT_EQ(loaded.Get(i, j), matrix.Scale(10 * i + j)) << i << "," << j;
      }
    }
  }
  const std::string good = file.Bytes();
  // Six bytes end inside n; the other cut loses the last pair's byte.
  for (const std::string& bad : {good.substr(0, 6), good.substr(0, good.size() - 1)}) {
    file.SetBytes(bad);
    for (ReadKind kind : kAllKinds) {
      auto resource = file.Open(kind);
      ScaledDistanceMatrix loaded;
      EXPECT_FALSE(loaded.LoadMemoryMapped(resource.get())) << KindName(kind);
      EXPECT_EQ(loaded.data(), nullptr);
    }
  }
  // The truncation check takes the file's current bytes as the complete form, so the good ones go
  // back first.
  file.SetBytes(good);
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return ScaledDistanceMatrix().LoadMemoryMapped(r); },
      "LoadMemoryMapped");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
