/*
 * Exercises the bit array in memory and through its stored form. The storage tests write a vector
 * with Save, reopen the bytes in several kinds of resource, and read them with both Load and
 * LoadMemoryMapped, rewinding in between because the first read moves the position. Contents are
 * mostly compared through ToString, since Equal also requires the same ownership.
 */
#include "speech/sonel/engine/common/core/bit_vector.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::StoredFile;

TEST(BitVectorTest, SizesAndWords) {
  // The word count is 32 / 32 + 1 = 2, one more than the bits need, and the stored size is 4 * 2 +
  // 8 = 16 bytes.
  const BitVector bits32(32, false);
  EXPECT_EQ(bits32.word_count(), 2u);
  EXPECT_EQ(bits32.EstimateBufferSize(), 16u);
  const BitVector empty(0, true);
  EXPECT_EQ(empty.word_count(), 0u);
  EXPECT_EQ(empty.ToString(), "");

  BitVector grown(32, false);
  // Still two words, so only bits 32 to 39 change. The next resize, to 70 bits, needs a third word
  // and moves to a new array.
  grown.resize(40, true);
  EXPECT_EQ(grown.ToString(), std::string(32, '0') + std::string(8, '1'));
  grown.resize(70, false);
  EXPECT_EQ(grown.word_count(), 3u);
  EXPECT_EQ(grown.ToString(), std::string(32, '0') + std::string(8, '1') + std::string(30, '0'));
  grown.resize(34, true);
  EXPECT_EQ(grown.ToString(), std::string(32, '0') + "11");

  BitVector reserved(5, true);
  reserved.reserve(100);
  EXPECT_EQ(reserved.size(), 5u);
  EXPECT_EQ(reserved.word_count(), 4u);
  EXPECT_EQ(reserved.ToString(), "11111");

  // Reserving less than the size keeps every word the bits need.
  BitVector large(100, false);
  large.set(99);
  large.set(40);
  large.reserve(10);
  EXPECT_EQ(large.size(), 100u);
  EXPECT_EQ(large.word_count(), 4u);
  EXPECT_EQ(large.ToString(), std::string(40, '0') + "1" + std::string(58, '0') + "1");
}

TEST(BitVectorTest, StringsCopiesAndAppending) {
  // The 'x' is skipped, which leaves three bits.
  BitVector bits("10x1");
  EXPECT_EQ(bits.size(), 3u);
  EXPECT_EQ(bits.ToString(), "101");
  bits[1] = true;
  bits[0] = false;
  EXPECT_EQ(bits.ToString(), "011");
  EXPECT_TRUE(bits[2]);
  // The cast picks the const operator[], which gives a plain bool instead of a BitVectorRef.
  EXPECT_FALSE(static_cast<const BitVector&>(bits)[0]);

  BitVector copy(bits);
  EXPECT_TRUE(copy.Equal(bits));
  copy += BitVector("1101");
  EXPECT_EQ(copy.ToString(), "0111101");
  // Appending a vector to itself works because operator+= copies its argument before resizing: 7
  // bits become 14.
  copy += copy;
  EXPECT_EQ(copy.ToString(), "01111010111101");
  copy = copy;
  EXPECT_EQ(copy.size(), 14u);
  copy = bits;
  EXPECT_TRUE(copy.Equal(bits));
  copy.set(0);
  EXPECT_FALSE(copy.Equal(bits));
  copy.clear();
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_EQ(copy.words(), nullptr);
}

// EXPECT_DEATH matches standard error, so the fatal message has to be sent there. The callback is
// installed inside the death statement and thus only in the child process.
void ToStandardError(LogLevel, const char*, const char* text) { fprintf(stderr, "%s\n", text); }

TEST(BitVectorDeathTest, SetBeyondTheSizeIsFatal) {
  BitVector bits(8, false);
  EXPECT_DEATH(
      {
        Logger::SetCallback(ToStandardError);
        bits.set(8);
      },
      "Out of range in bitvector set \\( 8 >= 8 \\)");
}

// The same n and seed give the same bits on every run, with about one bit in three set.
BitVector RandomBits(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  BitVector bits(n, false);
  for (uint32_t i = 0; i < n; ++i) {
    if (rng() % 3 == 0) bits.set(i);
  }
  return bits;
}

TEST(BitVectorTest, SaveAndLoadEveryWay) {
  // The sizes cover the empty vector and both sides of a word boundary.
  for (uint32_t n : {0u, 1u, 31u, 32u, 33u, 1000u}) {
    const BitVector bits = RandomBits(n, n);
    StoredFile file;
    ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return bits.Save(r); }));
    EXPECT_EQ(file.Bytes().size(), bits.EstimateBufferSize());
    for (ReadKind kind : kAllKinds) {
      if (kind == ReadKind::kMapped && file.Bytes().empty()) continue;
      auto resource = file.Open(kind);
      ASSERT_NE(resource, nullptr);
      BitVector loaded;
      ASSERT_TRUE(loaded.Load(resource.get())) << KindName(kind) << " " << n;
      EXPECT_TRUE(loaded.Equal(bits)) << KindName(kind) << " " << n;
      resource->rewind();
      BitVector mapped;
      const bool memory_backed = kind != ReadKind::kPlain;
      // A plain resource has no memory to point into, so mapping it must fail.
      ASSERT_EQ(mapped.LoadMemoryMapped(resource.get()), memory_backed) << KindName(kind);
      if (!memory_backed) continue;
      EXPECT_EQ(resource->Tell(), static_cast<int64_t>(bits.EstimateBufferSize()));
      EXPECT_EQ(mapped.ToString(), bits.ToString());
      EXPECT_FALSE(mapped.owned());
      // The owned copy holds the same bits but is not Equal to the mapping.
      const BitVector copy(mapped);
      EXPECT_EQ(copy.ToString(), mapped.ToString());
      EXPECT_FALSE(copy.Equal(mapped));
      // Changing a mapped vector copies it first.
      mapped.resize(n + 1, true);
      // With n = 1 the word count stays 1, so it is the cleared owned flag alone that forces the
      // copy.
      EXPECT_TRUE(mapped.owned());
    }
  }
}

// A vector stored at an odd offset cannot be used in place: it is copied.
TEST(BitVectorTest, MisalignedMappedWordsAreCopied) {
  const BitVector bits = RandomBits(77, 2);
  StoredFile file;
  // The one-byte prefix puts the words at offset 1 + 8 = 9, which is not a multiple of 4.
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return r->write("x", 1, 1) == 1 && bits.Save(r); }));
  auto resource = file.Open(ReadKind::kMapped);
  ASSERT_TRUE(resource->Seek(tts::FileResource::FROM_START, 1));
  BitVector mapped;
  ASSERT_TRUE(mapped.LoadMemoryMapped(resource.get()));
  EXPECT_TRUE(mapped.owned());
  EXPECT_EQ(mapped.ToString(), bits.ToString());
  EXPECT_EQ(resource->Tell(), static_cast<int64_t>(1 + bits.EstimateBufferSize()));
}

TEST(BitVectorTest, DamagedFilesFailToLoad) {
  const BitVector bits = RandomBits(100, 1);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return bits.Save(r); }));
  const std::string good = file.Bytes();
  std::string few_words = good;
  few_words[0] = 2;  // Two words cannot hold 100 bits.
  // The good count is 4, so changing its top byte announces 2^30 + 4 words. Four times that would
  // wrap to 16 in 32 bits, exactly what the file holds, so this case also depends on the 64-bit
  // product in Load.
  std::string huge = good;
  huge[3] = 0x40;  // 2^30 words announced.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"truncated words", good.substr(0, good.size() - 1)},
               {"truncated counts", good.substr(0, 6)},
               {"too few words", few_words},
               {"huge word count", huge}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      auto resource = file.Open(kind);
      ASSERT_NE(resource, nullptr);
      // Starts with five bits so that the size of 0 below proves a failed Load empties the vector.
      BitVector loaded(5, true);
      EXPECT_FALSE(loaded.Load(resource.get())) << c.what << " " << KindName(kind);
      EXPECT_EQ(loaded.size(), 0u);
      resource->rewind();
      EXPECT_FALSE(loaded.LoadMemoryMapped(resource.get())) << c.what << " " << KindName(kind);
      EXPECT_EQ(loaded.words(), nullptr);
    }
  }
  // The loop above left the last damaged bytes in the file, so the good ones are restored before
  // every shorter length is tried.
  file.SetBytes(good);
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return BitVector().Load(r); }, "Load");
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return BitVector().LoadMemoryMapped(r); },
      "LoadMemoryMapped");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
