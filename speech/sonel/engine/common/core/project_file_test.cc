/*
 * Tests name resolution, loading, editing and error reporting of ProjectFile. Tests that load
 * write small project files into a ScratchDir and open them with OpenText, and those that expect a
 * complaint hold a ScopedSonelLog and search its text. Results are checked together with the log
 * line, since a lookup returns the same null or empty value for an absent key as for one of the
 * wrong type.
 */
#include "speech/sonel/engine/common/core/project_file.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using file::ScratchDir;
using testing_util::OpenText;
using testing_util::ScopedSonelLog;

TEST(ProjectFileTest, Prefixes) {
  ProjectFile project;
  struct Case {
    const char* prefix;
    const char* name;
    const char* resolved;
  };
  // The "@" row leaves nothing once the marker is dropped, and the empty name gives the bare
  // prefix.
  const Case kCases[] = {
      {"voices/x", "lex.bin", "voices/x/lex.bin"},
      {"voices/x", "@/system/lex.bin", "/system/lex.bin"},
      {"a/", "lex.bin", "a//lex.bin"},  // applied as plain text
      {"p", "", "p/"},
      {"p", "@", ""},
      {"", "lex.bin", "lex.bin"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.name);
    project.set_prefix(c.prefix);
    EXPECT_EQ(project.add_prefix(c.name), c.resolved);
  }
  // Going from "a" back to empty must not leave a lone "/" behind, which would make relative names
  // absolute.
  project.set_prefix("a");
  project.set_prefix("");
  EXPECT_EQ(project.prefix(), "");
  project.set_engine_overrides_file("over.txt");
  EXPECT_EQ(project.engine_overrides_file(), "over.txt");
}

TEST(ProjectFileTest, LoadsAndResolvesNames) {
  ScratchDir dir;
  dir.Write("voice/lex.bin", "LEX");
  auto file = OpenText(dir, "voice/project.txt",
                       "X_File Version 01\nlexicon \"lex.bin\";\ncount 3;\n");
  ASSERT_NE(file, nullptr);
  file->Seek(tts::FileResource::FROM_END, 0);  // Load reads from the start
  ProjectFile project;
  // The prefix is set before Load to show that loading does not reset it.
  project.set_prefix(dir.Path("voice"));
  ASSERT_TRUE(project.Load(file.get()));
  EXPECT_TRUE(project.contains("lexicon"));
  EXPECT_STREQ(project.get("lexicon"), "lex.bin");
  EXPECT_EQ(project.get_full("lexicon"), dir.Path("voice") + "/lex.bin");

  tts::SimpleFileResource lexicon;
  ASSERT_TRUE(project.Open(&lexicon, "lexicon", tts::FileResource::DEFAULT_HINT));
  std::string content;
  EXPECT_EQ(lexicon.ReadToString(&content, -1), 3);
  EXPECT_EQ(content, "LEX");

  ScopedSonelLog log;
  // The key exists but holds the number 3, so the lookup passes the presence check and fails on
  // the type.
  EXPECT_EQ(project.get("count"), nullptr);  // not a string
  EXPECT_EQ(project.get_full("count"), "");
  EXPECT_TRUE(log.Has("Project file value of \"count\" is not a string")) << log.Text();
}

TEST(ProjectFileTest, AbsentNamesAreReportedSoftly) {
  ProjectFile project;
  project.set_prefix("p");
  ScopedSonelLog log;
  EXPECT_FALSE(project.check("missing"));
  EXPECT_EQ(project.get("missing"), nullptr);
  EXPECT_EQ(project.get_full("missing"), "");
  EXPECT_TRUE(log.Has("Project file does not contain a definition for \"missing\"")) << log.Text();

  tts::SimpleFileResource untouched;
  EXPECT_FALSE(project.Open(&untouched, "missing", tts::FileResource::DEFAULT_HINT));
  EXPECT_TRUE(log.Has("Project file could not find the resource named \"missing\"")) << log.Text();
  // A filename that is still empty shows that Open returned before it called Get on the resource.
  EXPECT_EQ(untouched.filename(), "");

  project.Remove("missing");
  EXPECT_TRUE(log.Has("Can't delete nonexistent key missing from ProjectFile.")) << log.Text();
}

TEST(ProjectFileTest, SetRemoveAndReload) {
  ScratchDir dir;
  ProjectFile project;
  auto first = OpenText(dir, "one.txt", "a \"1\"; b \"2\";");
  // Both files define b, so the second load shows replacement of a value as well as the loss of a.
  auto second = OpenText(dir, "two.txt", "b \"3\"; c \"4\";");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(project.Load(first.get()));
  ASSERT_TRUE(project.Load(second.get()));
  EXPECT_FALSE(project.contains("a"));  // replaced, not merged
  EXPECT_STREQ(project.get("b"), "3");

  project.set("b", "5");
  // The key d comes from set and not from a file, so its absence after the null load below shows
  // that edits are dropped too.
  project.set("d", "6");
  EXPECT_STREQ(project.get("b"), "5");
  project.Remove("b");
  EXPECT_FALSE(project.contains("b"));

  EXPECT_TRUE(project.Load(nullptr));
  EXPECT_FALSE(project.contains("c"));
  EXPECT_FALSE(project.contains("d"));
}

TEST(ProjectFileTest, BadLineFailsTheLoad) {
  ScratchDir dir;
  // The first line is valid and the second lacks quotes: the load fails, yet a stays defined.
  auto file = OpenText(dir, "bad.txt", "a \"1\";\nb unquoted;\n");
  ASSERT_NE(file, nullptr);
  ProjectFile project;
  ScopedSonelLog log;
  EXPECT_FALSE(project.Load(file.get()));
  EXPECT_TRUE(project.contains("a"));
  EXPECT_TRUE(log.Has("Failed to process tree map line \"b unquoted;\"")) << log.Text();
}

}  // namespace
}  // namespace sonel
}  // namespace speech
