/*
 * Provides text helpers that work on UTF-8 held in strings and views: splitting, joining, case,
 * character classes and escaping, with a few random-number calls beside them. Strict decoding goes
 * through DecodeFirst, which SplitFirstChar32 and SplitLastChar32 wrap and on which the iterators,
 * MapChars and the folds are built; each of these decides for itself what a malformed byte means.
 * OneCharLen, CharsLen and SubStringPiece instead trust the lead byte alone and check nothing
 * behind it. Script, form and character-set lookups classify one code point first and then combine
 * the results over a string.
 */
#include "japanese_segmenter/text/util.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ruzen {
namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Lengths and minimum values of the UTF-8 forms by lead byte.
struct Form {
  size_t length;
  char32 lead_mask;
  char32 min;
  char32 max;
};

// Picks the form by the range of the lead byte. A continuation byte (0x80 to 0xBF) and the bytes
// 0xFE and 0xFF cannot start a character, so they are refused and `form` is left unset.
bool FormOfLead(uint8_t lead, Form* form) {
  if (lead < 0x80) *form = {1, 0x7F, 0, 0x7F};
  else if (lead < 0xC0) return false;
  else if (lead < 0xE0) *form = {2, 0x1F, 0x80, 0x7FF};
  else if (lead < 0xF0) *form = {3, 0x0F, 0x800, 0xFFFF};
  else if (lead < 0xF8) *form = {4, 0x07, 0x10000, 0x1FFFFF};
  else if (lead < 0xFC) *form = {5, 0x03, 0x200000, 0x3FFFFFF};
  else if (lead < 0xFE) *form = {6, 0x01, 0x4000000, 0x7FFFFFFF};
  else return false;
  return true;
}

// Decodes one character at the start of [p, p + size): its length, or 0.
size_t DecodeFirst(const char* p, size_t size, char32* c) {
  if (size == 0) return 0;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(p);
  Form form;
  // The size test comes before the loop, so a sequence cut off by the end of the input is refused
  // without reading past it.
  if (!FormOfLead(s[0], &form) || size < form.length) return 0;
  char32 value = s[0] & form.lead_mask;
  for (size_t i = 1; i < form.length; ++i) {
    if (!IsContinuation(s[i])) return 0;
    // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1 and ends as 0x3042.
    value = value << 6 | (s[i] & 0x3F);
  }
  // Refuses overlong forms: C0 80 decodes to 0, below the two-byte minimum of 0x80. `c` is written
  // only after this test, so a failed call leaves it alone.
  if (value < form.min || value > form.max) return 0;
  *c = value;
  return form.length;
}

bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Applies `convert` to each code point; malformed bytes are kept.
template <typename Convert>
void MapChars(std::string* str, Convert convert) {
  // The result is built aside because `rest` is a view into `str`, which must not change until the
  // loop is over.
  std::string out;
  out.reserve(str->size());
  StringPiece rest(*str);
  while (!rest.empty()) {
    char32 c;
    const size_t length = DecodeFirst(rest.data(), rest.size(), &c);
    if (length == 0) {
      out.push_back(rest[0]);
      rest.remove_prefix(1);
      continue;
    }
    Util::UCS4ToUTF8Append(convert(c), &out);
    // UCS4ToUTF8Append writes nothing for code point 0, so an embedded NUL is put back here;
    // without this the string would lose it.
    if (c == 0) out.push_back('\0');
    rest.remove_prefix(length);
  }
  str->swap(out);
}

char32 ToLower(char32 c) {
  // Full-width letters have the same distance of 0x20 between cases as ASCII: 0xFF21 becomes
  // 0xFF41.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xFF21 && c <= 0xFF3A)) return c + 0x20;
  return c;
}

char32 ToUpper(char32 c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xFF41 && c <= 0xFF5A)) return c - 0x20;
  return c;
}

const char* const kBrackets[][2] = {
    {"（", "）"}, {"〔", "〕"}, {"［", "］"}, {"｛", "｝"}, {"〈", "〉"}, {"《", "》"},
    {"「", "」"}, {"『", "』"}, {"【", "】"}, {"〘", "〙"}, {"〚", "〛"},
};

// The iterator is done at the first malformed sequence, so the predicate sees just the characters
// before it. An empty input gives true.
template <typename Predicate>
bool AllChars(StringPiece input, Predicate predicate) {
  for (ConstChar32Iterator it(input); !it.Done(); it.Next()) {
    if (!predicate(it.Get())) return false;
  }
  return true;
}

// `step` (a character, the value so far) over the characters of `str`
// from `start`, until a step returns false; `malformed` at the first
// malformed sequence.
template <typename T, typename Step>
T FoldChars(StringPiece str, T start, T malformed, Step step) {
  T result = start;
  StringPiece rest = str;
  while (!rest.empty()) {
    char32 w;
    // `rest` can be both source and target because SplitFirstChar32 takes its input by value.
    if (!Util::SplitFirstChar32(rest, &w, &rest)) return malformed;
    if (!step(w, &result)) break;
  }
  return result;
}

template <typename Predicate>
bool AnyChar(StringPiece input, Predicate predicate) {
  for (ConstChar32Iterator it(input); !it.Done(); it.Next()) {
    if (predicate(it.Get())) return true;
  }
  return false;
}

bool IsFullWidthKanaSymbol(char32 c) {
  return c == 0x3001 || c == 0x3002 || c == 0x300C || c == 0x300D || c == 0x3099 ||
         c == 0x309A || c == 0x30FB || c == 0x30FC;
}

// Half-width counterparts of the eight characters in IsFullWidthKanaSymbol; 0xFF61 to 0xFF65 stand
// for its three punctuation pairs less one, with the middle dot included.
bool IsHalfWidthKanaSymbol(char32 c) {
  return (c >= 0xFF61 && c <= 0xFF65) || c == 0xFF70 || c == 0xFF9E || c == 0xFF9F;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- Splitting and joining.

void Util::SplitStringUsing(StringPiece str, const char* delim,
                            std::vector<std::string>* output) {
  for (SplitIterator<MultiDelimiter> it(str, delim); !it.Done(); it.Next()) {
    output->push_back(it.Get().as_string());
  }
}

// Stores views rather than copies, so the text they point into has to outlive `output`.
void Util::SplitStringUsing(StringPiece str, const char* delim,
                            std::vector<StringPiece>* output) {
  for (SplitIterator<MultiDelimiter> it(str, delim); !it.Done(); it.Next()) {
    output->push_back(it.Get());
  }
}

void Util::SplitStringAllowEmpty(StringPiece str, const char* delim,
                                 std::vector<std::string>* output) {
  for (SplitIterator<MultiDelimiter, AllowEmpty> it(str, delim); !it.Done(); it.Next()) {
    output->push_back(it.Get().as_string());
  }
}

// Blanks before a field are dropped, those after an unquoted one are kept. The line a, "b""c" x,
// gives three fields: a, then b"c, then an empty one. `input` must not be an element of `output`,
// which is cleared first.
void Util::SplitCSV(const std::string& input, std::vector<std::string>* output) {
  output->clear();
  // Like a C string: an embedded NUL ends the line.
  const char* p = input.c_str();
  const char* const end = p + std::strlen(p);
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    std::string field;
    if (p < end && *p == '"') {
      ++p;
      while (p < end) {
        if (*p == '"') {
          // A doubled quote stands for one quote and stays inside the field, so this test has to
          // come before the one that closes it. A field that is never closed runs to the end of
          // the line.
          if (p + 1 < end && p[1] == '"') {
            field.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field.push_back(*p++);
      }
      while (p < end && *p != ',') ++p;
    } else {
      const char* start = p;
      while (p < end && *p != ',') ++p;
      field.assign(start, p);
    }
    output->push_back(field);
    if (p < end) {
      // At the ',': a last one opens a last, empty field.
      if (p + 1 == end) output->push_back(std::string());
      ++p;
    }
  }
}

// The delimiter goes between items, empty ones included: "a", "" and "b" joined by "," give
// "a,,b".
void Util::JoinStrings(const std::vector<std::string>& input, const char* delim,
                       std::string* output) {
  output->clear();
  for (size_t i = 0; i < input.size(); ++i) {
    if (i > 0) output->append(delim);
    output->append(input[i]);
  }
}

void Util::JoinStringPieces(const std::vector<StringPiece>& input, const char* delim,
                            std::string* output) {
  output->clear();
  for (size_t i = 0; i < input.size(); ++i) {
    if (i > 0) output->append(delim);
    input[i].AppendToString(output);
  }
}

// `s2` must not view the contents of `output`, which are overwritten by `s1` before `s2` is read.
void Util::ConcatStrings(StringPiece s1, StringPiece s2, std::string* output) {
  s1.CopyToString(output);
  s2.AppendToString(output);
}

// The delimiter depends on `output` being non-empty, not on the number of calls: after appending
// an empty string to an empty `output`, the next call still adds no delimiter.
void Util::AppendStringWithDelimiter(StringPiece delim, StringPiece str,
                                     std::string* output) {
  if (!output->empty()) delim.AppendToString(output);
  str.AppendToString(output);
}

void Util::StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                         bool replace_all, std::string* res) {
  res->clear();
  // An empty `oldsub` would be found at every position without moving `start`, and the loop would
  // never end.
  if (oldsub.empty()) {
    s.AppendToString(res);
    return;
  }
  size_t start = 0;
  for (;;) {
    const size_t pos = s.find(oldsub, start);
    if (pos == StringPiece::npos) break;
    res->append(s.data() + start, pos - start);
    newsub.AppendToString(res);
    // The search resumes behind the match, so matches do not overlap and inserted text is not
    // searched again: replacing "aa" by "b" throughout "aaa" gives "ba".
    start = pos + oldsub.size();
    if (!replace_all) break;
  }
  res->append(s.data() + start, s.size() - start);
}

std::string Util::StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The arguments are walked twice, once to measure and once to write, and a va_list cannot be
  // reused after vsnprintf has consumed it.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    // One extra byte makes room for the NUL that vsnprintf writes; the second resize takes it off
    // again. A failed or empty format leaves the result empty.
    result.resize(length + 1);
    std::vsnprintf(&result[0], length + 1, format, args);
    result.resize(length);
  }
  va_end(args);
  return result;
}

// ---- Case and trimming.

void Util::LowerString(std::string* str) { MapChars(str, ToLower); }
void Util::UpperString(std::string* str) { MapChars(str, ToUpper); }

// Raises the first decoded character and lowers the others, so "ABC dEF" becomes "Abc def".
// Malformed bytes never reach the lambda and so do not use up `first`.
void Util::CapitalizeString(std::string* str) {
  bool first = true;
  MapChars(str, [&first](char32 c) {
    const char32 result = first ? ToUpper(c) : ToLower(c);
    first = false;
    return result;
  });
}

// True for an empty string, as are the other ASCII case tests below; one digit, space or non-ASCII
// byte makes them false.
bool Util::IsLowerAscii(StringPiece s) {
  for (char c : s) {
    if (!IsAsciiLower(c)) return false;
  }
  return true;
}

bool Util::IsUpperAscii(StringPiece s) {
  for (char c : s) {
    if (!IsAsciiUpper(c)) return false;
  }
  return true;
}

bool Util::IsCapitalizedAscii(StringPiece s) {
  // Guards both s[0] and substr(1), which throws when the position lies past the end.
  if (s.empty()) return true;
  return IsAsciiUpper(s[0]) && IsLowerAscii(s.substr(1));
}

bool Util::IsLowerOrUpperAscii(StringPiece s) {
  return IsLowerAscii(s) || IsUpperAscii(s);
}

bool Util::IsUpperOrCapitalizedAscii(StringPiece s) {
  return IsUpperAscii(s) || IsCapitalizedAscii(s);
}

// `output` must be a different string from `str`, since it is cleared before `str` is measured.
// The bytes are cast to unsigned char because isspace is undefined for negative values.
void Util::StripWhiteSpaces(const std::string& str, std::string* output) {
  output->clear();
  size_t begin = 0;
  size_t end = str.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(str[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(str[end - 1]))) --end;
  output->assign(str, begin, end - begin);
}

// Removes the whole run of trailing CR and LF, not just one line end: "a\r\n\n" becomes "a". The
// result tells whether anything was removed.
bool Util::ChopReturns(std::string* line) {
  const size_t original = line->size();
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
  return line->size() != original;
}

// ---- UTF-8 and code points.

size_t Util::OneCharLen(const char* src) {
  const uint8_t b = static_cast<uint8_t>(*src);
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

size_t Util::CharsLen(const char* src, size_t length) {
  size_t count = 0;
  // A cut-off last character still counts as one, because the step past `length` simply ends the
  // loop.
  for (size_t pos = 0; pos < length; pos += OneCharLen(src + pos)) ++count;
  return count;
}

// Either output pointer may be null, and both targets are untouched on failure. False means that
// the string is empty or starts with a malformed sequence.
bool Util::SplitFirstChar32(StringPiece s, char32* first_char32, StringPiece* rest) {
  char32 c = 0;
  const size_t length = DecodeFirst(s.data(), s.size(), &c);
  if (length == 0) return false;
  if (first_char32 != nullptr) *first_char32 = c;
  if (rest != nullptr) *rest = s.substr(length);
  return true;
}

bool Util::SplitLastChar32(StringPiece s, StringPiece* rest, char32* last_char32) {
  if (s.empty()) return false;
  // The lead byte: at most five continuation bytes before the end.
  size_t start = s.size() - 1;
  for (int i = 0; i < 5 && start > 0 && IsContinuation(static_cast<uint8_t>(s[start])); ++i) {
    --start;
  }
  char32 c = 0;
  const size_t length = DecodeFirst(s.data() + start, s.size() - start, &c);
  // The character has to end exactly at the end of the string. For the bytes 61 80 the walk back
  // reaches 61, which decodes with length 1 of 2, so the stray 80 is refused.
  if (length == 0 || start + length != s.size()) return false;
  if (last_char32 != nullptr) *last_char32 = c;
  if (rest != nullptr) *rest = s.substr(0, start);
  return true;
}

// `mblen` tells a real NUL from a failure: both return 0, but a NUL sets it to 1 and empty or
// malformed input sets it to 0.
char32 Util::UTF8ToUCS4(const char* begin, const char* end, size_t* mblen) {
  char32 c = 0;
  const size_t length = begin < end ? DecodeFirst(begin, end - begin, &c) : 0;
  *mblen = length;
  return length == 0 ? 0 : c;
}

void Util::UCS4ToUTF8(char32 c, std::string* output) {
  output->clear();
  UCS4ToUTF8Append(c, output);
}

void Util::UCS4ToUTF8Append(char32 c, std::string* output) {
  // Code point 0 appends nothing; a caller that needs the NUL byte has to add it, as MapChars
  // does.
  if (c == 0) return;
  if (c < 0x80) {
    output->push_back(static_cast<char>(c));
    return;
  }
  int length;
  uint8_t lead;
  if (c < 0x800) length = 2, lead = 0xC0;
  else if (c < 0x10000) length = 3, lead = 0xE0;
  else if (c < 0x200000) length = 4, lead = 0xF0;
  else if (c < 0x4000000) length = 5, lead = 0xF8;
  else length = 6, lead = 0xFC, c &= 0x7FFFFFFF;
  char bytes[6];
  // Fills the bytes from the back, six bits at a time: 0x3042 gives 82, then 81, and the 3 left
  // over joins the lead E0 to make E3.
  for (int i = length - 1; i > 0; --i) {
    bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  bytes[0] = static_cast<char>(lead | c);
  output->append(bytes, length);
}

// `start` and `length` count characters as OneCharLen sees them, not bytes. The result is a view
// into `src`, empty when `start` lies at or beyond the last character's end.
StringPiece Util::SubStringPiece(StringPiece src, size_t start, size_t length) {
  const char* const end = src.data() + src.size();
  const char* begin = src.data();
  for (size_t i = 0; i < start && begin < end; ++i) begin += OneCharLen(begin);
  if (begin > end) begin = end;
  const char* stop = begin;
  for (size_t i = 0; i < length && stop < end; ++i) stop += OneCharLen(stop);
  // A cut-off last character can carry the step beyond the end, so the piece is trimmed to the
  // bytes that exist.
  if (stop > end) stop = end;
  return StringPiece(begin, stop - begin);
}

StringPiece Util::SubStringPiece(StringPiece src, size_t start) {
  // The byte size is a sufficient character count, since every character takes at least one byte.
  return SubStringPiece(src, start, src.size());
}

void Util::SubString(StringPiece src, size_t start, size_t length, std::string* result) {
  SubStringPiece(src, start, length).CopyToString(result);
}

void Util::StripUTF8BOM(std::string* line) {
  if (line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
}

bool Util::IsUTF16BOM(const std::string& line) {
  return line.size() >= 2 && ((line[0] == '\xFF' && line[1] == '\xFE') ||
                              (line[0] == '\xFE' && line[1] == '\xFF'));
}

bool Util::IsAndroidPuaEmoji(StringPiece s) {
  char32 c;
  StringPiece rest;
  // The size test is cheap and loses nothing, because code points in this range take exactly four
  // bytes in UTF-8.
  return s.size() == 4 && SplitFirstChar32(s, &c, &rest) && rest.empty() && c >= 0xFE000 &&
         c <= 0xFEEA0;
}

void Util::SplitStringToUtf8Chars(StringPiece str, std::vector<std::string>* output) {
  StringPiece rest = str;
  char32 c;
  StringPiece next;
  // Stops at the first malformed sequence and leaves out whatever follows; the characters before
  // it stay in `output`, which is not cleared first.
  while (SplitFirstChar32(rest, &c, &next)) {
    // The byte length of the character is the difference of the two remainders: with three-byte
    // kana followed by "a" it is 4 - 1 = 3.
    output->push_back(rest.substr(0, rest.size() - next.size()).as_string());
    rest = next;
  }
}

// ---- Classes of characters.

Util::ScriptType Util::GetScriptType(char32 w) {
  if ((w >= '0' && w <= '9') || (w >= 0xFF10 && w <= 0xFF19)) return NUMBER;
  if ((w >= 'A' && w <= 'Z') || (w >= 'a' && w <= 'z') || (w >= 0xFF21 && w <= 0xFF3A) ||
      (w >= 0xFF41 && w <= 0xFF5A)) {
    return ALPHABET;
  }
  if (w == 0x3005 || (w >= 0x3400 && w <= 0x4DBF) || (w >= 0x4E00 && w <= 0x9FFF) ||
      (w >= 0xF900 && w <= 0xFAFF) || (w >= 0x20000 && w <= 0x2A6DF) ||
      (w >= 0x2A700 && w <= 0x2B81F) || (w >= 0x2F800 && w <= 0x2FA1F)) {
    return KANJI;
  }
  // The voicing marks 0x3099 to 0x309C fall in this range, and 0x30FB and 0x30FC in the katakana
  // one below. CommonScriptType therefore handles them before comparing scripts.
  if ((w >= 0x3041 && w <= 0x309F) || w == 0x1B001) return HIRAGANA;
  if ((w >= 0x30A1 && w <= 0x30FF) || (w >= 0x31F0 && w <= 0x31FF) || w == 0x1B000 ||
      (w >= 0xFF65 && w <= 0xFF9F)) {
    return KATAKANA;
  }
  if ((w >= 0x2300 && w <= 0x23F3) || (w >= 0x2700 && w <= 0x27BF) || w == 0x26CE ||
      (w >= 0x1F000 && w <= 0x1F64F) || (w >= 0x1F680 && w <= 0x1F77F) ||
      (w >= 0xFE000 && w <= 0xFEEA0)) {
    return EMOJI;
  }
  return UNKNOWN_SCRIPT;
}

namespace {

Util::ScriptType CommonScriptType(StringPiece str, bool skip_symbols) {
  Util::ScriptType result = Util::SCRIPT_TYPE_SIZE;  // nothing seen yet
  StringPiece rest = str;
  while (!rest.empty()) {
    char32 w;
    if (!Util::SplitFirstChar32(rest, &w, &rest)) return Util::UNKNOWN_SCRIPT;
    Util::ScriptType type = Util::GetScriptType(w);
    // These marks are used with both kana, so after either one they leave the result as it is. At
    // the start of a string they count by their own type, so 0x30FC followed by hiragana gives
    // UNKNOWN_SCRIPT.
    if ((w == 0x30FC || w == 0x30FB || (w >= 0x3099 && w <= 0x309C)) &&
        (result == Util::KATAKANA || result == Util::HIRAGANA)) {
      continue;
    }
    // A decimal point is accepted after a digit: "1.5" is NUMBER, while ".5" starts as
    // UNKNOWN_SCRIPT and then fails on the 5.
    if (result == Util::NUMBER && (w == '.' || w == 0xFF0E)) continue;
    // Symbols are passed over only once a known script has been seen: "A!" is ALPHABET, but "!A"
    // is UNKNOWN_SCRIPT.
    if (skip_symbols && type == Util::UNKNOWN_SCRIPT && result != Util::SCRIPT_TYPE_SIZE &&
        result != Util::UNKNOWN_SCRIPT) {
      continue;
    }
    if (result != Util::SCRIPT_TYPE_SIZE && type != result) return Util::UNKNOWN_SCRIPT;
    result = type;
  }
  return result == Util::SCRIPT_TYPE_SIZE ? Util::UNKNOWN_SCRIPT : result;
}

}  // namespace

Util::ScriptType Util::GetScriptType(StringPiece str) { return CommonScriptType(str, false); }

Util::ScriptType Util::GetScriptTypeWithoutSymbols(const std::string& str) {
  return CommonScriptType(str, true);
}

Util::ScriptType Util::GetFirstScriptType(StringPiece str) {
  char32 w;
  if (!SplitFirstChar32(str, &w, nullptr)) return UNKNOWN_SCRIPT;
  return GetScriptType(w);
}

bool Util::IsScriptType(StringPiece str, ScriptType type) {
  return GetScriptType(str) == type;
}

bool Util::ContainsScriptType(StringPiece str, ScriptType type) {
  // Tests characters one by one without the allowances for kana marks and decimal points that the
  // whole-string GetScriptType makes.
  return AnyChar(str, [type](char32 c) { return GetScriptType(c) == type; });
}

// Whatever is not listed counts as FULL_WIDTH, control characters below 0x20 included.
Util::FormType Util::GetFormType(char32 w) {
  if ((w >= 0x20 && w <= 0x7F) || w == 0xA2 || w == 0xA3 || w == 0xA5 || w == 0xA6 ||
      w == 0xAC || w == 0xAF || w == 0x20A9 || (w >= 0x27E6 && w <= 0x27ED) || w == 0x2985 ||
      w == 0x2986 || (w >= 0xFF61 && w <= 0xFFBE) || (w >= 0xFFC2 && w <= 0xFFCF) ||
      (w >= 0xFFD2 && w <= 0xFFD7) || (w >= 0xFFDA && w <= 0xFFDC) ||
      (w >= 0xFFE8 && w <= 0xFFEE)) {
    return HALF_WIDTH;
  }
  return FULL_WIDTH;
}

Util::FormType Util::GetFormType(StringPiece str) {
  // UNKNOWN_FORM can serve as "nothing seen yet" because the one-character overload never returns
  // it. The first character of a different width sets it again and ends the fold; an empty string
  // gives it too.
  return FoldChars(str, UNKNOWN_FORM, UNKNOWN_FORM, [](char32 w, FormType* result) {
    const FormType type = GetFormType(w);
    const bool same = *result == UNKNOWN_FORM || type == *result;
    *result = same ? type : UNKNOWN_FORM;
    return same;
  });
}

namespace {
#include "japanese_segmenter/text/character_set_table.inc"

template <size_t N>
bool Listed(const char32 (&list)[N], char32 w) {
  // Binary search needs `list` in ascending order; an entry out of place could be missed.
  return std::binary_search(list, list + N, w);
}
}  // namespace

Util::CharacterSet Util::GetCharacterSet(char32 w) {
  if (w > 0x10FFFF) return UNICODE_ONLY;
  if (w < 0x80) return ASCII;
  if (w >= 0xFF61 && w <= 0xFF9F) return JISX0201;
  if (w >= 0x10000) return Listed(kSupplementaryJisCharacters, w) ? VENDOR : UNICODE_ONLY;
  // Comes before the table lookup, so a listed character is VENDOR whatever its table entry says.
  if (Listed(kVendorCharacters, w)) return VENDOR;
  // Each entry packs four code points at two bits apiece: 0x3042 reads entry 0xC10 shifted right
  // by 4. The earlier returns keep w below 0x10000 and so the index below 0x4000.
  switch ((kJisSetEntries[w >> 2] >> ((w & 3) * 2)) & 3) {
    case 1:
      return JISX0208;
    case 2:
      return JISX0212;
    case 3:
      return JISX0213;
    default:
      return UNICODE_ONLY;
  }
}

Util::CharacterSet Util::GetCharacterSet(StringPiece str) {
  // Takes the greatest value over the string, so the order of the CharacterSet enumerators decides
  // which set wins. An empty string is ASCII and a malformed one UNICODE_ONLY.
  return FoldChars(str, ASCII, UNICODE_ONLY, [](char32 w, CharacterSet* result) {
    *result = std::max(*result, GetCharacterSet(w));
    return true;
  });
}

bool Util::IsOpenBracket(StringPiece key, std::string* close_bracket) {
  for (const auto& pair : kBrackets) {
    // `key` has to be the bracket and nothing else. The partner is written on a match alone, and a
    // null pointer skips it.
    if (key == pair[0]) {
      if (close_bracket != nullptr) *close_bracket = pair[1];
      return true;
    }
  }
  return false;
}

bool Util::IsCloseBracket(StringPiece key, std::string* open_bracket) {
  for (const auto& pair : kBrackets) {
    if (key == pair[1]) {
      if (open_bracket != nullptr) *open_bracket = pair[0];
      return true;
    }
  }
  return false;
}

bool Util::IsFullWidthSymbolInHalfWidthKatakana(StringPiece input) {
  return AllChars(input, IsFullWidthKanaSymbol);
}

bool Util::IsHalfWidthKatakanaSymbol(StringPiece input) {
  return AllChars(input, IsHalfWidthKanaSymbol);
}

bool Util::IsKanaSymbolContained(StringPiece input) {
  return AnyChar(input, [](char32 c) { return IsFullWidthKanaSymbol(c) || IsHalfWidthKanaSymbol(c); });
}

bool Util::IsEnglishTransliteration(StringPiece value) {
  for (char c : value) {
    if (!(IsAsciiLower(c) || IsAsciiUpper(c) || c == '\'' || c == '-' || c == '!' || c == ' ')) {
      return false;
    }
  }
  return true;
}

// ---- Escaping.

void Util::Escape(StringPiece input, std::string* output) {
  static const char kHex[] = "0123456789ABCDEF";
  output->clear();
  for (char c : input) {
    const uint8_t b = static_cast<uint8_t>(c);
    output->append("\\x");
    output->push_back(kHex[b >> 4]);
    output->push_back(kHex[b & 15]);
  }
}

void Util::EncodeURI(const std::string& input, std::string* output) {
  static const char kHex[] = "0123456789ABCDEF";
  output->clear();
  for (char c : input) {
    const uint8_t b = static_cast<uint8_t>(c);
    // The test against 0x80 keeps bytes of multibyte characters escaped even where the locale
    // would call them alphanumeric. Punctuation is escaped as well, so "-" becomes %2D and a space
    // %20.
    if (std::isalnum(b) && b < 0x80) {
      output->push_back(c);
    } else {
      output->push_back('%');
      output->push_back(kHex[b >> 4]);
      output->push_back(kHex[b & 15]);
    }
  }
}

void Util::DecodeURI(const std::string& input, std::string* output) {
  output->clear();
  for (size_t i = 0; i < input.size(); ++i) {
    // A "%" without two hex digits behind it is copied as it stands. For "%41" the value is 4 * 16
    // + 1 = 65, the letter A.
    if (input[i] == '%' && i + 2 < input.size() && HexValue(input[i + 1]) >= 0 &&
        HexValue(input[i + 2]) >= 0) {
      output->push_back(static_cast<char>(HexValue(input[i + 1]) * 16 + HexValue(input[i + 2])));
      i += 2;
    } else if (input[i] == '+') {
      output->push_back(' ');
    } else {
      output->push_back(input[i]);
    }
  }
}

void Util::AppendCGIParams(const std::vector<std::pair<std::string, std::string>>& params,
                           std::string* base) {
  if (params.empty()) return;
  // A base that already has a query is continued: "/s?q=1" with the pair a, "b c" becomes
  // "/s?q=1&a=b%20c".
  base->push_back(base->find('?') == std::string::npos ? '?' : '&');
  for (size_t i = 0; i < params.size(); ++i) {
    if (i > 0) base->push_back('&');
    std::string part;
    EncodeURI(params[i].first, &part);
    base->append(part);
    base->push_back('=');
    EncodeURI(params[i].second, &part);
    base->append(part);
  }
}

void Util::EscapeHtml(StringPiece text, std::string* res) {
  res->clear();
  for (char c : text) {
    switch (c) {
      case '&': res->append("&amp;"); break;
      case '<': res->append("&lt;"); break;
      case '>': res->append("&gt;"); break;
      case '"': res->append("&quot;"); break;
      case '\'': res->append("&#39;"); break;
      default: res->push_back(c);
    }
  }
}

void Util::UnescapeHtml(const std::string& text, std::string* res) {
  static const char* const kEntities[][2] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
  };
  res->clear();
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& entity : kEntities) {
      const size_t length = std::strlen(entity[0]);
      // Text is decoded once and the result is not looked at again, so an escaped ampersand
      // followed by "lt;" yields the literal entity and not a less-than sign.
      if (text.compare(i, length, entity[0]) == 0) {
        res->append(entity[1]);
        i += length;
        replaced = true;
        break;
      }
    }
    if (!replaced) res->push_back(text[i++]);
  }
}

void Util::EscapeCss(StringPiece text, std::string* result) {
  result->clear();
  for (char c : text) {
    if (c == '<') {
      result->append("&lt;");
    } else {
      result->push_back(c);
    }
  }
}

// ---- Random numbers.

void Util::SetRandomSeed(uint32_t seed) { srand48(seed); }

int Util::Random(int size) {
  // lrand48 lies in [0, 2^31), so the quotient stays below `size`: for size 6 a draw of 1073741824
  // gives 3. It shares the process-wide state seeded by SetRandomSeed.
  return static_cast<int>(static_cast<double>(size) * lrand48() / 2147483648.0);
}

bool Util::GetRandomSequence(char* buf, size_t buf_size) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  // A read may return fewer bytes than asked for, so it is repeated until the buffer is full. When
  // it fails midway the result is false and the buffer may be partly written.
  while (done < buf_size) {
    const ssize_t n = ::read(fd, buf + done, buf_size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == buf_size;
}

bool Util::GetRandomAsciiSequence(char* buf, size_t buf_size) {
  static const char kChars[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  if (!GetRandomSequence(buf, buf_size)) return false;
  // The 64 characters divide the 256 byte values evenly, four to each, so the remainder favours
  // none. No terminating NUL is written.
  for (size_t i = 0; i < buf_size; ++i) buf[i] = kChars[static_cast<uint8_t>(buf[i]) % 64];
  return true;
}

void Util::Sleep(uint32_t msec) { usleep(msec * 1000); }

// ---- Iterators.

MultiDelimiter::MultiDelimiter(const char* delim) {
  for (const char* p = delim; *p != '\0'; ++p) {
    const uint8_t b = static_cast<uint8_t>(*p);
    // The table is a bitmap with one bit per byte value: "," is 44 and sets bit 4 of byte 5. The
    // cast to uint8_t keeps the index from going negative for bytes from 0x80 up.
    lookup_table_[b >> 3] |= 1 << (b & 7);
  }
}

ConstChar32Iterator::ConstChar32Iterator(StringPiece utf8_string) : utf8_string_(utf8_string) {
  // Loads the first character, so Get is valid right after construction unless Done is already
  // true, as for an empty string.
  Next();
}

void ConstChar32Iterator::Next() {
  if (done_) return;
  // The end of the string and a malformed sequence look the same to the caller: both set done_.
  if (!Util::SplitFirstChar32(utf8_string_, &current_, &utf8_string_)) done_ = true;
}

ConstChar32ReverseIterator::ConstChar32ReverseIterator(StringPiece utf8_string)
    : utf8_string_(utf8_string) {
  Next();
}

void ConstChar32ReverseIterator::Next() {
  if (done_) return;
  // Walks from the back by cutting the last character off the view; a malformed tail ends the walk
  // there.
  if (!Util::SplitLastChar32(utf8_string_, &utf8_string_, &current_)) done_ = true;
}

}  // namespace ruzen
