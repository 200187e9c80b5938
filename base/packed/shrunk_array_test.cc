/*
 * Tests packing and reading of bit-packed arrays by writing values, decoding them again through
 * several readers and comparing. Pack calls the writer and keeps words and descriptor together,
 * and ExpectReadsBack takes that result and compares it with the source values. ModeOf reads the
 * descriptor's bit fields, so that a test can require the packing it is meant to exercise. The
 * remaining tests pin exact bits, header sizes and fatal checks, or damage a packed array and
 * expect the checked bind to refuse it. Random inputs come from fixed seeds or from the array
 * length, so a failure repeats on the next run.
 */
#include "base/packed/shrunk_array.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

enum Mode { kSimple, kSimpleRecords, kBlockedDirect, kBlockedLookup, kBlockedRecords };

// Classifies a packing from the upper descriptor word: bit 63 marks blocked mode, the seven bits
// from 42 are a record field width, and those from 7, 21 and 35 are lookup entry widths. A nonzero
// width means the feature is in use. Lookup is tested before records, so a blocked array using
// both counts as kBlockedLookup, and kBlockedRecords means records without any lookup class.
Mode ModeOf(const uint64_t d[2]) {
  const bool blocked = d[1] >> 63;
  const bool records = ((d[1] >> 42) & 0x7F) != 0;
  const bool lookup = ((d[1] >> 7) & 0x7F) || ((d[1] >> 21) & 0x7F) || ((d[1] >> 35) & 0x7F);
  if (!blocked) return records ? kSimpleRecords : kSimple;
  if (lookup) return kBlockedLookup;
  return records ? kBlockedRecords : kBlockedDirect;
}

// Words and descriptor belong together: positions in the descriptor count from word 0 of the
// vector, prefix included, so readers are bound to words.data() and not to the first word after
// the prefix.
struct Packed {
  std::vector<uint64_t> words;
  uint64_t descriptor[2];
  size_t prefix;  // Words that were in the vector before Write.
};

// Packs values behind `prefix` filler words, which makes the writer start at a nonzero position
// when prefix is not 0.
template <typename T>
Packed Pack(const std::vector<T>& values, int complexity, size_t prefix = 0) {
  Packed p;
  // Each filler word differs by its index, so a prefix word that was overwritten or swapped with
  // another shows up in the comparison.
  for (size_t i = 0; i < prefix; ++i) p.words.push_back(0xA5A5A5A5A5A5A5A5ull + i);
  p.prefix = prefix;
  ShrunkArray::Write(values.data(), values.size(), complexity, p.descriptor, &p.words);
  return p;
}

// Reads every element back through each access path.
template <typename T>
void ExpectReadsBack(const std::vector<T>& values, const Packed& p, const std::string& what) {
  // The ASSERT macros return from this helper only, not from the test that called it. Callers that
  // loop over many arrays therefore test HasFatalFailure() after each call.
  for (size_t i = 0; i < p.prefix; ++i) {
    ASSERT_EQ(p.words[i], 0xA5A5A5A5A5A5A5A5ull + i) << what << ": prefix word changed";
  }
  std::unique_ptr<ShrunkArray::Reader> sequential(ShrunkArray::Reader::New());
  sequential->Bind(p.words.data(), p.descriptor);
  std::unique_ptr<ShrunkArray::Reader> checked(ShrunkArray::Reader::New());
  // Binding with the exact word count shows that the validation accepts what the writer produces,
  // including an array with no words at all.
  ASSERT_TRUE(checked->BindChecked(p.words.data(), p.words.size(), p.descriptor, values.size()))
      << what;
  // Get runs through consecutive indexes here and so exercises the advancing cursor, while
  // SharedGet on the other reader locates each element independently.
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(sequential->Get(i), values[i]) << what << ": Get " << i;
    ASSERT_EQ(checked->SharedGet(i), values[i]) << what << ": SharedGet " << i;
  }
  // Random order, with runs of consecutive reads after each jump.
  std::mt19937 rng(values.size());
  std::unique_ptr<ShrunkArray::Reader> jumping(ShrunkArray::Reader::New());
  jumping->Bind(p.words.data(), p.descriptor);
  // One reader serves all 200 rounds, so its cursor still stands at the previous run when the next
  // index is drawn. The first Get of a round has to reposition it, and up to four more continue
  // from there. The empty test also keeps the modulo below from dividing by zero.
  for (size_t r = 0; r < 200 && !values.empty(); ++r) {
    size_t i = rng() % values.size();
    for (size_t k = 0; k < 5 && i < values.size(); ++k, ++i) {
      ASSERT_EQ(jumping->Get(i), values[i]) << what << ": jump to " << i;
    }
  }
  // The unaligned reader over the same little-endian bytes at an odd address.
  std::vector<unsigned char> bytes(3 + 8 * p.words.size() + 16);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!p.words.empty()) std::memcpy(bytes.data() + 3, p.words.data(), 8 * p.words.size());
  // The descriptor follows the words directly, so it is misaligned by the same three bytes and
  // Bind has to read both without alignment.
  std::memcpy(bytes.data() + 3 + 8 * p.words.size(), p.descriptor, 16);
  std::unique_ptr<ShrunkArray::UnalignedLittleEndianReader> unaligned(
      ShrunkArray::UnalignedLittleEndianReader::New());
  unaligned->Bind(bytes.data() + 3, bytes.data() + 3 + 8 * p.words.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // SharedGet leaves the cursor alone, so interleaving it does not disturb the sequential Get on
    // the same reader.
    ASSERT_EQ(unaligned->SharedGet(i), values[i]) << what << ": unaligned " << i;
    ASSERT_EQ(unaligned->Get(i), values[i]) << what << ": unaligned Get " << i;
  }
}

TEST(ShrunkArrayWriteTest, ThreeSmallValuesPackInSimpleMode) {
  for (int complexity : {1, 3}) {
    const std::vector<uint32_t> values = {5, 0, 7};
    const Packed p = Pack(values, complexity);
    // The low seven bits hold the field width, 3 bits for the largest value 7, and the base above
    // bit 13 is 0.
    EXPECT_EQ(p.descriptor[0], 3u);
    EXPECT_EQ(p.descriptor[1], 0u);
    ASSERT_EQ(p.words.size(), 1u);
    // Fields fill the word from the low end: 5 | 0 << 3 | 7 << 6 = 5 + 448 = 453 = 0x1C5.
    EXPECT_EQ(p.words[0], 0x1C5u);
    ExpectReadsBack(values, p, "5 0 7");
  }
}

TEST(ShrunkArrayWriteTest, EmptyAndAllZeroArrays) {
  // Two prefix words show that writing nothing appends nothing and leaves the vector's length
  // alone.
  const Packed empty = Pack(std::vector<uint32_t>{}, 3, 2);
  EXPECT_EQ(empty.descriptor[0], 0u);
  EXPECT_EQ(empty.descriptor[1], 0u);
  EXPECT_EQ(empty.words.size(), 2u);

  const std::vector<uint16_t> zeros(1000, 0);
  for (int complexity = 1; complexity <= 3; ++complexity) {
    const Packed p = Pack(zeros, complexity);
    // Zeros need fields of width 0, so the descriptor alone represents all 1000 elements.
    EXPECT_EQ(p.descriptor[0] & 0x7F, 0u);
    EXPECT_TRUE(p.words.empty());
    ExpectReadsBack(zeros, p, "zeros");
  }
}

// The header of the last block ends after its position word (last element
// in the first half), after the group 2 code word, or inside the group 3
// code word, whose upper bits then hold the first element fields.
TEST(ShrunkArrayWriteTest, LastBlockHeaderFollowsPaddedCount) {
  // A full block takes four code words and a position word, 5 * 64 bits. For n = 138 the second
  // block is padded to 64 elements: two code words and a position word, 3 * 64. For n = 228 there
  // is no padding, so its 100 elements take 200 code bits plus 64 position bits, which is 4 * 64 +
  // 8.
  struct Case {
    unsigned n;
    uint64_t header_bits;  // Of the whole array.
  } cases[] = {{128 + 10, 5 * 64 + 3 * 64}, {128 + 40, 5 * 64 + 3 * 64},
               {128 + 80, 5 * 64 + 4 * 64}, {128 + 100, 5 * 64 + 4 * 64 + 8}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    // Four widths force blocked mode with direct classes.
    std::vector<uint32_t> values(c.n);
    for (auto& v : values) v = (rng() % 4 == 0) ? (rng() & 0xFFFFF) : (rng() & 1);
    const Packed p = Pack(values, 2);
    ASSERT_EQ(ModeOf(p.descriptor), kBlockedDirect) << c.n;
    const uint64_t base = p.descriptor[0] >> 13;
    EXPECT_EQ(base, 0u);
    // The first element field starts right after the header.
    uint64_t widths[4];
    // The four direct widths lie apart: three in the upper descriptor word, 14 bits from one
    // another, and the fourth in the low bits of the first word.
    widths[0] = p.descriptor[1] & 0x7F;
    widths[1] = (p.descriptor[1] >> 14) & 0x7F;
    widths[2] = (p.descriptor[1] >> 28) & 0x7F;
    widths[3] = p.descriptor[0] & 0x7F;
    uint64_t field_bits = 0;
    for (unsigned i = 0; i < c.n; ++i) {
      uint64_t code = 4;
      for (int k = 0; k < 4; ++k) {
        // Recomputes each element's class as the first whose width holds the value, so the sum
        // matches only if the writer also chose that width. Width 64 is handled apart because
        // shifting a 64-bit value by 64 is undefined.
        if (values[i] <= (widths[k] == 64 ? ~0ull : (1ull << widths[k]) - 1)) {
          code = k;
          break;
        }
      }
      field_bits += widths[code];
    }
    // Rounding up to whole words is the only slack allowed, so padding of a word or more between
    // header and fields would fail here.
    EXPECT_EQ(p.words.size(), (c.header_bits + field_bits + 63) / 64) << c.n;
    ExpectReadsBack(values, p, "n=" + std::to_string(c.n));
  }
}

TEST(ShrunkArrayWriteTest, SixtyFourBitValuesRoundTrip) {
  std::mt19937_64 rng(11);
  for (int complexity = 1; complexity <= 3; ++complexity) {
    std::vector<uint64_t> values(300);
    for (auto& v : values) v = rng();
    values[0] = ~0ull;
    values[17] = 0;
    values[299] = ~0ull;
    // Copies only from the first seven elements, which the loop never overwrites. A hundred
    // elements thus share at most seven values, giving records and lookup tables something to save
    // on.
    for (size_t i = 100; i < 200; ++i) values[i] = values[i % 7];
    const Packed p = Pack(values, complexity, 1);
    ExpectReadsBack(values, p, "64-bit c" + std::to_string(complexity));
  }
}

// Random arrays of several shapes, at lengths around the group and block
// sizes, through every complexity; every packing mode must occur.
TEST(ShrunkArrayWriteTest, RandomArraysRoundTripInEveryMode) {
  const unsigned lengths[] = {1,   2,   31,  32,  33,  63,  64,  65,  95,  96,  97,  127,
                              128, 129, 138, 168, 208, 228, 255, 256, 257, 1000, 4099};
  std::set<Mode> seen;
  std::mt19937_64 rng(42);
  int shape_count = 0;
  for (unsigned n : lengths) {
    for (int shape = 0; shape < 6; ++shape) {
      for (int width : {1, 5, 13, 31, 40, 64}) {
        std::vector<uint64_t> values(n);
        const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
        std::vector<uint64_t> frequent(1 + rng() % 40);
        for (auto& f : frequent) f = rng() & mask;
        for (auto& v : values) {
          switch (shape) {
            case 0:  // Uniform.
              v = rng() & mask;
              break;
            case 1:  // Mostly small, a few wide.
              v = (rng() % 16 == 0) ? (rng() & mask) : (rng() & 3);
              break;
            case 2:  // A few frequent values.
              v = frequent[rng() % frequent.size()];
              break;
            case 3:  // Frequent values with singletons.
              v = (rng() % 4 == 0) ? (rng() & mask) : frequent[rng() % frequent.size()];
              break;
            case 4:  // Skewed: geometric over the frequent values.
              // The count of trailing zeros is 0 for half the draws, 1 for a quarter and so on,
              // giving the skew. Setting bit 40 keeps the argument nonzero, as the builtin
              // requires, and limits the result to 40 before it is clamped to the last index.
              v = frequent[std::min<size_t>(__builtin_ctzll(rng() | (1ull << 40)),
                                            frequent.size() - 1)];
              break;
            case 5:  // One constant.
              v = frequent[0];
              break;
          }
        }
        for (int complexity = 1; complexity <= 3; ++complexity) {
          // Odd shapes are packed behind one prefix word, so both zero and nonzero starting
          // positions are covered.
          const Packed p = Pack(values, complexity, shape % 2);
          seen.insert(ModeOf(p.descriptor));
          ExpectReadsBack(values, p,
                          "n=" + std::to_string(n) + " shape=" + std::to_string(shape) +
                              " width=" + std::to_string(width) + " c=" +
                              std::to_string(complexity));
          if (HasFatalFailure()) return;
        }
        ++shape_count;
      }
    }
  }
  // Without these checks, a writer that stopped choosing some mode would still pass, since every
  // array would read back correctly.
  EXPECT_TRUE(seen.count(kSimple));
  EXPECT_TRUE(seen.count(kSimpleRecords));
  EXPECT_TRUE(seen.count(kBlockedDirect));
  EXPECT_TRUE(seen.count(kBlockedLookup));
  EXPECT_TRUE(seen.count(kBlockedRecords));
  EXPECT_GT(shape_count, 0);
}

// Every widest value width from 0 to 64, alone and mixed with narrow values.
TEST(ShrunkArrayWriteTest, EveryWidthRoundTrips) {
  std::mt19937_64 rng(21);
  for (int width = 0; width <= 64; ++width) {
    // Forcing the top bit makes every unmixed value exactly `width` bits wide. Width 0 has no top
    // bit, and its mask of 0 makes the values 0.
    const uint64_t top = width == 0 ? 0 : (1ull << (width - 1));
    const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
    for (unsigned n : {96u, 129u}) {
      for (bool mixed : {false, true}) {
        std::vector<uint64_t> values(n);
        // The conditional applies to `mixed && rng() % 3` as a whole: in mixed arrays about two
        // thirds of the elements are 0 to 2, and the others are wide.
        for (auto& v : values) v = mixed && rng() % 3 ? rng() % 3 : (rng() & mask) | top;
        for (int complexity = 1; complexity <= 3; ++complexity) {
          const Packed p = Pack(values, complexity);
          ExpectReadsBack(values, p, "width=" + std::to_string(width) + " n=" +
                                         std::to_string(n) + " c=" + std::to_string(complexity));
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(ShrunkArrayWriteTest, EveryValueTypeGivesTheSameArray) {
  std::mt19937 rng(3);
  std::vector<uint8_t> bytes(500);
  for (auto& b : bytes) b = (rng() % 3 == 0) ? rng() : (rng() % 4);
  const std::vector<uint16_t> shorts(bytes.begin(), bytes.end());
  const std::vector<uint32_t> ints(bytes.begin(), bytes.end());
  const std::vector<uint64_t> longs(bytes.begin(), bytes.end());
  const Packed p8 = Pack(bytes, 3);
  // The values are equal after widening, so the packing must depend on them and not on the element
  // type: words and descriptors are compared bit for bit.
  for (const Packed& other : {Pack(shorts, 3), Pack(ints, 3), Pack(longs, 3)}) {
    EXPECT_EQ(other.words, p8.words);
    EXPECT_EQ(other.descriptor[0], p8.descriptor[0]);
    EXPECT_EQ(other.descriptor[1], p8.descriptor[1]);
  }
  ExpectReadsBack(bytes, p8, "bytes");
}

// Complexity 3 finds lookup classes for a heavily repeated set of wide
// values and beats the plain simple packing by far.
TEST(ShrunkArrayWriteTest, LookupClassesShrinkRepeatedWideValues) {
  std::mt19937_64 rng(5);
  std::vector<uint64_t> frequent(8);
  // The top bit makes simple mode use 64-bit fields, which is 20000 words for this array.
  for (auto& f : frequent) f = rng() | (1ull << 63);
  std::vector<uint64_t> values(20000);
  for (auto& v : values) v = frequent[rng() % frequent.size()];
  for (size_t i = 0; i < values.size(); i += 97) values[i] = rng() & 0xFFFF;
  const Packed simple = Pack(values, 1);
  const Packed best = Pack(values, 3);
  EXPECT_EQ(ModeOf(best.descriptor), kBlockedLookup);
  // The limit is under 5000 words, or less than 16 bits per element with headers and tables
  // included.
  EXPECT_LT(best.words.size() * 4, simple.words.size());
  ExpectReadsBack(values, best, "lookup");
}

TEST(ShrunkArrayReaderTest, SimpleModeWithRecordsReadsThroughTheRecordArea) {
  // Four distinct wide values repeated: records beat the 60-bit simple
  // packing, and every element reads through the record area.
  const std::vector<uint64_t> values = {1ull << 59, 3, 1ull << 59, 77, 3, 900, 900, 77};
  const Packed p = Pack(values, 2);
  ASSERT_EQ(ModeOf(p.descriptor), kSimpleRecords);
  EXPECT_EQ(p.descriptor[0] & 0x7F, 2u);  // Four slots: 2-bit indexes.
  ExpectReadsBack(values, p, "records");
}

TEST(ShrunkArrayReaderTest, Bind1ReadsSimpleArrays) {
  const std::vector<uint32_t> values = {9, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  // Complexity 1 keeps to simple mode without records, which Bind1 requires because it reads only
  // the first descriptor word.
  const Packed p = Pack(values, 1);
  std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
  reader->Bind1(p.words.data(), p.descriptor);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(reader->SharedGet(i), values[i]);
}

// Damaged arrays are refused by the checked bind instead of being read out
// of bounds.
TEST(ShrunkArrayReaderTest, CheckedBindRefusesDamagedArrays) {
  std::mt19937 rng(9);
  std::vector<uint32_t> values(1000);
  for (auto& v : values) v = (rng() % 5 == 0) ? rng() : (rng() % 3);
  const Packed good = Pack(values, 3);
  // The blocked cases below would lose their meaning if this array were packed as plain simple
  // fields.
  ASSERT_NE(ModeOf(good.descriptor), kSimple);
  const std::vector<uint32_t> simple_values(100, 12345);
  const Packed simple = Pack(simple_values, 1);

  struct Case {
    const char* what;
    const Packed* packed;
    size_t drop_words;
    int word_to_damage;  // -1: none.
    uint64_t d0_xor, d1_xor;
    uint64_t d1_clear, d1_set;  // Applied after the xor.
  } cases[] = {
      {"truncated blocked array", &good, 1, -1, 0, 0, 0, 0},
      {"truncated simple array", &simple, 1, -1, 0, 0, 0, 0},
      {"position word moved", &good, 0, 2, 0, 0, 0, 0},
      {"reserved descriptor bits", &good, 0, -1, 0, 1ull << 61, 0, 0},
      {"base beyond the words", &good, 0, -1, 1ull << 40, 0, 0, 0},
      {"width above 64", &simple, 0, -1, 0x70, 0, 0, 0},
      // 127-bit entries indexed by 62 bits: an area no shift can hold.
      {"lookup area beyond any array", &good, 0, -1, 0, 0, 0x3FFF, 62 | (127 << 7)},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> words = c.packed->words;
    words.resize(words.size() - c.drop_words);
    if (c.word_to_damage >= 0) words[c.word_to_damage] += 1ull << 20;
    // The xor comes first, then the clear and set, so a case can force exact field values whatever
    // widths the writer chose.
    uint64_t descriptor[2] = {c.packed->descriptor[0] ^ c.d0_xor,
                              ((c.packed->descriptor[1] ^ c.d1_xor) & ~c.d1_clear) | c.d1_set};
    std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
    const size_t n = c.packed == &good ? values.size() : simple_values.size();
    EXPECT_FALSE(reader->BindChecked(words.data(), words.size(), descriptor, n)) << c.what;
  }
}

TEST(ShrunkArrayWriteDeathTest, ComplexityOutsideOneToThreeIsFatal) {
  const uint32_t values[] = {1, 2, 3};
  uint64_t descriptor[2];
  std::vector<uint64_t> words;
  // Death tests run the call in a child process, so the fatal check does not end the test run. 4
  // and 0 are the nearest values outside each end of the range.
  EXPECT_DEATH(ShrunkArray::Write(values, 3, 4, descriptor, &words),
               "Check failed: complexity_<=3 4<=3");
  EXPECT_DEATH(ShrunkArray::Write(values, 3, 0, descriptor, &words),
               "Check failed: complexity_>=1 0>=1");
}

// A reader may check a leading part of an array (an index stored before the
// data it indexes): every prefix length of blocked arrays binds and reads
// back, and no length beyond the stored count does.
TEST(ShrunkArrayTest, CheckedBindOfALeadingPart) {
  std::mt19937 rng(7);
  for (size_t n : {40u, 100u, 130u, 300u, 1000u}) {
    std::vector<uint32_t> values(n);
    // Full 32-bit values mixed with values of 0 to 19 bits give the writer a reason to use several
    // widths. When i % 20 is 0 the modulus is 1 and the value is 0.
    for (size_t i = 0; i < n; ++i) values[i] = i % 7 == 0 ? 0xFFFFFFFFu : rng() % (1u << (i % 20));
    const Packed p = Pack(values, 3);
    // Steps by one through length 70, across the group and half-block boundaries at 32 and 64,
    // then by 13 to limit the running time.
    for (size_t part = 1; part <= n; part += part < 70 ? 1 : 13) {
      std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
      ASSERT_TRUE(reader->BindChecked(p.words.data(), p.words.size(), p.descriptor, part))
          << n << " " << part;
      for (size_t i = 0; i < part; ++i) ASSERT_EQ(reader->SharedGet(i), values[i]) << n;
    }
    std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
    // In blocked mode the 2-bit codes alone for 64 * n + 64 elements would take more than 128 * n
    // bits, far beyond what n values of at most 32 bits occupy.
    EXPECT_FALSE(reader->BindChecked(p.words.data(), p.words.size(), p.descriptor, 64 * n + 64))
        << n;
  }
}

TEST(ShrunkArrayTest, CopyDuplicatesTheWords) {
  const std::vector<uint64_t> words = {1, 2, 3};
  // Copy returns memory from array new, so the array form of unique_ptr is needed to release it
  // with delete[].
  std::unique_ptr<uint64_t[]> copy(ShrunkArray::Copy(words));
  EXPECT_TRUE(std::equal(words.begin(), words.end(), copy.get()));
}

}  // namespace
