// speech::tts::UnicodeUtils: UTF-8 text character by character: conversions
// between UTF-8 and code points, splitting and reversing by character,
// character classes and the capitalisation of a word.
//
// The conversions never reject invalid UTF-8: each invalid byte reads as
// U+FFFD (one byte long). Only GetCapitalizationFromUTF8String reports it.
// All functions are static and thread-safe.
#ifndef I18N_UNICODE_UNICODE_UTILS_H_
#define I18N_UNICODE_UNICODE_UTILS_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {

class UnicodeUtils {
 public:
  UnicodeUtils() = delete;

  // Results of GetCapitalizationFromUTF8String.
  enum Capitalization {
    kInvalidUtf8 = -1,   // not valid UTF-8
    kAllLower = 0,       // every cased character is lower case
    kAllUpper = 1,       // every cased character is upper case (the first may be title case)
    kInitialUpper = 2,   // the first cased character upper or title case, the others lower
    kMixed = 3,          // anything else with cased characters
    kNoCase = 4,         // no cased character
  };

  // Decodes the character at *offset of the zero-terminated `text` into
  // *code_point and advances *offset by its length. An invalid byte decodes
  // as U+FFFD of length 1, so this always returns true.
  static bool DecodeUtf8Char(const char* text, int* offset, wchar_t* code_point);

  // Writes the UTF-8 bytes of `code_point` into `buffer` (at least 4 bytes)
  // and their count into *length. False, writing nothing, above U+10FFFF; a
  // negative value writes the encoding of U+FFFD.
  static bool EncodeUtf8Char(wchar_t code_point, int* length, char* buffer);

  // The code points of all characters of `text`.
  static std::vector<wchar_t> Utf8ToUnicode(const std::string& text);

  // Replaces *text with the UTF-8 encoding of `code_points`. At the first
  // value above U+10FFFF logs an error and returns false, *text holding what
  // was encoded before it.
  static bool UnicodeToUtf8(const std::vector<wchar_t>& code_points, std::string* text);

  // One string per character, holding its bytes (an invalid byte is a
  // character of its own).
  static std::vector<std::string> Utf8StringToVector(const std::string& text);

  // The characters of `text` in reverse order, the bytes of each kept in order.
  static std::string ReverseUtf8(const std::string& text);

  // Character classes (Unicode 6.1; see i18n/utf/utf.h). IsWidePunct follows
  // the C library's wide-character classification.
  static bool IsWideAlpha(wchar_t code_point);
  static bool IsWideDigit(wchar_t code_point);
  static bool IsWideWhitespace(wchar_t code_point);
  static bool IsWideUpper(wchar_t code_point);
  static bool IsWideLower(wchar_t code_point);
  static bool IsWideTitle(wchar_t code_point);
  static bool IsWidePunct(wchar_t code_point);

  // NFC and NFKC normalisation through the normaliser installed with
  // SetUtf8Normalizers (utf8_normalizers.h). False when it fails or when none
  // is installed (logged); the caller then has only the unnormalised text.
  static bool Utf8NormalizeToNFC(const std::string& in, std::string* out);
  static bool Utf8NormalizeToNFKC(const std::string& in, std::string* out);

  // The Capitalization of `text`; kInvalidUtf8 (logged) when it is not
  // structurally valid UTF-8.
  static int GetCapitalizationFromUTF8String(const std::string& text);
  static int GetCapitalizationFromUTF8StringImpl(const char* text, int length);
};

}  // namespace tts
}  // namespace speech

#endif  // I18N_UNICODE_UNICODE_UTILS_H_
