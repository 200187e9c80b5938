// English text as the grammars and the lexicon spell it: the replaced
// characters, the spans mapped back to the text, and the folding of every
// Latin letter with a diacritic against its canonical decomposition.
#include "speech/tts/engine/textnorm/english_text.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"

namespace speech {
namespace tts {
namespace {

std::string Utf8(int32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

TEST(EnglishGrammarTextTest, TheGrammarsReadApostrophesAndFractionsInAscii) {
  const struct {
    const char* text;
    const char* grammar_text;
  } cases[] = {
      {"I don\xe2\x80\x99t know", "I don't know"},  // U+2019
      {"I\xca\xbcm here", "I'm here"},              // U+02BC
      {"\xc2\xbd cup", "1/2 cup"},
      {"1\xc2\xbd cups", "1 1/2 cups"},  // a mixed number
      {"\xc2\xbd" "5", "1/2 5"},         // never one number with the next digits
      {"\xc2\xbd\xc2\xbd 1\xc2\xbd\xe2\x85\x93" "2", "1/2 1/2 1 1/2 1/3 2"},  // nor the next fraction
      {"\xc2\xbc \xc2\xbe \xe2\x85\x93 \xe2\x85\x94 \xe2\x85\x92 \xe2\x85\x9e \xe2\x86\x89",
       "1/4 3/4 1/3 2/3 1/10 7/8 0/3"},
      {"1\xe2\x81\x84" "2 inch", "1/2 inch"},        // a fraction slash between digits
      {"a\xe2\x81\x84" "b", "a\xe2\x81\x84" "b"},    // elsewhere it stays
      {"caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d", "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d"},
      {"\xff\xe2\x80", "\xff\xe2\x80"},  // ill-formed UTF-8 stays
  };
  for (const auto& c : cases) {
    const EnglishGrammarText text(c.text);
    EXPECT_EQ(text.text(), c.grammar_text) << c.text;
    EXPECT_EQ(text.changed(), std::string(c.text) != c.grammar_text) << c.text;
  }
}

// Positions count the bytes below 0xC0: in "a’b ½" a 0, ’ 1-2, b 3, the
// space 4, ½ 5; in its grammar text "a'b 1/2" one per byte.
TEST(EnglishGrammarTextTest, SpansMapBackToTheText) {
  const EnglishGrammarText text("a\xe2\x80\x99" "b \xc2\xbd");
  ASSERT_EQ(text.text(), "a'b 1/2");
  const struct {
    uint32_t start, end;
    uint32_t original_start, original_end;
  } cases[] = {
      {0, 2, 0, 3},                  // a'b: the apostrophe's two positions inside
      {1, 1, 1, 2},                  // the apostrophe alone
      {4, 6, 5, 5},                  // 1/2 is the one position of ½
      {5, 5, 5, 5},                  // a span inside a replacement covers it
      {3, 3, 4, 4},                  // the space
      {7, 8, 6, 7},                  // past the end: the same distance
      {0, UINT32_MAX, 0, UINT32_MAX},  // the empty span at 0
  };
  for (const auto& c : cases) {
    uint32_t start = c.start;
    uint32_t end = c.end;
    text.MapSpan(&start, &end);
    EXPECT_EQ(start, c.original_start) << c.start << "-" << c.end;
    EXPECT_EQ(end, c.original_end) << c.start << "-" << c.end;
  }
  // Nothing replaced: spans stay.
  const EnglishGrammarText plain("caf\xc3\xa9");
  uint32_t start = 0, end = 3;
  plain.MapSpan(&start, &end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

// Texts of pieces in every order: the whole grammar text maps to the whole
// text, and spans keep their order.
TEST(EnglishGrammarTextTest, SpansOfAnyMixOfPiecesStayInOrder) {
  const char* pieces[] = {"a", "7", " ", "\xe2\x80\x99", "\xca\xbc", "\xc2\xbd", "\xe2\x85\x9e",
                          "\xe2\x81\x84", "\xc3\xa9", "\xff", "\xe2\x80"};
  const int count = sizeof(pieces) / sizeof(pieces[0]);
  const auto positions = [](const std::string& text) {
    uint32_t n = 0;
    for (char c : text) n += static_cast<unsigned char>(c) < 0xC0;
    return n;
  };
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b < count; ++b) {
      for (int c = 0; c < count; ++c) {
        const std::string original = std::string(pieces[a]) + pieces[b] + pieces[c];
        const EnglishGrammarText text(original);
        const uint32_t n = positions(text.text());
        uint32_t start = 0, end = n - 1;
        text.MapSpan(&start, &end);
        EXPECT_EQ(start, 0u) << original;
        EXPECT_EQ(end, positions(original) - 1) << original;
        uint32_t previous_end = 0;
        for (uint32_t p = 0; p < n; ++p) {
          uint32_t s = p, e = p;
          text.MapSpan(&s, &e);
          EXPECT_LE(s, e + 1) << original << " " << p;
          EXPECT_GE(e + 1, previous_end) << original << " " << p;
          previous_end = e + 1;
        }
      }
    }
  }
}

TEST(EnglishLexiconSpellingTest, WordsAsTheLexiconSpellsThem) {
  const struct {
    const char* spelling;
    const char* lexicon_spelling;
  } cases[] = {
      {"caf\xc3\xa9", "cafe"},
      {"CAF\xc3\x89", "CAFE"},
      {"cafe\xcc\x81", "cafe"},  // a combining acute accent
      {"na\xc3\xafve", "naive"},
      {"r\xc3\xa9sum\xc3\xa9", "resume"},
      {"cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e", "creme brulee"},
      {"jalape\xc3\xb1o", "jalapenyo"},  // ñ as it is read
      {"ca\xc3\xb1on", "canyon"},
      {"don\xe2\x80\x99t", "don't"},
      {"I\xca\xbcm", "I'm"},
      {"\xc3\x86sir stra\xc3\x9f" "e \xc5\x93uvre", "AEsir strasse oeuvre"},
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", "Lodz"},
      {"Nguy\xe1\xbb\x85n", "Nguyen"},  // Latin Extended Additional
      {"\xc3\x97 \xc3\xb7", "\xc3\x97 \xc3\xb7"},  // no letters
      {"\xe6\x97\xa5\xe6\x9c\xac \xd0\xb4\xd0\xb0", "\xe6\x97\xa5\xe6\x9c\xac \xd0\xb4\xd0\xb0"},
      {"\xff\xc3", "\xff\xc3"},  // ill-formed UTF-8 stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EnglishLexiconSpelling(c.spelling), c.lexicon_spelling) << c.spelling;
  }
}

// A letter whose canonical decomposition is an ASCII letter and combining
// marks folds to that letter (ñ aside, read "ny").
TEST(EnglishLexiconSpellingTest, LettersFoldToTheirCanonicalBase) {
  int decomposed = 0;
  for (const auto& range : {std::make_pair(0xC0, 0x180), std::make_pair(0x1E00, 0x1F00)}) {
    for (int32_t code_point = range.first; code_point < range.second; ++code_point) {
      if (code_point == 0xD1 || code_point == 0xF1) continue;
      std::string nfd;
      ASSERT_TRUE(IcuUtf8Normalize(NormalizationForm::kNfd, Utf8(code_point), &nfd));
      const bool ascii_letter = !nfd.empty() && std::isalpha(static_cast<unsigned char>(nfd[0])) &&
                                static_cast<unsigned char>(nfd[0]) < 0x80;
      bool only_marks = nfd.size() > 1;
      for (size_t i = 1; i + 1 < nfd.size(); i += 2) {
        // Combining diacritical marks U+0300..U+036F: CC 80..CD AF.
        const int mark = (static_cast<unsigned char>(nfd[i]) << 8) | static_cast<unsigned char>(nfd[i + 1]);
        only_marks = only_marks && mark >= 0xCC80 && mark <= 0xCDAF;
      }
      only_marks = only_marks && nfd.size() % 2 == 1;
      if (!ascii_letter || !only_marks) continue;
      ++decomposed;
      EXPECT_EQ(EnglishLexiconSpelling(Utf8(code_point)), nfd.substr(0, 1))
          << std::hex << code_point;
    }
  }
  EXPECT_GT(decomposed, 300);
}

}  // namespace
}  // namespace tts
}  // namespace speech
