// The splitter on texts whose sentences a reader can count: where it cuts,
// where it must not (abbreviations, initials, numbers, URLs, addresses,
// lower-case continuations), Japanese full-width ends and brackets, blank
// lines, and that no character is lost.
#include "tools/tts_cli/splitter/sentence_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace speech {
namespace tts {
namespace {

std::string Joined(const std::vector<std::string>& sentences) {
  std::string text;
  for (const std::string& sentence : sentences) text += "[" + sentence + "]";
  return text;
}

TEST(SentenceSplitterTest, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* sentences;
  };
  const Case cases[] = {
      {"plain", "One two. Three four! Five six? Seven", "[One two.][Three four!][Five six?][Seven]"},
      {"quotes and brackets", "He said \"stop.\" Then (Later.) \"Why?\" she asked.",
       "[He said \"stop.\"][Then (Later.)][\"Why?\" she asked.]"},
      {"runs of marks", "Really?! Yes... Fine.", "[Really?!][Yes...][Fine.]"},
      {"abbreviations", "Mr. Smith met Dr. Jones at St. Paul's vs. Co. Ltd. on Jan. Fifth.",
       "[Mr. Smith met Dr. Jones at St. Paul's vs. Co. Ltd. on Jan. Fifth.]"},
      {"abbreviation in upper case", "MR. SMITH came. He left.", "[MR. SMITH came.][He left.]"},
      {"initials", "J. R. R. Tolkien wrote. A. Smith read.", "[J. R. R. Tolkien wrote.][A. Smith read.]"},
      {"periods inside a word", "It is in the U.S. Army. See e.g. The Book.",
       "[It is in the U.S. Army.][See e.g. The Book.]"},
      {"numbers", "Pi is 3.14 and 2.5. Then 1,000.5 more.", "[Pi is 3.14 and 2.5.][Then 1,000.5 more.]"},
      {"URL and address", "Go to www.example.com/a.html. Mail a.b@c.org. Done.",
       "[Go to www.example.com/a.html.][Mail a.b@c.org.][Done.]"},
      {"lower case goes on", "It cost 5 p. a day. and more. Then", "[It cost 5 p. a day. and more.][Then]"},
      {"a number after the mark goes on", "Chapter 3. 2 things.", "[Chapter 3. 2 things.]"},
      {"no space after the mark", "Yes.No. Maybe", "[Yes.No.][Maybe]"},
      {"blank line", "Title\n\nFirst line\nsecond line\n \nLast", "[Title][First line\nsecond line][Last]"},
      {"blank", "  \n\n  ", ""},
      {"empty", "", ""},
      {"mark at the end", "End.", "[End.]"},
      {"only marks", "?! . A", "[?! .][A]"},
      // Japanese: a full-width end cuts without a space, with the closing
      // brackets after it; inside brackets it does not.
      {"japanese ends", "今日は晴れ。明日は雨！本当？はい", "[今日は晴れ。][明日は雨！][本当？][はい]"},
      {"japanese runs and brackets", "えっ！？（笑）本当。「やめて。」と言った。 次",
       "[えっ！？][（笑）本当。][「やめて。」と言った。][次]"},
      {"japanese quotation", "「はい。いいえ。」『本。』", "[「はい。いいえ。」『本。』]"},
      {"japanese after english", "Hello. World。次", "[Hello.][World。][次]"},
      {"stray closing bracket", "」はい。次", "[」はい。][次]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(SplitSentences(c.text)), c.sentences) << c.name;
  }
}

// Every non-space character survives in order, whatever the text.
TEST(SentenceSplitterTest, NothingIsLost) {
  std::string text;
  const char pieces[] = "Ab. c! D? e.\n\n\"F\" (g). H.I. j. K";
  for (int i = 0; i < 200; ++i) text += pieces[(i * 7) % (sizeof(pieces) - 1)];
  std::string kept, original;
  for (const std::string& sentence : SplitSentences(text)) {
    EXPECT_FALSE(sentence.empty());
    for (char c : sentence) {
      if (c != ' ' && c != '\n') kept += c;
    }
  }
  for (char c : text) {
    if (c != ' ' && c != '\n') original += c;
  }
  EXPECT_EQ(kept, original);
}

// The same for Japanese marks and brackets, in any order and nesting.
TEST(SentenceSplitterTest, NothingIsLostInJapanese) {
  const char* const pieces[] = {"あ", "。", "「", "」", "！", "？", "（", "）", "『", "』", " ", "A."};
  std::string text;
  for (int i = 0; i < 300; ++i) text += pieces[(i * 7 + i / 5) % 12];
  std::string kept, original;
  for (const std::string& sentence : SplitSentences(text)) {
    EXPECT_FALSE(sentence.empty());
    for (char c : sentence) {
      if (c != ' ') kept += c;
    }
  }
  for (char c : text) {
    if (c != ' ') original += c;
  }
  EXPECT_EQ(kept, original);
  EXPECT_GT(SplitSentences(text).size(), 1u);
}

}  // namespace
}  // namespace tts
}  // namespace speech
