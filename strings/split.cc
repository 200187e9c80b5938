/*
 * Breaks text into pieces at delimiters. The functions built on strings::Split hand it a delimiter
 * object, whose Find returns a view of the next delimiter inside the text, and then copy the
 * pieces or keep views of them. Those that split a writable char* line cut it in place with zero
 * bytes, so their results point into the caller's buffer and last only as long as it does. The
 * SplitOne functions read one token per call and move *source on, setting it to null after the
 * last. Output containers are appended to, except that SplitStringIntoKeyValues and
 * SplitStringIntoKeyValuePairs clear theirs first.
 */
#include "strings/split.h"

#include <errno.h>
#include <stdlib.h>

#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/strutil.h"

namespace strings {
namespace delimiter {

namespace {

// The answer of Find when no delimiter is left. It still points into text, so a position can be
// worked out from it.
StringPiece EndOf(StringPiece text) {
  return StringPiece(text.data() + text.size(), 0);
}

// The empty view one byte behind `pos`: with an empty delimiter every byte
// becomes a piece.
StringPiece OneByteOn(StringPiece text, StringPiece::size_type pos) {
  // pos must be below text.size(), or the view would start beyond the end; callers therefore send
  // an empty text down the normal search. In "abc" with pos 0 the view starts at b, which makes
  // the piece "a".
  return StringPiece(text.data() + pos + 1, 0);
}

}  // namespace

Literal::Literal(StringPiece delimiter) : delimiter_(delimiter.ToString()) {}

StringPiece Literal::Find(StringPiece text, StringPiece::size_type pos) const {
  if (delimiter_.empty() && !text.empty()) return OneByteOn(text, pos);
  const StringPiece::size_type found = text.find(delimiter_, pos);
  if (found == StringPiece::npos) return EndOf(text);
  // The view covers the whole delimiter: ", " in "1, 2" is found at 1 with length 2, so the next
  // piece starts at 3.
  return StringPiece(text.data() + found, static_cast<int>(delimiter_.size()));
}

AnyOf::AnyOf(StringPiece delimiters) : delimiters_(delimiters.ToString()) {}

StringPiece AnyOf::Find(StringPiece text, StringPiece::size_type pos) const {
  if (delimiters_.empty() && !text.empty()) return OneByteOn(text, pos);
  const StringPiece::size_type found = text.find_first_of(delimiters_, pos);
  if (found == StringPiece::npos) return EndOf(text);
  // One byte is taken per match, so neighbouring delimiters have an empty piece between them:
  // "a,;b" with ",;" gives "a", "" and "b".
  return StringPiece(text.data() + found, 1);
}

StringPiece SingleChar::Find(StringPiece text,
                             StringPiece::size_type pos) const {
  const StringPiece::size_type found = text.find(c_, pos);
  if (found == StringPiece::npos) return EndOf(text);
  return StringPiece(text.data() + found, 1);
}

FixedLength::FixedLength(int length) {
  // A length of 0 would give back the starting position and never advance, and a negative one
  // would become a huge unsigned number in the cast.
  CHECK_GT(length, 0);
  length_ = static_cast<StringPiece::size_type>(length);
}

StringPiece FixedLength::Find(StringPiece text,
                              StringPiece::size_type pos) const {
  // With <= a text that divides evenly ends without an empty piece: for length 2, "abcd" at pos 2
  // has 2 bytes left and stops. "abcde" ends with a short "e". pos must not exceed the size, as
  // the subtraction is unsigned.
  if (static_cast<StringPiece::size_type>(text.size()) - pos <= length_) {
    return EndOf(text);
  }
  return StringPiece(text.data() + pos + length_, 0);
}

}  // namespace delimiter

CharSet::CharSet(StringPiece characters) : bits_{} {
  for (char c : characters) Add(c);
}

}  // namespace strings

namespace {

using strings::delimiter::AnyOf;

// The Insert overloads let the templates below fill a vector or either kind of set with the same
// call. Each copies the piece, so the output does not depend on the input text.
void Insert(std::vector<std::string>* out, StringPiece piece) {
  out->push_back(piece.ToString());
}
void Insert(std::set<std::string>* out, StringPiece piece) {
  out->insert(piece.ToString());
}
void Insert(std::unordered_set<std::string>* out, StringPiece piece) {
  out->insert(piece.ToString());
}

// Collects the pieces as views first, then sizes the output once; an empty
// output is built aside and swapped in.
template <typename Splitter>
void AppendStrings(const Splitter& splitter,
                   std::vector<std::string>* result) {
  const std::vector<StringPiece> pieces = splitter.ToPieces();
  if (result->empty()) {
    std::vector<std::string> fresh;
    fresh.reserve(pieces.size());
    for (StringPiece piece : pieces) fresh.push_back(piece.ToString());
    result->swap(fresh);
    return;
  }
  result->reserve(result->size() + pieces.size());
  for (StringPiece piece : pieces) result->push_back(piece.ToString());
}

template <typename Container>
void InsertNonEmpty(StringPiece full, const char* delim, Container* result) {
  for (StringPiece piece :
       strings::Split(full, AnyOf(delim), strings::SkipEmpty())) {
    Insert(result, piece);
  }
}

// Builds each piece byte by byte, since removing escapes means it may not be a stretch of the
// input. A backslash escapes a delimiter or another backslash; elsewhere it stays as text. With
// ',' as delimiter, a\,b,c gives "a,b" and "c".
template <typename Container>
void SplitWithEscaping(StringPiece full, const strings::CharSet& delimiters,
                       bool keep_empty, Container* result) {
  CHECK(!delimiters.Test('\\')) << "\\ is not allowed as a delimiter.";
  std::string part;
  for (int i = 0; i < full.size(); ++i) {
    const char c = full[i];
    if (c == '\\' && i + 1 < full.size() &&
        (full[i + 1] == '\\' || delimiters.Test(full[i + 1]))) {
      part.push_back(full[++i]);
    } else if (delimiters.Test(c)) {
      if (keep_empty || !part.empty()) Insert(result, part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The last piece has no delimiter behind it. With keep_empty, an empty input therefore gives one
  // empty piece.
  if (keep_empty || !part.empty()) Insert(result, part);
}

// A token ends at a delimiter byte or at the end of the text.
bool AtTokenEnd(const char* p, const char* delim) {
  return *p == '\0' || strchr(delim, *p) != nullptr;
}

// Shared body of the SplitOne*Token number forms: `parse` reads a number
// strto*-style and reports where it stopped.
template <typename T, typename Parse>
bool SplitOneNumberToken(const char** source, const char* delim, T* value,
                         Parse parse) {
  // Null means that an earlier call used up the text. "5" leaves null behind, while "5," leaves an
  // empty string, which still counts as a token.
  const char* start = *source;
  if (start == nullptr) return false;
  char* end;
  errno = 0;
  const T v = parse(start, &end);
  // The number has to reach the delimiter, so "12x" fails. Both stores come after this check, so a
  // failure leaves *source and *value unchanged.
  if (end == start || !AtTokenEnd(end, delim)) return false;
  *value = v;
  *source = *end == '\0' ? nullptr : end + 1;
  return true;
}

// The C library's result `r` narrowed to T as the C library itself gives it
// where long has the width of T (the engine's 32-bit targets): a value out of
// range clamps to T's limits; for an unsigned T a minus sign negates a
// magnitude that fits, modulo 2^bits.
template <typename T, typename R>
T NarrowAsStrto(const char* text, R r) {
  if (std::is_signed<T>::value) {
    if (r < static_cast<R>(std::numeric_limits<T>::min())) {
      return std::numeric_limits<T>::min();
    }
    if (r > static_cast<R>(std::numeric_limits<T>::max())) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(r);
  }
  if (r <= static_cast<R>(std::numeric_limits<T>::max())) {
    return static_cast<T>(r);
  }
  while (ascii_isspace(*text)) ++text;
  // An unsigned r no longer shows whether there was a minus sign, so the text is consulted again.
  // With a 32-bit T and a 64-bit R, "-1" gives r = 2^64 - 1 and magnitude 1, which fits, and the
  // low 32 bits are 4294967295. "4294967296" has no minus and clamps to the same value.
  const bool negative = *text == '-';
  const R magnitude = static_cast<R>(0) - r;
  return negative && magnitude <= std::numeric_limits<T>::max()
             ? static_cast<T>(r)
             : std::numeric_limits<T>::max();
}

// The return type of strto decides R in NarrowAsStrto, so one wrapper serves strtol, strtoul and
// the long long forms.
template <typename T, typename Strto>
bool SplitOneIntegerToken(const char** source, const char* delim, T* value,
                          int base, Strto strto) {
  return SplitOneNumberToken(source, delim, value,
                             [base, strto](const char* s, char** end) {
                               return NarrowAsStrto<T>(s, strto(s, end, base));
                             });
}

// Where ClipString cuts a text longer than `max_len`: at white space within
// the last 12 bytes before the cut position when there is some.
int ClipPosition(const std::string& text, int cut) {
  // i > 0 keeps a positive cut from becoming 0, which SplitStringToLines relies on to make
  // progress. text must be longer than cut, because text[cut] is read: white space there means
  // that the word before it fits. "hello world" with cut 8 gives 5.
  for (int i = cut; i > 0 && i >= cut - 12; --i) {
    if (ascii_isspace(text[i])) return i;
  }
  return cut;
}

// Splits in place at delimiters outside brackets. Returns null on success,
// else where parsing stopped. Pieces are given as (start, length).
const char* SplitStructured(StringPiece line, char delimiter,
                            const char* symbol_pairs, bool with_escapes,
                            std::vector<StringPiece>* pieces) {
  std::string openers;
  std::string closers;
  const size_t pairs_len = strlen(symbol_pairs);
  // The two strings run in parallel: "()[]" gives "([" and ")]". A symbol left over in an
  // odd-length string is its own closer.
  for (size_t i = 0; i < pairs_len; i += 2) {
    openers.push_back(symbol_pairs[i]);
    closers.push_back(i + 1 < pairs_len ? symbol_pairs[i + 1]
                                        : symbol_pairs[i]);
  }
  // Stack of the closers still awaited, innermost last. Delimiters count only while it is empty.
  std::vector<char> expected;
  int start = 0;
  for (int i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The byte after the backslash is stepped over unseen, but both stay in the piece; nothing is
    // unescaped here.
    if (with_escapes && c == '\\' && i + 1 < line.size()) {
      ++i;
      continue;
    }
    // Tested before the openers because a symbol may be its own closer: a second quote must close
    // the first instead of opening another.
    if (!expected.empty() && c == expected.back()) {
      expected.pop_back();
      continue;
    }
    const size_t open = openers.find(c);
    if (open != std::string::npos) {
      expected.push_back(closers[open]);
      continue;
    }
    // A closer other than the innermost one awaited, as in "(]", stops the split. Pieces found
    // before it stay in *pieces.
    if (closers.find(c) != std::string::npos) return line.data() + i;
    if (expected.empty() && c == delimiter) {
      pieces->push_back(StringPiece(line.data() + start, i - start));
      start = i + 1;
    }
  }
  if (!expected.empty()) return line.data() + line.size();
  pieces->push_back(StringPiece(line.data() + start, line.size() - start));
  return nullptr;
}

char* SplitStructuredInPlace(char* line, char delimiter,
                             const char* symbol_pairs, bool with_escapes,
                             std::vector<char*>* cols) {
  std::vector<StringPiece> pieces;
  const char* stop =
      SplitStructured(line, delimiter, symbol_pairs, with_escapes, &pieces);
  // The split is finished before the first zero byte is written, so a failure leaves both line and
  // cols untouched.
  if (stop != nullptr) return const_cast<char*>(stop);
  for (StringPiece piece : pieces) {
    char* start = const_cast<char*>(piece.data());
    start[piece.size()] = '\0';
    cols->push_back(start);
  }
  return nullptr;
}

template <typename T>
const char* SplitLeadingDecValues(const char* next, std::vector<T>* result) {
  while (true) {
    while (ascii_isspace(*next)) ++next;
    if (*next == '\0') return next;
    char* end;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long value = strtoll(next, &end, 10);
    // A number must be followed by white space or the end. On a bad one next still points at its
    // first byte: "12 34x 5" appends 12 and returns a pointer to "34x 5".
    if (end == next || errno == ERANGE || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max() ||
        !(*end == '\0' || ascii_isspace(*end))) {
      return next;
    }
    result->push_back(static_cast<T>(value));
    next = end;
  }
}

}  // namespace

void SplitStringUsing(StringPiece full, const char* delim,
                      std::vector<std::string>* result) {
  AppendStrings(strings::Split(full, AnyOf(delim), strings::SkipEmpty()),
                result);
}

void SplitStringAllowEmpty(StringPiece full, const char* delim,
                           std::vector<std::string>* result) {
  AppendStrings(strings::Split(full, AnyOf(delim)), result);
}

void SplitStringIntoNPiecesAllowEmpty(StringPiece full, const char* delim,
                                      int pieces,
                                      std::vector<std::string>* result) {
  // 0 means no limit. Otherwise n pieces need n - 1 cuts, and the last piece keeps the delimiters
  // that remain: "a,b,c" with 2 gives "a" and "b,c".
  if (pieces == 0) {
    SplitStringAllowEmpty(full, delim, result);
    return;
  }
  AppendStrings(
      strings::Split(full, strings::delimiter::Limit(AnyOf(delim), pieces - 1)),
      result);
}

void SplitStringPieceToVector(StringPiece full, const char* delim,
                              std::vector<StringPiece>* vec,
                              bool omit_empty_strings) {
  // The pieces are views and nothing is copied, so the bytes of full must outlive vec.
  for (StringPiece piece : strings::Split(full, AnyOf(delim))) {
    if (!omit_empty_strings || !piece.empty()) vec->push_back(piece);
  }
}

bool SplitStringIntoKeyValues(const std::string& line,
                              const std::string& key_value_delimiters,
                              const std::string& value_value_delimiters,
                              std::string* key,
                              std::vector<std::string>* values) {
  key->clear();
  values->clear();
  const size_t end_key_pos = line.find_first_of(key_value_delimiters);
  if (end_key_pos == std::string::npos) {
    VLOG(1) << "cannot parse key from line: " << line;
    return false;
  }
  key->assign(line, 0, end_key_pos);
  // A run of delimiters counts as one, so "k==v" gives "k" and "v". The key is already stored if
  // no value follows and the call fails.
  const size_t begin_values_pos =
      line.find_first_not_of(key_value_delimiters, end_key_pos);
  if (begin_values_pos == std::string::npos) {
    VLOG(1) << "cannot parse value from line: " << line;
    return false;
  }
  const std::string values_string = line.substr(begin_values_pos);
  if (value_value_delimiters.empty()) {
    values->push_back(values_string);
    return true;
  }
  SplitStringUsing(values_string, value_value_delimiters.c_str(), values);
  if (values->empty()) {
    VLOG(1) << "cannot parse value from line: " << line;
    return false;
  }
  return true;
}

bool SplitStringIntoKeyValuePairs(
    const std::string& line, const std::string& key_value_delimiters,
    const std::string& key_value_pair_delimiters,
    std::vector<std::pair<std::string, std::string>>* kv_pairs) {
  kv_pairs->clear();
  std::vector<std::string> pairs;
  if (key_value_pair_delimiters.empty()) {
    pairs.push_back(line);
  } else {
    SplitStringUsing(line, key_value_pair_delimiters.c_str(), &pairs);
  }
  bool success = true;
  for (const std::string& pair : pairs) {
    std::string key;
    std::vector<std::string> values;
    if (!SplitStringIntoKeyValues(pair, key_value_delimiters, "", &key,
                                  &values)) {
      // A bad pair neither stops the loop nor goes missing: "a=1;b;c=3" returns false with ("a",
      // "1"), ("", "") and ("c", "3").
      success = false;
    }
    kv_pairs->emplace_back(key, values.empty() ? std::string() : values[0]);
  }
  return success;
}

void SplitStringToHashmapUsing(
    StringPiece full, const char* delim,
    std::unordered_map<std::string, std::string>* result) {
  // Tokens are taken in turn as key and value. Empty ones are skipped, so "a,,b,2" maps a to b and
  // 2 to "". A last key without a partner gets an empty value, and a repeated key keeps its latest
  // value.
  auto splitter = strings::Split(full, AnyOf(delim), strings::SkipEmpty());
  for (auto it = splitter.begin(); it != splitter.end();) {
    std::string key = it->ToString();
    ++it;
    std::string value;
    if (it != splitter.end()) {
      value = it->ToString();
      ++it;
    }
    (*result)[key] = value;
  }
}

void SplitStringToSetUsing(StringPiece full, const char* delim,
                           std::set<std::string>* result) {
  InsertNonEmpty(full, delim, result);
}

void SplitStringToHashsetUsing(StringPiece full, const char* delim,
                               std::unordered_set<std::string>* result) {
  InsertNonEmpty(full, delim, result);
}

void SplitStringWithEscaping(StringPiece full,
                             const strings::CharSet& delimiters,
                             std::vector<std::string>* result) {
  SplitWithEscaping(full, delimiters, false, result);
}

void SplitStringWithEscapingAllowEmpty(StringPiece full,
                                       const strings::CharSet& delimiters,
                                       std::vector<std::string>* result) {
  SplitWithEscaping(full, delimiters, true, result);
}

void SplitStringWithEscapingToSet(StringPiece full,
                                  const strings::CharSet& delimiters,
                                  std::set<std::string>* result) {
  SplitWithEscaping(full, delimiters, false, result);
}

void SplitStringWithEscapingToHashset(StringPiece full,
                                      const strings::CharSet& delimiters,
                                      std::unordered_set<std::string>* result) {
  SplitWithEscaping(full, delimiters, false, result);
}

void SplitToVector(char* full, const char* delim, std::vector<char*>* vec,
                   bool omit_empty_strings) {
  char* next = full;
  while (char* token = gstrsep(&next, delim)) {
    if (!omit_empty_strings || *token != '\0') vec->push_back(token);
  }
}

void SplitCSVLineWithDelimiter(char* line, char delimiter,
                               std::vector<char*>* cols) {
  // Taken before any zero byte is written, since strlen would afterwards stop at the first field.
  char* const end_of_line = line + strlen(line);
  for (; line < end_of_line; ++line) {
    while (ascii_isspace(*line) && *line != delimiter) ++line;
    char* start;
    char* end;
    if (*line == '"' && delimiter == ',') {
      start = ++line;
      // end writes while line reads in the same buffer. Dropped quotes let end fall behind but
      // never pass line, so unread bytes are not overwritten.
      end = start;
      for (; *line != '\0'; ++line) {
        if (*line == '"') {
          ++line;
          if (*line != '"') break;  // "" stands for one quote.
        }
        *end++ = *line;
      }
      // Whatever follows the closing quote up to the next delimiter goes.
      line = strchr(line, delimiter);
      if (line == nullptr) line = end_of_line;
    } else {
      start = line;
      line = strchr(line, delimiter);
      if (line == nullptr) line = end_of_line;
      for (end = line; end > start; --end) {
        if (!ascii_isspace(end[-1]) || end[-1] == delimiter) break;
      }
    }
    // Worked out before the zero byte below, because end and line may be the same place and the
    // delimiter would be gone. "a," gives "a" and an extra empty field.
    const bool last_byte_is_delimiter =
        *line == delimiter && line == end_of_line - 1;
    *end = '\0';
    cols->push_back(start);
    if (last_byte_is_delimiter) cols->push_back(end);
  }
}

void SplitCSVLine(char* line, std::vector<char*>* cols) {
  SplitCSVLineWithDelimiter(line, ',', cols);
}

void SplitCSVLineWithDelimiterForStrings(const std::string& line,
                                         char delimiter,
                                         std::vector<std::string>* cols) {
  // The splitter writes into its input, so it gets a terminated copy, and the fields are copied
  // out while that still exists. A zero byte inside line ends it early.
  std::vector<char> copy(line.begin(), line.end());
  copy.push_back('\0');
  std::vector<char*> fields;
  SplitCSVLineWithDelimiter(copy.data(), delimiter, &fields);
  for (const char* field : fields) cols->push_back(field);
}

char* SplitStructuredLine(char* line, char delimiter, const char* symbol_pairs,
                          std::vector<char*>* cols) {
  return SplitStructuredInPlace(line, delimiter, symbol_pairs, false, cols);
}

// true means success here, whereas the char* form returns null for success and otherwise the place
// where it stopped.
bool SplitStructuredLine(StringPiece line, char delimiter,
                         const char* symbol_pairs,
                         std::vector<StringPiece>* cols) {
  return SplitStructured(line, delimiter, symbol_pairs, false, cols) ==
         nullptr;
}

char* SplitStructuredLineWithEscapes(char* line, char delimiter,
                                     const char* symbol_pairs,
                                     std::vector<char*>* cols) {
  return SplitStructuredInPlace(line, delimiter, symbol_pairs, true, cols);
}

bool SplitStructuredLineWithEscapes(StringPiece line, char delimiter,
                                    const char* symbol_pairs,
                                    std::vector<StringPiece>* cols) {
  return SplitStructured(line, delimiter, symbol_pairs, true, cols) == nullptr;
}

std::string SplitOneStringToken(const char** source, const char* delim) {
  const char* start = *source;
  // An exhausted source and an empty token both return "", so callers must look at *source before
  // the call to tell them apart.
  if (start == nullptr) return std::string();
  const char* end = start + strcspn(start, delim);
  *source = *end == '\0' ? nullptr : end + 1;
  return std::string(start, end);
}

// Base 0 follows the prefix, so "010" is 8; the Decimal forms read it as 10. Values outside int
// clamp instead of failing.
bool SplitOneIntToken(const char** source, const char* delim, int* value) {
  return SplitOneIntegerToken(source, delim, value, 0, strtol);
}
bool SplitOneUint32Token(const char** source, const char* delim,
                         uint32_t* value) {
  return SplitOneIntegerToken(source, delim, value, 0, strtoul);
}
bool SplitOneInt64Token(const char** source, const char* delim,
                        int64_t* value) {
  return SplitOneIntegerToken(source, delim, value, 0, strtoll);
}
bool SplitOneUint64Token(const char** source, const char* delim,
                         uint64_t* value) {
  return SplitOneIntegerToken(source, delim, value, 0, strtoull);
}
bool SplitOneDecimalIntToken(const char** source, const char* delim,
                             int* value) {
  return SplitOneIntegerToken(source, delim, value, 10, strtol);
}
bool SplitOneDecimalUint32Token(const char** source, const char* delim,
                                uint32_t* value) {
  return SplitOneIntegerToken(source, delim, value, 10, strtoul);
}
bool SplitOneDecimalInt64Token(const char** source, const char* delim,
                               int64_t* value) {
  return SplitOneIntegerToken(source, delim, value, 10, strtoll);
}
bool SplitOneDecimalUint64Token(const char** source, const char* delim,
                                uint64_t* value) {
  return SplitOneIntegerToken(source, delim, value, 10, strtoull);
}
bool SplitOneHexUint32Token(const char** source, const char* delim,
                            uint32_t* value) {
  return SplitOneIntegerToken(source, delim, value, 16, strtoul);
}
bool SplitOneHexUint64Token(const char** source, const char* delim,
                            uint64_t* value) {
  return SplitOneIntegerToken(source, delim, value, 16, strtoull);
}
bool SplitOneDoubleToken(const char** source, const char* delim,
                         double* value) {
  return SplitOneNumberToken(source, delim, value, StrtodC);
}
bool SplitOneFloatToken(const char** source, const char* delim, float* value) {
  return SplitOneNumberToken(
      source, delim, value,
      [](const char* s, char** end) { return static_cast<float>(StrtodC(s, end)); });
}

// Reads "low-high", "low", "low-" or "-high" up to white space or the end. A bound that is not
// given is left alone, so callers set defaults in *from and *to first.
bool SplitRange(const char* rangestr, int* from, int* to) {
  auto at_end = [](const char* p) { return *p == '\0' || ascii_isspace(*p); };
  auto read = [](const char* p, const char** end, int* value) {
    char* stop;
    errno = 0;
    const long v = strtol(p, &stop, 10);
    *end = stop;
    if (stop == p || errno == ERANGE || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
      return false;
    }
    *value = static_cast<int>(v);
    return true;
  };
  if (rangestr == nullptr || at_end(rangestr)) return true;
  const char* p = rangestr;
  int low;
  int high;
  // A leading '-' marks a missing low bound, not a sign: "-5" sets *to to 5.
  if (*p == '-') {
    if (at_end(p + 1)) return true;  // "-" alone changes nothing.
    if (!read(p + 1, &p, &high) || !at_end(p)) return false;
    *to = high;
    return true;
  }
  if (!read(p, &p, &low)) return false;
  if (at_end(p) || (*p == '-' && at_end(p + 1))) {
    *from = low;
    return true;
  }
  // Both bounds are read before either is stored, so a failure such as "3-x" changes nothing.
  if (*p != '-' || !read(p + 1, &p, &high) || !at_end(p)) return false;
  *from = low;
  *to = high;
  return true;
}

const char* SplitLeadingDec32Values(const char* next,
                                    std::vector<int32_t>* result) {
  return SplitLeadingDecValues(next, result);
}

const char* SplitLeadingDec64Values(const char* next,
                                    std::vector<int64_t>* result) {
  return SplitLeadingDecValues(next, result);
}

void ClipString(std::string* full_str, int max_len) {
  if (max_len < 0 || static_cast<int>(full_str->size()) <= max_len) return;
  // Below 4 there is no room for three dots and a byte of text. "hello world" with max_len 10 may
  // keep 7 bytes, is cut at the blank at 5 and becomes "hello...".
  const bool ellipsis = max_len >= 4;
  const int cut = ClipPosition(*full_str, ellipsis ? max_len - 3 : max_len);
  full_str->erase(static_cast<size_t>(cut));
  if (ellipsis) full_str->append("...");
}

void ClipString(char* str, int max_len) {
  std::string text(str);
  ClipString(&text, max_len);
  // The clipped text is never longer than the original, so it fits into str with its terminator.
  memcpy(str, text.c_str(), text.size() + 1);
}

void SplitStringToLines(const char* full, int max_len, int num_lines,
                        std::vector<std::string>* result) {
  // With 0 the cut would stay at 0, and a text such as "abc" would keep the loop running forever.
  if (max_len <= 0) return;
  std::string rest(full);
  int lines = 0;
  while (!rest.empty()) {
    if (static_cast<int>(rest.size()) <= max_len) {
      result->push_back(rest);
      return;
    }
    // The last line allowed takes all that remains, clipped to max_len. A num_lines of 0 or less
    // means no limit.
    if (num_lines > 0 && lines == num_lines - 1) {
      ClipString(&rest, max_len);
      result->push_back(rest);
      return;
    }
    const int cut = ClipPosition(rest, max_len);
    result->push_back(rest.substr(0, static_cast<size_t>(cut)));
    ++lines;
    // White space at the break is dropped, so "aaa bbb ccc" with max_len 7 gives "aaa bbb" and
    // "ccc".
    size_t next = static_cast<size_t>(cut);
    while (next < rest.size() && ascii_isspace(rest[next])) ++next;
    rest.erase(0, next);
  }
}
