/*
 * Removes or replaces bytes in strings, C strings and buffers with a length. The functions that
 * return a stripped copy work on a StringPiece passed by value and narrow only that local view,
 * while the in-place ones pack the kept bytes towards the front and then cut the rest, or erase
 * ranges by index. Sets of bytes are tested with a find per byte, so an empty set matches nothing.
 */
#include "strings/strip.h"

#include <cstring>

#include "strings/ascii_ctype.h"

namespace {

// Keeps the bytes of [begin, end) for which `keep` is true, in order;
// returns the new end.
template <typename Keep>
char* KeepIf(char* begin, char* end, Keep keep) {
  // `out` never gets ahead of `p`, so a write cannot destroy a byte that is still to be read.
  // Dropping 'a' from "abca" leaves "bc" in front and returns begin + 2.
  char* out = begin;
  for (char* p = begin; p < end; ++p) {
    if (keep(*p)) *out++ = *p;
  }
  return out;
}

}  // namespace

std::string StripPrefixString(StringPiece str, StringPiece prefix) {
  if (str.starts_with(prefix)) str.remove_prefix(prefix.size());
  return str.ToString();
}

std::string StripSuffixString(StringPiece str, StringPiece suffix) {
  if (str.ends_with(suffix)) str.remove_suffix(suffix.size());
  return str.ToString();
}

bool TryStripPrefixString(StringPiece str, StringPiece prefix,
                          std::string* result) {
  // Remembered first, because the view may have lost its prefix by the time of the return.
  const bool has_prefix = str.starts_with(prefix);
  if (has_prefix) str.remove_prefix(prefix.size());
  str.CopyToString(result);
  return has_prefix;
}

bool TryStripSuffixString(StringPiece str, StringPiece suffix,
                          std::string* result) {
  const bool has_suffix = str.ends_with(suffix);
  if (has_suffix) str.remove_suffix(suffix.size());
  str.CopyToString(result);
  return has_suffix;
}

void StripString(char* str, int len, StringPiece remove, char replacewith) {
  // Goes by the length alone, so zero bytes do not end it; the overload without a length stops at
  // the first zero.
  for (int i = 0; i < len; ++i) {
    if (remove.find(str[i]) != StringPiece::npos) str[i] = replacewith;
  }
}

void StripString(char* str, StringPiece remove, char replacewith) {
  StripString(str, static_cast<int>(strlen(str)), remove, replacewith);
}

void StripString(std::string* s, StringPiece remove, char replacewith) {
  for (char& c : *s) {
    if (remove.find(c) != StringPiece::npos) c = replacewith;
  }
}

void StripWhitespace(std::string* s) {
  // The end is found first and bounds the search for the beginning. For text of white space only,
  // both become 0 and everything is erased.
  size_t end = s->size();
  while (end > 0 && ascii_isspace((*s)[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && ascii_isspace((*s)[begin])) ++begin;
  // The tail has to go first: `end` counts from the old beginning and would be wrong after the
  // front is erased. For " ab " the indexes are 1 and 3.
  s->erase(end);
  s->erase(0, begin);
}

void StripWhitespace(const char** str, int* len) {
  const char* p = *str;
  int n = *len;
  while (n > 0 && ascii_isspace(p[n - 1])) --n;
  // Only the pointer and the length move; the text itself is not written.
  while (n > 0 && ascii_isspace(*p)) {
    ++p;
    --n;
  }
  *str = p;
  *len = n;
}

void StripLeadingWhitespace(std::string* s) {
  size_t begin = 0;
  while (begin < s->size() && ascii_isspace((*s)[begin])) ++begin;
  s->erase(0, begin);
}

void StripTrailingWhitespace(std::string* s) {
  size_t end = s->size();
  while (end > 0 && ascii_isspace((*s)[end - 1])) --end;
  s->erase(end);
}

bool StripTrailingNewline(std::string* s) {
  if (s->empty() || s->back() != '\n') return false;
  s->pop_back();
  // A '\r' is removed only together with a '\n': "a\r\n" becomes "a", but "a\r" is left as it is.
  if (!s->empty() && s->back() == '\r') s->pop_back();
  return true;
}

void RemoveExtraWhitespace(std::string* s) {
  // Once the ends are stripped, the last byte is not white space, so each run found below lies
  // between two words. "a \tb" becomes "a\tb".
  StripWhitespace(s);
  std::string out;
  out.reserve(s->size());
  for (size_t i = 0; i < s->size(); ++i) {
    const char c = (*s)[i];
    // Of a run of white space only its last byte stays.
    if (ascii_isspace(c) && i + 1 < s->size() && ascii_isspace((*s)[i + 1])) {
      continue;
    }
    out.push_back(c);
  }
  s->swap(out);
}

int TrimStringLeft(std::string* s, StringPiece remove) {
  size_t n = 0;
  while (n < s->size() && remove.find((*s)[n]) != StringPiece::npos) ++n;
  s->erase(0, n);
  return static_cast<int>(n);
}

int TrimStringRight(std::string* s, StringPiece remove) {
  size_t end = s->size();
  while (end > 0 && remove.find((*s)[end - 1]) != StringPiece::npos) --end;
  // Has to be computed before the erase changes the size.
  const int removed = static_cast<int>(s->size() - end);
  s->erase(end);
  return removed;
}

void TrimRunsInString(std::string* s, StringPiece remove) {
  TrimStringLeft(s, remove);
  TrimStringRight(s, remove);
  // An empty set has no first byte to stand for a run, so remove[0] below must not be reached.
  if (remove.empty()) return;
  std::string out;
  out.reserve(s->size());
  bool in_run = false;
  for (char c : *s) {
    if (remove.find(c) != StringPiece::npos) {
      // Only the first byte of a run writes the replacement: with ",;" as the set, "a;,b" becomes
      // "a,b".
      if (!in_run) out.push_back(remove[0]);
      in_run = true;
    } else {
      out.push_back(c);
      in_run = false;
    }
  }
  s->swap(out);
}

// Writes no terminator, as the bytes need not be a C string; strrm adds it. The parameter `strlen`
// hides the library function in here.
int memrm(char* str, int strlen, char c) {
  return static_cast<int>(
      KeepIf(str, str + strlen, [c](char b) { return b != c; }) - str);
}

int strrm(char* str, char c) {
  const int len = memrm(str, static_cast<int>(strlen(str)), c);
  str[len] = '\0';
  return len;
}

int strrmm(char* str, const char* chars) {
  char* end = KeepIf(str, str + strlen(str),
                     [chars](char b) { return strchr(chars, b) == nullptr; });
  *end = '\0';
  return static_cast<int>(end - str);
}

int strrmm(std::string* str, const std::string& chars) {
  size_t out = 0;
  for (char c : *str) {
    if (chars.find(c) == std::string::npos) (*str)[out++] = c;
  }
  str->resize(out);
  return static_cast<int>(out);
}

int StripDupCharacters(std::string* s, char dup_char, int start_pos) {
  if (start_pos < 0) start_pos = 0;
  if (static_cast<size_t>(start_pos) >= s->size()) return 0;
  size_t out = static_cast<size_t>(start_pos);
  for (size_t i = out; i < s->size(); ++i) {
    const char c = (*s)[i];
    // Compares with the last byte kept, and only from start_pos on; a byte before that does not
    // count as part of the run. "aaaa" from 1 becomes "aa" and returns 2.
    if (c == dup_char && out > static_cast<size_t>(start_pos) &&
        (*s)[out - 1] == dup_char) {
      continue;
    }
    (*s)[out++] = c;
  }
  const int removed = static_cast<int>(s->size() - out);
  s->resize(out);
  return removed;
}

void RemoveNullsInString(std::string* s) {
  s->resize(static_cast<size_t>(memrm(&(*s)[0], static_cast<int>(s->size()), '\0')));
}

void StripBrackets(char left, char right, std::string* s) {
  size_t from = 0;
  while (true) {
    const size_t open = s->find(left, from);
    if (open == std::string::npos) return;
    // Searching behind `open` lets `left` and `right` be the same byte.
    const size_t close = s->find(right, open + 1);
    if (close == std::string::npos) return;
    s->erase(open, close - open + 1);
    // After the erase, the unread text starts at `open`. Nesting is not tracked: "{a{b}c}" with
    // curly braces loses "{a{b}" and ends as "c}".
    from = open;
  }
}

void StripCurlyBraces(std::string* s) { StripBrackets('{', '}', s); }

void StripMarkupTags(std::string* s) {
  size_t from = 0;
  while (true) {
    const size_t open = s->find('<', from);
    if (open == std::string::npos) return;
    const size_t close = s->find('>', open + 1);
    if (close == std::string::npos) {
      // Unlike StripBrackets, which leaves an unclosed span alone, this turns "a<b" into "a".
      s->erase(open);
      return;
    }
    s->erase(open, close - open + 1);
    from = open;
  }
}

std::string OutputWithMarkupTagsStripped(const std::string& s) {
  std::string result(s);
  StripMarkupTags(&result);
  return result;
}
