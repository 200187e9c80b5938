// The tokenizer library's text toolkit: UTF-8 decoding and encoding, script
// and width classes of characters, kana, width and romaji conversion, case,
// escaping, splitting and joining, and the library's random numbers.
//
// Text is UTF-8 throughout. Functions that decode stop at (or reject) the
// first malformed sequence as each one says; none reads past its input.
#ifndef JAPANESE_SEGMENTER_TEXT_UTIL_H_
#define JAPANESE_SEGMENTER_TEXT_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {

typedef uint32_t char32;

class Util {
 public:
  // ---- Splitting and joining.

  // Pieces of `str` between any of the bytes of `delim`; empty pieces are
  // dropped.
  static void SplitStringUsing(StringPiece str, const char* delim,
                               std::vector<std::string>* output);
  static void SplitStringUsing(StringPiece str, const char* delim,
                               std::vector<StringPiece>* output);
  // The same, keeping empty pieces.
  static void SplitStringAllowEmpty(StringPiece str, const char* delim,
                                    std::vector<std::string>* output);
  // Fields of one CSV line: blanks before a field are dropped, blanks after
  // it kept; "..." quotes a field, "" inside it stands for one quote (text
  // after the closing quote up to the next ',' is dropped); a line ending
  // in ',' has a last, empty field; an empty line has none.
  static void SplitCSV(const std::string& input, std::vector<std::string>* output);
  static void JoinStrings(const std::vector<std::string>& input, const char* delim,
                          std::string* output);
  static void JoinStringPieces(const std::vector<StringPiece>& input, const char* delim,
                               std::string* output);
  static void ConcatStrings(StringPiece s1, StringPiece s2, std::string* output);
  // Appends `delim` (when `output` is not empty) and `str`.
  static void AppendStringWithDelimiter(StringPiece delim, StringPiece str,
                                        std::string* output);
  // `s` with the first (or every) occurrence of `oldsub` replaced.
  static void StringReplace(StringPiece s, StringPiece oldsub, StringPiece newsub,
                            bool replace_all, std::string* res);
  static std::string StringPrintf(const char* format, ...)
      __attribute__((format(printf, 1, 2)));

  // ---- Case and trimming.

  // ASCII and full-width Latin letters.
  static void LowerString(std::string* str);
  static void UpperString(std::string* str);
  // The first letter upper case, the rest lower case.
  static void CapitalizeString(std::string* str);
  static bool IsLowerAscii(StringPiece s);
  static bool IsUpperAscii(StringPiece s);
  static bool IsCapitalizedAscii(StringPiece s);
  static bool IsLowerOrUpperAscii(StringPiece s);
  static bool IsUpperOrCapitalizedAscii(StringPiece s);
  // Without leading and trailing white space (the C library's class).
  static void StripWhiteSpaces(const std::string& str, std::string* output);
  // Drops trailing CR and LF; true when any was dropped.
  static bool ChopReturns(std::string* line);

  // ---- UTF-8 and code points.

  // Bytes of the character that starts with *src, by its first byte: 1 for
  // 0x00..0xBF, 2 for 0xC0..0xDF, 3 for 0xE0..0xEF, 4 for 0xF0..0xFF.
  static size_t OneCharLen(const char* src);
  // Characters of the text so counted (a last character cut short counts).
  static size_t CharsLen(const char* src, size_t length);
  static size_t CharsLen(StringPiece str) { return CharsLen(str.data(), str.size()); }
  // Splits off the first (last) character of a UTF-8 form of 1 to 6 bytes.
  // False for a stray continuation byte, a lead byte 0xFE or 0xFF, a text
  // cut short, a bad continuation byte or an overlong form.
  static bool SplitFirstChar32(StringPiece s, char32* first_char32, StringPiece* rest);
  static bool SplitLastChar32(StringPiece s, StringPiece* rest, char32* last_char32);
  // The first character of [begin, end); 0 with *mblen 0 when malformed.
  static char32 UTF8ToUCS4(const char* begin, const char* end, size_t* mblen);
  // The 1- to 6-byte form of `c`; code point 0 gives nothing.
  static void UCS4ToUTF8(char32 c, std::string* output);
  static void UCS4ToUTF8Append(char32 c, std::string* output);
  // `length` characters from character `start` (clamped to the text).
  static StringPiece SubStringPiece(StringPiece src, size_t start, size_t length);
  static StringPiece SubStringPiece(StringPiece src, size_t start);
  static void SubString(StringPiece src, size_t start, size_t length, std::string* result);
  static void StripUTF8BOM(std::string* line);
  // The first two bytes are FF FE or FE FF.
  static bool IsUTF16BOM(const std::string& line);
  // One 4-byte character between U+FE000 and U+FEEA0.
  static bool IsAndroidPuaEmoji(StringPiece s);
  // Each character as its own string (stops at a malformed sequence).
  static void SplitStringToUtf8Chars(StringPiece str, std::vector<std::string>* output);

  // ---- Classes of characters.

  enum ScriptType {
    UNKNOWN_SCRIPT = 0,
    KATAKANA = 1,
    HIRAGANA = 2,
    KANJI = 3,
    NUMBER = 4,
    ALPHABET = 5,
    EMOJI = 6,
    SCRIPT_TYPE_SIZE = 7,
  };
  static ScriptType GetScriptType(char32 w);
  // The type shared by all characters; unknown when they differ or the
  // text is empty. "・", "ー" and the voiced sound marks take the type of
  // the kana before them; "." and "．" after a number are skipped.
  static ScriptType GetScriptType(StringPiece str);
  // The same, also skipping unknown characters after a known one.
  static ScriptType GetScriptTypeWithoutSymbols(const std::string& str);
  static ScriptType GetFirstScriptType(StringPiece str);
  static bool IsScriptType(StringPiece str, ScriptType type);
  static bool ContainsScriptType(StringPiece str, ScriptType type);

  enum FormType {
    UNKNOWN_FORM = 0,
    HALF_WIDTH = 1,
    FULL_WIDTH = 2,
    FORM_TYPE_SIZE = 3,
  };
  static FormType GetFormType(char32 w);
  // The form shared by all characters, else unknown.
  static FormType GetFormType(StringPiece str);

  // The JIS character set a character belongs to, as the C library's
  // converters decide it (gen_character_sets.py): a character in several
  // sets takes the first of JIS X 0208, JIS X 0212, JIS X 0213. VENDOR is
  // a CP932 vendor extension (NEC and IBM) in none of them, and also a JIS
  // X 0213 character beyond the BMP.
  enum CharacterSet {
    ASCII = 0,         // below U+0080
    JISX0201 = 1,      // half-width katakana U+FF61..U+FF9F
    JISX0208 = 2,
    JISX0212 = 3,
    JISX0213 = 4,
    VENDOR = 5,
    UNICODE_ONLY = 6,  // also everything above U+10FFFF
    CHARACTER_SET_SIZE = 7,
  };
  static CharacterSet GetCharacterSet(char32 w);
  // The largest set over the characters (ASCII for the empty text,
  // UNICODE_ONLY from a malformed sequence on).
  static CharacterSet GetCharacterSet(StringPiece str);

  // With `pair` set to the other bracket of a listed pair.
  static bool IsOpenBracket(StringPiece key, std::string* close_bracket);
  static bool IsCloseBracket(StringPiece key, std::string* open_bracket);
  // Every character is one of 、。「」 ゛゜(combining) ・ー.
  static bool IsFullWidthSymbolInHalfWidthKatakana(StringPiece input);
  // Every character is one of U+FF61..U+FF65, U+FF70, U+FF9E, U+FF9F.
  static bool IsHalfWidthKatakanaSymbol(StringPiece input);
  // Some character of either set.
  static bool IsKanaSymbolContained(StringPiece input);
  // Only ASCII letters, apostrophe, hyphen, exclamation mark and space.
  static bool IsEnglishTransliteration(StringPiece value);

  // ---- Conversion by rule tables: at each position the longest rule
  // applies; text without a rule is copied a character at a time.

  static void HiraganaToKatakana(StringPiece input, std::string* output);
  static void KatakanaToHiragana(StringPiece input, std::string* output);
  static void HiraganaToRomanji(StringPiece input, std::string* output);
  static void RomanjiToHiragana(StringPiece input, std::string* output);
  static void HalfWidthAsciiToFullWidthAscii(StringPiece input, std::string* output);
  static void FullWidthAsciiToHalfWidthAscii(StringPiece input, std::string* output);
  static void HalfWidthKatakanaToFullWidthKatakana(StringPiece input, std::string* output);
  static void FullWidthKatakanaToHalfWidthKatakana(StringPiece input, std::string* output);
  // う and a combining voiced sound mark become ゔ.
  static void NormalizeVoicedSoundMark(StringPiece input, std::string* output);
  // Kanji digits 〇一二三四五六七八九 to 0..9 (one digit each).
  static void KanjiNumberToArabicNumber(StringPiece input, std::string* output);
  static void HiraganaToHalfwidthKatakana(StringPiece input, std::string* output);
  static void HiraganaToFullwidthRomanji(StringPiece input, std::string* output);
  // ASCII and katakana to half (full) width.
  static void FullWidthToHalfWidth(StringPiece input, std::string* output);
  static void HalfWidthToFullWidth(StringPiece input, std::string* output);

  // ---- Escaping.

  // Each byte as "\x" and two upper-case hexadecimal digits.
  static void Escape(StringPiece input, std::string* output);
  // Bytes other than ASCII letters and digits as "%XX".
  static void EncodeURI(const std::string& input, std::string* output);
  // Reverses EncodeURI; "+" becomes a space.
  static void DecodeURI(const std::string& input, std::string* output);
  // Appends "?" (or "&") and each key=value with EncodeURI'd parts.
  static void AppendCGIParams(const std::vector<std::pair<std::string, std::string>>& params,
                              std::string* base);
  static void EscapeUrl(const std::string& input, std::string* output) { EncodeURI(input, output); }
  // &, <, >, " and ' as entities, and back.
  static void EscapeHtml(StringPiece text, std::string* res);
  static void UnescapeHtml(const std::string& text, std::string* res);
  // "<" as "&lt;".
  static void EscapeCss(StringPiece text, std::string* result);

  // ---- Random numbers: the process-wide lrand48 stream.

  // Seeds the stream (srand48): every later Random call in the process
  // follows from it.
  static void SetRandomSeed(uint32_t seed);
  // floor(size * lrand48() / 2^31): 0 .. size - 1.
  static int Random(int size);
  // Bytes from /dev/urandom; false when it cannot be read.
  static bool GetRandomSequence(char* buf, size_t buf_size);
  // Characters of "0-9a-zA-Z-_" from /dev/urandom.
  static bool GetRandomAsciiSequence(char* buf, size_t buf_size);
  static void Sleep(uint32_t msec);
};

// Splits at one delimiter byte (SingleDelimiter) or any byte of a set
// (MultiDelimiter), skipping empty pieces (SkipEmpty) or not (AllowEmpty):
//   for (SplitIterator<SingleDelimiter> it(text, ","); !it.Done(); it.Next())
//     Use(it.Get());
class SingleDelimiter {
 public:
  explicit SingleDelimiter(const char* delim) : delim_(*delim) {}
  bool Contains(char c) const { return c == delim_; }

 private:
  char delim_;
};

class MultiDelimiter {
 public:
  explicit MultiDelimiter(const char* delim);
  bool Contains(char c) const {
    const uint8_t b = static_cast<uint8_t>(c);
    return (lookup_table_[b >> 3] >> (b & 7)) & 1;
  }

 private:
  uint8_t lookup_table_[32] = {};
};

struct SkipEmpty {};
struct AllowEmpty {};

template <typename Delimiter, typename Option = SkipEmpty>
class SplitIterator;

template <typename Delimiter>
class SplitIterator<Delimiter, SkipEmpty> {
 public:
  SplitIterator(StringPiece s, const char* delim)
      : end_(s.data() + s.size()), delim_(delim), sp_begin_(s.data()), sp_len_(0) {
    Next();
  }
  StringPiece Get() const { return StringPiece(sp_begin_, sp_len_); }
  bool Done() const { return sp_begin_ == end_; }
  void Next() {
    const char* p = sp_begin_ + sp_len_;
    while (p != end_ && delim_.Contains(*p)) ++p;
    sp_begin_ = p;
    while (p != end_ && !delim_.Contains(*p)) ++p;
    sp_len_ = p - sp_begin_;
  }

 private:
  const char* const end_;
  const Delimiter delim_;
  const char* sp_begin_;
  size_t sp_len_;
};

template <typename Delimiter>
class SplitIterator<Delimiter, AllowEmpty> {
 public:
  SplitIterator(StringPiece s, const char* delim)
      : end_(s.data() + s.size()), delim_(delim), sp_begin_(s.data()), sp_len_(0),
        done_(sp_begin_ == end_) {
    const char* p = sp_begin_;
    while (p != end_ && !delim_.Contains(*p)) ++p;
    sp_len_ = p - sp_begin_;
  }
  StringPiece Get() const { return StringPiece(sp_begin_, sp_len_); }
  bool Done() const { return done_; }
  void Next() {
    if (sp_begin_ + sp_len_ == end_) {
      done_ = true;
      return;
    }
    sp_begin_ += sp_len_ + 1;
    const char* p = sp_begin_;
    while (p != end_ && !delim_.Contains(*p)) ++p;
    sp_len_ = p - sp_begin_;
  }

 private:
  const char* const end_;
  const Delimiter delim_;
  const char* sp_begin_;
  size_t sp_len_;
  bool done_;
};

// Walks the code points of a text forwards (backwards); stops at its end or
// at the first malformed sequence.
class ConstChar32Iterator {
 public:
  explicit ConstChar32Iterator(StringPiece utf8_string);
  char32 Get() const { return current_; }
  void Next();
  bool Done() const { return done_; }

 private:
  StringPiece utf8_string_;
  char32 current_ = 0;
  bool done_ = false;
};

class ConstChar32ReverseIterator {
 public:
  explicit ConstChar32ReverseIterator(StringPiece utf8_string);
  char32 Get() const { return current_; }
  void Next();
  bool Done() const { return done_; }

 private:
  StringPiece utf8_string_;
  char32 current_ = 0;
  bool done_ = false;
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TEXT_UTIL_H_
