/*
 * Runs tables of messages through the text functions and compares whole output strings, so an
 * extra or lost space fails a case. The tables mix well-formed documents, plain text and broken
 * markup, because each takes a different way: documents are walked, plain text is escaped and
 * wrapped first, and markup that never closes makes the spelling and punctuation functions return
 * their input.
 */
#include "tools/sd_ttsengine/message_text.h"

#include <string>

#include "gtest/gtest.h"

namespace sd_ttsengine {
namespace {

// The DOCTYPE with an internal subset has a '>' inside its brackets, which must not be taken for
// its end. An unclosed comment hides the "<speak>" within it, so the answer is false.
TEST(LooksLikeSsmlTest, Cases) {
  struct Case {
    const char* text;
    bool ssml;
  };
  const Case cases[] = {
      {"<speak>Hi</speak>", true},
      {"  \n<speak>Hi</speak>", true},
      {"<?xml version=\"1.0\"?>\n<speak>Hi</speak>", true},
      {"<!-- a comment --><speak>Hi</speak>", true},
      {"<!DOCTYPE speak PUBLIC \"-//W3C//DTD SYNTHESIS 1.0//EN\" \"s.dtd\">\n<speak/>", true},
      {"<!DOCTYPE speak [ <!ENTITY a \"b\"> ]><speak/>", true},
      {"\xEF\xBB\xBF<speak>Hi</speak>", true},
      {"\xEF\xBB\xBF <?xml version=\"1.0\"?><!-- c --><speak>Hi</speak>", true},
      {"<?xml version=\"1.0\"?>", false},
      {"<!-- unclosed <speak>", false},
      {"Hi <speak>", false},
      {"", false},
      {"<b>Hi</b>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeSsml(c.text), c.ssml) << c.text;
}

// Quotes stay as they are, since they need no escape in element text.
TEST(EscapeXmlTest, EscapesTheMarkupCharacters) {
  EXPECT_EQ(EscapeXml("a<b & c>d \"e\""), "a&lt;b &amp; c&gt;d \"e\"");
}

// A space is put in only where a tag has a word character on both sides. Between "One." and "Two."
// the first tag is followed by '<' and adds none, so the second adds the single space. References
// to zero, to a surrogate or past U+10FFFF stay as written.
TEST(SsmlTextTest, Cases) {
  struct Case {
    const char* document;
    const char* text;
  };
  const Case cases[] = {
      {"<speak>Hello <break time=</speak", "Hello "},
      {"<speak><prosody rate=\"slow\">Hello</speak>", "Hello"},
      {"<speak>a&amp;b &lt;c&gt; &quot;d&apos; &#233;&#xE9; &nbsp;</speak>",
       "a&b <c> \"d' \xC3\xA9\xC3\xA9 &nbsp;"},
      {"<speak><s>One.</s><s>Two.</s></speak>", "One. Two."},
      {"<speak>wor<mark name=\"m\"/>ld</speak>", "wor ld"},
      {"\xEF\xBB\xBF<!-- c --><speak>Hi</speak>", "Hi"},
      {"<speak>&#0; &#xD800; &#99999999;</speak>", "&#0; &#xD800; &#99999999;"},
      {"no markup", "no markup"},
  };
  for (const Case& c : cases) EXPECT_EQ(SsmlText(c.document), c.text) << c.document;
}

TEST(WithPunctuationSpokenTest, Cases) {
  struct Case {
    const char* text;
    const char* mode;
    const char* spoken;
  };
// Joins adjacent literals, so its argument has to be a string literal itself.
#define CHARS(x) "<say-as interpret-as=\"characters\">" x "</say-as>"
  // A spoken character gets a space before its say-as, and after it a space or, for sentence
  // punctuation, the character again. With the text's own space, "Hi, #1." therefore has two
  // spaces before the "#" element. Mode "none" returns plain text without making a document of it.
  const Case cases[] = {
      {"Hi, #1.", "none", "Hi, #1."},
      {"Hi, #1.", "some", "<speak>Hi,  " CHARS("#") " 1.</speak>"},
      {"Hi, (#1).", "most",
       "<speak>Hi,  " CHARS("(") "  " CHARS("#") " 1 " CHARS(")") " .</speak>"},
      {"Hi, #1.", "all", "<speak>Hi " CHARS(",") ",  " CHARS("#") " 1 " CHARS(".") ".</speak>"},
      {"a & b", "some", "<speak>a  " CHARS("&amp;") "  b</speak>"},
      {"<speak>a&amp;b <say-as interpret-as=\"date\">1/2</say-as></speak>", "some",
       "<speak>a " CHARS("&amp;") " b <say-as interpret-as=\"date\">1/2</say-as></speak>"},
      {"<speak>a <break", "all", "<speak>a <break"},
  };
#undef CHARS
  for (const Case& c : cases)
    EXPECT_EQ(WithPunctuationSpoken(c.text, c.mode), c.spoken) << c.text << " " << c.mode;
}

TEST(SpelledTest, Cases) {
  struct Case {
    const char* what;
    const char* text;
    const char* spelled;
  };
#define CHARS(x) "<say-as interpret-as=\"characters\">" x "</say-as>"
  // Every byte of "é" has its high bit set and counts as part of a word, so "été" is not split.
  const Case cases[] = {
      {"plain text becomes a document", "Ab, c", "<speak>" CHARS("Ab") ", " CHARS("c") "</speak>"},
      {"plain text is escaped", "a<b", "<speak>" CHARS("a") "&lt;" CHARS("b") "</speak>"},
      {"entities stay whole", "<speak>a&amp;b</speak>",
       "<speak>" CHARS("a") "&amp;" CHARS("b") "</speak>"},
      {"the words of a document", "<speak>Ab, c</speak>",
       "<speak>" CHARS("Ab") ", " CHARS("c") "</speak>"},
      {"non-ASCII letters are word letters", "<speak>été</speak>", "<speak>" CHARS("été") "</speak>"},
      {"say-as, sub and phoneme say theirs",
       "<speak><sub alias=\"x\">W3C</sub> <say-as interpret-as=\"date\">1/2</say-as></speak>",
       "<speak><sub alias=\"x\">W3C</sub> <say-as interpret-as=\"date\">1/2</say-as></speak>"},
      {"empty elements and comments", "<speak>a<break time=\"1s\"/><!-- c -->b</speak>",
       "<speak>" CHARS("a") "<break time=\"1s\"/><!-- c -->" CHARS("b") "</speak>"},
      {"a quoted > inside a tag", "<speak><mark name=\"a>b\"/>c</speak>",
       "<speak><mark name=\"a>b\"/>" CHARS("c") "</speak>"},
      {"a broken document is left as it is", "<speak>a <break", "<speak>a <break"},
      {"an unclosed comment is left as it is", "<speak>a <!-- b", "<speak>a <!-- b"},
  };
#undef CHARS
  // Prints the description, as several cases have similar texts.
  for (const Case& c : cases) EXPECT_EQ(Spelled(c.text), c.spelled) << c.what;
}

}  // namespace
}  // namespace sd_ttsengine
