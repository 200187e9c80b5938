// speech::Utf8Utils: stateless byte-level routines for UTF-8 text.
#ifndef GRAMMAR_UTF8_UTF8_UTILS_H_
#define GRAMMAR_UTF8_UTF8_UTILS_H_

#include <string>
#include <vector>

namespace speech {

class Utf8Utils {
 public:
  Utf8Utils() = delete;

  // True for well-formed UTF-8 (RFC 3629: shortest forms only, no surrogates,
  // nothing above U+10FFFF). NUL bytes and the empty text are valid.
  static bool IsStructurallyValid(const char* text, int text_len);

  // True when every one of the text_len bytes is below 0x80. A negative
  // length, or a null text with a positive length, is a programming error.
  static bool IsASCII7BIT(const char* text, int text_len);

  // True for 0x80 to 0xBF, the continuation bytes.
  static bool IsTrailByte(char c);

  // The start of the character that ends just before `pos`, never before
  // `start`; a pos at or before start comes back unchanged.
  static const char* BackUpOneUTF8Character(const char* start, const char* pos);

  // Replaces *characters with the pieces of `text`: each one byte that is not
  // a continuation byte followed by the continuation bytes after it (leading
  // continuation bytes form a piece of their own). Validity is not checked.
  static void SplitIntoCharacters(const std::string& text, std::vector<std::string>* characters);

  // Lower-cases ASCII and Latin-1 supplement text in place through the
  // Latin-1 lower-casing transducer. False, with *text unchanged, when a
  // character has no path (see latin1_to_lower_fst.h) or the text is longer
  // than a byte mapping takes (125 bytes). Calls must not overlap in time.
  static bool Latin1ToLower(std::string* text);
};

}  // namespace speech

#endif  // GRAMMAR_UTF8_UTF8_UTILS_H_
