#include "tools/tts_cli/splitter/sentence_splitter.h"

#include <algorithm>
#include <cctype>

namespace speech {
namespace tts {
namespace {

// Words that a period follows without ending the sentence (compared in
// lower case, without the period).
constexpr const char* kAbbreviations[] = {
    "mr",   "mrs",  "ms",   "dr",   "prof", "sr",   "jr",   "st",   "mt",   "ft",   "vs",
    "etc",  "inc",  "ltd",  "co",   "corp", "no",   "nos",  "vol",  "fig",  "figs", "pp",
    "gen",  "col",  "lt",   "sgt",  "capt", "cmdr", "adm",  "gov",  "sen",  "rep",  "rev",
    "hon",  "ave",  "rd",   "blvd", "dept", "est",  "approx", "ca", "cf",   "al",   "jan",
    "feb",  "mar",  "apr",  "jun",  "jul",  "aug",  "sep",  "sept", "oct",  "nov",  "dec",
    "mon",  "tue",  "wed",  "thu",  "fri",  "sat",  "sun",  "op",   "ch",   "sec",  "art",
    "eq",   "ed",   "eds",  "univ", "assn", "bros", "messrs", "mme", "mlle", "ph",
};

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsOpening(char c) { return c == '"' || c == '\'' || c == '(' || c == '['; }
bool IsClosing(char c) { return c == '"' || c == '\'' || c == ')' || c == ']'; }
bool IsEnd(char c) { return c == '.' || c == '!' || c == '?'; }

// Japanese (full-width) sentence ends and brackets, in UTF-8. Japanese puts
// no space after a sentence, so such a mark ends one by itself, unless it
// stands inside brackets (a quotation goes on to its closing bracket).
constexpr const char* kWideEnds[] = {"\u3002", "\uff01", "\uff1f"};             // 。！？
constexpr const char* kWideOpenings[] = {"\u300c", "\u300e", "\uff08"};         // 「『（
constexpr const char* kWideClosings[] = {"\u300d", "\u300f", "\uff09"};         // 」』）

// The length of the mark of `marks` that starts at `at`, or 0.
template <size_t N>
size_t MarkAt(const std::string& text, size_t at, const char* const (&marks)[N]) {
  for (const char* mark : marks) {
    const std::string m(mark);
    if (text.compare(at, m.size(), m) == 0) return m.size();
  }
  return 0;
}

// Whether the word that ends just before the period at `dot` keeps the
// sentence going: an abbreviation of the table, a single letter, or single
// letters with periods between them.
bool AbbreviationBefore(const std::string& text, size_t dot) {
  size_t start = dot;
  while (start > 0 && !IsSpace(text[start - 1]) && !IsOpening(text[start - 1])) --start;
  std::string word = text.substr(start, dot - start);
  if (word.empty()) return false;
  // Single letters, each followed by a period but the last: "J", "U.S", "e.g".
  bool letters = true;
  for (size_t k = 0; k < word.size() && letters; ++k) {
    letters = k % 2 == 0 ? std::isalpha(static_cast<unsigned char>(word[k])) != 0 : word[k] == '.';
  }
  if (letters && word.size() % 2 == 1) return true;
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* abbreviation : kAbbreviations) {
    if (word == abbreviation) return true;
  }
  return false;
}

void Add(const std::string& text, size_t begin, size_t end, std::vector<std::string>* out) {
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  if (end > begin) out->push_back(text.substr(begin, end - begin));
}

}  // namespace

std::vector<std::string> SplitSentences(const std::string& text) {
  std::vector<std::string> sentences;
  size_t begin = 0;
  size_t i = 0;
  int brackets = 0;  // open full-width brackets
  while (i < text.size()) {
    if (const size_t n = MarkAt(text, i, kWideOpenings)) {
      ++brackets;
      i += n;
      continue;
    }
    if (const size_t n = MarkAt(text, i, kWideClosings)) {
      if (brackets > 0) --brackets;
      i += n;
      continue;
    }
    if (MarkAt(text, i, kWideEnds) != 0) {
      const bool cut = brackets == 0;
      size_t end = i;
      while (const size_t n = MarkAt(text, end, kWideEnds)) end += n;
      while (const size_t n = MarkAt(text, end, kWideClosings)) {
        end += n;
        if (brackets > 0) --brackets;
      }
      if (cut) {
        Add(text, begin, end, &sentences);
        begin = end;
      }
      i = end;
      continue;
    }
    // A blank line: a newline, spaces, another newline.
    if (text[i] == '\n') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '\n' && IsSpace(text[j])) ++j;
      if (j < text.size() && text[j] == '\n') {
        Add(text, begin, i, &sentences);
        begin = i = j + 1;
        continue;
      }
    }
    if (!IsEnd(text[i])) {
      ++i;
      continue;
    }
    const size_t mark = i;
    size_t end = i;
    while (end < text.size() && IsEnd(text[end])) ++end;
    while (end < text.size() && IsClosing(text[end])) ++end;
    size_t next = end;
    while (next < text.size() && IsSpace(text[next])) ++next;
    size_t first = next;
    while (first < text.size() && IsOpening(text[first])) ++first;
    const bool cut = next > end && first < text.size() && IsUpper(text[first]) &&
                     !(text[mark] == '.' && AbbreviationBefore(text, mark));
    if (cut) {
      Add(text, begin, end, &sentences);
      begin = next;
    }
    i = end;
  }
  Add(text, begin, text.size(), &sentences);
  return sentences;
}

}  // namespace tts
}  // namespace speech
