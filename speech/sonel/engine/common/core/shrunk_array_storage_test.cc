/*
 * Exercises the storage through real files: packed arrays are assigned, saved, loaded through the
 * three kinds of resource and read back element by element. The tests also pin who owns the words
 * after a load, where the resource's position ends up and which log line a damaged file produces.
 * StoredFile supplies the scratch file, and the fixture's log capture supplies the messages.
 */
#include "speech/sonel/engine/common/core/shrunk_array_storage.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "base/packed/shrunk_array.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

class ShrunkArrayStorageTest : public testing::Test {
 protected:
  // Captures the log for the length of a test, so that expected ERROR lines can be searched.
  ScopedSonelLog log_;
};

TEST_F(ShrunkArrayStorageTest, EmptyStorageSavesTwentyBytes) {
  ShrunkArrayStorage empty;
  const uint64_t descriptor[2] = {0, 0};
  empty.Assign(descriptor, {});
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return empty.Save(r); }));
  // 16 bytes of descriptor and 4 of word count, with no words after them.
  EXPECT_EQ(file.Bytes(), std::string(20, '\0'));
  for (ReadKind kind : kAllKinds) {
    auto resource = file.Open(kind);
    ShrunkArrayStorage loaded;
    ASSERT_TRUE(loaded.Load(resource.get()));
    EXPECT_EQ(loaded.size(), 0u);
    // Load returns on a zero count before it looks at the mapping, so even a mapped resource
    // leaves the storage owned.
    EXPECT_TRUE(loaded.owned());
    EXPECT_EQ(resource->Tell(), 20);
  }
}

// A packed array saved after another record (so that its words are not
// 8-byte aligned), loaded every way, reads back; mapped words stay in the
// mapping.
TEST_F(ShrunkArrayStorageTest, PackedArraysRoundTripThroughFiles) {
  std::mt19937 rng(8);
  std::vector<uint32_t> values(3000);
  // About a quarter of the values use the full 32-bit range and the others stay below 7, so small
  // and large values sit side by side. The fixed seed repeats the same mix on each run.
  for (auto& v : values) v = (rng() % 4 == 0) ? rng() : rng() % 7;
  std::vector<uint64_t> words;
  uint64_t descriptor[2];
  ShrunkArray::Write(values.data(), values.size(), 3, descriptor, &words);
  ShrunkArrayStorage storage;
  storage.Assign(descriptor, words);
  EXPECT_EQ(storage.SizeInBytes(), 20 + 8 * words.size());

  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) {
    // With 3 bytes in front, the words start at 3 + 20 = 23, which is 7 past a multiple of 8. The
    // tail shows that Load stops at the end of its own record.
    return r->write("hd!", 1, 3) == 3 && storage.Save(r) && r->write("tail", 1, 4) == 4;
  }));
  for (ReadKind kind : kAllKinds) {
    auto resource = file.Open(kind);
    ASSERT_TRUE(resource->Seek(tts::FileResource::FROM_START, 3));
    ShrunkArrayStorage loaded;
    ASSERT_TRUE(loaded.Load(resource.get())) << KindName(kind);
    EXPECT_EQ(resource->Tell(), static_cast<int64_t>(3 + storage.SizeInBytes()));
    // The in-memory resource counts as memory backed too, so its words are pointed at and not
    // copied.
    const bool mapped = kind != ReadKind::kPlain;
    EXPECT_EQ(loaded.owned(), !mapped);
    if (mapped) {
      // Load left the position behind the record; BufferPtr must give the start of the file before
      // the offset is added.
      resource->rewind();
      EXPECT_EQ(reinterpret_cast<const char*>(loaded.words()), resource->BufferPtr() + 3 + 20);
    }
    std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
    ASSERT_TRUE(loaded.BindChecked(reader.get(), values.size()));
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(reader->Get(i), values[i]);

    // Saving a mapped storage writes the mapped words unchanged.
    StoredFile again;
    ASSERT_TRUE(again.Write([&](tts::FileResource* r) { return loaded.Save(r); }));
    // Neither the 3-byte prefix nor the tail belongs to the record, so both are cut from the
    // comparison.
    EXPECT_EQ(again.Bytes(), file.Bytes().substr(3, storage.SizeInBytes()));
    // Clearing a mapped storage frees nothing (ASan would tell).
    loaded.Clear();
    EXPECT_EQ(loaded.size(), 0u);
  }
}

TEST_F(ShrunkArrayStorageTest, DamagedFilesFailWithTheirMessage) {
  std::vector<uint16_t> values(500, 3);
  values[7] = 60000;
  std::vector<uint64_t> words;
  uint64_t descriptor[2];
  ShrunkArray::Write(values.data(), values.size(), 3, descriptor, &words);
  ShrunkArrayStorage storage;
  storage.Assign(descriptor, words);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return storage.Save(r); }));
  const std::string good = file.Bytes();
  std::string huge = good;
  // Byte 19 is the top byte of the little-endian count at offsets 16 to 19.
  huge[19] = 0x7F;  // About 2^31 words announced.
  // 12 bytes end inside the second descriptor word and 18 inside the count. The last two cases
  // pass both reads and are stopped by the check against the remaining bytes, before any
  // allocation.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {{"no descriptor", good.substr(0, 12), "Failed to read decode key!"},
               {"no size", good.substr(0, 18), "Failed to read size of container"},
               {"truncated words", good.substr(0, good.size() - 3), "runs past the end"},
               {"huge size", huge, "runs past the end"}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      // Without the reset, a message from an earlier round could satisfy the checks below.
      log_.Reset();
      auto resource = file.Open(kind);
      ShrunkArrayStorage loaded;
      EXPECT_FALSE(loaded.Load(resource.get())) << c.what << " " << KindName(kind);
      EXPECT_TRUE(log_.Has(c.message)) << log_.Text();
      // The source tag shows that the line came from the storage and not from the resource beneath
      // it.
      EXPECT_TRUE(log_.Has("[shrunk_array_storage.cc:")) << log_.Text();
      EXPECT_EQ(loaded.size(), 0u);
    }
  }
  // Words that do not hold the array the caller expects fail the bind.
  file.SetBytes(good);
  auto resource = file.Open(ReadKind::kMapped);
  ShrunkArrayStorage loaded;
  ASSERT_TRUE(loaded.Load(resource.get()));
  std::unique_ptr<ShrunkArray::Reader> reader(ShrunkArray::Reader::New());
  log_.Reset();
  // The load succeeds because the sizes agree; the mismatch between 500 packed elements and 100000
  // expected ones shows up at the bind.
  EXPECT_FALSE(loaded.BindChecked(reader.get(), 100000));
  EXPECT_TRUE(log_.Has("does not fit"));
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return ShrunkArrayStorage().Load(r); }, "Load");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
