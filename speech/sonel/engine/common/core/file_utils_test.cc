/*
 * Checks the token, line and path helpers on small inputs with known results. The file tests write
 * a text into a scratch directory, open it through OpenText and read it piece by piece, so an
 * expectation depends on how much the calls before it consumed. The character and path tests run
 * through tables of cases, with SCOPED_TRACE naming the failing row.
 */
#include "speech/sonel/engine/common/core/file_utils.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace file_utils {
namespace {

using file::ScratchDir;
using testing_util::OpenText;
using testing_util::ScopedSonelLog;

TEST(FileUtilsTest, TokensSkipWhiteSpaceAndConsumeTheirEnd) {
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory" : "stdio");
    ScratchDir dir;
    // The control character \x01 ends a token just as white space does; g is no hexadecimal digit,
    // so the escape stops before it.
    auto file = OpenText(dir, "voice.txt", "  \nabc\tdef\x01g", memory);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetToken(file.get()), "abc");
    // Three leading breaks, three letters and the tab that ended the token make 7.
    EXPECT_EQ(file->Tell(), 7);
    EXPECT_EQ(GetToken(file.get()), "def");
    EXPECT_EQ(GetToken(file.get()), "g");
    EXPECT_EQ(GetToken(file.get()), "");
  }
}

TEST(FileUtilsTest, OverlongTokenComesBackInPieces) {
  ScratchDir dir;
  // The five characters past the limit must turn up in the second call, which shows that the first
  // one dropped none.
  auto file = OpenText(dir, "voice.txt", std::string(kMaxTokenLength + 5, 'x') + " y");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetToken(file.get()), std::string(kMaxTokenLength, 'x'));
  EXPECT_EQ(GetToken(file.get()), "xxxxx");
  EXPECT_EQ(GetToken(file.get()), "y");
}

TEST(FileUtilsTest, ExpectNamesTheKeywordThenTheToken) {
  ScratchDir dir;
  auto file = OpenText(dir, "voice.txt", "FOO END");
  ASSERT_NE(file, nullptr);
  // Has to exist before Expect runs, as its constructor installs the callback that collects the
  // message.
  ScopedSonelLog log;
  EXPECT_FALSE(Expect("END", file.get()));
  EXPECT_TRUE(log.Has("Error in reading voice file. Expected 'END', got 'FOO'")) << log.Text();
  // The failed call consumed FOO, so END is next.
  EXPECT_TRUE(Expect("END", file.get()));
}

TEST(FileUtilsTest, LinesOfAnyLength) {
  const std::string long_line(3000, 'a');
  const std::string full_piece(2046, 'b');  // with its newline, one full read
  ScratchDir dir;
  // The 3000-character line needs two reads of the 2048-byte buffer; the last line has no newline
  // and is still returned.
  auto file = OpenText(dir, "lines.txt", long_line + "\n" + full_piece + "\n  c d \t\r\nlast");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(getline(file.get()), long_line);
  EXPECT_EQ(getline(file.get()), full_piece);
  EXPECT_EQ(getline(file.get()), "c d");
  EXPECT_EQ(getline(file.get()), "last");
  EXPECT_EQ(getline(file.get()), "");
}

TEST(FileUtilsTest, TokensAndLinesFromCharacters) {
  struct TokenCase {
    const char* chars;
    const char* token;
    int count;
    bool ended;
  };
  const TokenCase kTokens[] = {
      {" \n\tab cd", "ab", 5, false},
      {"ab\r", "ab", 3, true},
      {"ab\r\ncd", "ab", 3, false},
      {"  \n", "", 0, true},
      {"", "", 0, true},
  };
  for (const TokenCase& c : kTokens) {
    SCOPED_TRACE(c.chars);
    // Stale starting values show that both outputs are overwritten even when no token is found.
    std::string token = "stale";
    int count = -1;
    EXPECT_EQ(GetTokenFromChars(c.chars, &token, &count), c.ended);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(count, c.count);
  }
  struct LineCase {
    const char* chars;
    const char* line;
    int count;
    bool ended;
  };
  // An empty line differs from no line by its count: 1 for the line feed against 0 for the
  // unterminated text.
  const LineCase kLines[] = {
      {"\nrest", "", 1, false},
      {"ab\r\nrest", "ab", 4, false},
      {"ab\nrest", "ab", 3, false},
      {"unterminated", "", 0, true},
  };
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.chars);
    std::string line = "stale";
    int count = -1;
    EXPECT_EQ(getlineFromChars(c.chars, &line, &count), c.ended);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(count, c.count);
  }
}

TEST(FileUtilsTest, PathCutting) {
  struct Case {
    const char* path;
    const char* filename;
    const char* directory;
  };
  // Nothing follows the slash in "a/b/", so Filename gives the whole path, while Basename below
  // gives an empty name for "dir/".
  const Case kCases[] = {
      {"a/b/c.txt", "c.txt", "a/b/"},
      {"a/b/", "a/b/", "a/b/"},
      {"abc", "abc", "abc"},
      {"/x", "x", "/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Filename(c.path), c.filename);
    EXPECT_EQ(Directory(c.path), c.directory);
  }
  struct BaseCase {
    const char* path;
    const char* extension;
    const char* base;
  };
  const BaseCase kBases[] = {
      {"dir/x.tar.gz", "*", "x.tar"},
      {"dir/x.tar.gz", "?", "x"},
      {"dir/x.tar.gz", ".gz", "x.tar"},
      {"dir/x.tar.gz", ".zip", "x.tar.gz"},
      {"dir/x.tar.gz", "", "x.tar.gz"},
      {"x", "*", "x"},
      {"dir/", "*", ""},
  };
  for (const BaseCase& c : kBases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.extension);
    EXPECT_EQ(Basename(c.path, c.extension), c.base);
  }
}

}  // namespace
}  // namespace file_utils
}  // namespace sonel
}  // namespace speech
