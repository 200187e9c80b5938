#include "tools/sd_ttsengine/message_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace sd_ttsengine {
namespace {

constexpr char kCharactersOpen[] = "<say-as interpret-as=\"characters\">";
constexpr char kCharactersClose[] = "</say-as>";

// The end of the markup (a tag, a comment, a declaration, a processing
// instruction) that starts at text[i] == '<', past its '>'; npos when it
// does not end. Quotes may hold '>', and a DOCTYPE's internal subset too.
size_t MarkupEnd(const std::string& text, size_t i) {
  if (text.compare(i, 4, "<!--") == 0) {
    size_t end = text.find("-->", i + 4);
    return end == std::string::npos ? end : end + 3;
  }
  char quote = 0;
  int brackets = 0;
  for (size_t end = i + 1; end < text.size(); ++end) {
    char c = text[end];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return end + 1;
    }
  }
  return std::string::npos;
}

// Walks the text of an SSML document: each run of text outside say-as, sub
// and phoneme (inside the document's elements) goes through `change`, the
// rest is copied; plain text is escaped into a document first. A document
// too broken to walk comes back as it is.
std::string ChangeText(const std::string& text,
                       const std::function<std::string(const std::string&)>& change) {
  if (!LooksLikeSsml(text)) return "<speak>" + change(EscapeXml(text)) + "</speak>";
  std::string out;
  std::vector<std::string> open;  // the elements around the current text
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      size_t end = text.find('<', i);
      if (end == std::string::npos) end = text.size();
      std::string run = text.substr(i, end - i);
      bool blank = run.find_first_not_of(" \t\r\n") == std::string::npos;
      bool own_way = std::any_of(open.begin(), open.end(), [](const std::string& name) {
        return name == "say-as" || name == "sub" || name == "phoneme";
      });
      out += blank || open.empty() || own_way ? run : change(run);
      i = end;
      continue;
    }
    size_t end = MarkupEnd(text, i);
    if (end == std::string::npos) return text;
    const std::string tag = text.substr(i, end - i);
    if (tag[1] == '/') {
      if (!open.empty()) open.pop_back();
    } else if (tag[1] != '?' && tag[1] != '!' && tag[tag.size() - 2] != '/') {
      size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
      open.push_back(tag.substr(1, name_end - 1));
    }
    out += tag;
    i = end;
  }
  return out;
}

// The length of the entity or character reference at run[i] == '&' (up to
// its ';'), or 1 when there is none.
size_t EntityLength(const std::string& run, size_t i) {
  size_t end = run.find(';', i);
  if (end == std::string::npos || end - i > 12) return 1;
  return end + 1 - i;
}

// The character an entity of the five predefined ones stands for, or 0.
char PredefinedEntity(const std::string& entity) {
  static const struct {
    const char* name;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : kEntities)
    if (entity == e.name) return e.c;
  return 0;
}

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// `run` (text of an SSML document) with each of its words in a say-as of
// characters.
std::string SpelledWords(const std::string& run) {
  auto in_word = [](char c) {
    return (static_cast<unsigned char>(c) & 0x80) != 0 ||
           std::isalnum(static_cast<unsigned char>(c));
  };
  std::string out;
  size_t i = 0;
  while (i < run.size()) {
    // An entity ("&lt;", "&#233;") is one character, read as such.
    if (run[i] == '&') {
      const size_t n = EntityLength(run, i);
      out.append(run, i, n);
      i += n;
      continue;
    }
    size_t end = i;
    bool word = in_word(run[i]);
    while (end < run.size() && run[end] != '&' && in_word(run[end]) == word) ++end;
    if (word) out += kCharactersOpen;
    out.append(run, i, end - i);
    if (word) out += kCharactersClose;
    i = end;
  }
  return out;
}

// The punctuation each mode speaks, after the daemon's levels.
constexpr char kSomePunctuation[] = "#$%&*+/<=>@\\^_`|~";
constexpr char kMostPunctuation[] = "#$%&*+/<=>@\\^_`|~()[]{}\"'-";
constexpr char kAllPunctuation[] = "#$%&*+/<=>@\\^_`|~()[]{}\"'-.,;:!?";
// The sentence's punctuation: kept after its name, for the pause.
constexpr char kSentencePunctuation[] = ".,;:!?";

std::string PunctuationWords(const std::string& run, const char* spoken) {
  std::string out;
  size_t i = 0;
  while (i < run.size()) {
    size_t n = run[i] == '&' ? EntityLength(run, i) : 1;
    const std::string piece = run.substr(i, n);
    const char c = n == 1 ? run[i] : PredefinedEntity(piece);
    i += n;
    if (c == 0 || std::strchr(spoken, c) == nullptr) {
      out += piece;
      continue;
    }
    out += std::string(" ") + kCharactersOpen + piece + kCharactersClose;
    out += std::strchr(kSentencePunctuation, c) != nullptr ? piece : " ";
  }
  return out;
}

}  // namespace

bool LooksLikeSsml(const std::string& text) {
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (;;) {
    i = text.find_first_not_of(" \t\r\n", i);
    if (i == std::string::npos) return false;
    if (text.compare(i, 6, "<speak") == 0) return true;
    if (text.compare(i, 2, "<?") != 0 && text.compare(i, 4, "<!--") != 0 &&
        text.compare(i, 9, "<!DOCTYPE") != 0)
      return false;
    i = MarkupEnd(text, i);
    if (i == std::string::npos) return false;
  }
}

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string SsmlText(const std::string& document) {
  std::string out;
  size_t i = document.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  auto word_char = [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  while (i < document.size()) {
    const char c = document[i];
    if (c == '<') {
      size_t end = MarkupEnd(document, i);
      if (end == std::string::npos) break;  // an unclosed tag: the rest is markup
      if (!out.empty() && word_char(out.back()) && end < document.size() &&
          document[end] != '<' && word_char(document[end]))
        out += ' ';
      i = end;
    } else if (c == '&') {
      const size_t n = EntityLength(document, i);
      const std::string entity = document.substr(i, n);
      if (char p = PredefinedEntity(entity)) {
        out += p;
      } else if (n > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        char* end = nullptr;
        const unsigned long code =
            std::strtoul(entity.c_str() + (hex ? 3 : 2), &end, hex ? 16 : 10);
        if (end == entity.c_str() + n - 1 && code > 0 && code <= 0x10FFFF &&
            !(code >= 0xD800 && code <= 0xDFFF)) {
          AppendUtf8(static_cast<uint32_t>(code), &out);
        } else {
          out += entity;
        }
      } else {
        out += entity;
      }
      i += n;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string Spelled(const std::string& text) { return ChangeText(text, SpelledWords); }

std::string WithPunctuationSpoken(const std::string& text, const std::string& mode) {
  const char* spoken = mode == "some"   ? kSomePunctuation
                       : mode == "most" ? kMostPunctuation
                       : mode == "all"  ? kAllPunctuation
                                        : nullptr;
  if (spoken == nullptr) return text;
  return ChangeText(text,
                    [spoken](const std::string& run) { return PunctuationWords(run, spoken); });
}

}  // namespace sd_ttsengine
