/*
 * Writes small catalogs into scratch directories and checks what ReadVoiceCatalog and FindVoice
 * make of them. One good catalog serves both the field test and the lookup test, while the bad
 * ones are matched against a part of their error text. That text is therefore pinned here:
 * rewording a message in the reader, or changing how it counts lines, fails a case.
 */
#include "api/voice_catalog.h"

#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

using ::testing::HasSubstr;

// The fields run name, language, gender, method, sample rate, definition, search path and flags,
// then an optional quoted description. The second voice has quotes inside its description, and the
// third line ends in a comment, so both forms are covered by the good catalog.
constexpr char kGood[] =
    "# comment\n"
    "en-US-a-hmm en-US female hmm 32000 en-US/a.pbtxt en-US default\n"
    "en-US-a-unit en-US female unit 16000 en-US/u.pbtxt . buffered,alias=en-US-a-old "
    "\"unit selection, the \"best\" one\"\n"
    "ja-JP-b-hmm ja-JP male hmm 48000 ja-JP/b.pbtxt ja-JP default  # trailing\n";

TEST(VoiceCatalogTest, ReadsEveryField) {
  file::ScratchDir dir;
  dir.Write("voices.txt", kGood);
  std::vector<Voice> voices;
  ASSERT_EQ(ReadVoiceCatalog(dir.path(), &voices), "");
  ASSERT_EQ(voices.size(), 3u);
  const Voice& unit = voices[1];
  EXPECT_EQ(unit.name, "en-US-a-unit");
  EXPECT_EQ(unit.language, "en-US");
  EXPECT_EQ(unit.gender, "female");
  EXPECT_EQ(unit.method, "unit");
  EXPECT_EQ(unit.sample_rate, 16000);
  EXPECT_EQ(unit.definition, dir.path() + "/en-US/u.pbtxt");
  // A search path of "." must come out as the directory itself, with no "/." left at the end.
  EXPECT_EQ(unit.search_path, dir.path());
  EXPECT_TRUE(unit.buffered);
  EXPECT_FALSE(unit.is_default);
  EXPECT_EQ(unit.description, "unit selection, the \"best\" one");
  EXPECT_EQ(unit.aliases, std::vector<std::string>{"en-US-a-old"});
  EXPECT_EQ(voices[0].description, "");
  EXPECT_TRUE(voices[0].is_default);
  EXPECT_FALSE(voices[0].buffered);
  EXPECT_EQ(voices[2].search_path, dir.path() + "/ja-JP");
}

TEST(VoiceCatalogTest, FindsNamesAndLanguages) {
  file::ScratchDir dir;
  dir.Write("voices.txt", kGood);
  std::vector<Voice> voices;
  ASSERT_EQ(ReadVoiceCatalog(dir.path(), &voices), "");
  // "en" matches because a "-" follows it in "en-US"; "e" is a prefix too but stops inside a
  // subtag, so it finds nothing. "en-US-a" is longer than the language and only part of a name, so
  // it fails both ways.
  const struct {
    const char* asked;
    const char* found;  // null: unknown
  } kCases[] = {
      {"", "en-US-a-hmm"},          {"en-US-a-unit", "en-US-a-unit"},
      {"en-US-a-old", "en-US-a-unit"},
      {"en", "en-US-a-hmm"},        {"en-US", "en-US-a-hmm"},
      {"ja", "ja-JP-b-hmm"},        {"JA-jp", "ja-JP-b-hmm"},
      {"e", nullptr},               {"en-US-a", nullptr},
      {"ja-JP-b-hmm-x", nullptr},   {"fr", nullptr},
      // Lower case and the POSIX form.
      {"en-us", "en-US-a-hmm"},     {"en_US", "en-US-a-hmm"},
      {"ja_JP.UTF-8", "ja-JP-b-hmm"}, {"en_US@x", "en-US-a-hmm"},
      {"en_GB", nullptr},           {"en_", nullptr},
  };
  for (const auto& c : kCases) {
    std::string error;
    const Voice* voice = FindVoice(voices, c.asked, &error);
    if (c.found == nullptr) {
      EXPECT_EQ(voice, nullptr) << c.asked;
      EXPECT_THAT(error, HasSubstr("unknown voice \"" + std::string(c.asked) + "\"")) << c.asked;
    } else {
      // An assertion, not an expectation, because the next check dereferences the pointer.
      ASSERT_NE(voice, nullptr) << c.asked << ": " << error;
      EXPECT_EQ(voice->name, c.found) << c.asked;
    }
  }
}

TEST(VoiceCatalogTest, RefusesBadCatalogs) {
  // The second case has nine words before any quote. The third starts with an empty line and
  // expects ":2:", so blank lines count towards the line number.
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"", "has no voice"},
      {"a en-US female hmm 32000 a.pbtxt . default extra\n", ":1: expected 8 fields"},
      {"\na en-US female hmm fast a.pbtxt . default\n", ":2: bad sample rate \"fast\""},
      {"a en-US female hmm 32000 /etc/a.pbtxt . default\n", "not inside the data directory"},
      {"a en-US female hmm 32000 ../a.pbtxt . default\n", "not inside the data directory"},
      {"a en-US female hmm 32000 a.pbtxt . loud\n", "unknown flag \"loud\""},
      {"a en-US female hmm 32000 a.pbtxt . alias=\n", "unknown flag \"alias=\""},
      {"a en-US female hmm 32000 a.pbtxt . default \"open\n", ":1: the description's quote is not closed"},
      {"a en-US female hmm 32000 a.pbtxt . default \"one\" two\n", ":1: the description's quote is not closed"},
      {"a en-US female hmm 32000 a.pbtxt . default\nb en-US female hmm 32000 b.pbtxt . alias=a\n",
       ":2: the voice a is named twice"},
      {"a en-US female hmm 32000 a.pbtxt . default\na en-US female hmm 32000 b.pbtxt . -\n",
       ":2: the voice a is named twice"},
      {"a en-US female hmm 32000 a.pbtxt . default\nb en-US female hmm 32000 b.pbtxt . default\n",
       ":2: a second default voice of en-US"},
      {"a en-US female hmm 32000 a.pbtxt . buffered\n", "the language en-US has no default voice"},
  };
  for (const auto& c : kCases) {
    // A new directory for each case keeps one catalog from being read in place of another.
    file::ScratchDir dir;
    dir.Write("voices.txt", c.text);
    std::vector<Voice> voices;
    EXPECT_THAT(ReadVoiceCatalog(dir.path(), &voices), HasSubstr(c.error)) << c.text;
  }
  std::vector<Voice> voices;
  EXPECT_THAT(ReadVoiceCatalog("/nonexistent", &voices),
              HasSubstr("no voice catalog /nonexistent/voices.txt"));
}

}  // namespace
}  // namespace tts
}  // namespace speech
