#include "i18n/unicode/utf8_case_converter.h"

#include "i18n/languages/languages.h"
#include "i18n/unicode/unicode_utils.h"
#include "i18n/utf/utf.h"

namespace speech {
namespace tts {
namespace {

constexpr Rune kSharpS = 0xDF;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void AppendRune(Rune rune, std::string* out) {
  char buffer[UTFmax];
  out->append(buffer, runetochar(buffer, &rune));
}

// The character at *offset of `text`: its code point, advancing *offset.
// False for a byte that does not start a valid sequence (U+FFFD read from
// one byte), and for an encoded surrogate or a value above U+10FFFF, which
// the rune decoder lets through but UTF-8 does not allow.
bool NextCharacter(const std::string& text, int* offset, Rune* rune) {
  const int start = *offset;
  wchar_t code_point;
  UnicodeUtils::DecodeUtf8Char(text.c_str(), offset, &code_point);
  *rune = code_point;
  if (code_point == Runeerror && *offset - start == 1) return false;
  return code_point <= Runemax && !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

// Appends the characters of `text` from byte `offset` on, mapped: ASCII
// through `ascii`, other valid characters through `append` (which writes the
// mapped character), and every invalid byte as U+FFFD, so that the output is
// valid UTF-8 whatever the input.
template <typename Ascii, typename Append>
void AppendMapped(const std::string& text, int offset, Ascii ascii, Append append,
                  std::string* out) {
  const int size = static_cast<int>(text.size());
  while (offset < size) {
    const unsigned char byte = static_cast<unsigned char>(text[offset]);
    if (byte < Runeself) {
      out->push_back(ascii(text[offset]));
      ++offset;
      continue;
    }
    Rune rune;
    if (NextCharacter(text, &offset, &rune)) {
      append(rune, out);
    } else {
      AppendRune(Runeerror, out);
    }
  }
}

template <typename Ascii, typename Append>
std::string MapCharacters(const std::string& text, Ascii ascii, Append append) {
  std::string out;
  out.reserve(text.size());
  AppendMapped(text, 0, ascii, append, &out);
  return out;
}

char Same(char c) { return c; }
void AppendSame(Rune rune, std::string* out) { AppendRune(rune, out); }

}  // namespace

Utf8CaseConverter::Utf8CaseConverter(const std::string& language_code)
    : language_code_(language_code) {}

Utf8CaseConverter::Utf8CaseConverter(i18n::languages::Language language)
    : language_code_(i18n::languages::LanguageCode(language)) {}

void Utf8CaseConverter::Initialize(const std::string& language_code) {
  language_code_ = language_code;
}

std::string Utf8CaseConverter::ToLower(const std::string& text) const {
  return MapCharacters(text, AsciiLower,
                       [](Rune rune, std::string* out) { AppendRune(tolowerrune(rune), out); });
}

std::string Utf8CaseConverter::ToUpper(const std::string& text) const {
  return MapCharacters(text, AsciiUpper, [](Rune rune, std::string* out) {
    if (rune == kSharpS) {
      out->append("SS");
    } else {
      AppendRune(toupperrune(rune), out);
    }
  });
}

std::string Utf8CaseConverter::ToTitle(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  int offset = 0;
  if (!text.empty()) {
    const char lead = text[0];
    if (static_cast<unsigned char>(lead) < Runeself) {
      if (lead >= 'A' && lead <= 'Z') return MapCharacters(text, Same, AppendSame);
      out.push_back(AsciiUpper(lead));
      offset = 1;
    } else {
      Rune rune;
      const bool valid = NextCharacter(text, &offset, &rune);
      if (valid && isupperrune(rune)) return MapCharacters(text, Same, AppendSame);
      AppendRune(valid ? totitlerune(rune) : Runeerror, &out);
    }
  }
  AppendMapped(text, offset, Same, AppendSame, &out);
  return out;
}

}  // namespace tts
}  // namespace speech
