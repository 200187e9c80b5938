/*
 * Converts between text and numbers, and splits, trims, quotes, escapes and searches strings. Most
 * functions are independent and keep no state; they either return a new string or edit the one
 * passed by pointer. The shared work sits in a few local helpers: Format prints numbers, Join
 * glues lists, and two splitters differ in whether they keep empty pieces. Which splitter a
 * function uses decides what doubled separators mean for its callers.
 */
#include "speech/sonel/engine/common/core/string_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "strings/numbers.h"

namespace speech {
namespace sonel {
namespace string_utils {
namespace {

// Every number is formatted through a buffer of this size.
constexpr int kNumberBuffer = 1000;

// The attribute lets the compiler check the arguments against the format string; it stands on a
// separate declaration because GCC does not accept it on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[kNumberBuffer];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text at 999 characters and ends it with a null, so a long result is
  // shortened and does not overrun the buffer.
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

std::string Join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// Empty pieces are dropped, so leading, trailing and doubled separators leave no trace: ",a,,b"
// split at commas gives "a" and "b".
template <typename IsSeparator>
std::vector<std::string> SplitWhere(const std::string& text, IsSeparator is_separator) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (is_separator(c)) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The pieces between single separators, empty ones kept.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
  // "a,,b" gives "a", "" and "b", and an empty text gives one empty piece, so the result has one
  // piece more than there are separators.
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

std::string Stripped(const std::string& text) {
  std::string copy = text;
  StripWhitespace(&copy);
  return copy;
}

}  // namespace

std::string ToString(int value) { return Format("%d", value); }
// The value is printed as a number: 65 gives "65", not "A".
std::string ToString(unsigned char value) { return Format("%u", value); }
std::string ToString(long long value) {
  char buffer[kNumberBuffer];
  FastInt64ToBufferLeft(value, buffer);
  return buffer;
}

std::string ToString(unsigned long long value) {
  char buffer[kNumberBuffer];
  FastUInt64ToBufferLeft(value, buffer);
  return buffer;
}
// %f prints six decimals, so 0.5 becomes "0.500000"; the overloads with a precision choose another
// number.
std::string ToString(float value) { return Format("%f", value); }
std::string ToString(double value) { return Format("%f", value); }
std::string ToString(float value, int precision) { return Format("%.*f", precision, value); }
std::string ToString(double value, int precision) { return Format("%.*f", precision, value); }
std::string EToString(float value) { return Format("%e", value); }

std::string ToString(const std::vector<std::string>& items, const std::string& separator) {
  return Join(items, separator);
}

std::string UnSplitString(const std::vector<std::string>& items) { return Join(items, " "); }

bool IsInt(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const long long value = strtoll(start, &end, 10);
  // The whole text must be consumed: "12x" fails at the x, and the length comparison catches a
  // null character inside the string. strtoll skips leading white space, so " 12" passes while "12
  // " does not.
  if (*end != '\0' || static_cast<size_t>(end - start) != text.size()) return false;
  // Values at or beyond the 32-bit limits are what a saturating 32-bit
  // reading cannot tell from an overflow.
  return value > INT_MIN && value < INT_MAX;
}

bool IsDouble(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  // Whatever strtod reads counts as a number, which includes exponents such as "1e5" and the words
  // "inf" and "nan".
  strtod(start, &end);
  return *end == '\0' && static_cast<size_t>(end - start) == text.size();
}

int ToInt(const std::string& text) {
  // Parsing in 64 bits lets the range be tested afterwards: "3000000000" becomes 2147483647.
  // Trailing text is ignored, so "12ab" gives 12, and text without a leading number gives 0.
  const long long value = strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int64_t ToInt64(const std::string& text) { return strtoll(text.c_str(), nullptr, 10); }
double ToDouble(const std::string& text) { return strtod(text.c_str(), nullptr); }
float ToFloat(const std::string& text) { return static_cast<float>(strtod(text.c_str(), nullptr)); }

bool ToBool(const std::string& text) {
  const std::string lower = ToLower(text);
  // Anything else is false, including "1" and "yes"; case does not matter.
  return lower == "t" || lower == "true";
}

std::vector<float> ToFloatVector(const std::string& text) {
  std::vector<float> values;
  // Pieces keep their place even when empty, and strtod reads an empty one as 0: "1  2" with two
  // spaces gives 1, 0, 2.
  for (const std::string& piece : SplitKeepingEmpty(Stripped(text), ' ')) {
    values.push_back(static_cast<float>(strtod(piece.c_str(), nullptr)));
  }
  return values;
}

std::vector<int> ToIntVector(const std::string& text, char separator) {
  std::vector<int> values;
  // As with the floats, "1,,3" split at commas gives 1, 0, 3. Stripping first keeps outer blanks
  // from adding zeros when the separator is a space.
  for (const std::string& piece : SplitKeepingEmpty(Stripped(text), separator)) {
    values.push_back(atoi(piece.c_str()));
  }
  return values;
}

std::vector<char> ToCharVector(const std::string& text) {
  return std::vector<char>(text.begin(), text.end());
}

std::string ToLower(const std::string& text) {
  std::string out = text;
  // The cast matters for bytes above 127: tolower is undefined for a negative char other than EOF.
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string ToUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsNewline(char c) { return c == '\n' || c == '\r'; }

// Line ends are removed at the back but not at the front, so "\n a \n" becomes "\n a".
void StripWhitespace(std::string* text) {
  size_t begin = 0;
  while (begin < text->size() && IsSpace((*text)[begin])) ++begin;
  size_t end = text->size();
  while (end > begin && (IsSpace((*text)[end - 1]) || IsNewline((*text)[end - 1]))) --end;
  *text = text->substr(begin, end - begin);
}

void StripQuotes(std::string* text) {
  if (!text->empty() && text->front() == '"') text->erase(0, 1);
  // Emptiness is tested again because the line above may have removed the sole character. The two
  // ends are handled separately, so an unpaired quote is removed as well.
  if (!text->empty() && text->back() == '"') text->pop_back();
}

void StripQuoteMarks(std::string* text, const std::string& marks) {
  // The size test keeps a lone mark from counting as both its opening and its closing one. Unlike
  // StripQuotes, this needs the same mark at both ends.
  if (text->size() >= 2 && text->front() == text->back() &&
      marks.find(text->front()) != std::string::npos) {
    *text = text->substr(1, text->size() - 2);
  }
}

void TrimSingleQuote(std::string* text, bool front) {
  if (text->empty()) return;
  if (front && text->front() == '\'') text->erase(0, 1);
  if (!front && text->back() == '\'') text->pop_back();
}

std::string QuoteString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Backslashes are escaped along with quotes, so that UnescapeString can tell an escaping
    // backslash from a literal one.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string UnescapeString(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      if (i + 1 == text.size()) break;  // a lone final backslash
      // Other sequences stay as they are: a backslash followed by n keeps both characters.
      if (text[i + 1] == '"' || text[i + 1] == '\\') {
        // Stepping over the escaped character keeps it from starting an escape of its own, so four
        // backslashes become two.
        out += text[++i];
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool IsUnescapedQuote(const std::string& text, int pos) {
  if (pos < 0 || static_cast<size_t>(pos) >= text.size() || text[pos] != '"') return false;
  int backslashes = 0;
  for (int i = pos - 1; i >= 0 && text[i] == '\\'; --i) ++backslashes;
  // Backslashes pair up from the left, so an even run escapes itself and leaves the quote bare:
  // one backslash before it escapes it, two do not.
  return backslashes % 2 == 0;
}

void EscapeStringInPlace(std::string* text, const std::string& chars) {
  if (text->find_first_of(chars) == std::string::npos) return;
  std::string out;
  for (char c : *text) {
    // A backslash already in the text is doubled only when chars contains it, so callers who need
    // to reverse the escaping must list it.
    if (chars.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  *text = out;
}

std::string EscapeString(const std::string& text, const std::string& chars) {
  std::string out = text;
  EscapeStringInPlace(&out, chars);
  return out;
}

std::vector<std::string> SplitString(const std::string& text, char separator) {
  return SplitWhere(text, [separator](char c) { return c == separator; });
}

std::vector<std::string> SplitString(const std::string& text, const std::string& separators) {
  // separators is a set of characters, not one long separator: "a, b" split with ", " gives "a"
  // and "b".
  return SplitWhere(text, [&separators](char c) { return separators.find(c) != std::string::npos; });
}

std::vector<std::string> SplitBracketedString(const std::string& text, char separator) {
  std::string bare = text;
  // Braces go wherever they stand, so nesting is flattened: "{a,{b,c}}" gives a, b and c.
  remove(&bare, '{');
  remove(&bare, '}');
  return SplitString(bare, separator);
}

std::vector<std::string> SplitQuotedStrings(const std::string& text) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('"', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;  // unmatched final quote
    // Text outside the quotes is ignored and an empty pair gives an empty piece. Backslashes have
    // no meaning here, so an escaped quote still ends a piece.
    pieces.push_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return pieces;
}

// Without a match, find returns npos and substr yields the whole text. For "a/b/c" and '/', before
// gives "a" and rbefore gives "a/b".
std::string before(const std::string& text, char c) { return text.substr(0, text.find(c)); }
std::string before(const std::string& text, const std::string& s) {
  return text.substr(0, text.find(s));
}
std::string rbefore(const std::string& text, char c) { return text.substr(0, text.rfind(c)); }
std::string rbefore(const std::string& text, const std::string& s) {
  return text.substr(0, text.rfind(s));
}

std::string after(const std::string& text, char c) {
  const size_t pos = text.find(c);
  // A missing separator gives an empty string here, where before returns everything. The test is
  // needed because npos + 1 wraps to 0 and would return the full text.
  return pos == std::string::npos ? std::string() : text.substr(pos + 1);
}

std::string after(const std::string& text, const std::string& s) {
  const size_t pos = text.find(s);
  return pos == std::string::npos ? std::string() : text.substr(pos + s.size());
}

bool contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }
bool contains(const std::string& text, const std::string& s) {
  return text.find(s) != std::string::npos;
}

// Calling front or back on an empty std::string is undefined, so 0 stands for no character.
char front(const std::string& text) { return text.empty() ? 0 : text.front(); }
char back(const std::string& text) { return text.empty() ? 0 : text.back(); }

void insert(std::string* text, int pos, char c) { insert(text, pos, std::string(1, c)); }

void insert(std::string* text, int pos, const std::string& s) {
  // Negative positions are handled before the cast, which would turn them into huge values and
  // insert at the end. Position 99 in "abc" becomes 3.
  const size_t at = pos < 0 ? 0 : std::min(static_cast<size_t>(pos), text->size());
  text->insert(at, s);
}

void remove(std::string* text, char c) {
  std::string out;
  for (char x : *text) {
    if (x != c) out += x;
  }
  *text = out;
}

void gsub(std::string* text, const std::string& from, const std::string& to) {
  // An empty pattern matches at any position, so the loop would not end.
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text->find(from, pos)) != std::string::npos) {
    text->replace(pos, from.size(), to);
    // Moving past the replacement keeps it from being searched again: turning "a" into "aa" would
    // otherwise go on forever.
    pos += to.size();
  }
}

void StringListToDict(const std::vector<std::string>& items, StringHashMap<bool>* dictionary,
                      bool value) {
  // An item already in the dictionary gets the new value, duplicates collapse into one entry, and
  // entries not named in items stay.
  for (const std::string& item : items) (*dictionary)[item] = value;
}

}  // namespace string_utils
}  // namespace sonel
}  // namespace speech
