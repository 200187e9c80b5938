/*
 * Tests the connection matrix from both sides. An image assembled by hand pins the reader to the
 * byte layout independently of the writer, and random matrices then go through writer and reader
 * together. Further tests compare cached lookups with the source costs, and check that damaged
 * images and bad writer input are refused. The random engines have fixed seeds, so a failure
 * repeats on the next run.
 */
#include "japanese_segmenter/connector/connector.h"

#include <android/host_log_sink.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ruzen {
namespace {

void U16(int v, std::string* s) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8));
}

// A 3 x 3 matrix at resolution 2 written byte by byte from the layout:
// 8 header bytes, 3 default costs, 2 bytes of padding, then three rows.
// Row 0 stores columns 0 (byte 10) and 2 (byte 255); rows 1 and 2 store
// nothing (cleared chunk bits).
std::string HandMadeImage() {
  std::string s;
  U16(0xCDAB, &s);
  U16(2, &s);
  U16(3, &s);
  U16(3, &s);
  U16(7, &s);
  U16(8, &s);
  U16(9, &s);
  U16(0, &s);  // padding after an odd count
  // Row 0 therefore starts at byte 16, an offset that BadImagesFailWithAnError relies on when it
  // patches the row's lengths.
  EXPECT_EQ(16u, s.size());
  // Row 0: compact 4 bytes, values 4 bytes; chunk bit 0 set; compact bits
  // 0b101; values 10 and 255.
  U16(4, &s);
  U16(4, &s);
  s += std::string("\x01\0\0\0", 4);
  s += std::string("\x05\0\0\0", 4);
  s += std::string("\x0A\xFF\0\0", 4);
  // An empty row still takes 8 bytes, two zero lengths and one word of chunk bits, which brings
  // the image to 48 bytes.
  for (int r = 1; r < 3; ++r) {
    U16(0, &s);
    U16(0, &s);
    s += std::string(4, '\0');
  }
  return s;
}

TEST(ConnectorTest, HandMadeImageAtResolution2) {
  const std::string image = HandMadeImage();
  auto connector = Connector::Create(image.data(), image.size());
  ASSERT_NE(nullptr, connector);
  EXPECT_EQ(2, connector->GetResolution());
  EXPECT_EQ(3, connector->size());
  // The defaults 7, 8 and 9 are not multiples of the resolution, so scaling a default by mistake
  // would show.
  const struct {
    int rid, lid, cost;
    const char* what;
  } cases[] = {
      {0, 0, 20, "stored byte 10 times the resolution"},
      {0, 2, 60000, "stored byte 255 is 30000 times the resolution"},
      {0, 1, 7, "compact bit clear: the default, without the resolution"},
      {1, 0, 8, "chunk bit clear: the default, without the resolution"},
      {2, 2, 9, "chunk bit clear in the last row"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cost, connector->LookupCost(c.rid, c.lid)) << c.what;
    EXPECT_EQ(c.cost, connector->GetTransitionCost(c.rid, c.lid)) << c.what;
    // The previous call filled the slot, so this one is answered from the cache.
    EXPECT_EQ(c.cost, connector->GetTransitionCost(c.rid, c.lid)) << c.what << ", asked again";
  }
}

// A random matrix with many repeated costs (defaults) and runs of empty
// chunks, of an odd size that leaves a partial last chunk.
std::vector<int> RandomMatrix(int size, int max_cost, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int> costs(static_cast<size_t>(size) * size);
  for (int r = 0; r < size; ++r) {
    // One cost per row is repeated often enough that it normally becomes the row's default.
    const int common = random() % (max_cost + 1);
    for (int c = 0; c < size; ++c) {
      // Columns 8..15, 32..39 and 56..63 hold just the common cost. When that is the default,
      // their chunk bits stay clear and later chunks are found only if the rank skips them.
      const bool sparse = (c / 8) % 3 == 1;
      costs[r * size + c] = (sparse || random() % 3 == 0) ? common : random() % (max_cost + 1);
    }
  }
  return costs;
}

TEST(ConnectorTest, ExactRoundTripAtResolution1) {
  // The sizes cover a single cell, odd counts that need padding after the defaults, exactly one
  // full chunk (8), and partial last chunks: 37 leaves 5 columns and 70 leaves 6.
  for (int size : {1, 3, 8, 37, 70}) {
    const std::vector<int> costs = RandomMatrix(size, 65535, size);
    std::string image, error;
    ASSERT_TRUE(WriteConnectionMatrix(costs, size, 1, &image, &error)) << error;
    auto connector = Connector::Create(image.data(), image.size());
    ASSERT_NE(nullptr, connector) << size;
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        ASSERT_EQ(costs[r * size + c], connector->LookupCost(r, c)) << size << " " << r << " " << c;
      }
    }
  }
}

TEST(ConnectorTest, OneByteValuesRoundToTheResolution) {
  const int size = 21, resolution = 8;
  const std::vector<int> costs = RandomMatrix(size, 3000, 5);
  std::string image, error;
  ASSERT_TRUE(WriteConnectionMatrix(costs, size, resolution, &image, &error)) << error;
  auto connector = Connector::Create(image.data(), image.size());
  ASSERT_NE(nullptr, connector);
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < size; ++c) {
      const int cost = costs[r * size + c];
      const int got = connector->LookupCost(r, c);
      if (cost > 254 * resolution + resolution / 2) {
        // A cost this large comes back exactly only as its row's default. Stored, it becomes byte
        // 255 and reads as 240000.
        EXPECT_TRUE(got == cost || got == 30000 * resolution) << cost << " " << got;
      } else {
        // Rounding to the nearest multiple of 8 is off by at most 4: cost 100 is stored as 13 and
        // reads back as 104. Defaults come back exactly.
        EXPECT_LE(std::abs(got - cost), resolution / 2) << cost << " " << got;
      }
    }
  }
}

TEST(ConnectorTest, CacheAgreesWithTheImageOverAllPairs) {
  const int size = 70;  // 4900 pairs over 1024 slots: many collisions
  const std::vector<int> costs = RandomMatrix(size, 20000, 11);
  std::string image, error;
  ASSERT_TRUE(WriteConnectionMatrix(costs, size, 1, &image, &error)) << error;
  auto connector = Connector::Create(image.data(), image.size(), 1024);
  ASSERT_NE(nullptr, connector);
  std::mt19937 random(3);
  for (int round = 0; round < 3; ++round) {
    // Twice as many draws as pairs makes repeats common, so hits, misses and replaced slots all
    // come up.
    for (int i = 0; i < size * size * 2; ++i) {
      const int r = random() % size, c = random() % size;
      ASSERT_EQ(costs[r * size + c], connector->GetTransitionCost(r, c)) << r << " " << c;
    }
    // The next round starts with empty slots and must still return the same costs.
    connector->ClearCache();
  }
  // Two pairs of one slot ((3 * rid + lid) & 1023): the second replaces the
  // first, which is then read from the image again.
  EXPECT_EQ(costs[0 * size + 3], connector->GetTransitionCost(0, 3));
  EXPECT_EQ(costs[1 * size + 0], connector->GetTransitionCost(1, 0));
  EXPECT_EQ(costs[0 * size + 3], connector->GetTransitionCost(0, 3));
}

// Each image has one defect, so the checks ahead of the expected one pass and the message shows
// which check refused it.
TEST(ConnectorTest, BadImagesFailWithAnError) {
  const std::string good = HandMadeImage();
  std::string wrong_magic = good;
  wrong_magic[0] = 0;
  std::string not_square = good;
  // Byte 6 is the low byte of the column count, changed here from 3 to 4.
  not_square[6] = 4;
  std::string odd_length = good;
  // Byte 16 is the low byte of row 0's compact length, changed from 4 to 3.
  odd_length[16] = 3;
  std::string too_many_values = good;
  too_many_values[16 + 2] = 0;     // value length 0
  std::string zero_resolution = good;
  zero_resolution[2] = 0;
  const struct {
    const char* name;
    std::string image;
    const char* error;
  } cases[] = {
      {"empty", "", "shorter than its header"},
      {"wrong magic", wrong_magic, "wrong magic"},
      {"rows differ from columns", not_square, "3 rows but 4 columns"},
      {"length not a multiple of 4", odd_length, "not multiples of 4"},
      {"values beyond the value length", too_many_values, "room for 0 bytes"},
      {"resolution 0", zero_resolution, "resolution 0"},
      {"cut in the defaults", good.substr(0, 12), "default costs run past"},
      {"cut in the last row", good.substr(0, good.size() - 1), "row 2 runs past"},
  };
  // The log text is checked along with the null result, since null alone would not tell one
  // refusal from another.
  for (const auto& c : cases) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(nullptr, Connector::Create(c.image.data(), c.image.size())) << c.name;
    EXPECT_NE(std::string::npos, capture.Text().find("ERROR: Connection matrix: ")) << c.name;
    EXPECT_NE(std::string::npos, capture.Text().find(c.error)) << c.name << ": " << capture.Text();
  }
}

// In order: three costs where a 2 x 2 matrix needs four, a cost below 0, a cost above 65535, and
// resolution 0.
TEST(ConnectorTest, WriterRefusesBadInput) {
  std::string image, error;
  EXPECT_FALSE(WriteConnectionMatrix({1, 2, 3}, 2, 1, &image, &error));
  EXPECT_FALSE(WriteConnectionMatrix({-1}, 1, 1, &image, &error));
  EXPECT_FALSE(WriteConnectionMatrix({70000}, 1, 1, &image, &error));
  EXPECT_FALSE(WriteConnectionMatrix({1}, 1, 0, &image, &error));
}

}  // namespace
}  // namespace ruzen
