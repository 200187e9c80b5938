/*
 * Compares the bit vector with a plain std::vector<bool> model that is counted bit by bit. Build()
 * turns a model into a finalised vector, and ExpectMatchesModel() then asks for every rank and
 * every select, including one k past the last. The same comparison serves vectors that were built,
 * mapped from a stored file, or copied from a mapped one. Further tests cover empty vectors,
 * resizing and damaged files.
 */
#include "speech/sonel/engine/common/core/succinct_bit_vector.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ReadKind;
using testing_util::StoredFile;

// select_1(k): one past the k-th one bit, npos unless that is below size.
uint32_t NaiveSelect(const std::vector<bool>& bits, uint32_t k, bool one) {
  if (k == 0) return 0;
  for (uint32_t i = 0; i < bits.size(); ++i) {
    // k is a local copy, and && lowers it only on a matching bit. A match on the very last bit
    // gives npos, as in the real select.
    if (bits[i] == one && --k == 0) return i + 1 < bits.size() ? i + 1 : BitVector::npos;
  }
  return BitVector::npos;
}

SuccinctBitVector Build(const std::vector<bool>& model) {
  SuccinctBitVector v;
  v.resize(model.size(), false);
  for (uint32_t i = 0; i < model.size(); ++i) {
    if (model[i]) v.bits().set(i);
  }
  v.finalise();
  return v;
}

// The ASSERT macros return from this helper only, so a caller that loops must check
// HasFatalFailure() itself.
void ExpectMatchesModel(const SuccinctBitVector& v, const std::vector<bool>& model,
                        const std::string& what) {
  uint32_t ones = 0;
  // Runs up to and including size(), where the rank is the total number of ones.
  for (uint32_t i = 0; i <= model.size(); ++i) {
    ASSERT_EQ(v.rank_1(i), ones) << what << " rank " << i;
    if (i < model.size() && model[i]) ++ones;
  }
  const uint32_t zeros = model.size() - ones;
  for (uint32_t k = 0; k <= ones + 1; ++k) {
    ASSERT_EQ(v.select_1(k), NaiveSelect(model, k, true)) << what << " select_1 " << k;
  }
  for (uint32_t k = 0; k <= zeros + 1; ++k) {
    ASSERT_EQ(v.select_0(k), NaiveSelect(model, k, false)) << what << " select_0 " << k;
  }
}

TEST(SuccinctBitVectorTest, SelectAndRankMatchANaiveModel) {
  std::mt19937 rng(17);
  // The sizes sit on and beside the word edge at 32 and the superblock edges at 256 and 512.
  for (uint32_t n : {1u, 31u, 32u, 33u, 255u, 256u, 257u, 511u, 512u, 1000u, 4099u}) {
    // Densities 0 and 100 give constant vectors, in which one of the two selects never finds a
    // bit.
    for (int density : {0, 1, 10, 50, 90, 100}) {
      std::vector<bool> model(n);
      for (uint32_t i = 0; i < n; ++i) model[i] = static_cast<int>(rng() % 100) < density;
      const SuccinctBitVector v = Build(model);
      ExpectMatchesModel(v, model, "n=" + std::to_string(n) + " d=" + std::to_string(density));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SuccinctBitVectorTest, LastBitAndEmptyVectors) {
  // Bit 5 of 8 gives 6, which is below the size. Cut to 6 bits, the same one bit becomes the last,
  // and its answer 6 is no longer below the size.
  std::vector<bool> model(8, false);
  model[5] = true;
  EXPECT_EQ(Build(model).select_1(1), 6u);
  model.resize(6);
  EXPECT_EQ(Build(model).select_1(1), BitVector::npos);
  const SuccinctBitVector empty;
  // k = 0 is answered before the directory is looked at, so even an empty vector gives 0.
  EXPECT_EQ(empty.select_1(0), 0u);
  EXPECT_EQ(empty.select_1(1), BitVector::npos);
  EXPECT_EQ(empty.select_0(1), BitVector::npos);
  EXPECT_EQ(empty.rank_1(0), BitVector::npos);
}

TEST(SuccinctBitVectorTest, RebuildingFreesTheOldDirectory) {
  SuccinctBitVector v;
  // Grows and then shrinks, so counts left over from the longer vector would show up in the rank
  // at n.
  for (uint32_t n : {100u, 5000u, 10u}) {
    v.resize(n, true);
    v.finalise();
    EXPECT_EQ(v.rank_1(n), n);
  }
  const SuccinctBitVector copy(v);
  EXPECT_EQ(copy.select_1(3), 3u);
}

TEST(SuccinctBitVectorTest, SavedVectorsMapBack) {
  std::mt19937 rng(3);
  // 130 bits: five word_rank bytes, then three zero bytes.
  std::vector<bool> model(130);
  for (uint32_t i = 0; i < model.size(); ++i) model[i] = rng() % 2;
  const SuccinctBitVector v = Build(model);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return v.Save(r); }));
  const std::string bytes = file.Bytes();
  // The bit vector's 8 bytes and 5 words, then the superblock count with 1 entry (130 / 256 + 1),
  // then the word count with 5 bytes and 3 of padding: 48 in all.
  const size_t expected = 8 + 4 * 5 + 4 + 4 * 1 + 4 + 5 + 3;
  ASSERT_EQ(bytes.size(), expected);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string(3, '\0'));
  for (ReadKind kind : {ReadKind::kMapped, ReadKind::kMemory}) {
    auto resource = file.Open(kind);
    SuccinctBitVector mapped;
    ASSERT_TRUE(mapped.LoadMemoryMapped(resource.get()));
    // The position must lie past the padding, so that whatever is stored next can be read from
    // there.
    EXPECT_EQ(resource->Tell(), static_cast<int64_t>(expected));
    EXPECT_FALSE(mapped.bits().owned());
    ExpectMatchesModel(mapped, model, "mapped");
    // The copy shares the mapped directory; resource is declared first and so outlives both
    // vectors.
    const SuccinctBitVector copy(mapped);
    ExpectMatchesModel(copy, model, "copy of mapped");
  }
  auto plain = file.Open(ReadKind::kPlain);
  SuccinctBitVector not_mapped;
  EXPECT_FALSE(not_mapped.LoadMemoryMapped(plain.get()));
}

TEST(SuccinctBitVectorTest, DamagedFilesFailToMap) {
  std::vector<bool> model(1000, true);
  const SuccinctBitVector v = Build(model);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return v.Save(r); }));
  const std::string good = file.Bytes();
  // Offset of the superblock count: 8 bytes and 32 words come before it, 136 in all.
  const size_t super_at = 8 + 4 * (1000 / 32 + 1);
  std::string few_ranks = good;
  // Changes the low byte of the word count from 32 to 3. Reading still succeeds, but 4 superblocks
  // need word 24, so the agreement check has to refuse it.
  few_ranks[super_at + 4 + 4 * 4] = 3;  // Superblocks beyond the counted words.
  std::string huge_supers = good;
  // Sets the top byte of the little-endian count, turning 4 into 0x10000004 entries, over 1 GiB in
  // a file of 192 bytes.
  huge_supers[super_at + 3] = 0x10;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"truncated padding", good.substr(0, good.size() - 1)},
               {"truncated word ranks", good.substr(0, good.size() - 10)},
               {"truncated supers", good.substr(0, super_at + 6)},
               {"superblocks beyond the counted words", few_ranks},
               {"huge super count", huge_supers}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    auto resource = file.Open(ReadKind::kMapped);
    SuccinctBitVector mapped;
    EXPECT_FALSE(mapped.LoadMemoryMapped(resource.get())) << c.what;
    // A failed load must leave an empty vector that still answers queries.
    EXPECT_EQ(mapped.select_1(1), BitVector::npos) << c.what;
  }
  // The loop left the last damaged bytes in the file; the truncation check has to start from the
  // good ones.
  file.SetBytes(good);
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return SuccinctBitVector().LoadMemoryMapped(r); },
      "LoadMemoryMapped");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
