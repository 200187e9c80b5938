// Label lines, label-line files with their index, and the diagnostic TL text.
#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::OpenText;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// The label lines of an utterance, in order.
std::vector<std::string> Lines(const LinguisticUtterance& u) {
  // An item without a readable "line" would show up as an empty string, since the result of
  // GetString is not looked at.
  std::vector<std::string> lines;
  for (const LinguisticItem* item = u.label_lines()->head(); item != nullptr;
       item = item->next()) {
    std::string line;
    item->GetString("line", &line);
    lines.push_back(line);
  }
  return lines;
}

// The header of "a" fills bytes 0 to 3 and its block bytes 4 to 9; the header of "b" fills 10 to
// 13, so its data starts at 14. Block "b" has no closing full stop.
constexpr char kSixLines[] = "\"a\"\nx\ny\n.\n\"b\"\nz\n";

// The flag goes to OpenText, so each TEST_P body runs once for each of the two ways of opening the
// same content.
class LabelFileTest : public testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<tts::FileResource> Open(const std::string& content) {
    return OpenText(dir_, "labels.mlf", content, GetParam());
  }
  file::ScratchDir dir_;
};

TEST_P(LabelFileTest, IndexLoadAndExtract) {
  std::unique_ptr<tts::FileResource> f = Open(kSixLines);
  ASSERT_NE(f, nullptr);
  StringHashMap<long> index;
  LinguisticUtterance::BuildMTLIndex(f.get(), &index);
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("a"), 4);
  EXPECT_EQ(index.at("b"), 14);

  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* tl;
  };
  const Case kCases[] = {
      {"a", {"x", "y"}, "\"a\"\nx\ny\n"},
      {"b", {"z"}, "\"b\"\nz\n"},  // the end of the file ends the block
  };
  // The cases share one open file. Each call seeks to its own offset first, so it does not matter
  // where the previous read stopped.
  for (const Case& c : kCases) {
    LinguisticUtterance u;
    EXPECT_TRUE(u.LoadFromMTL(f.get(), index, c.name)) << c.name;
    EXPECT_EQ(u.name(), c.name);
    EXPECT_EQ(Lines(u), c.lines) << c.name;
    EXPECT_FALSE(u.no_label_lines()) << c.name;
    // The old content shows that the result replaces the string and is not appended to it.
    std::string tl = "old";
    EXPECT_TRUE(LinguisticUtterance::SingleTLToString(f.get(), index, c.name, &tl));
    EXPECT_EQ(tl, c.tl) << c.name;
  }

  ScopedSonelLog log;
  LinguisticUtterance u;
  EXPECT_FALSE(u.LoadFromMTL(f.get(), index, "c"));
  EXPECT_TRUE(u.no_label_lines());
  EXPECT_TRUE(log.Has("] Couldn't find data for utterance 'c' in MLF file"));
  std::string tl = "old";
  EXPECT_FALSE(LinguisticUtterance::SingleTLToString(f.get(), index, "c", &tl));
  // The output is cleared before the lookup, so an unknown name leaves it empty too.
  EXPECT_EQ(tl, "");
  EXPECT_TRUE(log.Has("] Couldn't find data for utterance 'c' in MTL file"));
}

TEST_P(LabelFileTest, HeadersAndQuotedLines) {
  // Longer than two buffers of BuildMTLIndex: pieces of 1023, 1023 and 954 characters, the last
  // with the newline. The loop that consumes the rest of a line therefore runs twice, and the
  // headers after it must still be found.
  const std::string long_line(3000, 'q');
  std::unique_ptr<tts::FileResource> f =
      Open("#!MLF!#\n\"*/dir/utt 1.lab\" rest\nx\n\"skipped\nw\n.\n" + long_line +
           "\n\"\n\"a\"\nold\n.\n\"a\"\n\"b\"\nend\n");
  ASSERT_NE(f, nullptr);
  StringHashMap<long> index;
  LinguisticUtterance::BuildMTLIndex(f.get(), &index);
  // Neither a lone quote nor a line with one quote is a header.
  EXPECT_EQ(index.size(), 3u);
  // The name ends at the second quote, so the trailing word "rest" is not part of the key, while
  // the blank inside the quotes is.
  EXPECT_EQ(index.count("*/dir/utt 1.lab"), 1u);
  LinguisticUtterance u;
  ASSERT_TRUE(u.LoadFromMTL(f.get(), index, "*/dir/utt 1.lab"));
  // Load passes over the line that starts with a quote and leaves no item for it.
  EXPECT_EQ(Lines(u), (std::vector<std::string>{"x", "w"}));
  std::string tl;
  ASSERT_TRUE(LinguisticUtterance::SingleTLToString(f.get(), index, "*/dir/utt 1.lab", &tl));
  // The extract marks that same line with an empty line, and its header lacks the word "rest".
  EXPECT_EQ(tl, "\"*/dir/utt 1.lab\"\nx\n\nw\n");
  // A name met twice keeps the later position, and a block without its
  // full stop runs on into the next one's lines.
  LinguisticUtterance v;
  ASSERT_TRUE(v.LoadFromMTL(f.get(), index, "a"));
  EXPECT_EQ(Lines(v), (std::vector<std::string>{"end"}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndMemoryFiles, LabelFileTest, testing::Bool());

// A plain file whose reads fail after `good_lines` lines, before its end.
class FailingFile : public tts::SimpleFileResource {
 public:
  explicit FailingFile(int good_lines) : good_lines_(good_lines) {}
  // Returns null without reading, so unread data remains and eof() stays false. That is how
  // NextLine tells this failure from the end of the file.
  char* gets(char* buffer, int size) override {
    if (good_lines_-- <= 0) return nullptr;
    return SimpleFileResource::gets(buffer, size);
  }

 private:
  int good_lines_;
};

TEST(LabelLinesTest, ReadErrorIsNoSuccess) {
  file::ScratchDir dir;
  const std::string path = dir.Write("labels.lab", "x\ny\nz\n");
  // Two reads succeed and the third fails while "z" is still unread.
  FailingFile f(2);
  ASSERT_TRUE(f.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
  ScopedSonelLog log;
  LinguisticUtterance u;
  EXPECT_FALSE(u.Load(&f));
  EXPECT_EQ(Lines(u), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(log.Has("Failed to read a line of"));

  // The file has no header, so the index is made by hand and points at its first byte.
  StringHashMap<long> index = {{"u", 0}};
  FailingFile g(1);
  ASSERT_TRUE(g.Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
  std::string tl = "old";
  // "x" was already read when the failure came, yet none of it reaches the output.
  EXPECT_FALSE(LinguisticUtterance::SingleTLToString(&g, index, "u", &tl));
  EXPECT_EQ(tl, "");
}

TEST(LabelLinesTest, LoadFromStringAndBack) {
  LinguisticUtterance u;
  // Covers one rule per line: a blank line is kept, a quoted line is dropped, outer blanks are
  // stripped, and nothing after the full stop is read.
  ASSERT_TRUE(u.LoadFromString("x 1\n\n\"q\"\n  say \"hi\"\\  \n.\nafter\n", "utt"));
  EXPECT_EQ(u.name(), "utt");
  EXPECT_EQ(Lines(u), (std::vector<std::string>{"x 1", "", "say \"hi\"\\"}));
  // The feature text puts a backslash before each quote and each backslash of the value, so one
  // trailing backslash in the label becomes two.
  EXPECT_EQ(u.ToTLString(), "line \"x 1\" ; \nline \"\" ; \nline \"say \\\"hi\\\"\\\\\" ; \n");
  // Load appends.
  ASSERT_TRUE(u.LoadFromString("more\n", "utt"));
  // Three lines from the first load and one from the second.
  EXPECT_EQ(u.label_lines()->size(), 4);
  LinguisticUtterance empty;
  // The full stop comes first, so nothing is stored. That is still a success; only the flag tells
  // that there are no labels.
  ASSERT_TRUE(empty.LoadFromString(".\nx\n", "e"));
  EXPECT_TRUE(empty.no_label_lines());
}

TEST(DiagnosticTextTest, OneLinePerPhoneme) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    bool specs;
    const char* text;
  };
  // The blanks are exact. An item's feature text already ends in "; " and ToString adds its own
  // separators, hence the double blanks and the second semicolon after a syllable. The
  // specifications here hold no features, so nothing stands between their label and the semicolon.
  const Case kCases[] = {
      {"one of each", {"a"}, true,
       " / PHRASE name \"p\" ;   / TOKEN name \"a\" ;   / WORDID name \"a\" ;   / SYLLABLE "
       "stress \"1\" ;  ;  / PHONEME name \"a\" ;   / SPECIFICATION  ; \n."},
      {"no specifications, two words", {"ab", "c"}, false,
       " / PHRASE name \"p\" ;   / TOKEN name \"ab\" ;   / WORDID name \"ab\" ;   / SYLLABLE "
       "stress \"1\" ;  ;  / PHONEME name \"a\" ;   \n"
       " / PHONEME name \"b\" ;   \n"
       " / TOKEN name \"c\" ;   / WORDID name \"c\" ;   / SYLLABLE stress \"1\" ;  ;  / PHONEME "
       "name \"c\" ;   \n."},
      {"nothing", {}, false, " / PHRASE name \"p\" ;  ."},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder(&u).Simple("p", c.words, c.specs);
    EXPECT_EQ(u.ToString(), c.text) << c.what;
  }
}

TEST(DiagnosticTextTest, FeatureTextOfAnItem) {
  LinguisticItem item;
  // "name" is set first but printed second: the expected text has the keys in alphabetical order,
  // the float with six decimals and the inner quote escaped.
  item.set("name", "a\"b");
  item.set("end", 0.25f);
  EXPECT_EQ(item.ToString(), "end 0.250000 ; name \"a\\\"b\" ; ");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
