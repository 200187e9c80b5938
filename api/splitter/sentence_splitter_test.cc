// The splitter on texts whose sentences a reader can count: where it cuts,
// where it must not (abbreviations, initials, numbers, URLs, addresses,
// lower-case continuations), Japanese full-width ends and brackets, blank
// lines, and that no character is lost; long sentences cut at clause marks,
// then words (at spaces, or at the word starts of an analysis), then
// characters, within the bound; a text that comes in pieces cut as the
// whole text, and a pause of the input ending a line's sentence.
#include "api/splitter/sentence_splitter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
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

// Appends the sentences the splitter has decided.
void Take(SentenceSplitter* splitter, std::vector<std::string>* sentences) {
  for (std::string s; splitter->Next(&s);) sentences->push_back(s);
}

// Whether every sentence is within `max_bytes` and starts and ends on a
// character boundary.
void ExpectBounded(const std::vector<std::string>& sentences, size_t max_bytes,
                   const std::string& name) {
  for (const std::string& sentence : sentences) {
    EXPECT_LE(sentence.size(), max_bytes) << name << ": " << sentence;
    EXPECT_NE(static_cast<unsigned char>(sentence.front()) & 0xC0, 0x80) << name;
    size_t last = sentence.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(sentence[last]) & 0xC0) == 0x80) --last;
    const unsigned char lead = static_cast<unsigned char>(sentence[last]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_EQ(sentence.size() - last, length) << name << ": a character cut in " << sentence;
  }
}

TEST(SentenceSplitterTest, LongSentencesAreCutWithinTheBound) {
  struct Case {
    const char* name;
    size_t max_bytes;
    const char* text;
    const char* sentences;
  };
  const Case cases[] = {
      {"short sentences stay whole", 20, "One two. Three four.", "[One two.][Three four.]"},
      {"at the last comma within the bound", 24, "one two, three four, five six seven",
       "[one two, three four,][five six seven]"},
      {"semicolon and colon", 16, "alpha; beta: gamma delta", "[alpha; beta:][gamma delta]"},
      {"a comma inside a number is no clause mark", 10, "3,000 and 4,500 more",
       "[3,000 and][4,500 more]"},
      {"dashes between spaces", 16, "one two - three -- four five", "[one two -][three --][four five]"},
      {"a hyphen inside a word is none", 12, "well-known long-term plans", "[well-known][long-term][plans]"},
      {"em dash", 20, "one two\u2014three four five", "[one two\u2014][three four five]"},
      {"words when no clause mark", 11, "aaa bbb ccc ddd eee", "[aaa bbb ccc][ddd eee]"},
      {"a word longer than the bound", 4, "abcdefghij", "[abcd][efgh][ij]"},
      {"characters of a long word stay whole", 8, "\u3042\u3044\u3046\u3048\u304a",
       "[\u3042\u3044][\u3046\u3048][\u304a]"},
      {"japanese comma", 18, "\u4eca\u65e5\u3001\u660e\u65e5\u3001\u6bce\u65e5",
       "[\u4eca\u65e5\u3001\u660e\u65e5\u3001][\u6bce\u65e5]"},
      // Japanese without clause marks and without word starts: at the
      // last character within the bound.
      {"japanese without word starts", 36, "家族と公園へ出かけてコーヒーを飲みました",
       "[家族と公園へ出かけてコー][ヒーを飲みました]"},
      {"a space within japanese", 22, "家族と出かけ abc def", "[家族と出かけ abc][def]"},
      {"a sentence end beyond the bound", 10, "aaa bbb ccc. Ddd", "[aaa bbb][ccc.][Ddd]"},
      {"the bound at a space", 7, "abc def ghi", "[abc def][ghi]"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> sentences = SplitSentences(c.text, c.max_bytes);
    EXPECT_EQ(Joined(sentences), c.sentences) << c.name;
    ExpectBounded(sentences, c.max_bytes, c.name);
  }
}

// Word starts of a dictionary: at each position the longest word of
// `words` that starts there (else one character), as a left-to-right
// analysis makes them.
WordStarts LongestWords(std::vector<std::string> words) {
  return [words](std::string_view text) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
      if (at > 0) starts.push_back(at);
      size_t length = 1;
      while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
        ++length;
      }
      for (const std::string& word : words) {
        if (word.size() > length && text.substr(at, word.size()) == word) length = word.size();
      }
      at += length;
    }
    return starts;
  };
}

// Long sentences without spaces cut at the word starts they are given: the
// last within the bound, never inside a word that crosses the bound (the
// analysis looks past it), and only where the text before and after, each
// analysed alone, keeps its words.
TEST(SentenceSplitterTest, LongSentencesAreCutAtWordStarts) {
  const WordStarts family = LongestWords(
      {"家族", "と", "公園", "へ", "出かけ", "て", "コーヒー", "を", "飲み", "ました"});
  // An analysis that splits "aabb" but not "aabbcc" there: a cut at 4
  // would change the words before it.
  const WordStarts context = [](std::string_view text) -> std::vector<size_t> {
    if (text == "aabbcc") return {2, 4};
    if (text == "aabb") return {1, 2};
    if (text == "bbcc") return {2};
    return {};
  };
  struct Case {
    const char* name;
    size_t max_bytes;
    const WordStarts* starts;
    const char* text;
    const char* sentences;
  };
  const WordStarts milky_way = LongestWords({"空", "に", "天の川", "天", "の", "川", "を", "見た"});
  const Case cases[] = {
      {"the last word start within the bound", 45, &family,
       "家族と公園へ出かけてコーヒーを飲みました", "[家族と公園へ出かけてコーヒーを][飲みました]"},
      {"a word across the bound stays whole", 12, &milky_way, "空に天の川を見た",
       "[空に][天の川を][見た]"},
      {"a start where the words before change is passed over", 4, &context, "aabbcc",
       "[aa][bbcc]"},
      {"a clause mark comes first", 30, &family, "家族と、公園へ出かけて", "[家族と、][公園へ出かけて]"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> sentences = SplitSentences(c.text, c.max_bytes, *c.starts);
    EXPECT_EQ(Joined(sentences), c.sentences) << c.name;
    ExpectBounded(sentences, c.max_bytes, c.name);
  }
}

// A text of any length without sentence ends: pieces within the bound, as
// long as it allows, nothing lost.
TEST(SentenceSplitterTest, PlainTextOfAnyLengthFitsTheBound) {
  std::string text;
  for (int i = 0; i < 11000; ++i) text += (i % 17 == 16 ? "word, " : "word ");
  for (const size_t bound : {40, 500, 65000}) {
    const std::vector<std::string> sentences = SplitSentences(text, bound);
    ExpectBounded(sentences, bound, "plain text");
    EXPECT_LE(sentences.size(), text.size() / (bound / 2) + 1) << bound;
    std::string joined;
    for (const std::string& sentence : sentences) joined += sentence + " ";
    EXPECT_EQ(joined, text) << bound;
  }
}

// The sentences of a text that comes in pieces are those of the whole text,
// however it is cut (a byte at a time cuts inside characters and runs of
// marks).
TEST(SentenceSplitterTest, PiecesGiveTheSentencesOfTheWholeText) {
  const std::string texts[] = {
      "He said \"stop.\" Then (Later.) \"Why?\" she asked. Mr. Smith met Dr. Jones.",
      "Title\n\nFirst line\nsecond line\n \nLast. Yes.No. Maybe",
      "\u3048\u3063\uff01\uff1f\uff08\u7b11\uff09\u672c\u5f53\u3002\u300c\u3084\u3081\u3066\u3002"
      "\u300d\u3068\u8a00\u3063\u305f\u3002 \u6b21",
      "one two, three four, five six seven eight nine ten eleven twelve. Thirteen",
      // Word starts of Japanese at and across the bound.
      "家族と公園へ出かけて美味しいお弁当を食べながら楽しい時間を過ごしました",
  };
  const WordStarts none;
  const WordStarts words = LongestWords({"家族", "公園", "出かけ", "美味しい", "弁当", "食べ", "ながら"});
  for (const std::string& text : texts) {
    for (const size_t bound : {0, 24}) {
      for (const WordStarts* starts : {&none, &words}) {
        for (const size_t piece : {1, 2, 3, 7}) {
          SentenceSplitter splitter(bound, *starts);
          std::vector<std::string> sentences;
          for (size_t at = 0; at < text.size(); at += piece) {
            splitter.Add(text.substr(at, piece));
            Take(&splitter, &sentences);
          }
          splitter.Finish();
          Take(&splitter, &sentences);
          EXPECT_EQ(Joined(sentences), Joined(SplitSentences(text, bound, *starts)))
              << text << " in pieces of " << piece << ", bound " << bound
              << (starts == &words ? ", with word starts" : "");
        }
      }
    }
  }
}

// A sentence is handed out as soon as what follows decides it; a pause of
// the input ends a sentence whose mark ends the line.
TEST(SentenceSplitterTest, SentencesComeAsTheTextArrives) {
  struct Case {
    const char* name;
    const char* text;
    const char* before_pause;
    const char* after_pause;
  };
  const Case cases[] = {
      {"decided by the next capital", "One. Two", "[One.]", "[One.]"},
      {"a line ending with a mark", "Hello there.\n", "", "[Hello there.]"},
      {"a mark without a line end waits", "Hello there.", "", ""},
      {"an abbreviation at the line end waits", "I saw Dr.\n", "", ""},
      {"a line without a mark waits", "Hello there\n", "", ""},
      {"a blank line", "Title\n\n", "[Title]", "[Title]"},
      {"a full-width end at a pause", "\u4eca\u65e5\u3002", "", "[\u4eca\u65e5\u3002]"},
      {"a full-width end and a line end", "\u4eca\u65e5\u3002\n", "[\u4eca\u65e5\u3002]",
       "[\u4eca\u65e5\u3002]"},
  };
  for (const Case& c : cases) {
    SentenceSplitter splitter;
    splitter.Add(c.text);
    std::vector<std::string> sentences;
    Take(&splitter, &sentences);
    EXPECT_EQ(Joined(sentences), c.before_pause) << c.name;
    splitter.Pause();
    Take(&splitter, &sentences);
    EXPECT_EQ(Joined(sentences), c.after_pause) << c.name;
  }
}

// Texts drawn from pieces that steer every rule, split whole and in random
// pieces under random bounds: the same sentences both ways, each within the
// bound, no character lost.
TEST(SentenceSplitterTest, RandomTextsKeepEveryProperty) {
  const char* const pieces[] = {"a",  "Bc", " ",  "\n", ".",  "!",  "?",  ",",  ";",  " - ",
                                "\"", "(",  ")",  "Dr", "3",  "U.S.", "\u3002", "\uff01",
                                "\u300c", "\u300d", "\u3001", "\u3042", "\u2014", "\n\n",
                                "\u516c", "\u30b3", "\u3092", "\u304a"};  // 公 コ を お
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const uint32_t length = next(120);
    for (uint32_t i = 0; i < length; ++i) text += pieces[next(sizeof(pieces) / sizeof(pieces[0]))];
    const size_t bound = next(3) == 0 ? 0 : 4 + next(40);
    const std::vector<std::string> whole = SplitSentences(text, bound);
    SentenceSplitter splitter(bound);
    std::vector<std::string> pieced;
    for (size_t at = 0; at < text.size();) {
      const size_t n = 1 + next(9);
      splitter.Add(text.substr(at, n));
      Take(&splitter, &pieced);
      at += n;
    }
    splitter.Finish();
    Take(&splitter, &pieced);
    SCOPED_TRACE(text + " bound " + std::to_string(bound));
    EXPECT_EQ(Joined(pieced), Joined(whole));
    if (bound > 0) ExpectBounded(whole, bound, "random");
    std::string kept, original;
    for (const std::string& sentence : whole) {
      EXPECT_FALSE(sentence.empty());
      for (char c : sentence) {
        if (!std::isspace(static_cast<unsigned char>(c))) kept += c;
      }
    }
    for (char c : text) {
      if (!std::isspace(static_cast<unsigned char>(c))) original += c;
    }
    EXPECT_EQ(kept, original);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
