/*
 * Checks the stored Velkor format from both sides, using one small valid data set that the tests
 * write, read back, cut short or damage. The index formula is tested first, since the packed
 * lookups rest on it. Damage is done in two ways: editing the structure before writing, which
 * shows that the writer refuses it, and patching finished bytes, which reaches parser checks that
 * the writer's own output cannot trigger. Error texts are compared exactly in the damage tests, so
 * rewording a message means changing it here too.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_data.h"

#include <cmath>
#include <cstring>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

TEST(PackedSymmetricIndexTest, Table) {
  struct Case {
    uint64_t i, j, n, index;
  };
  // Worked by hand, (2, 3) of n = 5 is 2 x 3 - 1 + 3 - 1 = 7.
  const Case cases[] = {
      {0, 1, 2, 0}, {1, 0, 2, 0},                               // one pair
      {0, 1, 3, 0}, {0, 2, 3, 1}, {1, 2, 3, 2}, {2, 1, 3, 2},   // swapped when i > j
      {0, 1, 4, 0}, {0, 3, 4, 2}, {1, 2, 4, 3}, {1, 3, 4, 4}, {2, 3, 4, 5},
      {0, 4, 5, 3}, {1, 2, 5, 4}, {2, 3, 5, 7}, {3, 4, 5, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackedSymmetricIndex(c.i, c.j, c.n), c.index) << c.i << "," << c.j << " n=" << c.n;
  }
  // Against the definition: the upper triangle counted row by row.
  for (uint64_t n = 2; n < 40; ++n) {
    // k counts the pairs in storage order, so equality at each step also proves that the positions
    // have no gaps or repeats.
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; ++i) {
      for (uint64_t j = i + 1; j < n; ++j, ++k) ASSERT_EQ(PackedSymmetricIndex(i, j, n), k);
    }
  }
}

// Two model types (cepstra at slot 1, duration at slot 0), 2 states, two
// streams (mfc, dur), three models.
VelkorData Fixture() {
  VelkorData d;
  d.num_states = 2;
  d.slots[0] = 0;
  d.slots[1] = 1;
  // [dur s0, dur s1, mcp s0, mcp s1]
  d.models[7] = {4, 4, 10, 20};
  d.models[3] = {5, 4, 11, 20};
  d.models[-2] = {4, 4, 12, 21};
  VelkorStream mfc;
  mfc.id = 0;
  VelkorDivergenceMatrix m0;  // pdfs 10, 11, 12 packed: 3 pairs + diagonal
  m0.pdfs = {10, 11, 12};
  // In storage order: (10, 11), (10, 12), (11, 12), then the shared diagonal.
  m0.values = {1.0f, 2.0f, 3.0f, 0.0f};
  VelkorDivergenceMatrix m1;  // full, asymmetric
  m1.pdfs = {20, 21};
  m1.packed = false;
  // The two off-diagonal values differ, so a lookup that mixed up row and column would show.
  m1.values = {0.0f, 0.5f, 0.25f, 0.0f};
  mfc.states = {m0, m1};
  VelkorStream dur;
  dur.id = 3;
  VelkorDivergenceMatrix d0;
  // The list must hold the state 0 duration pdfs of all three models, 4, 5 and 4, each once.
  d0.pdfs = {4, 5};
  d0.values = {0.75f, 0.0f};
  VelkorDivergenceMatrix d1;
  d1.pdfs = {4};
  // A single pdf has no pairs, which leaves just the diagonal value.
  d1.values = {0.0f};
  dur.states = {d0, d1};
  d.streams = {mfc, dur};
  // Names of 3 and 5 bytes need one and three bytes of padding, and the empty list below covers a
  // zero count.
  d.state_weights["a-b"] = {0.5f, 0.0f};
  d.state_weights["sil-a"] = {};
  return d;
}

TEST(VelkorDivergenceMatrixTest, PackedAndFullLookups) {
  const VelkorData d = Fixture();
  const VelkorDivergenceMatrix& packed = d.streams[0].states[0];
  EXPECT_EQ(packed.At(10, 11), 1.0f);
  EXPECT_EQ(packed.At(11, 10), 1.0f);
  EXPECT_EQ(packed.At(10, 12), 2.0f);
  EXPECT_EQ(packed.At(12, 11), 3.0f);
  EXPECT_EQ(packed.At(11, 11), 0.0f);  // the extra diagonal slot
  // 13 sorts after the last listed pdf and the 19 below sorts before the first, so both ends of
  // the row search are tried.
  EXPECT_EQ(packed.At(10, 13), -1.0f);
  const VelkorDivergenceMatrix& full = d.streams[0].states[1];
  EXPECT_EQ(full.At(20, 21), 0.5f);
  EXPECT_EQ(full.At(21, 20), 0.25f);
  EXPECT_EQ(full.At(19, 20), -1.0f);
}

TEST(VelkorDataTest, RoundTripsThroughBytesAndFile) {
  const VelkorData d = Fixture();
  std::string bytes, error;
  ASSERT_TRUE(WriteVelkorData(d, &bytes, &error)) << error;
  VelkorData back;
  ASSERT_TRUE(ReadVelkorData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back,
                             &error))
      << error;
  EXPECT_EQ(back.num_states, 2u);
  EXPECT_EQ(back.slots[1], 1);
  EXPECT_EQ(back.slots[4], -1);
  EXPECT_EQ(back.models, d.models);
  EXPECT_EQ(back.state_weights, d.state_weights);
  ASSERT_EQ(back.streams.size(), 2u);
  // Streams keep their written order, unlike models, which the writer sorts by id, so position r
  // can be compared directly.
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(back.streams[r].id, d.streams[r].id);
    for (size_t s = 0; s < 2; ++s) {
      EXPECT_EQ(back.streams[r].states[s].pdfs, d.streams[r].states[s].pdfs);
      EXPECT_EQ(back.streams[r].states[s].packed, d.streams[r].states[s].packed);
      EXPECT_EQ(back.streams[r].states[s].values, d.streams[r].states[s].values);
    }
  }
  file::ScratchDir dir;
  const std::string path = dir.Write("voice.velkor", bytes);
  VelkorData loaded;
  ASSERT_TRUE(LoadVelkorDataFile(path, &loaded));
  EXPECT_EQ(loaded.models, d.models);
  EXPECT_FALSE(LoadVelkorDataFile(path + ".missing", &loaded));
}

TEST(VelkorDataTest, EveryTruncationIsRefused) {
  std::string bytes, error;
  ASSERT_TRUE(WriteVelkorData(Fixture(), &bytes, &error));
  VelkorData back;
  // Counts come before the items they count, so a cut at any length, zero included, leaves
  // something promised but missing.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(ReadVelkorData(reinterpret_cast<const uint8_t*>(bytes.data()), n, &back, &error))
        << n;
  }
  // The opposite case: a complete data set followed by one extra byte.
  bytes.push_back('\0');
  EXPECT_FALSE(ReadVelkorData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &back,
                              &error));
  EXPECT_EQ(error, "bytes after the data");
}

TEST(VelkorDataTest, BrokenRulesAreRefusedByWriterAndReader) {
  struct Case {
    const char* what;
    void (*edit)(VelkorData*);
  };
  // Both slot edits still use two slots, so the vector widths stay right and the slot rule itself
  // is reached: one repeats slot 1, the other leaves a gap. models[3][2] is slot 1, state 0, whose
  // matrix lists 10, 11 and 12 but not 13. The unordered pdf list keeps its length, since
  // otherwise the size check would answer first.
  const Case cases[] = {
      {"bad state count", [](VelkorData* d) { d->num_states = 0; }},
      {"slots not 0..K-1 each once", [](VelkorData* d) { d->slots[0] = 1; }},
      {"slots not 0..K-1 each once", [](VelkorData* d) { d->slots[1] = 2; }},
      {"packed vector of the wrong length", [](VelkorData* d) { d->models[7].pop_back(); }},
      {"model pdf outside its matrix", [](VelkorData* d) { d->models[3][2] = 13; }},
      {"stream without a slot", [](VelkorData* d) { d->streams[1].id = 2; }},
      {"stream stored twice", [](VelkorData* d) { d->streams[1] = d->streams[0]; }},
      {"bad stream id", [](VelkorData* d) { d->streams[1].id = 5; }},
      {"matrix count != states", [](VelkorData* d) { d->streams[0].states.pop_back(); }},
      {"matrix of the wrong size", [](VelkorData* d) { d->streams[0].states[0].values.pop_back(); }},
      {"pdf list not ascending",
       [](VelkorData* d) { d->streams[0].states[0].pdfs = {10, 12, 11}; }},
      {"NaN in a matrix", [](VelkorData* d) { d->streams[0].states[1].values[1] = NAN; }},
      {"state weight not below 1", [](VelkorData* d) { d->state_weights["a-b"][0] = 1.0f; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one edit from hiding the next.
    VelkorData d = Fixture();
    c.edit(&d);
    std::string bytes, error;
    EXPECT_FALSE(WriteVelkorData(d, &bytes, &error)) << c.what;
    EXPECT_EQ(error, c.what);
    // A refused write leaves the caller's string as it was, here empty.
    EXPECT_TRUE(bytes.empty());
  }
  // The reader's own checks on bytes no writer makes.
  std::string bytes, error;
  ASSERT_TRUE(WriteVelkorData(Fixture(), &bytes, &error));
  VelkorData back;
  auto read = [&](std::string b) {
    return ReadVelkorData(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &back, &error);
  };
  std::string wrong = bytes;
  wrong[0] = 'X';
  EXPECT_FALSE(read(wrong));
  EXPECT_EQ(error, "not Velkor data");
  wrong = bytes;
  // Byte 4 is the low byte of the little-endian version word, so the version becomes 2.
  wrong[4] = 2;
  EXPECT_FALSE(read(wrong));
  EXPECT_EQ(error, "unknown version");
  // Model ids out of order: swap the first two models (ids -2 and 3).
  wrong = bytes;
  const size_t first = 8 + 4 + 20 + 4;  // after magic, version, N, slots, count
  // An id plus K x N = 4 indices makes 20 bytes. Records have equal length, so exchanging two of
  // them moves nothing else.
  const size_t record = 4 * (1 + 4);
  std::string a = wrong.substr(first, record);
  std::string b = wrong.substr(first + record, record);
  wrong.replace(first, record, b);
  wrong.replace(first + record, record, a);
  EXPECT_FALSE(read(wrong));
  EXPECT_EQ(error, "model ids not ascending");
  // A huge model count is refused before anything is allocated.
  wrong = bytes;
  const uint32_t huge = 0xfffffff0u;
  // The count is the word just before the first record, at offset 32.
  memcpy(&wrong[first - 4], &huge, 4);
  EXPECT_FALSE(read(wrong));
  EXPECT_EQ(error, "truncated models");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
