/*
 * Checks that the stream reader walks an STTable archive from first entry to last, reports damage,
 * and agrees byte for byte with the archives OpenFst writes. Most tests build an archive in
 * memory, open a reader on a string stream and compare a short text of keys and outputs with the
 * expected one. Damage that shows up at opening gives a null reader, while a bad later entry ends
 * the iteration and sets the error state. Tests that use the OpenFst writer go through a scratch
 * directory, and the writer must be destroyed before its file is read.
 */
#include "grammar/manager/sttable_far_stream_reader.h"

#include <android/host_log_sink.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::ArchiveEntry;
using grammar_testing::ByteRule;
using grammar_testing::FstBytes;
using grammar_testing::STTableBytes;
using Reader = STTableFarStreamReader<nlp_fst::StdArc>;

// Three rules mapping 'a' to 'b', 'c' and 'd'.
std::vector<ArchiveEntry> ThreeRules() {
  // The offsets used by the tests that damage an archive rest on these one-byte keys. The three
  // different outputs for 'a' show which entry was read.
  return {{"A", FstBytes(ByteRule({{'a', 'b'}}))},
          {"B", FstBytes(ByteRule({{'a', 'c'}}))},
          {"C", FstBytes(ByteRule({{'a', 'd'}}))}};
}

// What a reader yields: the keys, and the output for 'a' of each FST.
std::string ReadAll(Reader* reader) {
  std::string keys;
  for (; !reader->Done(); reader->Next()) {
    const auto* fst = reader->GetFst();
    nlp_fst::ArcIterator<nlp_fst::StdFst> it(*fst, fst->Start());
    // ByteRule has one arc per byte from ' ' to '~', sorted by input label, so the arc for 'a' is
    // at index 97 - 32 = 65. Bytes added through `also_copied` below 'a' would shift this index.
    it.Seek('a' - ' ');
    keys += reader->GetKey() + "=" + static_cast<char>(it.Value().olabel) + " ";
  }
  return keys;
}

// Replaces `width` bytes at offset `at` with the low bytes of `value`, which needs a little-endian
// host. The range must lie inside the string, and `width` must be at most 8, the size of `value`.
void Overwrite(std::string* bytes, size_t at, int64_t value, size_t width) {
  std::memcpy(&(*bytes)[at], &value, width);
}

TEST(STTableFarStreamReaderTest, ReadsEntriesInArchiveOrder) {
  std::istringstream stream(STTableBytes(ThreeRules()));
  std::unique_ptr<Reader> reader(Reader::Open(&stream));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader.get()), "A=b B=c C=d ");
  EXPECT_FALSE(reader->Error());
}

TEST(STTableFarStreamReaderTest, ReadsWhatOpenFstWrites) {
  file::ScratchDir dir;
  const std::string path = dir.Path("rules.far");
  {
    // The writer lives in its own block because its destructor completes the archive with the
    // index. Reading before that would find a file without its end.
    std::unique_ptr<nlp_fst::FarWriter<nlp_fst::StdArc>> writer(
        nlp_fst::FarWriter<nlp_fst::StdArc>::Create(path, nlp_fst::FarType::STTABLE));
    ASSERT_NE(writer, nullptr);
    writer->Add("ONE", ByteRule({{'a', '1'}}));
    nlp_fst::StdConstFst constant(ByteRule({{'a', '2'}}));
    writer->Add("TWO", constant);
  }
  std::ifstream stream(path, std::ios::binary);
  std::unique_ptr<Reader> reader(Reader::Open(&stream));
  ASSERT_NE(reader, nullptr);
  // Read before ReadAll moves on, so this is the type of entry "ONE". The second entry is written
  // as a const FST, so the archive mixes two stored types.
  EXPECT_EQ(reader->GetFst()->Type(), "vector");
  EXPECT_EQ(ReadAll(reader.get()), "ONE=1 TWO=2 ");
}

TEST(STTableFarStreamReaderTest, WritesWhatOpenFstWrites) {
  const nlp_fst::StdVectorFst one = ByteRule({{'a', '1'}});
  const nlp_fst::StdConstFst two(ByteRule({{'a', '2'}}));
  const struct {
    const char* what;
    std::vector<std::pair<std::string, const nlp_fst::StdFst*>> entries;
  } kCases[] = {
      {"no entry", {}},
      {"two entries of two types", {{"ONE", &one}, {"TWO", &two}}},
      {"a key twice", {{"A", &one}, {"A", &two}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    file::ScratchDir dir;
    const std::string path = dir.Path("rules.far");
    {
      std::unique_ptr<nlp_fst::FarWriter<nlp_fst::StdArc>> writer(
          nlp_fst::FarWriter<nlp_fst::StdArc>::Create(path, nlp_fst::FarType::STTABLE));
      ASSERT_NE(writer, nullptr);
      // Entries go in as listed, without sorting, so each case has to list its keys in an order
      // the writer accepts. Equal neighbours are allowed.
      for (const auto& entry : c.entries) writer->Add(entry.first, *entry.second);
    }
    std::ifstream stream(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    std::string bytes;
    ASSERT_TRUE(WriteSTTableArchive(c.entries, &bytes));
    EXPECT_EQ(bytes, expected);
  }
  // Keys that go down ("B" before "A") and an empty key are refused, and a refused call leaves the
  // caller's string as it was.
  std::string bytes = "kept";
  EXPECT_FALSE(WriteSTTableArchive<nlp_fst::StdArc>({{"B", &one}, {"A", &two}}, &bytes));
  EXPECT_FALSE(WriteSTTableArchive<nlp_fst::StdArc>({{"", &one}}, &bytes));
  EXPECT_EQ(bytes, "kept");
}

TEST(STTableFarStreamReaderTest, EmptyIndexOpensDone) {
  // With no entries the archive is 16 bytes: the 8-byte header and a count of zero. An archive
  // without entries is valid, so the reader opens and is done at once.
  std::istringstream stream(STTableBytes({}));
  std::unique_ptr<Reader> reader(Reader::Open(&stream));
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->Done());
  EXPECT_FALSE(reader->Error());
}

TEST(STTableFarStreamReaderTest, DuplicateKeysAreReadAsTheyCome) {
  std::istringstream stream(STTableBytes({{"A", FstBytes(ByteRule({{'a', 'x'}}))},
                                          {"A", FstBytes(ByteRule({{'a', 'y'}}))}}));
  std::unique_ptr<Reader> reader(Reader::Open(&stream));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(ReadAll(reader.get()), "A=x A=y ");
}

TEST(STTableFarStreamReaderTest, BadArchivesDoNotOpen) {
  const std::string good = STTableBytes(ThreeRules());
  const size_t size = good.size();
  // The archive ends with three 8-byte positions and the 8-byte entry count, so the first position
  // starts four words before the end.
  const size_t first_position_at = size - 8 * 4;
  struct Case {
    const char* what;
    std::string bytes;
    const char* line;
  };
  // Each case starts from the good archive or a piece of it. Those that still hold `good`
  // unchanged here are damaged by the Overwrite calls below, which address them by index, so a
  // case added in the middle shifts those indices.
  std::vector<Case> cases = {
      {"empty stream", "", "ERROR: Error reading file!"},
      {"wrong magic", good, "ERROR: Wrong file type! expecting \"2125656924\", got \"1\"!"},
      {"wrong version", good, "ERROR: Wrong file version!"},
      {"header only", good.substr(0, 8), "ERROR: Error reading file!"},
      {"index cut short", good.substr(0, size - 12), "ERROR: Error reading file!"},
      {"negative count", good, "ERROR: Error reading file!"},
      {"count beyond the file", good, "ERROR: Error reading file!"},
      {"position inside the header", good, "ERROR: Error reading file!"},
      {"position inside the index", good, "ERROR: Error reading file!"},
      {"first key longer than the file", good, "ERROR: Error reading entry for key \"\"!"},
      {"first FST damaged", good, "ERROR: Error reading entry for key \"A\"!"},
      {"FST type name longer than the archive", good, "ERROR: Error reading entry for key \"A\"!"},
      {"FST with more states than the archive", good, "ERROR: Error reading entry for key \"A\"!"},
  };
  Overwrite(&cases[1].bytes, 0, 1, 4);
  Overwrite(&cases[2].bytes, 4, 2, 4);
  Overwrite(&cases[5].bytes, size - 8, -1, 8);
  // An index of 2^40 positions would take 2^43 bytes, so the count has to be checked against the
  // stream's size before it is used.
  Overwrite(&cases[6].bytes, size - 8, int64_t{1} << 40, 8);
  // Entries begin after the 8-byte header, so 4 is too low. The next case points at the count
  // word, which lies beyond the last entry.
  Overwrite(&cases[7].bytes, first_position_at, 4, 8);
  Overwrite(&cases[8].bytes, first_position_at, size - 8, 8);
  // The key's length is the first field of the entry at offset 8. The key itself cannot be read,
  // so the expected message names an empty one.
  Overwrite(&cases[9].bytes, 8, 1 << 30, 4);
  Overwrite(&cases[10].bytes, 8 + 4 + 1, 0, 4);  // The FST's magic number.
  // The first FST starts at 13: its type name's length at 17, its state
  // count at 13 + 50 (after "vector" and "standard").
  Overwrite(&cases[11].bytes, 17, 0x7FFFFFFF, 4);
  // The type name's length is intact here, so the header parses and the state count alone is
  // wrong.
  Overwrite(&cases[12].bytes, 13 + 50, int64_t{1} << 40, 8);
  for (const Case& c : cases) {
    // A fresh capture per case keeps the message of one case from satisfying the next.
    android_host::ScopedLogCapture capture;
    std::istringstream stream(c.bytes);
    std::unique_ptr<Reader> reader(Reader::Open(&stream));
    EXPECT_EQ(reader, nullptr) << c.what;
    EXPECT_NE(capture.Text().find(c.line), std::string::npos) << c.what << ": " << capture.Text();
  }
}

TEST(STTableFarStreamReaderTest, ALaterBadEntryEndsTheIteration) {
  std::vector<ArchiveEntry> entries = ThreeRules();
  struct Case {
    const char* what;
    std::string fst_bytes;
  };
  const std::string fst = entries[2].fst_bytes;
  const std::vector<Case> cases = {
      {"truncated FST", fst.substr(0, fst.size() / 2)},
      {"not an FST", "garbage"},
      {"unregistered FST type", [&] {
         std::string bytes = fst;
         // The replacement has the same length as "vector", so the length stored before the name
         // stays right and the type lookup is what fails.
         bytes.replace(bytes.find("vector"), 6, "vektor");
         return bytes;
       }()},
  };
  for (const Case& c : cases) {
    entries[2].fst_bytes = c.fst_bytes;
    android_host::ScopedLogCapture capture;
    // STTableBytes computes the positions from the damaged entry, so the index is correct and
    // opening succeeds. The fault appears when the iteration reaches "C".
    std::istringstream stream(STTableBytes(entries));
    std::unique_ptr<Reader> reader(Reader::Open(&stream));
    ASSERT_NE(reader, nullptr) << c.what;
    EXPECT_EQ(ReadAll(reader.get()), "A=b B=c ") << c.what;
    EXPECT_TRUE(reader->Error()) << c.what;
    // The whole log is compared, so the failure must be reported once and nothing else may be
    // logged.
    EXPECT_EQ(capture.Text(), "ERROR: Error reading entry for key \"C\"!") << c.what;
  }
}

TEST(STTableFarStreamReaderTest, ReleaseFstHandsOverTheEntry) {
  std::istringstream stream(STTableBytes(ThreeRules()));
  std::unique_ptr<Reader> reader(Reader::Open(&stream));
  ASSERT_NE(reader, nullptr);
  // After the release the caller owns the FST and the reader holds none until Next() loads the
  // following entry.
  std::unique_ptr<const nlp_fst::StdFst> first(reader->ReleaseFst());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reader->GetFst(), nullptr);
  reader->Next();
  EXPECT_EQ(reader->GetKey(), "B");
  // `first` must stay usable after the reader has moved on. Its 95 arcs are the bytes from 32 to
  // 126.
  EXPECT_EQ(first->NumArcs(0), 95u);
}

}  // namespace
}  // namespace tts
}  // namespace speech
