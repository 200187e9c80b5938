/*
 * Checks the path functions with tables of inputs and expected results, running both joins over
 * the same pairs so that their differences stand side by side.
 */
#include "file/path.h"

#include <string>

#include "gtest/gtest.h"

namespace file {
namespace {

TEST(PathTest, JoinKeepsOneSeparatorAtEachSeam) {
  struct Case {
    std::string a, b, joined, respecting_absolute;
  };
  // "a//" with "b" stays "a//b": slashes within a component are kept, and just the seam is
  // adjusted.
  const Case kCases[] = {
      {"a/", "/b", "a/b", "/b"},
      {"a", "b", "a/b", "a/b"},
      {"a", "/b", "a/b", "/b"},
      {"a//", "b", "a//b", "a//b"},
      {"a/", "b", "a/b", "a/b"},
      {"", "b", "b", "b"},
      {"a", "", "a", "a"},
      {"", "", "", ""},
      {"/root", "x/y", "/root/x/y", "/root/x/y"},
      {"../up", "x", "../up/x", "../up/x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    EXPECT_EQ(JoinPath(c.a, c.b), c.joined);
    EXPECT_EQ(JoinPathRespectAbsolute(c.a, c.b), c.respecting_absolute);
  }
  // The empty component adds no slash of its own: "a", then "a/b/", then "a/b/c".
  EXPECT_EQ(JoinPath("a", "", "/b/", "c"), "a/b/c");
  EXPECT_EQ(JoinPathRespectAbsolute("a", "/b", "c"), "/b/c");
  const std::string a = "x", b = "y";
  // The implementation takes an array of pointers, which JoinWith otherwise builds.
  const std::string* parts[] = {&a, &b};
  EXPECT_EQ(internal::JoinPathImpl(parts, 2), "x/y");
}

TEST(PathTest, SplitsAtTheLastSlash) {
  struct Case {
    std::string path, dirname, basename;
  };
  // The trailing slash of "a/b/" is the last one, so the directory is "a/b" and the base name is
  // empty.
  const Case kCases[] = {
      {"/x", "", "x"},         {"x", "", "x"},     {"a/b/c", "a/b", "c"},
      {"a/b/", "a/b", ""},     {"/a/b", "/a", "b"}, {"", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Dirname(c.path), c.dirname);
    EXPECT_EQ(Basename(c.path), c.basename);
  }
}

TEST(PathTest, IsAbsolutePath) {
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_FALSE(IsAbsolutePath("a/b"));
  EXPECT_TRUE(IsAbsolutePath("/"));
  EXPECT_TRUE(IsAbsolutePath("/a"));
}

}  // namespace
}  // namespace file
