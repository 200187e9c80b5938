/*
 * Tests how shrunk arrays are written to and read from a stream, first as a bare region and then
 * inside whole compact FSTs. The FST tests build a small FST, make it compact, write it to a
 * string and load that string again. Those for damaged data change the string in between: they
 * read the header to learn where the regions begin, step over regions by their stored sizes, then
 * cut or overwrite bytes. Where a load must fail, the log capture has to exist before the load,
 * since its text shows which check refused the data.
 */
#include "grammar/compact/shrunk_array_fst_data.h"

#include <android/host_log_sink.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/compact/compact_fst_maker.h"
#include "grammar/compact/compact_test_util.h"
#include "gtest/gtest.h"

namespace nlp_fst {
namespace {

using Compactor = LowOrderCompactor<StdArc, uint8_t, uint8_t>;
using ShrunkFst = LowOrderCompactFst<Compactor, ShrunkStoreOf<Compactor>>;

// Copies the bytes rather than casting the pointer, so `pos` needs no alignment. The value is
// taken in the host's byte order, and `pos + 8` must not exceed the size of `bytes`.
int64_t Int64At(const std::string& bytes, size_t pos) {
  int64_t value;
  std::memcpy(&value, bytes.data() + pos, 8);
  return value;
}

TEST(ShrunkArrayDataTest, AlignedRegionFrame) {
  internal::ShrunkArrayData region;
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 40; ++i) values.push_back(i * 977);
  region.Pack(values);
  ASSERT_GT(region.size(), 0);

  std::ostringstream out;
  // A start of 21 is no multiple of 16, so the writer has to pad: 11 zero bytes up to 32, the byte
  // size at 32 to 39, 8 zero bytes up to 48, the two descriptor words at 48 and 56, and the packed
  // words from 64.
  out << std::string(21, 'x');
  FstWriteOptions opts("frame");
  opts.align = true;
  ASSERT_TRUE(region.Write(out, opts));
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), 64 + 8 * region.size());
  EXPECT_EQ(bytes.substr(21, 11), std::string(11, '\0'));
  EXPECT_EQ(Int64At(bytes, 32), 8 * region.size());
  EXPECT_EQ(bytes.substr(40, 8), std::string(8, '\0'));
  EXPECT_EQ(static_cast<uint64_t>(Int64At(bytes, 48)), region.descriptor()[0]);
  EXPECT_EQ(static_cast<uint64_t>(Int64At(bytes, 56)), region.descriptor()[1]);
  EXPECT_EQ(std::memcmp(bytes.data() + 64, region.words(), 8 * region.size()), 0);

  // Read back at the same position with the aligned flag.
  std::istringstream in(bytes);
  // The padding depends on the position in the stream, so reading must start at 21 as writing did;
  // from another offset the reader would skip a different number of bytes.
  in.seekg(21);
  FstHeader hdr;
  hdr.SetFlags(FstHeader::IS_ALIGNED);
  internal::ShrunkArrayColumn column;
  ASSERT_TRUE(column.Read(in, FstReadOptions("frame"), hdr, values.size()));
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(column.Get(i), values[i]);
}

TEST(ShrunkArrayFstDataTest, FstWithoutStates) {
  const VectorFst<StdArc> empty;
  std::unique_ptr<ShrunkFst> compact(MakeCompactFst<ShrunkFst>(empty));
  ASSERT_NE(compact, nullptr);
  for (bool align : {false, true}) {
    const std::string bytes = testing::WriteToString(*compact, align);
    auto read = testing::ReadFromString(bytes);
    ASSERT_NE(read, nullptr) << align;
    EXPECT_EQ(read->Start(), kNoStateId);
    EXPECT_EQ(CountStates(*read), 0);
    const auto* store =
        static_cast<const ShrunkFst&>(*read).GetCompactor()->GetCompactStore();
    EXPECT_EQ(store->NumCompacts(), 0u);
    // Offset 0 is asked for although there is no state, so this lookup must give 0 for an empty
    // store too.
    EXPECT_EQ(store->States(0), 0u);
  }
}

TEST(ShrunkArrayFstDataTest, AlignedAndUnalignedFilesRoundTrip) {
  // The labels go up to 254, so they fit the 8-bit label type of this compactor, and 0 occurs on
  // both sides.
  const VectorFst<StdArc> rule = testing::RuleFst({0, 3, 9, 200}, {5, 0, 7, 254}, 6);
  std::unique_ptr<ShrunkFst> compact(MakeCompactFst<ShrunkFst>(rule));
  ASSERT_NE(compact, nullptr);
  for (bool align : {false, true}) {
    const std::string bytes = testing::WriteToString(*compact, align);
    std::istringstream in(bytes);
    FstHeader hdr;
    ASSERT_TRUE(hdr.Read(in, "test"));
    EXPECT_EQ(hdr.FstType(), "compact_low_order_1124_shrunk_array");
    // The version tells the two layouts apart: 1 for an aligned file, 2 for an unaligned one.
    EXPECT_EQ(hdr.Version(), align ? 1 : 2);
    auto read = testing::ReadFromString(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(Equal(*read, rule)) << align;
    // A copy shares the store and reads the same.
    std::unique_ptr<Fst<StdArc>> copy(read->Copy(true));
    EXPECT_TRUE(Equal(*copy, rule));
  }
}

TEST(ShrunkArrayFstDataTest, TruncatedFilesFailWithTheRegionNamed) {
  const VectorFst<StdArc> rule = testing::RuleFst({1, 2, 3}, {4, 5, 6}, 5);
  std::unique_ptr<ShrunkFst> compact(MakeCompactFst<ShrunkFst>(rule));
  ASSERT_NE(compact, nullptr);
  const std::string bytes = testing::WriteToString(*compact, false);
  // Find where the weights region starts: after the header and three
  // regions, each 8 + 16 + N bytes.
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  size_t pos = in.tellg();
  for (int region = 0; region < 3; ++region) pos += 24 + Int64At(bytes, pos);
  {
    android_host::ScopedLogCapture capture;
    // Keeps the region's 24 bytes of size and descriptor plus one byte of its words, so the read
    // fails in the data and not in the frame. The expected text also fixes the order of the two
    // log lines: the general failure first, then the region's name.
    EXPECT_EQ(testing::ReadFromString(bytes.substr(0, pos + 24 + 1)), nullptr);
    EXPECT_NE(capture.Text().find("Read: Read failed: test\nERROR: Read: Failed to read weights"),
              std::string::npos)
        << capture.Text();
  }
  // Every shorter prefix fails too, without a crash.
  for (size_t length = 0; length < bytes.size(); ++length) {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(testing::ReadFromString(bytes.substr(0, length)), nullptr) << length;
  }
}

TEST(ShrunkArrayFstDataTest, DamagedRegionSizeIsRefused) {
  const VectorFst<StdArc> rule = testing::RuleFst({1, 2, 3}, {4, 5, 6}, 5);
  std::unique_ptr<ShrunkFst> compact(MakeCompactFst<ShrunkFst>(rule));
  ASSERT_NE(compact, nullptr);
  std::string bytes = testing::WriteToString(*compact, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  const size_t pos = in.tellg();
  // Three kinds of bad size: negative, not a multiple of 8, and a multiple of 8 far larger than
  // the file. Each pass overwrites the same 8 bytes, so nothing needs restoring in between.
  for (int64_t size : {int64_t{-8}, int64_t{12}, int64_t{1} << 50}) {
    std::memcpy(&bytes[pos], &size, 8);
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(testing::ReadFromString(bytes), nullptr) << size;
    EXPECT_NE(capture.Text().find("Read: Failed to read states"), std::string::npos);
  }
}

TEST(ShrunkArrayFstDataTest, ElementsOutsideTheFstAreRefused) {
  // Next states beyond the states: a header that counts one state less.
  std::unique_ptr<ShrunkFst> compact(
      MakeCompactFst<ShrunkFst>(testing::RuleFst({1, 2, 3}, {4, 5, 6}, 3)));
  ASSERT_NE(compact, nullptr);
  {
    const std::string bytes = testing::WriteToString(*compact, false);
    std::istringstream in(bytes);
    FstHeader hdr;
    ASSERT_TRUE(hdr.Read(in, "test"));
    const std::string rest = bytes.substr(in.tellg());
    // With two states only ids 0 and 1 are valid, while the arrays in `rest` still describe three.
    hdr.SetNumStates(2);
    std::ostringstream out;
    hdr.Write(out, "test");
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(testing::ReadFromString(out.str() + rest), nullptr);
    EXPECT_NE(capture.Text().find("Read: Offsets, labels or next states outside the FST"),
              std::string::npos)
        << capture.Text();
  }
  // A dense label beyond its table: drop the last input label from the
  // table of a densifying FST.
  using Densifying = LabelDensifyingCompactor<StdArc, uint16_t, uint16_t>;
  using DensifiedFst = LowOrderCompactFst<Densifying, ShrunkStoreOf<Densifying>>;
  // 70000 is above 65535, the largest 16-bit value, so it can be stored only through the label
  // table.
  std::unique_ptr<DensifiedFst> densified(
      MakeCompactFst<DensifiedFst>(testing::RuleFst({0, 97, 70000}, {0, 5, 6}, 4)));
  ASSERT_NE(densified, nullptr);
  std::string bytes = testing::WriteToString(*densified, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  // The table's entry count lies 4 bytes after the header; the assertion below confirms the place
  // by finding the 3 input labels there.
  const size_t table = static_cast<size_t>(in.tellg()) + 4;
  ASSERT_EQ(Int64At(bytes, table), 3);
  const int64_t shorter = 2;
  std::memcpy(&bytes[table], &shorter, 8);
  // The third 4-byte entry starts after the 8-byte count and two entries. Removing it along with
  // lowering the count keeps all later data in step, so the load reaches the range check instead
  // of failing on shifted bytes.
  bytes.erase(table + 8 + 2 * 4, 4);
  android_host::ScopedLogCapture capture;
  EXPECT_EQ(testing::ReadFromString(bytes), nullptr);
  EXPECT_NE(capture.Text().find("Read: Offsets, labels or next states outside the FST"),
            std::string::npos)
      << capture.Text();
}

TEST(ShrunkArrayFstDataTest, RecordIndicesBeyondTheWordsReadAsZero) {
  // A next-states region whose values are all 7, decoded through a record
  // area that holds only slots 0 to 4 (records of 39 bits ending at bit 41
  // of four words of one bits). Slots beyond the words read as 0, so every
  // next state is state 0, both in the load-time check and in the FST.
  const VectorFst<StdArc> rule = testing::RuleFst({1, 2, 3}, {4, 5, 6}, 3);
  std::unique_ptr<ShrunkFst> compact(MakeCompactFst<ShrunkFst>(rule));
  ASSERT_NE(compact, nullptr);
  const std::string bytes = testing::WriteToString(*compact, false);
  std::istringstream in(bytes);
  FstHeader hdr;
  ASSERT_TRUE(hdr.Read(in, "test"));
  size_t pos = in.tellg();
  // Steps over four regions, so that `pos` is the start of the fifth and `end` the first byte
  // after it.
  for (int region = 0; region < 4; ++region) pos += 24 + Int64At(bytes, pos);
  const size_t end = pos + 24 + Int64At(bytes, pos);
  const uint64_t width = 3, z = 32, base = 41;
  // A complete region of 56 bytes: the byte size 32, two descriptor words and four data words. The
  // size matches the replaced data, so the regions after it are still found.
  const uint64_t region[] = {
      8 * 4, width | (z - 1) << 7 | base << 13,
      uint64_t{2} << 42 | uint64_t{2 - 1} << 49 | uint64_t{3 - 1} << 55,
      ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
  const std::string damaged = bytes.substr(0, pos) +
                              std::string(reinterpret_cast<const char*>(region), sizeof(region)) +
                              bytes.substr(end);
  auto read = testing::ReadFromString(damaged);
  // Three one bits would read as 7, which is no state of this three-state FST, so a load that
  // succeeds already shows that the check saw zeros.
  ASSERT_NE(read, nullptr);
  for (StateIterator<Fst<StdArc>> states(*read); !states.Done(); states.Next()) {
    for (ArcIterator<Fst<StdArc>> arcs(*read, states.Value()); !arcs.Done(); arcs.Next()) {
      EXPECT_EQ(arcs.Value().nextstate, 0);
    }
  }
}

}  // namespace
}  // namespace nlp_fst
