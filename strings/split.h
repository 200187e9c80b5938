// Splitting text into pieces at delimiters.
//
// strings::Split walks a text lazily with a delimiter object and yields
// StringPiece pieces into the caller's text, optionally filtered
// (strings::SkipEmpty) or limited in count (strings::delimiter::Limit):
//
//   for (StringPiece field : strings::Split(line, strings::delimiter::AnyOf(",;"),
//                                           strings::SkipEmpty())) ...
//
// A non-empty text without delimiters gives one piece (the whole text); an
// empty text one empty piece; a null view none. A delimiter at the end gives
// a last empty piece, adjacent delimiters empty pieces between them.
//
// The older entry points (SplitStringUsing and its siblings) are built on
// it and append copies of the pieces to the caller's container, whose
// existing elements stay.
#ifndef STRINGS_SPLIT_H_
#define STRINGS_SPLIT_H_

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

namespace strings {
namespace delimiter {

// Each delimiter's Find(text, pos) returns the view of the next delimiter at
// or after `pos` (which also tells where the current piece ends), or the
// empty view at the end of `text` when there is none.

// A delimiter text. An empty one makes every byte a piece.
class Literal {
 public:
  explicit Literal(StringPiece delimiter);
  StringPiece Find(StringPiece text, StringPiece::size_type pos) const;

 private:
  std::string delimiter_;
};

// Any one byte of a set. An empty set makes every byte a piece.
class AnyOf {
 public:
  explicit AnyOf(StringPiece delimiters);
  StringPiece Find(StringPiece text, StringPiece::size_type pos) const;

 private:
  std::string delimiters_;
};

// One byte.
class SingleChar {
 public:
  explicit SingleChar(char c) : c_(c) {}
  StringPiece Find(StringPiece text, StringPiece::size_type pos) const;

 private:
  char c_;
};

// Pieces of `length` bytes (the last may be shorter). A length below 1 is
// fatal.
class FixedLength {
 public:
  explicit FixedLength(int length);
  StringPiece Find(StringPiece text, StringPiece::size_type pos) const;

 private:
  StringPiece::size_type length_;
};

// `delimiter` for at most `limit` matches; the last piece then holds the
// rest of the text, delimiters included.
template <typename Delimiter>
class LimitImpl {
 public:
  LimitImpl(Delimiter delimiter, int limit)
      : delimiter_(std::move(delimiter)), limit_(limit), count_(0) {}
  StringPiece Find(StringPiece text, StringPiece::size_type pos) {
    if (count_++ >= limit_) {
      return StringPiece(text.data() + text.size(), 0);
    }
    return delimiter_.Find(text, pos);
  }

 private:
  Delimiter delimiter_;
  int limit_;
  int count_;
};

template <typename Delimiter>
LimitImpl<Delimiter> Limit(Delimiter delimiter, int limit) {
  return LimitImpl<Delimiter>(std::move(delimiter), limit);
}

}  // namespace delimiter

// Filters: which pieces a split yields.
struct AllowEmpty {
  bool operator()(StringPiece) const { return true; }
};
struct SkipEmpty {
  bool operator()(StringPiece piece) const { return !piece.empty(); }
};

namespace internal {

// Walks `text` with a delimiter and yields the pieces the predicate accepts.
template <typename Delimiter, typename Predicate = AllowEmpty>
class SplitIterator {
 public:
  typedef std::input_iterator_tag iterator_category;
  typedef StringPiece value_type;
  typedef std::ptrdiff_t difference_type;
  typedef const StringPiece* pointer;
  typedef const StringPiece& reference;

  // The end iterator.
  SplitIterator(Delimiter delimiter, Predicate predicate)
      : pos_(0), delimiter_(std::move(delimiter)),
        predicate_(std::move(predicate)), at_end_(true) {}
  SplitIterator(StringPiece text, Delimiter delimiter, Predicate predicate)
      : text_(text), pos_(0), delimiter_(std::move(delimiter)),
        predicate_(std::move(predicate)), at_end_(text.data() == nullptr) {
    if (!at_end_) Advance();
  }

  const StringPiece& operator*() const { return curr_; }
  const StringPiece* operator->() const { return &curr_; }
  SplitIterator& operator++() {
    Advance();
    return *this;
  }
  SplitIterator operator++(int) {
    SplitIterator old(*this);
    Advance();
    return old;
  }
  bool at_end() const { return at_end_; }
  bool operator==(const SplitIterator& other) const {
    return at_end_ == other.at_end_ &&
           (at_end_ || (curr_.data() == other.curr_.data() &&
                        curr_.size() == other.curr_.size()));
  }
  bool operator!=(const SplitIterator& other) const {
    return !(*this == other);
  }

 private:
  void AdvanceOnce() {
    if (curr_.data() != nullptr &&
        curr_.data() + curr_.size() == text_.data() + text_.size()) {
      at_end_ = true;
      return;
    }
    const StringPiece found = delimiter_.Find(text_, pos_);
    const StringPiece::size_type found_pos =
        static_cast<StringPiece::size_type>(found.data() - text_.data());
    curr_ = StringPiece(text_.data() + pos_, static_cast<int>(found_pos - pos_));
    pos_ = found_pos + found.size();
  }
  void Advance() {
    do {
      AdvanceOnce();
    } while (!at_end_ && !predicate_(curr_));
  }

  StringPiece text_;
  StringPiece::size_type pos_;
  Delimiter delimiter_;
  Predicate predicate_;
  bool at_end_;
  StringPiece curr_;
};

// The result of strings::Split: a range of pieces, convertible to a vector
// of strings or views. Holds a copy of a temporary string argument.
template <typename Delimiter, typename Predicate = AllowEmpty>
class Splitter {
 public:
  typedef SplitIterator<Delimiter, Predicate> Iterator;

  Splitter(StringPiece text, Delimiter delimiter, Predicate predicate)
      : text_(text), delimiter_(std::move(delimiter)),
        predicate_(std::move(predicate)) {}
  Splitter(std::string&& owned, Delimiter delimiter, Predicate predicate)
      : owned_(std::move(owned)), text_(owned_),
        delimiter_(std::move(delimiter)), predicate_(std::move(predicate)) {}
  Splitter(const Splitter& other)
      : owned_(other.owned_),
        text_(other.text_.data() == other.owned_.data() ? StringPiece(owned_)
                                                        : other.text_),
        delimiter_(other.delimiter_), predicate_(other.predicate_) {}
  Splitter& operator=(const Splitter&) = delete;

  Iterator begin() const { return Iterator(text_, delimiter_, predicate_); }
  Iterator end() const { return Iterator(delimiter_, predicate_); }

  // Views into the split text (valid as long as the text is).
  std::vector<StringPiece> ToPieces() const {
    return std::vector<StringPiece>(begin(), end());
  }
  std::vector<std::string> ToStrings() const {
    std::vector<std::string> out;
    for (StringPiece piece : *this) out.push_back(piece.ToString());
    return out;
  }
  operator std::vector<std::string>() const { return ToStrings(); }  // NOLINT
  operator std::vector<StringPiece>() const { return ToPieces(); }   // NOLINT

 private:
  std::string owned_;
  StringPiece text_;
  Delimiter delimiter_;
  Predicate predicate_;
};

}  // namespace internal

template <typename Delimiter>
internal::Splitter<Delimiter> Split(StringPiece text, Delimiter delimiter) {
  return internal::Splitter<Delimiter>(text, std::move(delimiter),
                                       AllowEmpty());
}
template <typename Delimiter, typename Predicate>
internal::Splitter<Delimiter, Predicate> Split(StringPiece text,
                                               Delimiter delimiter,
                                               Predicate predicate) {
  return internal::Splitter<Delimiter, Predicate>(text, std::move(delimiter),
                                                  std::move(predicate));
}
// A temporary std::string is moved into the splitter, which keeps it alive.
template <typename Delimiter, typename String,
          typename = typename std::enable_if<
              std::is_same<String, std::string>::value>::type>
internal::Splitter<Delimiter> Split(String&& text, Delimiter delimiter) {
  return internal::Splitter<Delimiter>(std::move(text), std::move(delimiter),
                                       AllowEmpty());
}
template <typename Delimiter, typename Predicate, typename String,
          typename = typename std::enable_if<
              std::is_same<String, std::string>::value>::type>
internal::Splitter<Delimiter, Predicate> Split(String&& text,
                                               Delimiter delimiter,
                                               Predicate predicate) {
  return internal::Splitter<Delimiter, Predicate>(
      std::move(text), std::move(delimiter), std::move(predicate));
}

// A set of bytes, tested by bit.
class CharSet {
 public:
  CharSet() : bits_{} {}
  explicit CharSet(StringPiece characters);
  void Add(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    bits_[u >> 6] |= uint64_t{1} << (u & 63);
  }
  bool Test(char c) const {
    const unsigned char u = static_cast<unsigned char>(c);
    return (bits_[u >> 6] >> (u & 63)) & 1;
  }

 private:
  uint64_t bits_[4];
};

}  // namespace strings

// ---------------------------------------------------------------------------
// Entry points over std containers. `delim` is a set of delimiter bytes.

// Appends each non-empty piece.
void SplitStringUsing(StringPiece full, const char* delim,
                      std::vector<std::string>* result);
// Appends every piece, empty ones included.
void SplitStringAllowEmpty(StringPiece full, const char* delim,
                           std::vector<std::string>* result);
// At most `pieces` pieces (all of them for 0), the last holding the rest of
// the text unsplit; empty pieces stay.
void SplitStringIntoNPiecesAllowEmpty(StringPiece full, const char* delim,
                                      int pieces,
                                      std::vector<std::string>* result);
// Appends views into `full`, skipping empty ones with `omit_empty_strings`.
void SplitStringPieceToVector(StringPiece full, const char* delim,
                              std::vector<StringPiece>* vec,
                              bool omit_empty_strings);

// Splits "key<kv>value<vv>value..." into a key and its values (both cleared
// first). False, with a verbose-level-1 line "cannot parse key from line: "
// or "cannot parse value from line: ", when there is no key-value delimiter
// or no value behind it. With empty `value_value_delimiters` the whole value
// text is the one value.
bool SplitStringIntoKeyValues(const std::string& line,
                              const std::string& key_value_delimiters,
                              const std::string& value_value_delimiters,
                              std::string* key,
                              std::vector<std::string>* values);
// Splits "k=v,k=v" into pairs (the output is cleared first). A piece that
// does not parse still adds what was read of it, and makes the result false.
bool SplitStringIntoKeyValuePairs(
    const std::string& line, const std::string& key_value_delimiters,
    const std::string& key_value_pair_delimiters,
    std::vector<std::pair<std::string, std::string>>* kv_pairs);

// Non-empty pieces taken two by two as key and value (a last key gets the
// empty value); a repeated key takes the later value.
void SplitStringToHashmapUsing(
    StringPiece full, const char* delim,
    std::unordered_map<std::string, std::string>* result);
// Inserts each non-empty piece.
void SplitStringToSetUsing(StringPiece full, const char* delim,
                           std::set<std::string>* result);
void SplitStringToHashsetUsing(StringPiece full, const char* delim,
                               std::unordered_set<std::string>* result);

// Splits at the delimiter bytes; a backslash before a delimiter byte or a
// backslash stands for that byte alone, any other backslash stays. A
// backslash among the delimiters is fatal. The AllowEmpty form keeps empty
// pieces, the others drop them.
void SplitStringWithEscaping(StringPiece full,
                             const strings::CharSet& delimiters,
                             std::vector<std::string>* result);
void SplitStringWithEscapingAllowEmpty(StringPiece full,
                                       const strings::CharSet& delimiters,
                                       std::vector<std::string>* result);
void SplitStringWithEscapingToSet(StringPiece full,
                                  const strings::CharSet& delimiters,
                                  std::set<std::string>* result);
void SplitStringWithEscapingToHashset(StringPiece full,
                                      const strings::CharSet& delimiters,
                                      std::unordered_set<std::string>* result);

// Cuts `full` in place with gstrsep and appends pointers to the pieces.
void SplitToVector(char* full, const char* delim, std::vector<char*>* vec,
                   bool omit_empty_strings);

// In-place CSV: leading white space of a field is skipped; with ',' a field
// in double quotes runs to the closing quote ("" stands for one quote) and
// the rest up to the next ',' is dropped; otherwise a field runs to the next
// delimiter with trailing white space cut. A delimiter as the last byte adds
// an empty last field.
void SplitCSVLineWithDelimiter(char* line, char delimiter,
                               std::vector<char*>* cols);
void SplitCSVLine(char* line, std::vector<char*>* cols);
void SplitCSVLineWithDelimiterForStrings(const std::string& line,
                                         char delimiter,
                                         std::vector<std::string>* cols);

// Splits at `delimiter` outside bracketed regions; `symbol_pairs` lists
// opening and closing bytes two by two (a lone last byte closes itself).
// The C-string form cuts `line` in place and returns null on success, else
// where parsing stopped on an unbalanced bracket; the view form returns
// success. The "WithEscapes" forms honour backslash escapes.
char* SplitStructuredLine(char* line, char delimiter, const char* symbol_pairs,
                          std::vector<char*>* cols);
bool SplitStructuredLine(StringPiece line, char delimiter,
                         const char* symbol_pairs,
                         std::vector<StringPiece>* cols);
char* SplitStructuredLineWithEscapes(char* line, char delimiter,
                                     const char* symbol_pairs,
                                     std::vector<char*>* cols);
bool SplitStructuredLineWithEscapes(StringPiece line, char delimiter,
                                    const char* symbol_pairs,
                                    std::vector<StringPiece>* cols);

// One token at the cursor *source of a C string. The string form returns
// the text up to the next byte of `delim` and moves the cursor behind it
// (null at the end). The number forms succeed only when at least one byte
// was read and a delimiter byte (the cursor moves behind it) or the end
// (the cursor becomes null) follows.
std::string SplitOneStringToken(const char** source, const char* delim);
bool SplitOneIntToken(const char** source, const char* delim, int* value);
bool SplitOneUint32Token(const char** source, const char* delim,
                         uint32_t* value);
bool SplitOneInt64Token(const char** source, const char* delim,
                        int64_t* value);
bool SplitOneUint64Token(const char** source, const char* delim,
                         uint64_t* value);
bool SplitOneDoubleToken(const char** source, const char* delim,
                         double* value);
bool SplitOneFloatToken(const char** source, const char* delim, float* value);
bool SplitOneDecimalIntToken(const char** source, const char* delim,
                             int* value);
bool SplitOneDecimalUint32Token(const char** source, const char* delim,
                                uint32_t* value);
bool SplitOneDecimalInt64Token(const char** source, const char* delim,
                               int64_t* value);
bool SplitOneDecimalUint64Token(const char** source, const char* delim,
                                uint64_t* value);
bool SplitOneHexUint32Token(const char** source, const char* delim,
                            uint32_t* value);
bool SplitOneHexUint64Token(const char** source, const char* delim,
                            uint64_t* value);

// "a", "a-b" or "-b" (b alone as the upper bound), up to white space; an
// empty text is accepted and sets nothing. False for any other shape.
bool SplitRange(const char* rangestr, int* from, int* to);

// Appends white-space-separated decimal numbers until one fails to parse;
// returns where parsing stopped.
const char* SplitLeadingDec32Values(const char* next,
                                    std::vector<int32_t>* result);
const char* SplitLeadingDec64Values(const char* next,
                                    std::vector<int64_t>* result);

// Shortens a longer string to `max_len` bytes, preferably at white space
// within the last 12 bytes before the cut, with "..." (counted in max_len)
// when max_len is at least 4.
void ClipString(std::string* full_str, int max_len);
void ClipString(char* str, int max_len);
// Breaks `full` into lines of at most `max_len` bytes by the same rule, "..."
// ending the last allowed line when the text goes on (num_lines <= 0: no
// limit).
void SplitStringToLines(const char* full, int max_len, int num_lines,
                        std::vector<std::string>* result);

#endif  // STRINGS_SPLIT_H_
