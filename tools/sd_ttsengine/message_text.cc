#include "tools/sd_ttsengine/message_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace sd_ttsengine {
namespace {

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
      size_t end = run.find(';', i);
      end = end == std::string::npos ? run.size() : end + 1;
      out.append(run, i, end - i);
      i = end;
      continue;
    }
    size_t end = i;
    bool word = in_word(run[i]);
    while (end < run.size() && run[end] != '&' && in_word(run[end]) == word) ++end;
    if (word) out += "<say-as interpret-as=\"characters\">";
    out.append(run, i, end - i);
    if (word) out += "</say-as>";
    i = end;
  }
  return out;
}

}  // namespace

bool LooksLikeSsml(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string::npos &&
         (text.compare(start, 6, "<speak") == 0 || text.compare(start, 5, "<?xml") == 0);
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

std::string Spelled(const std::string& text) {
  if (!LooksLikeSsml(text)) return "<speak>" + SpelledWords(EscapeXml(text)) + "</speak>";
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
      out += blank || open.empty() || own_way ? run : SpelledWords(run);
      i = end;
      continue;
    }
    // A tag, a comment or a declaration, up to its end (quotes may hold '>').
    size_t end;
    if (text.compare(i, 4, "<!--") == 0) {
      end = text.find("-->", i);
      if (end == std::string::npos) return text;
      end += 3;
    } else {
      char quote = 0;
      for (end = i + 1; end < text.size(); ++end) {
        char c = text[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (end == text.size()) return text;
      ++end;
      const std::string tag = text.substr(i, end - i);
      if (tag[1] == '/') {
        if (!open.empty()) open.pop_back();
      } else if (tag[1] != '?' && tag[1] != '!' && tag[tag.size() - 2] != '/') {
        size_t name_end = tag.find_first_of(" \t\r\n/>", 1);
        open.push_back(tag.substr(1, name_end - 1));
      }
    }
    out.append(text, i, end - i);
    i = end;
  }
  return out;
}

}  // namespace sd_ttsengine
