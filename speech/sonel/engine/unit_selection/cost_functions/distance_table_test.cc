/*
 * Exercises distance tables in memory, as text, as one-byte matrices and as the binary vector
 * file. Most tests start from the three-symbol table of Table3, whose distances 1.234, 2.0 and
 * 3.456 change visibly when printed with two decimals or quantised to tenths. Written collects
 * what a writer produces, and OpenText feeds text back to the readers. The failure tests check the
 * log message as well as the result, which shows that the intended check did the refusing.
 */
#include "speech/sonel/engine/unit_selection/cost_functions/distance_table.h"

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;
using tts::FileResource;

// What `write` writes into a file.
template <typename Write>
std::string Written(const file::ScratchDir& dir, Write write) {
  const std::string path = dir.Path("written.txt");
  {
    // The block destroys the file object before ReadFile opens the same path.
    std::unique_ptr<FileResource> file(tts::SimpleFileResource::Open(path, FileResource::WRITE));
    EXPECT_TRUE(write(file.get()));
  }
  return file::ReadFile(path);
}

DistanceTable Table3() {
  DistanceTable t;
  t.Init(3, "t");
  EXPECT_TRUE(t.SetDistance(0, 1, 1.234f));
  EXPECT_TRUE(t.SetDistance(0, 2, 2.0f));
  EXPECT_TRUE(t.SetDistance(1, 2, 3.456f));
  return t;
}

TEST(DistanceTableTest, SetAndGet) {
  DistanceTable t = Table3();
  EXPECT_FLOAT_EQ(t.GetDistance(2, 0), t.GetDistance(0, 2));
  EXPECT_FLOAT_EQ(t.GetDistance(1, 2), 3.456f);
  EXPECT_EQ(t.GetDistance(1, 1), 0.0f);
  // Index 3 is the first one beyond a table of three symbols.
  EXPECT_EQ(t.GetDistance(0, 3), 0.0f);
  EXPECT_EQ(t.GetDistance(7, 9), 0.0f);
  EXPECT_FALSE(t.SetDistance(1, 0, 1.0f));  // the larger index first
  EXPECT_FALSE(t.SetDistance(1, 1, 1.0f));
  EXPECT_FALSE(t.SetDistance(0, 3, 1.0f));
  t.Init(0, "other");  // changes nothing
  EXPECT_EQ(t.GetName(), "t");
  EXPECT_EQ(t.size(), 3u);
  // A table that was never given a size accepts no distance and reads as 0.
  DistanceTable empty;
  EXPECT_FALSE(empty.SetDistance(0, 1, 1.0f));
  EXPECT_EQ(empty.GetDistance(0, 1), 0.0f);
}

TEST(DistanceTableTest, TextForm) {
  file::ScratchDir dir;
  const DistanceTable t = Table3();
  // "%5.2f " pads to five characters and adds a space, so 1.234 becomes " 1.23 " and each row ends
  // in a space.
  EXPECT_EQ(Written(dir, [&](FileResource* f) { return t.WriteAscii(f); }),
            "   <TABLE> t 3\n"
            " 1.23  2.00 \n"
            " 3.46 \n"
            "   <END_TABLE>\n");
  DistanceTable empty;
  // The two spaces before the 0 surround the empty name. No row lines appear.
  EXPECT_EQ(Written(dir, [&](FileResource* f) { return empty.WriteAscii(f); }),
            "   <TABLE>  0\n   <END_TABLE>\n");
}

// Written, read back and quantised to tenths, clamped at 25.5.
TEST(DistanceTableTest, SectionRoundTrip) {
  file::ScratchDir dir;
  DistanceTables tables;
  tables["t"] = std::make_unique<DistanceTable>(Table3());
  auto big = std::make_unique<DistanceTable>();
  big->Init(2, "big");
  big->SetDistance(0, 1, 30.0f);
  tables["big"] = std::move(big);
  const std::string text =
      Written(dir, [&](FileResource* f) { return WriteMFCDistanceTablesAscii(f, tables); });
  EXPECT_EQ(text.substr(0, text.find('\n')), "<DISTANCE_TABLES> 2");
  // The tables were added as "t" and then "big", so this order can only come from the sorting in
  // the writer.
  EXPECT_LT(text.find("<TABLE> big 2"), text.find("<TABLE> t 3"));  // name order
  std::unique_ptr<FileResource> file = OpenText(dir, "section.txt", text);
  // The caller reads the section tag and the count itself; the reader starts at the first <TABLE>.
  ASSERT_EQ(file_utils::GetToken(file.get()), "<DISTANCE_TABLES>");
  ASSERT_EQ(file_utils::GetToken(file.get()), "2");
  std::unique_ptr<DistanceTables> read = ReadMFCDistanceTablesAscii(file.get(), 2);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(file_utils::GetToken(file.get()), "<END_DISTANCE_TABLES>");
  ASSERT_EQ(read->size(), 2u);
  const DistanceTable& t = *read->at("t");
  // 1.234 is written as 1.23 and read back as 12.3 tenths, which gives 12 and so 1.2. In the same
  // way 3.456 passes through 3.46 and 34.6 to 35, giving 3.5.
  EXPECT_FLOAT_EQ(t.GetDistance(0, 1), 1.2f);
  EXPECT_FLOAT_EQ(t.GetDistance(0, 2), 2.0f);
  EXPECT_FLOAT_EQ(t.GetDistance(1, 2), 3.5f);
  // 30 would be 300 tenths; the byte stops at 255, which reads back as 25.5.
  EXPECT_FLOAT_EQ(read->at("big")->GetDistance(1, 0), 25.5f);
}

TEST(DistanceTableTest, DamagedTablesFailTheLoad) {
  file::ScratchDir dir;
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a wrong tag", "<TABEL> t 2 1.0 <END_TABLE>", "Expected '<TABLE>', got '<TABEL>'"},
      {"a size that is no number", "<TABLE> t two 1.0 <END_TABLE>", "bad size 'two'"},
      {"a size the file cannot hold", "<TABLE> t 100000 1.0 <END_TABLE>", "bad size '100000'"},
      {"a value that is no number", "<TABLE> t 3 1.0 x 2.0 <END_TABLE>", "bad value 'x'"},
      {"a missing value", "<TABLE> t 3 1.0 2.0", "bad value ''"},
      {"no end tag", "<TABLE> t 2 1.0 <TABLE>", "Expected '<END_TABLE>', got '<TABLE>'"},
      {"a second table damaged", "<TABLE> a 2 1.0 <END_TABLE> <TABLE> b 2 <END_TABLE>",
       "bad value '<END_TABLE>'"},
  };
  for (const Case& c : cases) {
    ScopedSonelLog log;
    std::unique_ptr<FileResource> file = OpenText(dir, "damaged.txt", c.text);
    // Two tables are requested only in the last case, where the first one is good: its success
    // must not save the result.
    const int count = std::string(c.what) == "a second table damaged" ? 2 : 1;
    EXPECT_EQ(ReadMFCDistanceTablesAscii(file.get(), count), nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.message)) << c.what << ": " << log.Text();
  }
  // A failed read leaves the table as it was.
  DistanceTable t = Table3();
  // The name and size here are valid, so the failure comes after the reader has begun to build the
  // new table.
  std::unique_ptr<FileResource> file = OpenText(dir, "bad.txt", "<TABLE> u 2 zz <END_TABLE>");
  ScopedSonelLog log;
  EXPECT_FALSE(t.ReadAscii(file.get()));
  EXPECT_EQ(t.GetName(), "t");
  EXPECT_FLOAT_EQ(t.GetDistance(0, 1), 1.234f);
}

TEST(DistanceTableTest, ScaledMatrices) {
  const DistanceTable t = Table3();
  std::unique_ptr<ScaledDistanceMatrix> tenths(t.CreateScaledDistanceMatrix(10));
  ASSERT_NE(tenths, nullptr);
  EXPECT_EQ(tenths->n(), 3u);
  // Cells hold the scaled bytes: 12.34 gives 12 and 34.56 gives 35.
  EXPECT_EQ(tenths->Get(0, 1), 12);
  EXPECT_EQ(tenths->Get(2, 0), 20);
  EXPECT_EQ(tenths->Get(1, 2), 35);
  // Scale 0 is taken as 1, so the cells are the distances rounded to whole numbers, 1.234 to 1 and
  // 3.456 to 3.
  std::unique_ptr<ScaledDistanceMatrix> unit(t.CreateScaledDistanceMatrix(0));
  EXPECT_EQ(unit->scale(), 1.0f);
  EXPECT_EQ(unit->Get(0, 1), 1);
  EXPECT_EQ(unit->Get(1, 2), 3);
  DistanceTable q = Table3();
  q.ScaleAndUnscaleDistances(10);
  // Quantising a table in place and going through a matrix of the same scale must agree, or a
  // loaded table would differ from its matrix.
  EXPECT_FLOAT_EQ(q.GetDistance(0, 1), tenths->Get(0, 1) / 10.0f);
}

TEST(DistanceTableTest, VectorDataSet) {
  file::ScratchDir dir;
  const std::string path = dir.Path("vq.bin");
  const std::vector<std::vector<float>> vectors = {{1, 2, 3}, {4, 5, 6}};
  ASSERT_TRUE(WriteVQDataSet(path, vectors));
  std::vector<std::vector<float>> read;
  ASSERT_TRUE(ReadVQDataSet(path, &read));
  EXPECT_EQ(read, vectors);
  // Two counts of four bytes, then six floats: 32 bytes.
  EXPECT_EQ(file::ReadFile(path).size(), 8u + 6 * 4);
  ScopedSonelLog log;
  // The second vector is shorter than the first, and the file has one dimension for all vectors.
  EXPECT_FALSE(WriteVQDataSet(path, {{1, 2}, {3}}));
  EXPECT_TRUE(ReadVQDataSet(path, &read));  // the old file stays
  const std::string whole = file::ReadFile(path);
  // With one byte cut off, 23 bytes follow the header where 24 are announced, so the size check
  // refuses the file.
  EXPECT_FALSE(ReadVQDataSet(dir.Write("short.bin", whole.substr(0, whole.size() - 1)), &read));
  EXPECT_FALSE(ReadVQDataSet(dir.Path("absent.bin"), &read));
  // An empty set is valid, and reading it must also clear the two vectors left in `read`.
  ASSERT_TRUE(WriteVQDataSet(path, {}));
  ASSERT_TRUE(ReadVQDataSet(path, &read));
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace sonel
}  // namespace speech
