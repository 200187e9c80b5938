#include "speech/tts/engine/textnorm/english_text.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace speech {
namespace tts {
namespace {

// One UTF-8 character: its code point and byte length; an ill-formed
// sequence reads as one byte with code point -1.
struct Character {
  int32_t code_point;
  size_t length;
};

Character Decode(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  int32_t code_point = 0;
  int32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return {-1, 1};
  }
  if (i + length > text.size()) return {-1, 1};
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {-1, 1};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {-1, 1};
  }
  return {code_point, length};
}

bool IsApostrophe(int32_t code_point) {
  return code_point == 0x2019 || code_point == 0x02BC;
}

bool IsDigitAt(const std::string& text, size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// The vulgar fractions of Latin-1 and of the number forms.
struct Fraction {
  int32_t code_point;
  const char* digits;
};
const Fraction kFractions[] = {
    {0x00BC, "1/4"},  {0x00BD, "1/2"}, {0x00BE, "3/4"}, {0x2150, "1/7"}, {0x2151, "1/9"},
    {0x2152, "1/10"}, {0x2153, "1/3"}, {0x2154, "2/3"}, {0x2155, "1/5"}, {0x2156, "2/5"},
    {0x2157, "3/5"},  {0x2158, "4/5"}, {0x2159, "1/6"}, {0x215A, "5/6"}, {0x215B, "1/8"},
    {0x215C, "3/8"},  {0x215D, "5/8"}, {0x215E, "7/8"}, {0x2189, "0/3"},
};

// What the grammars read for the character at `i` of `text`, after
// `grammar_text` (what they read of the text before it); false when they
// read the character itself.
bool GrammarReplacement(const std::string& text, size_t i, const Character& c,
                        const std::string& grammar_text, std::string* replacement) {
  if (IsApostrophe(c.code_point)) {
    *replacement = "'";
    return true;
  }
  // A fraction right after another one ("½½") comes after its digits.
  const bool digit_before = !grammar_text.empty() && IsDigitAt(grammar_text, grammar_text.size() - 1);
  const bool digit_after = IsDigitAt(text, i + c.length);
  if (c.code_point == 0x2044) {  // the fraction slash: "1⁄2"
    if (!digit_before || !digit_after) return false;
    *replacement = "/";
    return true;
  }
  for (const Fraction& fraction : kFractions) {
    if (fraction.code_point != c.code_point) continue;
    *replacement = std::string(digit_before ? " " : "") + fraction.digits + (digit_after ? " " : "");
    return true;
  }
  return false;
}

// The token parser's positions in a piece of text: its bytes below 0xC0.
uint32_t Positions(const std::string& text, size_t begin, size_t length) {
  uint32_t positions = 0;
  for (size_t k = begin; k < begin + length; ++k) {
    if (static_cast<unsigned char>(text[k]) < 0xC0) ++positions;
  }
  return positions;
}

// Base letters of the Latin letters with diacritics, one character per code
// point from `first` on; '?' where the letter has no one-letter base (the
// exceptions below) or is no letter (×, ÷).
struct FoldRange {
  int32_t first;
  const char* letters;
};
const FoldRange kFoldRanges[] = {
    {0x00C0,
     "AAAAAA?CEEEEIIII?NOOOOO??UUUUY??aaaaaa?ceeeeiiii?nooooo??uuuuy?y"
     "AaAaAaCcCcCcCcDd??EeEeEeEeEeGgGgGgGgHh??IiIiIiIiI???JjKk?LlLlLl?"
     "???NnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTt??UuUuUuUuUuUuWwYyYZzZzZz?"},
    {0x1E00,
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
     "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
     "WwWwWwWwWwXxXxYyZzZzZzhtwy??????AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
     "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy??????"},
};

// Letters spelled otherwise: ligatures, letters whose stroke is no
// combining mark, and ñ as it is read.
struct FoldException {
  int32_t code_point;
  const char* letters;
};
const FoldException kFoldExceptions[] = {
    {0x00C6, "AE"}, {0x00D0, "D"},  {0x00D1, "NY"}, {0x00D8, "O"},  {0x00DE, "TH"},
    {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00F0, "d"},  {0x00F1, "ny"}, {0x00F8, "o"},
    {0x00FE, "th"}, {0x0110, "D"},  {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},
    {0x0131, "i"},  {0x0132, "IJ"}, {0x0133, "ij"}, {0x013F, "L"},  {0x0140, "l"},
    {0x0141, "L"},  {0x0142, "l"},  {0x0149, "n"},  {0x014A, "NG"}, {0x014B, "ng"},
    {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"},  {0x0167, "t"},  {0x017F, "s"},
    {0x1E9E, "SS"},
};

// The letters a Latin letter with a diacritic folds to; false for any
// other character.
bool FoldedLetters(int32_t code_point, std::string* letters) {
  for (const FoldException& exception : kFoldExceptions) {
    if (exception.code_point == code_point) {
      *letters = exception.letters;
      return true;
    }
  }
  for (const FoldRange& range : kFoldRanges) {
    const int32_t size = static_cast<int32_t>(std::strlen(range.letters));
    if (code_point < range.first || code_point >= range.first + size) continue;
    const char letter = range.letters[code_point - range.first];
    if (letter == '?') return false;
    *letters = std::string(1, letter);
    return true;
  }
  return false;
}

bool IsCombiningMark(int32_t code_point) {
  return code_point >= 0x0300 && code_point <= 0x036F;
}

}  // namespace

EnglishGrammarText::EnglishGrammarText(const std::string& text) {
  text_.reserve(text.size());
  // Boundaries of the grammar text in its positions, and the original
  // boundaries they map to.
  std::vector<uint32_t> starts = {0};
  std::vector<uint32_t> ends = {0};
  uint32_t original = 0;
  bool replaced = false;
  std::string replacement;
  for (size_t i = 0; i < text.size();) {
    const Character c = Decode(text, i);
    const uint32_t original_positions = Positions(text, i, c.length);
    if (GrammarReplacement(text, i, c, text_, &replacement)) {
      replaced = true;
      text_ += replacement;
      // Inside the replacement a span widens to the whole character.
      for (size_t k = 1; k < replacement.size(); ++k) {
        starts.push_back(original);
        ends.push_back(original + original_positions);
      }
      original += original_positions;
      starts.push_back(original);
      ends.push_back(original);
    } else {
      text_.append(text, i, c.length);
      for (uint32_t k = 0; k < original_positions; ++k) {
        ++original;
        starts.push_back(original);
        ends.push_back(original);
      }
    }
    i += c.length;
  }
  if (replaced) {
    start_ = std::move(starts);
    end_ = std::move(ends);
  }
}

void EnglishGrammarText::MapSpan(uint32_t* start, uint32_t* end) const {
  if (start_.empty()) return;
  const auto map = [](const std::vector<uint32_t>& boundaries, uint32_t boundary) {
    const uint32_t last = static_cast<uint32_t>(boundaries.size() - 1);
    return boundary <= last ? boundaries[boundary] : boundaries[last] + (boundary - last);
  };
  // The end as the boundary after it (0 for the empty span at 0, whose end
  // wrapped).
  const uint32_t end_boundary = *end + 1;
  *start = map(start_, *start);
  *end = map(end_, end_boundary) - 1;
}

std::string EnglishLexiconSpelling(const std::string& spelling) {
  std::string folded;
  folded.reserve(spelling.size());
  std::string letters;
  for (size_t i = 0; i < spelling.size();) {
    const Character c = Decode(spelling, i);
    if (IsApostrophe(c.code_point)) {
      folded += '\'';
    } else if (FoldedLetters(c.code_point, &letters)) {
      folded += letters;
    } else if (!IsCombiningMark(c.code_point)) {
      folded.append(spelling, i, c.length);
    }
    i += c.length;
  }
  return folded;
}

}  // namespace tts
}  // namespace speech
