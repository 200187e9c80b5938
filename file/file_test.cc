#include "file/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <filesystem>
#include <functional>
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

TEST_F(FileTest, ReplaceFileContentsNeverLeavesAPartialTarget) {
  const std::string path = dir_ + "/out.bin";
  ASSERT_TRUE(ReplaceFileContents(path, "first"));
  ASSERT_TRUE(ReplaceFileContents(path, "second"));
  std::string out;
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "second");

  // A link is followed: the file it names is replaced, the link stays.
  const std::string link = dir_ + "/link";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(link, "through the link"));
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "through the link");
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));

  // Targets that are not regular files are refused and left alone; nothing
  // is left beside them.
  EXPECT_FALSE(ReplaceFileContents(dir_, "x"));
  EXPECT_TRUE(IsDirectory(dir_));
  EXPECT_FALSE(ReplaceFileContents("/dev/null", "x"));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(ReplaceFileContents(dir_ + "/no/such/file", "x"));
  EXPECT_FALSE(ReplaceFileContents("", "x"));
  // Listed with std::filesystem: a 32-bit readdir() without large-file
  // support fails (EOVERFLOW) on file systems with 64-bit inode numbers.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (entry.path().filename().string()[0] != '.') ++entries;
  }
  EXPECT_EQ(entries, 2);  // out.bin and link
}

// The streaming form writes through a fresh temporary file: whatever sits
// at the names a fixed suffix would give (a user's file, a planted link) is
// never used, and a failed write keeps the target as it was.
TEST_F(FileTest, ReplaceFileThroughUsesOnlyItsOwnTemporaryFile) {
  const std::string path = dir_ + "/out.wav";
  const std::string victim = dir_ + "/victim";
  ASSERT_TRUE(WriteStringToFile("precious", victim));
  ASSERT_TRUE(WriteStringToFile("user's own", path + ".tmp"));
  ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp.planted").c_str()), 0);
  ASSERT_TRUE(WriteStringToFile("old", path));
  std::string seen;
  auto writer = [&seen](bool succeed) {
    return [&seen, succeed](const std::string& temporary) {
      seen = temporary;
      return WriteStringToFile("new", temporary) && succeed;
    };
  };
  std::string out;
  EXPECT_FALSE(ReplaceFileThrough(path, writer(false)));
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "old");
  EXPECT_FALSE(Exists(seen)) << seen;

  ASSERT_TRUE(ReplaceFileThrough(path, writer(true)));
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "new");
  EXPECT_NE(seen, path + ".tmp");
  EXPECT_FALSE(Exists(seen));
  ASSERT_TRUE(ReadFileToString(path + ".tmp", &out));
  EXPECT_EQ(out, "user's own");
  ASSERT_TRUE(ReadFileToString(victim, &out));
  EXPECT_EQ(out, "precious");
  EXPECT_FALSE(ReplaceFileThrough(dir_, writer(true)));

  // The object form: nothing reaches the target before Commit(true), and a
  // dropped one leaves nothing behind.
  {
    ReplacementFile replacement;
    ASSERT_TRUE(replacement.Open(path));
    seen = replacement.temporary();
    ASSERT_TRUE(WriteStringToFile("streamed", seen));
    ASSERT_TRUE(ReadFileToString(path, &out));
    EXPECT_EQ(out, "new");
    EXPECT_TRUE(replacement.Commit(true));
    EXPECT_FALSE(replacement.Commit(true));
  }
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "streamed");
  {
    ReplacementFile dropped;
    ASSERT_TRUE(dropped.Open(path));
    seen = dropped.temporary();
    ASSERT_TRUE(WriteStringToFile("lost", seen));
  }
  EXPECT_FALSE(Exists(seen));
  ASSERT_TRUE(ReadFileToString(path, &out));
  EXPECT_EQ(out, "streamed");
  ReplacementFile refused;
  EXPECT_FALSE(refused.Open("/dev/null"));
}

// Several outputs change together or not at all: when one of them cannot
// be written (a directory in its place, a writer that fails), every
// existing output keeps its bytes, the failing one is named, and no
// temporary file stays behind.
TEST_F(FileTest, ReplacementSetsChangeEveryOutputOrNone) {
  const std::string a = dir_ + "/a", b = dir_ + "/b", sub = dir_ + "/sub";
  ASSERT_TRUE(ReplaceFileContents(a, "old a"));
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  auto contents = [](const std::string& path) {
    std::string out = "(missing)";
    ReadFileToString(path, &out);
    return out;
  };
  auto count_entries = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string()[0] != '.') ++n;
    }
    return n;
  };
  const struct {
    const char* what;
    std::string second;          // the second output's path
    bool writer_fails;           // the third output's writer fails
    std::string failed;          // the output named, or "" for success
  } kCases[] = {
      {"a directory where an output goes", sub, false, sub},
      {"a writer that fails", b, true, dir_ + "/c"},
      {"every output written", b, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ReplacementSet set;
    set.Add(a, "new a");
    set.Add(c.second, "new b");
    set.AddThrough(dir_ + "/c", [&](const std::string& temporary) {
      return !c.writer_fails && WriteStringToFile("new c", temporary);
    });
    EXPECT_EQ(set.Commit(), c.failed.empty());
    EXPECT_EQ(set.failed(), c.failed);
    if (c.failed.empty()) {
      EXPECT_EQ(contents(a), "new a");
      EXPECT_EQ(contents(b), "new b");
      EXPECT_EQ(contents(dir_ + "/c"), "new c");
      EXPECT_EQ(count_entries(), 4);  // a, b, c, sub
    } else {
      EXPECT_EQ(contents(a), "old a");
      EXPECT_EQ(contents(b), "(missing)");
      EXPECT_EQ(contents(dir_ + "/c"), "(missing)");
      EXPECT_TRUE(IsDirectory(sub));
      EXPECT_EQ(count_entries(), 2);  // a and sub
    }
  }
}

// A replacement that writes no digest takes the stale one of the file it
// replaces with it (beside the name written and beside the file a link
// there names), and keeps it when it fails; one that writes the digest
// itself keeps its new one.
TEST_F(FileTest, ReplacementsTakeAStaleDigestWithTheFileTheyReplace) {
  // Each form writes "new" as `path`, or fails after writing it when not
  // `succeed` (ReplaceFileContents cannot be made to fail that way).
  using Write = std::function<bool(const std::string& path, bool succeed)>;
  auto through = [](bool succeed) {
    return [succeed](const std::string& temporary) {
      return WriteStringToFile("new", temporary) && succeed;
    };
  };
  const struct {
    const char* what;
    Write write;
    int outputs;  // files it leaves in the directory besides the link
                  // (the set also writes "<path>.other")
  } kForms[] = {
      {"ReplaceFileContents",
       [](const std::string& path, bool succeed) {
         return succeed && ReplaceFileContents(path, "new");
       },
       1},
      {"ReplaceFileThrough",
       [&](const std::string& path, bool succeed) {
         return ReplaceFileThrough(path, through(succeed));
       },
       1},
      {"ReplacementFile",
       [](const std::string& path, bool succeed) {
         ReplacementFile file;
         return file.Open(path) && WriteStringToFile("new", file.temporary()) &&
                file.Commit(succeed);
       },
       1},
      {"ReplacementSet",
       [&](const std::string& path, bool succeed) {
         ReplacementSet set;
         set.Add(path + ".other", "other");
         set.AddThrough(path, through(succeed));
         return set.Commit();
       },
       3},
  };
  auto contents = [](const std::string& path) {
    std::string out = "(missing)";
    ReadFileToString(path, &out);
    return out;
  };
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.what);
    ScratchDir scratch;
    const std::string x = scratch.path() + "/X", link = scratch.path() + "/L";
    ASSERT_TRUE(WriteStringToFile("old", x));
    ASSERT_TRUE(WriteStringToFile("old digest", DigestPath(x)));
    EXPECT_FALSE(form.write(x, false));
    EXPECT_EQ(contents(x), "old");
    EXPECT_EQ(contents(DigestPath(x)), "old digest");
    EXPECT_TRUE(form.write(x, true));
    EXPECT_EQ(contents(x), "new");
    EXPECT_FALSE(Exists(DigestPath(x)));
    ASSERT_EQ(symlink(x.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WriteStringToFile("old digest", DigestPath(x)));
    ASSERT_TRUE(WriteStringToFile("old digest", DigestPath(link)));
    EXPECT_TRUE(form.write(link, true));
    EXPECT_FALSE(Exists(DigestPath(x)));
    EXPECT_FALSE(Exists(DigestPath(link)));
    // No temporary or digest set aside is left.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      if (entry.path().filename().string()[0] != '.') ++entries;
    }
    EXPECT_EQ(entries, form.outputs + 1);
  }
  const std::string y = dir_ + "/Y";
  ASSERT_TRUE(WriteStringToFile("old digest", DigestPath(y)));
  ReplacementSet set;
  set.Add(y, "new");
  set.Add(DigestPath(y), "new digest");
  ASSERT_TRUE(set.Commit());
  EXPECT_EQ(contents(DigestPath(y)), "new digest");
}

TEST_F(FileTest, OutputsThatNameOneFileAreRefused) {
  const std::string v = dir_ + "/V", sub = dir_ + "/sub";
  ASSERT_TRUE(WriteStringToFile("old", v));
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  ASSERT_EQ(symlink(v.c_str(), (dir_ + "/link").c_str()), 0);
  ASSERT_EQ(symlink(sub.c_str(), (dir_ + "/sublink").c_str()), 0);
  ASSERT_EQ(link(v.c_str(), (dir_ + "/hard").c_str()), 0);
  const struct {
    const char* what;
    std::string a, b;
    bool same;
  } kCases[] = {
      {"one spelling", v, v, true},
      {"a \".\" step", v, dir_ + "/./V", true},
      {"a \"..\" step", v, sub + "/../V", true},
      {"a doubled slash", v, dir_ + "//V", true},
      {"a relative spelling", "V", "./V", true},
      {"relative and absolute", "V", v, true},
      {"a link to the file", v, dir_ + "/link", true},
      {"a hard link", v, dir_ + "/hard", true},
      {"a new file through a linked directory", sub + "/new", dir_ + "/sublink/new", true},
      {"a new file spelled twice", dir_ + "/new", dir_ + "/./new", true},
      {"a new file spelled twice, relative", "new", "./new", true},
      {"a new file, relative and absolute", "new", dir_ + "/new", true},
      {"a new file through a \"..\" step, relative", "sub/new", "sub/../sub/new", true},
      {"two files", v, dir_ + "/W", false},
      {"the same name in two directories", v, sub + "/V", false},
  };
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
    std::string error;
    EXPECT_EQ(DistinctOutputs({{"the voice", c.a}, {"--config", dir_ + "/C"}, {"--text", c.b}},
                              &error),
              !c.same);
    if (c.same) {
      EXPECT_EQ(error, "the voice " + c.a + " and --text " + c.b + " are the same file");
    }

    // The set refuses the second of them, and nothing changes.
    ReplacementSet set;
    EXPECT_TRUE(set.Add(c.a, "first"));
    EXPECT_EQ(set.Add(c.b, "second"), !c.same);
    EXPECT_EQ(set.Commit(), !c.same);
    std::string out;
    ASSERT_TRUE(ReadFileToString(v, &out));
    if (c.same) {
      EXPECT_EQ(set.failed(), c.b);
      EXPECT_EQ(out, "old");
    }
    ASSERT_TRUE(WriteStringToFile("old", v));
    unlink((dir_ + "/hard").c_str());
    ASSERT_EQ(link(v.c_str(), (dir_ + "/hard").c_str()), 0);
    unlink((dir_ + "/W").c_str());
    unlink((sub + "/V").c_str());
  }
  EXPECT_TRUE(DistinctOutputs({{"the model", v}, {"--text_model", ""}, {"--stats", ""}}, nullptr));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FileTest, BoundedReadsTakeOnlySmallRegularFiles) {
  const std::string path = dir_ + "/small.txt";
  ASSERT_TRUE(WriteStringToFile("12345", path));
  const std::string link = dir_ + "/small_link";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string path;
    size_t max_bytes;
    BoundedReadError error;
  };
  const Case kCases[] = {
      {"a file within the bound", path, 5, BoundedReadError::kNone},
      {"a link to one", link, 5, BoundedReadError::kNone},
      {"a file beyond the bound", path, 4, BoundedReadError::kTooLarge},
      {"a missing file", dir_ + "/missing", 5, BoundedReadError::kMissing},
      {"a directory", dir_, 5, BoundedReadError::kNotRegular},
      {"a character device that never ends", "/dev/zero", 5, BoundedReadError::kNotRegular},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string out = "kept";
    BoundedReadError error = BoundedReadError::kUnreadable;
    EXPECT_EQ(ReadBoundedFile(c.path, c.max_bytes, &out, &error),
              c.error == BoundedReadError::kNone);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out, c.error == BoundedReadError::kNone ? "12345" : "kept");
  }
  // The check for inputs a library reads by name gives the same reasons.
  std::string reason;
  EXPECT_TRUE(CheckToolInput(link, &reason));
  EXPECT_FALSE(CheckToolInput("/dev/zero", &reason));
  EXPECT_EQ(reason, "/dev/zero is not a regular file");
  EXPECT_FALSE(CheckToolInput(dir_, &reason));
  EXPECT_EQ(reason, dir_ + " is not a regular file");
  EXPECT_FALSE(CheckToolInput(dir_ + "/missing", &reason));
  EXPECT_EQ(reason, dir_ + "/missing does not exist");
  EXPECT_TRUE(IsRegularFile(path));
  EXPECT_TRUE(IsRegularFile(link));
  EXPECT_FALSE(IsRegularFile(dir_));
  EXPECT_FALSE(IsRegularFile("/dev/zero"));
  EXPECT_FALSE(IsRegularFile(dir_ + "/missing"));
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
