/*
 * Cuts UTF-8 text into characters first and then gathers these into tokens, so that every test
 * works on a whole character and not on a byte. White space ends a word and is dropped, while
 * punctuation ends a word and becomes a token itself. Sentences are groups of those same tokens,
 * closed by the tokens that are end marks. Bytes that start no UTF-8 character count as letters,
 * so no input is refused.
 */
#include "tools/morphology_pack_builder/text_tokens.h"

#include <cstdint>

namespace morphology_tools {
namespace {

// Byte length of the UTF-8 character at `i` (1 for a stray byte).
size_t CharLength(const std::string& s, size_t i) {
  const unsigned char c = s[i];
  // The lead byte's high bits give the length: 0xD0 >> 5 is 6, so two bytes. The bytes after it
  // are not checked.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return i + n > s.size() ? 1 : n;
}

bool IsPunctuation(const std::string& ch) {
  if (ch.size() == 1) {
    const unsigned char c = ch[0];
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
  }
  for (const char* p : {"«", "»", "„", "“", "”", "‘", "’", "—", "–", "…", "‚"}) {
    if (ch == p) return true;
  }
  return false;
}

bool IsSpace(const std::string& ch) {
  return ch == " " || ch == "\t" || ch == "\n" || ch == "\r" || ch == "\f" || ch == "\v" ||
         ch == "\xc2\xa0";
}

bool IsLetterLike(const std::string& ch) { return !IsSpace(ch) && !IsPunctuation(ch); }

}  // namespace

std::vector<std::string> Tokenize(const std::string& text) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    chars.push_back(text.substr(i, n));
    i += n;
  }
  std::vector<std::string> tokens;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string& ch = chars[i];
    if (IsSpace(ch)) {
      flush();
    } else if (IsPunctuation(ch)) {
      // In "- Нет" no word is open yet, so the hyphen becomes a token.
      const bool inner = (ch == "-" || ch == "'" || ch == "’") && !word.empty() &&
                         i + 1 < chars.size() && IsLetterLike(chars[i + 1]);
      if (inner) {
        word += ch;
        continue;
      }
      flush();
      std::string run = ch;
      while (i + 1 < chars.size() && chars[i + 1] == ch) run += chars[++i];
      tokens.push_back(run);
    } else {
      word += ch;
    }
  }
  flush();
  return tokens;
}

std::vector<std::vector<std::string>> Sentences(const std::string& text) {
  std::vector<std::vector<std::string>> out(1);
  for (const std::string& token : Tokenize(text)) {
    out.back().push_back(token);
    if (token[0] == '.' || token[0] == '!' || token[0] == '?' || token == "…") out.emplace_back();
  }
  // Drops the sentence opened after a final end mark, or the initial one when there are no tokens.
  if (out.back().empty()) out.pop_back();
  return out;
}

}  // namespace morphology_tools
