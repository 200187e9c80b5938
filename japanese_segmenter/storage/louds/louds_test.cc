/*
 * Checks the bit index, the trie and the record array, from the lowest layer up. Random data is
 * compared with a slow but plain model, such as a bit scan or a std::set, while small images
 * written out byte by byte fix the stored layout. Damaged images must either be refused with a
 * logged error or behave as a valid structure. The random generators have fixed seeds, so a
 * failure repeats on the next run.
 */
#include <android/host_log_sink.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array_builder.h"
#include "japanese_segmenter/storage/louds/louds_trie.h"
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"
#include "japanese_segmenter/storage/louds/simple_succinct_bit_vector_index.h"

namespace ruzen {
namespace storage {
namespace louds {
namespace {

// The result points into the string, so the string has to stay alive and unchanged while an index,
// trie or array reads from it.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Bits are numbered from the least significant bit of the first byte: bit 9 is bit 1 of byte 1.
bool Bit(const std::string& bytes, size_t i) { return (static_cast<uint8_t>(bytes[i / 8]) >> (i % 8)) & 1; }

// ---- Rank and select against a plain scan.

TEST(BitVectorIndexTest, RankAndSelectAgreeWithAScan) {
  std::mt19937 random(7);
  // The sizes surround a 64-bit boundary and include an empty vector. They are rounded up to whole
  // bytes, so 65 bits become 72 positions, and the zero padding is tested like the rest.
  for (int bits : {0, 1, 63, 64, 65, 10000}) {
    // The extreme densities give vectors without ones or, where no padding is added, without
    // zeros, so a select has nothing to find.
    for (double density : {0.0, 0.1, 0.5, 0.9, 1.0}) {
      std::string bytes((bits + 7) / 8, '\0');
      std::bernoulli_distribution coin(density);
      for (int i = 0; i < bits; ++i) {
        if (coin(random)) bytes[i / 8] |= static_cast<char>(1 << (i % 8));
      }
      // Block sizes are in bytes. The answers must not depend on how the bits are divided into
      // blocks.
      for (int block_size : {4, 32}) {
        SimpleSuccinctBitVectorIndex index(block_size);
        index.Init(Bytes(bytes), static_cast<int>(bytes.size()));
        const int length = static_cast<int>(bytes.size()) * 8;
        ASSERT_EQ(index.bit_length(), length);
        std::vector<int> ones, zeros;
        int rank = 0;
        // Rank counts the bits before a position, so the position just past the end is valid and
        // gives the total. Reading a bit there is not, hence the break halfway through the body.
        for (int i = 0; i <= length; ++i) {
          ASSERT_EQ(index.Rank1(i), rank) << bits << " " << density << " " << i;
          ASSERT_EQ(index.Rank0(i), i - rank);
          if (i == length) break;
          ASSERT_EQ(index.Get(i), Bit(bytes, i));
          (Bit(bytes, i) ? ones : zeros).push_back(i);
          rank += Bit(bytes, i);
        }
        // Select counts from 1 while the vectors count from 0: entry n is the answer for n + 1.
        // Asking for number 0 or for one more than exist gives -1.
        for (size_t n = 0; n < ones.size(); ++n) ASSERT_EQ(index.Select1(n + 1), ones[n]);
        for (size_t n = 0; n < zeros.size(); ++n) ASSERT_EQ(index.Select0(n + 1), zeros[n]);
        EXPECT_EQ(index.Select1(ones.size() + 1), -1);
        EXPECT_EQ(index.Select0(zeros.size() + 1), -1);
        EXPECT_EQ(index.Select1(0), -1);
        EXPECT_EQ(index.GetNum1Bits(), static_cast<int>(ones.size()));
        EXPECT_FALSE(index.Get(length));
      }
    }
  }
}

TEST(BitVectorIndexTest, PinnedExamples) {
  // 0x86 read least significant bit first: 0 1 1 0 0 0 0 1.
  const uint8_t byte[4] = {0x86, 0, 0, 0};
  SimpleSuccinctBitVectorIndex index(4);
  index.Init(byte, 4);
  // The ones stand at 1, 2 and 7 and the zeros start at 0 and 3, so the third one is at 7 and the
  // second zero at 3.
  EXPECT_EQ(index.Select1(1), 1);
  EXPECT_EQ(index.Select1(3), 7);
  EXPECT_EQ(index.Select0(2), 3);
  EXPECT_EQ(index.Rank1(0), 0);
  // At a block boundary the rank is the block's entry.
  std::string bytes(64, '\xFF');
  // Blocks of 32 bytes hold 256 bits, so the 64 bytes make exactly two. Position 512 is both a
  // block boundary and the end of the data.
  SimpleSuccinctBitVectorIndex blocks(32);
  blocks.Init(Bytes(bytes), 64);
  EXPECT_EQ(blocks.Rank1(256), 256);
  EXPECT_EQ(blocks.Rank1(512), 512);
  EXPECT_EQ(blocks.Select0(1), -1);
}

// ---- The LOUDS trie against a std::set.

std::set<std::string> SampleKeys() {
  std::set<std::string> keys;
  std::mt19937 random(11);
  const std::string alphabet = "abc\xE3\x81\x82\x00\xFF";
  for (int i = 0; i < 300; ++i) {
    std::string key;
    const int length = 1 + random() % 8;
    for (int j = 0; j < length; ++j) key.push_back(alphabet[random() % 8]);
    keys.insert(key);
  }
  // Keys that are prefixes of one another make inner nodes terminal, not just leaves.
  for (const char* key : {"a", "ab", "abc", "abcd", "z", "\x01"}) keys.insert(key);
  // 256 bytes is the longest key the builder accepts, and the 255-byte key ends on the node just
  // above its end.
  keys.insert(std::string(256, 'q'));
  keys.insert(std::string(255, 'q'));
  return keys;
}

TEST(LoudsTrieTest, RoundTripAgreesWithASet) {
  const std::set<std::string> keys = SampleKeys();
  LoudsTrieBuilder builder;
  for (const std::string& key : keys) ASSERT_TRUE(builder.Add(key));
  // Adding a key again succeeds but must not create a second id; the key count below would show
  // it.
  ASSERT_TRUE(builder.Add("abc"));  // repeated
  builder.Build();
  LoudsTrie trie;
  ASSERT_TRUE(trie.Open(Bytes(builder.image()), builder.image().size()));
  EXPECT_EQ(trie.num_keys(), static_cast<int>(keys.size()));

  std::set<int> ids;
  // One byte more than the longest key, for the terminator. Restoring puts that terminator in the
  // last byte whatever the key's length, so a buffer sized to a shorter key would not do.
  char buffer[LoudsTrie::kMaxDepth + 1];
  StringPiece restored;
  for (const std::string& key : keys) {
    const int id = trie.ExactSearch(key);
    ASSERT_GE(id, 0) << key;
    EXPECT_EQ(builder.GetId(key), id);
    ids.insert(id);
    ASSERT_TRUE(trie.RestoreKeyStringById(id, buffer, &restored));
    EXPECT_EQ(restored, key);
    EXPECT_EQ(buffer[LoudsTrie::kMaxDepth], '\0');
    // Every prefix: terminal exactly when the set holds it.
    LoudsTrie::Node node;
    // The node starts at the root and moves down one byte per round, so after round i it stands
    // for the first i + 1 bytes. Terminal state, id, label and restored text must all agree with
    // that prefix.
    for (size_t i = 0; i < key.size(); ++i) {
      ASSERT_TRUE(trie.MoveToChildByLabel(static_cast<uint8_t>(key[i]), &node));
      const std::string prefix = key.substr(0, i + 1);
      EXPECT_EQ(trie.IsTerminalNode(node), keys.count(prefix) == 1) << prefix;
      // The id lookup is asked for terminal nodes only; other nodes have no key id.
      if (trie.IsTerminalNode(node)) {
        EXPECT_EQ(trie.GetKeyIdOfTerminalNode(node), trie.ExactSearch(prefix));
      }
      EXPECT_EQ(trie.GetEdgeLabelToParentNode(node), static_cast<uint8_t>(key[i]));
      ASSERT_TRUE(trie.RestoreKeyString(node, buffer, &restored));
      EXPECT_EQ(restored, prefix);
    }
  }
  // Ids are 0 .. n - 1.
  EXPECT_EQ(*ids.begin(), 0);
  // Smallest 0, largest n - 1 and n distinct values together leave no gaps, so ids can serve as
  // indexes into a table of n entries.
  EXPECT_EQ(*ids.rbegin(), static_cast<int>(keys.size()) - 1);
  EXPECT_EQ(ids.size(), keys.size());
  // Keys not in the set: misses, or non-terminal nodes.
  for (const std::string& key : {std::string("abcde"), std::string("b"), std::string(""),
                                 std::string(257, 'q'), std::string("a\xE3")}) {
    // The random keys may happen to contain one of these short texts, so a miss is expected only
    // when the set lacks it.
    if (keys.count(key) == 0) {
      EXPECT_EQ(trie.ExactSearch(key), -1) << key;
    }
    EXPECT_EQ(builder.GetId(key), keys.count(key) ? trie.ExactSearch(key) : -1);
  }
  // Prefix lookups of texts that run past the keys: every key that is a
  // prefix of the text, shortest first, as a scan of the set finds them.
  std::mt19937 random(13);
  // Each text is a stored key plus up to three more bytes. The key itself is therefore found, and
  // the walk often has to stop inside the text.
  for (int i = 0; i < 500; ++i) {
    auto it = keys.begin();
    std::advance(it, random() % keys.size());
    std::string text = *it;
    for (int j = random() % 4; j > 0; --j) text.push_back("abcq\xE3"[random() % 5]);
    std::vector<std::string> expected;
    // Starts at length 0 so that an empty key would be counted, matching the check of the root
    // before the walk.
    for (size_t n = 0; n <= text.size(); ++n) {
      if (keys.count(text.substr(0, n))) expected.push_back(text.substr(0, n));
    }
    std::vector<std::string> found;
    LoudsTrie::Node node;
    if (trie.IsTerminalNode(node)) found.push_back("");
    for (size_t n = 0; n < text.size(); ++n) {
      // Once a byte has no child, no longer prefix can be a key either, so stopping here loses
      // nothing.
      if (!trie.MoveToChildByLabel(static_cast<uint8_t>(text[n]), &node)) break;
      if (trie.IsTerminalNode(node)) {
        ASSERT_TRUE(trie.RestoreKeyStringById(trie.GetKeyIdOfTerminalNode(node), buffer, &restored));
        // Copied out at once, because the next restore writes over the same buffer.
        found.push_back(std::string(restored));
      }
    }
    EXPECT_EQ(found, expected) << text;
  }
  // Valid ids end at n - 1. An id outside the range fails even though no place for the key is
  // given.
  EXPECT_FALSE(trie.RestoreKeyStringById(static_cast<int>(keys.size()), buffer, nullptr));
  EXPECT_FALSE(trie.RestoreKeyStringById(-1, buffer, nullptr));
}

TEST(LoudsTrieTest, KeysOverTheMaximumAreRefused) {
  // The capture has to exist before the refused Add, or the error line would be missed.
  android_host::ScopedLogCapture capture;
  LoudsTrieBuilder builder;
  EXPECT_TRUE(builder.Add(std::string(256, 'x')));
  EXPECT_FALSE(builder.Add(std::string(257, 'x')));
  EXPECT_NE(capture.Text().find("ERROR: LOUDS trie: a key of 257 bytes"), std::string::npos);
}

// A trie image written by hand: one chain of `depth` edges labelled 'x',
// whose end is the only key.
std::string ChainImage(int depth) {
  // Label 0 is a filler for the root, which has no edge leading to it, so node ids and labels stay
  // in step.
  std::string louds, terminal, labels(1, '\0');
  // The root's leading 1 0 comes first, then 1 0 for each parent with its single child, and last
  // the empty list of the end node. Depth 2 gives 1 0 1 0 1 0 0.
  std::vector<bool> bits = {true, false};
  for (int i = 0; i < depth; ++i) {
    bits.push_back(true);
    bits.push_back(false);
    labels.push_back('x');
  }
  bits.push_back(false);
  // Rounds up to whole 32-bit words: the 7 bits of depth 2 take (7 + 31) / 32 * 4 = 4 bytes.
  louds.assign((bits.size() + 31) / 32 * 4, '\0');
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) louds[i / 8] |= static_cast<char>(1 << (i % 8));
  }
  // There are depth + 1 nodes, and node i owns bit i - 1, so the end of the chain is bit number
  // depth.
  terminal.assign((depth + 1 + 31) / 32 * 4, '\0');
  terminal[depth / 8] |= static_cast<char>(1 << (depth % 8));
  std::string image;
  // Header order: bytes of louds bits, bytes of terminal bits, bits per label, number of labels.
  for (size_t word : {louds.size(), terminal.size(), size_t{8}, labels.size()}) {
    AppendUint32LE(static_cast<uint32_t>(word), &image);
  }
  return image + louds + terminal + labels;
}

TEST(LoudsTrieTest, RestoringAKeyOverTheMaximumFailsInsteadOfUnderrunning) {
  // One depth at the limit, one just past it and one well past it. Opening and searching work for
  // the three of them, since neither needs the fixed buffer; restoring must fail once the key no
  // longer fits.
  for (int depth : {256, 257, 300}) {
    const std::string image = ChainImage(depth);
    LoudsTrie trie;
    ASSERT_TRUE(trie.Open(Bytes(image), image.size()));
    EXPECT_EQ(trie.ExactSearch(std::string(depth, 'x')), 0);
    android_host::ScopedLogCapture capture;
    char buffer[LoudsTrie::kMaxDepth + 1];
    StringPiece key;
    EXPECT_EQ(trie.RestoreKeyStringById(0, buffer, &key), depth <= LoudsTrie::kMaxDepth) << depth;
    if (depth <= LoudsTrie::kMaxDepth) {
      EXPECT_EQ(key, std::string(depth, 'x'));
    } else {
      EXPECT_NE(capture.Text().find("a key is longer than 256 bytes"), std::string::npos);
    }
  }
}

TEST(LoudsTrieTest, ImageLayoutIsBreadthFirst) {
  LoudsTrieBuilder builder;
  // Added out of order, so the layout below also shows that the image does not follow the order of
  // insertion.
  for (const char* key : {"b", "ab", "a"}) builder.Add(key);
  builder.Build();
  // Nodes 2 and 3 are a and b under the root, and node 4 is the b under a. The set louds bits are
  // 0, 2, 3 and 5, which is 1 + 4 + 8 + 32 = 0x2D. The length of 28 is passed explicitly because
  // the text contains zero bytes: 16 for the header and 4 for each part.
  const std::string expected(
      "\x04\0\0\0" "\x04\0\0\0" "\x08\0\0\0" "\x04\0\0\0"  // header
      "\x2D\0\0\0"                                          // 1 0 1 1 0 1 0 0 0
      "\x0E\0\0\0"                                          // nodes 2, 3, 4 end keys
      "\0abb",                                              // labels
      28);
  EXPECT_EQ(builder.image(), expected);
  // Ids follow the terminal nodes in breadth-first order, so b comes before ab although it sorts
  // after it.
  EXPECT_EQ(builder.GetId("a"), 0);
  EXPECT_EQ(builder.GetId("b"), 1);
  EXPECT_EQ(builder.GetId("ab"), 2);
}

TEST(LoudsTrieTest, RootWithoutChildren) {
  for (bool with_empty_key : {false, true}) {
    LoudsTrieBuilder builder;
    if (with_empty_key) builder.Add("");
    builder.Build();
    LoudsTrie trie;
    ASSERT_TRUE(trie.Open(Bytes(builder.image()), builder.image().size()));
    // Label 0 matters here, since it equals the filler stored for the root and must not be taken
    // for a child.
    for (int label = 0; label < 256; ++label) {
      LoudsTrie::Node node;
      EXPECT_FALSE(trie.MoveToChildByLabel(static_cast<uint8_t>(label), &node));
    }
    // The empty key ends on the root itself, which gets id 0 as the first terminal node.
    EXPECT_EQ(trie.ExactSearch(""), with_empty_key ? 0 : -1);
    EXPECT_EQ(trie.ExactSearch("a"), -1);
  }
}

TEST(LoudsTrieTest, CorruptImagesFailToOpenWithAnError) {
  LoudsTrieBuilder builder;
  for (const char* key : {"a", "ab", "b"}) builder.Add(key);
  builder.Build();
  const std::string good = builder.image();
  // Copies the good image and overwrites the 32-bit word at a byte offset. Offsets 0 to 12 are the
  // header words; in this small image the louds bits are at 16 and the terminal bits at 20.
  auto with_word = [&good](size_t at, uint32_t value) {
    std::string image = good;
    std::string word;
    AppendUint32LE(value, &word);
    image.replace(at, 4, word);
    return image;
  };
  // The error text tells which check refused the image. A louds size of 0x1000 is plausible in
  // itself but longer than the 28-byte image, so it fails differently from a negative or huge one.
  struct Case {
    const char* name;
    std::string image;
    const char* error;
  } cases[] = {
      {"empty", "", "shorter than its header"},
      {"header cut", good.substr(0, 12), "shorter than its header"},
      {"truncated labels", good.substr(0, good.size() - 1), "shorter than its header says"},
      {"bits per label", with_word(8, 16), "16 bits per label, not 8"},
      {"no labels", with_word(12, 0), "bad sizes"},
      {"negative louds", with_word(0, 0xFFFFFFFF), "bad sizes"},
      {"huge louds", with_word(0, 0x7FFFFFFF), "bad sizes"},
      {"long louds", with_word(0, 0x1000), "shorter than its header says"},
      {"too few labels", with_word(12, 2).substr(0, 16 + 8 + 2), "do not describe a trie"},
      {"root bits", with_word(16, 0x00000000), "do not describe a trie"},
      // 1 0 0 1 1 1 0 0 0: the root has no children, yet nodes 2 to 4
      // follow; node 2 stands in its own child list (its own parent).
      {"a node its own parent", with_word(16, 0x39), "not describe a tree in breadth-first"},
      // 1 0 1 1 0 1 0 0 in one byte: the list of node 4 has no closing 0.
      // Nodes 2 to 4 end keys (0x0E); bit 5 would be node 6 of 4.
      {"a terminal bit beyond the last node", with_word(20, 0x2E), "beyond its 4 nodes"},
      {"the last list unterminated", with_word(0, 1).substr(0, 17) + good.substr(20),
       "not describe a tree in breadth-first"},
  };
  for (const Case& c : cases) {
    // A new capture per case keeps an earlier message from satisfying the search for this one.
    android_host::ScopedLogCapture capture;
    LoudsTrie trie;
    EXPECT_FALSE(trie.Open(Bytes(c.image), c.image.size())) << c.name;
    EXPECT_NE(capture.Text().find(std::string("ERROR: LOUDS trie: ")), std::string::npos) << c.name;
    EXPECT_NE(capture.Text().find(c.error), std::string::npos) << c.name << ": " << capture.Text();
    // A trie that failed to open must answer as an empty one and not read the rejected image.
    EXPECT_EQ(trie.ExactSearch("a"), -1);
  }
}

// Whether louds bits describe a trie, from the definition: the root's 1 0
// first; every other node (the c-th 1 bit) a child of node p, the number of
// 0 bits before it, with p below c; a closing 0 for every node's list; a
// label and a terminal bit for every node, and no terminal bit beyond.
bool DescribesATrie(const std::string& image) {
  // The sizes are taken from the header unchecked, so this fits only images whose header is
  // intact, as in the test below.
  const uint32_t louds_size = LoadUint32LE(Bytes(image));
  const uint32_t terminal_size = LoadUint32LE(Bytes(image) + 4);
  const uint32_t labels = LoadUint32LE(Bytes(image) + 12);
  const std::string louds = image.substr(16, louds_size);
  const std::string terminal = image.substr(16 + louds_size, terminal_size);
  int ones = 0, zeros = 0;
  for (size_t i = 0; i < louds.size() * 8; ++i) {
    // Zeros seen so far name the parent of the next 1 bit. In 1 0 0 1 the second 1 has two zeros
    // before it, so node 2 would be its own parent and the bits are refused.
    if (!Bit(louds, i)) {
      ++zeros;
    } else if (++ones >= 2 && zeros >= ones) {
      return false;
    }
  }
  int terminal_beyond = 0;
  // Bit i belongs to node i + 1, so the bits from the node count onwards belong to no node.
  for (size_t i = ones; i < terminal.size() * 8; ++i) terminal_beyond += Bit(terminal, i);
  // One 0 closes the root's leading pair and one more closes the list of each node, so four nodes
  // need at least five zeros.
  return Bit(louds, 0) && !Bit(louds, 1) && zeros >= ones + 1 &&
         static_cast<uint32_t>(ones) <= labels &&
         static_cast<size_t>(ones) <= terminal.size() * 8 && terminal_beyond == 0;
}

// Louds bits swapped or flipped anywhere in a trie of a few hundred keys:
// it opens exactly when the bits still describe a trie, and then the walk
// from every key's node leads to the root (a key fails to restore only when
// it has become longer than the buffer).
TEST(LoudsTrieTest, DamagedBitsOpenExactlyWhenTheyDescribeATrie) {
  LoudsTrieBuilder builder;
  for (const std::string& key : SampleKeys()) builder.Add(key);
  builder.Build();
  const std::string good = builder.image();
  const uint32_t louds_bits = LoadUint32LE(Bytes(good)) * 8;
  std::mt19937 random(5);
  int opened = 0, refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string image = good;
    // Skips the 16 header bytes, so bit numbers count from the start of the louds bits.
    auto flip = [&image](size_t bit) { image[16 + bit / 8] ^= static_cast<char>(1 << (bit % 8)); };
    // Stops one short of the end so that the swap can also touch the bit after it.
    const size_t at = random() % (louds_bits - 1);
    if (i % 2 == 0) {
      // Swapping a 1 with the 0 beside it keeps the number of nodes.
      if (Bit(image.substr(16), at) == Bit(image.substr(16), at + 1)) continue;
      flip(at);
      flip(at + 1);
    } else {
      // A single flip changes the number of nodes by one, so labels, terminal bits and closing
      // zeros may stop matching.
      flip(at);
    }
    android_host::ScopedLogCapture capture;
    LoudsTrie trie;
    const bool open = trie.Open(Bytes(image), image.size());
    ASSERT_EQ(open, DescribesATrie(image)) << "damage at bit " << at << " (" << i << ")";
    if (!open) {
      ++refused;
      continue;
    }
    ++opened;
    char buffer[LoudsTrie::kMaxDepth + 1];
    for (int id = 0; id < trie.num_keys(); ++id) {
      StringPiece key;
      // The damage may move nodes deeper, so a failed restore is accepted if the log gives length
      // as the reason.
      if (trie.RestoreKeyStringById(id, buffer, &key)) continue;
      ASSERT_NE(capture.Text().find("a key is longer than 256 bytes"), std::string::npos)
          << id << " (" << i << "): " << capture.Text();
    }
  }
  // Both outcomes occur.
  EXPECT_GT(opened, 100);
  // Without these floors the test would still pass if nearly every damaged image fell on one side.
  EXPECT_GT(refused, 100);
}

// ---- The bit-vector-based array.

TEST(BitVectorBasedArrayTest, PinnedExample) {
  // Base 4, step 2, bits 0 0 1 1 0: record 0 has 4 bytes, record 1 eight
  // starting at byte 4, record 2 four starting at byte 12.
  std::string image;
  // In header order: 4 bytes of bit vector, base 4, step 2 and the zero word. The byte 0x0C has
  // bits 2 and 3 set, which gives record 1 two steps, or 4 + 2 * 2 = 8 bytes.
  for (uint32_t word : {4u, 4u, 2u, 0u}) AppendUint32LE(word, &image);
  image += std::string("\x0C\0\0\0", 4);
  image += "0123456789abcdef";
  BitVectorBasedArray array;
  ASSERT_TRUE(array.Open(Bytes(image), image.size()));
  int length = 0;
  const char* record = array.Get(1, &length);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(length, 8);
  // Subtracts the 16 header bytes and the 4 bytes of bits to get the offset among the record
  // bytes.
  EXPECT_EQ(record - image.data() - 20, 4);
  record = array.Get(2, &length);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record, length), "cdef");
  // Records past the data (the padding bits read as more records).
  EXPECT_EQ(array.Get(3, &length), nullptr);
  EXPECT_EQ(array.Get(-1, &length), nullptr);
  EXPECT_EQ(array.Get(1000, &length), nullptr);
}

TEST(BitVectorBasedArrayTest, RoundTripOfRandomRecords) {
  std::mt19937 random(3);
  // Base 0 with step 1 fits each length exactly; the other pairs force padding, and elements of 0
  // to 19 bytes fall on both sides of their base lengths.
  struct Sizes {
    int base;
    int step;
  } sizes[] = {{0, 1}, {4, 2}, {1, 4}, {8, 3}};
  for (const Sizes& s : sizes) {
    std::vector<std::string> elements;
    BitVectorBasedArrayBuilder builder;
    builder.SetSize(s.base, s.step);
    for (int i = 0; i < 500; ++i) {
      std::string element(random() % 20, '\0');
      for (char& c : element) c = static_cast<char>('A' + random() % 26);
      elements.push_back(element);
      builder.Add(element);
    }
    ASSERT_TRUE(builder.Build());
    BitVectorBasedArray array;
    ASSERT_TRUE(array.Open(Bytes(builder.image()), builder.image().size()));
    for (size_t i = 0; i < elements.size(); ++i) {
      int length = -1;
      const char* record = array.Get(static_cast<int>(i), &length);
      ASSERT_NE(record, nullptr);
      ASSERT_GE(length, static_cast<int>(elements[i].size()));
      // Padding stays below one step once an element reaches the base; a shorter one may add up to
      // the base. With base 8 and step 3, 10 bytes take a record of 11, and an empty element takes
      // 8.
      EXPECT_LT(length - static_cast<int>(elements[i].size()), std::max(s.step, 1) + (elements[i].size() < static_cast<size_t>(s.base) ? s.base : 0));
      EXPECT_EQ((length - s.base) % s.step, 0);
      EXPECT_EQ(std::string(record, elements[i].size()), elements[i]);
      EXPECT_EQ(std::string(record + elements[i].size(), length - elements[i].size()),
                std::string(length - elements[i].size(), '\0'));
    }
  }
}

TEST(BitVectorBasedArrayTest, BadBuildsAndImagesFail) {
  android_host::ScopedLogCapture capture;
  BitVectorBasedArrayBuilder fixed;
  // Step 0 means records of exactly 2 bytes, which cannot hold the three bytes added next.
  fixed.SetSize(2, 0);
  fixed.Add("abc");
  EXPECT_FALSE(fixed.Build());
  BitVectorBasedArrayBuilder negative;
  negative.SetSize(-1, 1);
  EXPECT_FALSE(negative.Build());

  BitVectorBasedArrayBuilder builder;
  // With the default base 0 and step 1 the record is exactly 3 bytes, with no padding: 16 + 4 + 3
  // = 23 bytes in the image.
  builder.Add("abc");
  ASSERT_TRUE(builder.Build());
  const std::string good = builder.image();
  std::string reserved = good;
  // Byte 12 is the low byte of the fourth word, which becomes 1.
  reserved[12] = 1;
  std::string negative_base = good;
  // The top byte of the little-endian base word holds the sign bit.
  negative_base[7] = '\x80';
  std::string huge_bits = good;
  // Adds 65536 to the bit vector's size, far past the end of the image.
  huge_bits[2] = 1;
  for (const std::string& image : {good.substr(0, 15), reserved, negative_base, huge_bits}) {
    BitVectorBasedArray array;
    EXPECT_FALSE(array.Open(Bytes(image), image.size()));
    int length;
    EXPECT_EQ(array.Get(0, &length), nullptr);
  }
  EXPECT_NE(capture.Text().find("ERROR: Bit-vector array: the fourth header word is 1, not 0"),
            std::string::npos);
  // A record cut off by a truncated image.
  BitVectorBasedArray array;
  // Open accepts this because it does not add up the record lengths. The missing byte shows in
  // Get, where a record of 3 bytes meets 2 bytes of data.
  ASSERT_TRUE(array.Open(Bytes(good), good.size() - 1));
  int length;
  EXPECT_EQ(array.Get(0, &length), nullptr);
}

}  // namespace
}  // namespace louds
}  // namespace storage
}  // namespace ruzen
