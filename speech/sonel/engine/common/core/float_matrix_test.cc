/*
 * Checks resizing and copying of the matrix, using values that name their own position, so that an
 * element landing in the wrong row or column shows up. Raw data() pointers reveal whether an array
 * was kept or replaced.
 */
#include "speech/sonel/engine/common/core/float_matrix.h"

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

// Fills element (r, c) with 10 * r + c + 1.
void Fill(FloatMatrix* m) {
  for (unsigned r = 0; r < m->row_count(); ++r) {
    for (unsigned c = 0; c < m->row_length(); ++c) (*m)(r, c) = 10.0f * r + c + 1;
  }
}

TEST(FloatMatrixTest, ResizeKeepsTheOverlapAndZeroesTheRest) {
  FloatMatrix m;
  EXPECT_EQ(m.data(), nullptr);
  m.resize(3, 2);  // 2 rows of 3
  EXPECT_EQ(m.row_length(), 3u);
  EXPECT_EQ(m.row_count(), 2u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(m.data()[i], 0.0f);
  Fill(&m);
  EXPECT_EQ(m.data()[1 * 3 + 2], 13.0f);

  m.resize(2, 3);  // 3 rows of 2
  // Narrowing drops the third column (3 and 13), and the added third row is zero. Reusing the old
  // flat order would have put 3 at the start of row 1.
  const float expected[3][2] = {{1, 2}, {11, 12}, {0, 0}};
  for (unsigned r = 0; r < 3; ++r) {
    for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(m(r, c), expected[r][c]) << r << "," << c;
  }

  const float* before = m.data();
  m.resize(2, 3);
  // Resizing to the same shape keeps the array, so pointers into it stay valid.
  EXPECT_EQ(m.data(), before);

  m.clear();
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(m.row_length(), 0u);
  EXPECT_EQ(m.row_count(), 0u);
}

TEST(FloatMatrixTest, CopiesAreDeepAndTakeTheShape) {
  FloatMatrix a;
  a.resize(4, 2);
  Fill(&a);
  FloatMatrix b(a);
  EXPECT_EQ(b.row_length(), 4u);
  EXPECT_EQ(b.row_count(), 2u);
  EXPECT_NE(b.data(), a.data());
  EXPECT_EQ(b(1, 3), 14.0f);

  FloatMatrix c;
  // The target starts with another shape, so assignment has to replace both sizes as well as the
  // elements.
  c.resize(1, 9);
  c = a;
  EXPECT_EQ(c.row_length(), 4u);
  EXPECT_EQ(c.row_count(), 2u);
  EXPECT_EQ(c(0, 0), 1.0f);
  a(0, 0) = -1;
  EXPECT_EQ(c(0, 0), 1.0f);

  // Self-assignment must not free the elements it is copying from.
  c = c;
  EXPECT_EQ(c(1, 2), 13.0f);
  const FloatMatrix empty;
  c = empty;
  EXPECT_EQ(c.row_count(), 0u);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
