/*
 * Checks the data set layout from both sides: what the writer produces must read back the same, a
 * layout put together by hand must load and equal the writer's output, and broken bytes must be
 * refused with an error line. Tests pass their bytes through `Aligned`, because the reader wants a
 * 4-aligned start, and keep that object, the `AllocatedDataSet` and the `EmbeddedDataSet` in one
 * scope, since the views point into the first two. Rejections are recognised by the captured log
 * text.
 */
#include "japanese_segmenter/tokenizer/embedded_data_set.h"

#include <android/host_log_sink.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ruzen {
namespace tokenizer {
namespace {

// A 4-aligned copy of some bytes.
class Aligned {
 public:
  // The extra word leaves room for a remainder and keeps the buffer from being empty: 5 bytes take
  // 5 / 4 + 1 = 2 words. The `uint32_t` elements bring the alignment.
  explicit Aligned(const std::string& bytes) : words_(bytes.size() / 4 + 1), size_(bytes.size()) {
    std::memcpy(words_.data(), bytes.data(), bytes.size());
  }
  // An offset that is not a multiple of 4 gives a misaligned view on purpose. The view is valid
  // only while this object lives.
  StringPiece view(size_t offset = 0) const {
    return StringPiece(reinterpret_cast<const char*>(words_.data()) + offset, size_ - offset);
  }

 private:
  std::vector<uint32_t> words_;
  size_t size_;
};

DataSetContents FullContents() {
  // Covers the special cases in one value: padding after the image, empty strings, a range list
  // without pairs, and maps given out of order (本 before 個, 7 before 2, 二 before 一) so that the
  // sorting shows.
  DataSetContents c;
  c.dictionary_image = "12345";  // 3 padding bytes follow
  // The explicit length keeps the zero bytes, at which a C string would end.
  c.matrix = std::string("\xAB\xCD\0\0", 4);
  c.pos_names = {"BOS/EOS", "名詞,一般,*,*,*,*,*,*", ""};
  c.pos_rule_ids = {0, 7, 3, 9, 12};
  c.pos_ranges = {{{1, 2}}, {}, {{5, 9}, {11, 11}}};
  c.counter_suffixes = {{"本\tほん", "本,ホン,ホン"}, {"個\tこ", "個,コ,コ"}};
  c.number_readings = {"いち", "に", ""};
  c.big_units = {{"万", 3}, {"億", 4}};
  c.small_units = {{"十", 1}};
  c.euphonic_rules = {{7, 1}, {2, 65536}};
  c.digits = {{"二", 2}, {"一", 1}};
  c.number_suffixes = {{"目", 5}};
  return c;
}

std::string Serialize(const DataSetContents& c) {
  std::string out, error;
  EXPECT_TRUE(SerializeEmbeddedDataSet(c, &out, &error)) << error;
  return out;
}

TEST(EmbeddedDataSetTest, RoundTripKeepsEveryElement) {
  const std::string bytes = Serialize(FullContents());
  // A 5-byte image takes 3 bytes of padding before the matrix length.
  EXPECT_EQ(std::string("\0\0\0\x05" "12345\0\0\0\0\0\0\x04", 16), bytes.substr(0, 16));
  Aligned aligned(bytes);
  AllocatedDataSet a;
  EmbeddedDataSet d;
  ASSERT_TRUE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d));
  EXPECT_EQ("12345", std::string(d.dictionary_image, d.dictionary_image_size));
  // The matrix starts at 4 + 5 + 3 + 4 = 16, a multiple of 4 only because of the padding.
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(d.matrix) % 4);
  EXPECT_EQ(std::string("\xAB\xCD\0\0", 4), std::string(d.matrix, d.matrix_size));
  ASSERT_EQ(3u, d.pos_name_count);
  EXPECT_STREQ("名詞,一般,*,*,*,*,*,*", d.pos_names[1]);
  EXPECT_STREQ("", d.pos_names[2]);
  // The closing 0xFFFF is not in `FullContents`; the reader appends it.
  const uint16_t rules[] = {0, 7, 3, 9, 12, 0xFFFF};
  EXPECT_EQ(0, std::memcmp(rules, d.pos_rule_ids, sizeof(rules)));
  const uint16_t list0[] = {1, 2, 0xFFFF, 0xFFFF}, list1[] = {0xFFFF, 0xFFFF},
                 list2[] = {5, 9, 11, 11, 0xFFFF, 0xFFFF};
  EXPECT_EQ(0, std::memcmp(list0, d.pos_ranges[0], sizeof(list0)));
  EXPECT_EQ(0, std::memcmp(list1, d.pos_ranges[1], sizeof(list1)));
  EXPECT_EQ(0, std::memcmp(list2, d.pos_ranges[2], sizeof(list2)));
  EXPECT_EQ(nullptr, d.pos_ranges[3]);
  // Maps come out sorted by their keys (bytewise).
  ASSERT_EQ(2, d.counter_suffix_end - d.counter_suffix_begin);
  // 個 starts with the byte E5 and 本 with E6, so the second entry given comes out first.
  EXPECT_EQ("個\tこ", d.counter_suffix_begin[0].first);
  EXPECT_EQ("個,コ,コ", d.counter_suffix_begin[0].second);
  ASSERT_EQ(3u, d.number_reading_count);
  EXPECT_STREQ("に", d.number_readings[1]);
  ASSERT_EQ(2u, d.big_unit_count);
  EXPECT_EQ("億", d.big_units[1].first);
  EXPECT_EQ(4, d.big_units[1].second);
  ASSERT_EQ(1u, d.small_unit_count);
  ASSERT_EQ(2, d.euphonic_rules_end - d.euphonic_rules_begin);
  // 65536 needs more than 16 bits, so it also shows that both halves of a u32 survive.
  EXPECT_EQ(Uint32Pair(2, 65536), d.euphonic_rules_begin[0]);
  ASSERT_EQ(2, d.digits_end - d.digits_begin);
  EXPECT_EQ("一", d.digits_begin[0].first);
  EXPECT_EQ(1, d.digits_begin[0].second);
  ASSERT_EQ(1, d.number_suffixes_end - d.number_suffixes_begin);
}

TEST(EmbeddedDataSetTest, EmptyArraysGiveNullViews) {
  // Twelve zero counts, 48 bytes in all.
  Aligned aligned(Serialize(DataSetContents()));
  AllocatedDataSet a;
  EmbeddedDataSet d;
  ASSERT_TRUE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d));
  EXPECT_EQ(nullptr, d.dictionary_image);
  EXPECT_EQ(0u, d.dictionary_image_size);
  EXPECT_EQ(nullptr, d.matrix);
  EXPECT_EQ(nullptr, d.pos_names);
  EXPECT_EQ(0u, d.pos_name_count);
  // These two are the exceptions to the null rule: their end markers exist even without elements.
  ASSERT_NE(nullptr, d.pos_rule_ids);
  EXPECT_EQ(0xFFFF, d.pos_rule_ids[0]);
  ASSERT_NE(nullptr, d.pos_ranges);
  EXPECT_EQ(nullptr, d.pos_ranges[0]);
  EXPECT_EQ(nullptr, d.counter_suffix_begin);
  EXPECT_EQ(nullptr, d.number_readings);
  EXPECT_EQ(nullptr, d.big_units);
  EXPECT_EQ(nullptr, d.small_units);
  EXPECT_EQ(nullptr, d.euphonic_rules_begin);
  EXPECT_EQ(nullptr, d.digits_begin);
  EXPECT_EQ(nullptr, d.number_suffixes_begin);
}

TEST(EmbeddedDataSetTest, CountsAreBigEndian) {
  // Image and matrix empty, then POS names: 00 00 00 02 is the count 2.
  std::string bytes(8, '\0');
  // The literal is split because `\x02a` would be read as one hex escape; the count is followed by
  // the strings "a" and "b".
  bytes += std::string("\0\0\0\x02" "a\0b\0", 8);
  bytes += std::string(4 * 9, '\0');  // nine more empty elements
  Aligned aligned(bytes);
  AllocatedDataSet a;
  EmbeddedDataSet d;
  ASSERT_TRUE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d));
  ASSERT_EQ(2u, d.pos_name_count);
  EXPECT_STREQ("b", d.pos_names[1]);
  // Six bytes serve one u32 and one u16; the view is then empty and a further read fails.
  StringPiece view("\x01\x02\x03\x04\x05\x06", 6);
  uint32_t u32;
  uint16_t u16;
  EXPECT_TRUE(ReadUint32(&view, &u32));
  EXPECT_EQ(0x01020304u, u32);
  EXPECT_TRUE(ReadUint16(&view, &u16));
  EXPECT_EQ(0x0506, u16);
  EXPECT_FALSE(ReadUint16(&view, &u16));
}

TEST(EmbeddedDataSetTest, BrokenFramingIsRejected) {
  const std::string good = Serialize(FullContents());
  {
    // One extra byte after the last map.
    android_host::ScopedLogCapture capture;
    Aligned aligned(good + "x");
    AllocatedDataSet a;
    EmbeddedDataSet d;
    EXPECT_FALSE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d));
    EXPECT_NE(std::string::npos, capture.Text().find("1 bytes follow the last map"));
  }
  {
    // A data set that does not start 4-aligned.
    android_host::ScopedLogCapture capture;
    // The buffer itself is aligned; the two bytes in front shift the sound data set, and `view(2)`
    // drops them again. So only the address is wrong, and the image, 4 bytes in, is the first
    // element to fail.
    Aligned aligned("xx" + good);
    AllocatedDataSet a;
    EmbeddedDataSet d;
    EXPECT_FALSE(DeserializeEmbeddedDataSet(aligned.view(2), &a, &d));
    EXPECT_NE(std::string::npos, capture.Text().find("not 4-aligned"));
  }
  // Every cut of the bytes fails, each with an error line.
  for (size_t length = 0; length < good.size(); ++length) {
    android_host::ScopedLogCapture capture;
    Aligned aligned(good.substr(0, length));
    AllocatedDataSet a;
    EmbeddedDataSet d;
    EXPECT_FALSE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d)) << length;
    EXPECT_NE(std::string::npos, capture.Text().find("ERROR: Dictionary data set: ")) << length;
  }
  // A huge count is refused before anything is reserved.
  std::string huge = good;
  // The count lies at 4 + 5 + 3 + 4 + 4 = 20: the first 16 bytes end with the matrix length, and
  // the matrix takes 4. It becomes 0x7F000003, far more than the bytes left could hold.
  huge[16 + 4] = '\x7F';  // the POS name count's top byte
  Aligned aligned(huge);
  AllocatedDataSet a;
  EmbeddedDataSet d;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d));
  EXPECT_NE(std::string::npos, capture.Text().find("POS names"));
}

// A data set laid out byte by byte, every element in file order.
std::string U32(uint32_t v) {
  // The braces build the string from single characters, zero bytes included.
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string U16(uint16_t v) {
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
}
// One more than `strlen` takes the terminating NUL along.
std::string CString(const char* text) { return std::string(text, strlen(text) + 1); }

std::string LaidOutByHand() {
  // Uses none of the writer's helpers, so a layout change made to reader and writer alike still
  // fails here. The range line reads: one list, holding one pair, (3, 4).
  return U32(5) + "12345" + std::string(3, '\0') +        // image and its padding
         U32(4) + std::string("\x01\x02\x03\x04", 4) +    // matrix
         U32(2) + CString("BOS/EOS") + CString("名詞") +   // POS names
         U32(2) + U16(7) + U16(9) +                         // POS rule ids
         U32(1) + U32(1) + U16(3) + U16(4) +                // one range list
         U32(1) + CString("本\tほん") + CString("本,ホン,ホン") +
         U32(1) + CString("いち") +                        // number readings
         U32(1) + CString("万") + U16(0) +                 // big units
         U32(0) +                                           // small units
         U32(1) + U32(2) + U32(65536) +                     // euphonic rules
         U32(1) + CString("一") + U16(0) +                 // digits
         U32(1) + CString("目") + U16(5);                  // number suffixes
}

TEST(EmbeddedDataSetTest, DataSetsLaidOutByHandLoad) {
  const std::string bytes = LaidOutByHand();
  std::string mismatched = SealedDataSet(bytes);
  // Bytes 0 to 3 are the image length and byte 4 is the image's first, so every element still
  // reads and only the checksum can notice the change.
  mismatched[4] = '9';  // an image byte, under the trailer
  const struct {
    const char* what;
    std::string bytes;
    const char* error;  // null when it loads
  } cases[] = {
      {"as laid out", bytes, nullptr},
      {"with an earlier writer's trailer", SealedDataSet(bytes), nullptr},
      {"one byte more", bytes + "x", "1 bytes follow the last map"},
      {"an earlier trailer that does not match", mismatched,
       "damaged (its checksum does not match)"},
  };
  for (const auto& c : cases) {
    android_host::ScopedLogCapture capture;
    Aligned aligned(c.bytes);
    AllocatedDataSet a;
    EmbeddedDataSet d;
    const bool loaded = DeserializeEmbeddedDataSet(aligned.view(), &a, &d);
    if (c.error != nullptr) {
      EXPECT_FALSE(loaded) << c.what;
      EXPECT_NE(std::string::npos, capture.Text().find(c.error)) << c.what;
      continue;
    }
    ASSERT_TRUE(loaded) << c.what;
    EXPECT_EQ("12345", std::string(d.dictionary_image, d.dictionary_image_size));
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), std::string(d.matrix, d.matrix_size));
    ASSERT_EQ(2u, d.pos_name_count);
    EXPECT_STREQ("名詞", d.pos_names[1]);
    const uint16_t rules[] = {7, 9, 0xFFFF}, list[] = {3, 4, 0xFFFF, 0xFFFF};
    EXPECT_EQ(0, std::memcmp(rules, d.pos_rule_ids, sizeof(rules)));
    EXPECT_EQ(0, std::memcmp(list, d.pos_ranges[0], sizeof(list)));
    EXPECT_EQ(nullptr, d.pos_ranges[1]);
    ASSERT_EQ(1, d.counter_suffix_end - d.counter_suffix_begin);
    EXPECT_EQ("本,ホン,ホン", d.counter_suffix_begin[0].second);
    ASSERT_EQ(1u, d.number_reading_count);
    EXPECT_STREQ("いち", d.number_readings[0]);
    ASSERT_EQ(1u, d.big_unit_count);
    EXPECT_EQ(0u, d.small_unit_count);
    EXPECT_EQ(Uint32Pair(2, 65536), d.euphonic_rules_begin[0]);
    EXPECT_EQ("一", d.digits_begin[0].first);
    EXPECT_EQ(5, d.number_suffixes_begin[0].second);
  }
  // The writer lays out the same contents the same way.
  DataSetContents contents;
  contents.dictionary_image = "12345";
  contents.matrix = std::string("\x01\x02\x03\x04", 4);
  contents.pos_names = {"BOS/EOS", "名詞"};
  contents.pos_rule_ids = {7, 9};
  contents.pos_ranges = {{{3, 4}}};
  contents.counter_suffixes = {{"本\tほん", "本,ホン,ホン"}};
  contents.number_readings = {"いち"};
  contents.big_units = {{"万", 0}};
  // `small_units` is left empty, to match the zero count in the layout made by hand.
  contents.euphonic_rules = {{2, 65536}};
  contents.digits = {{"一", 0}};
  contents.number_suffixes = {{"目", 5}};
  EXPECT_EQ(bytes, Serialize(contents));
}

// A data set of an earlier writer is refused when any byte is changed: the
// framing fails, or the trailer no longer matches.
TEST(EmbeddedDataSetTest, ChangedBytesOfEarlierDataSetsAreRefused) {
  const std::string good = SealedDataSet(Serialize(FullContents()));
  // The loop covers the trailer too: with a changed tag byte it is no longer recognised, and its
  // 16 bytes are refused as bytes after the last map.
  for (size_t at = 0; at < good.size(); ++at) {
    std::string damaged = good;
    // Flipping the lowest bit turns a NUL into 0x01, which joins a string to what follows it, and
    // changes the low byte of a length by one.
    damaged[at] ^= 0x01;
    android_host::ScopedLogCapture capture;
    Aligned aligned(damaged);
    AllocatedDataSet a;
    EmbeddedDataSet d;
    EXPECT_FALSE(DeserializeEmbeddedDataSet(aligned.view(), &a, &d)) << at;
    EXPECT_NE(std::string::npos, capture.Text().find("ERROR: Dictionary data set: ")) << at;
  }
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
