#include "file/file.h"

#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace file {
namespace {

class FileTest : public ::testing::Test {
 protected:
  ScratchDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(FileTest, WritesAndReadsWholeFiles) {
  const std::string path = dir_ + "/data.bin";
  const std::string data("binary\0\r\n\xff data", 15);
  ASSERT_TRUE(WriteStringToFile(data, path));
  std::string out = "old";
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, data);

  // The option forms take the name first.
  ASSERT_TRUE(SetContents(path, "short", Defaults()));
  ASSERT_TRUE(GetContents(path, &out, Defaults()));
  EXPECT_EQ(out, "short");
  ASSERT_TRUE(WriteStringToFile(path, "", Defaults()));
  ASSERT_TRUE(ReadFileToString(path, &out, Defaults()));
  EXPECT_EQ(out, "");
  WriteStringToFileOrDie("again", path);
  ReadFileToStringOrDie(path, &out);
  EXPECT_EQ(out, "again");
}

TEST_F(FileTest, FailuresLeaveTheOutputAlone) {
  struct Case {
    const char* what;
    std::string path;
  };
  const Case kCases[] = {
      {"missing file", dir_ + "/missing"},
      {"missing directory", dir_ + "/no/such/file"},
      {"a directory", dir_},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string out = "kept";
    EXPECT_FALSE(ReadFileToString(c.path, &out));
    EXPECT_FALSE(GetContents(c.path, &out, Defaults()));
    EXPECT_EQ(out, "kept");
  }
  EXPECT_FALSE(WriteStringToFile("x", dir_ + "/no/such/file"));
  EXPECT_FALSE(SetContents(dir_, "x", Defaults()));
}

TEST_F(FileTest, Queries) {
  const std::string path = dir_ + "/f.txt";
  ASSERT_TRUE(WriteStringToFile("x", path));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(Exists(dir_));
  EXPECT_FALSE(Exists(dir_ + "/missing"));
  EXPECT_TRUE(IsDirectory(dir_));
  EXPECT_FALSE(IsDirectory(path));
  EXPECT_FALSE(IsDirectory(dir_ + "/missing"));
  EXPECT_TRUE(File::Readable(path));
  EXPECT_FALSE(File::Readable(dir_ + "/missing"));
  EXPECT_EQ(File::Basename("a/b.txt"), "b.txt");
  EXPECT_EQ(File::StripBasename("a/b.txt"), "a");
  EXPECT_EQ(File::StripBasename("/b.txt"), "");
}

}  // namespace
}  // namespace file
