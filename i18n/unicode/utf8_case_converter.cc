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
// one byte), which callers keep as it is.
bool NextCharacter(const std::string& text, int* offset, Rune* rune) {
  const int start = *offset;
  wchar_t code_point;
  UnicodeUtils::DecodeUtf8Char(text.c_str(), offset, &code_point);
  *rune = code_point;
  return !(code_point == Runeerror && *offset - start == 1);
}

// Maps every character: ASCII through `ascii`, other valid characters through
// `append` (which writes the mapped character), invalid bytes unchanged.
template <typename Ascii, typename Append>
std::string MapCharacters(const std::string& text, Ascii ascii, Append append) {
  std::string out;
  out.reserve(text.size());
  const int size = static_cast<int>(text.size());
  for (int offset = 0; offset < size;) {
    const unsigned char byte = static_cast<unsigned char>(text[offset]);
    if (byte < Runeself) {
      out.push_back(ascii(text[offset]));
      ++offset;
      continue;
    }
    const int start = offset;
    Rune rune;
    if (NextCharacter(text, &offset, &rune)) {
      append(rune, &out);
    } else {
      out.push_back(text[start]);
    }
  }
  return out;
}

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
  if (text.empty()) return text;
  const char lead = text[0];
  if (static_cast<unsigned char>(lead) < Runeself) {
    if (lead >= 'A' && lead <= 'Z') return text;
    std::string out = text;
    out[0] = AsciiUpper(lead);
    return out;
  }
  int offset = 0;
  Rune rune;
  if (!NextCharacter(text, &offset, &rune) || isupperrune(rune)) return text;
  std::string out;
  out.reserve(text.size());
  AppendRune(totitlerune(rune), &out);
  out.append(text, offset, std::string::npos);
  return out;
}

}  // namespace tts
}  // namespace speech
