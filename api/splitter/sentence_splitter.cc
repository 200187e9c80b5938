#include "api/splitter/sentence_splitter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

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

// Clause marks after which a long sentence may be cut: the ASCII ones only
// before white space (not "3,000" or "10:30"), the full-width ones by
// themselves.
bool IsClauseMark(char c) { return c == ',' || c == ';' || c == ':'; }
constexpr const char* kWideClauseMarks[] = {"\u3001", "\uff0c", "\uff1b", "\uff1a"};  // 、，；：
constexpr const char* kDashes[] = {"\u2014", "\u2013"};                                // —–

// Whether a mark of `marks` ends just before `at`, after `begin`.
template <size_t N>
bool MarkBefore(const std::string& text, size_t begin, size_t at, const char* const (&marks)[N]) {
  for (const char* mark : marks) {
    const size_t n = std::strlen(mark);
    if (at >= begin + n && text.compare(at - n, n, mark) == 0) return true;
  }
  return false;
}

// Whether `c` continues a UTF-8 character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

SentenceSplitter::SentenceSplitter(size_t max_bytes, WordStarts word_starts)
    : max_bytes_(max_bytes == 0 ? 0 : std::max<size_t>(max_bytes, 4)),
      word_starts_(std::move(word_starts)) {}

void SentenceSplitter::Add(const std::string& text) {
  text_ += text;
  Scan();
}

void SentenceSplitter::Pause() {
  paused_ = true;
  Scan();
  paused_ = false;
}

void SentenceSplitter::Finish() {
  finished_ = true;
  Scan();
  while (max_bytes_ > 0 && text_.size() - begin_ > max_bytes_) {
    CutLong(text_.size());
    while (begin_ < text_.size() && IsSpace(text_[begin_])) ++begin_;
  }
  Emit(text_.size());
  text_.clear();
  begin_ = scan_ = 0;
}

bool SentenceSplitter::Next(std::string* sentence) {
  if (ready_.empty()) return false;
  *sentence = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void SentenceSplitter::Emit(size_t end) {
  size_t begin = begin_;
  while (begin < end && IsSpace(text_[begin])) ++begin;
  size_t last = end;
  while (last > begin && IsSpace(text_[last - 1])) --last;
  if (last > begin) ready_.push_back(text_.substr(begin, last - begin));
  begin_ = end;
}

// Whether the text at `at` may be the start of a full-width mark whose
// bytes have not all come yet.
bool SentenceSplitter::Partial(size_t at) const {
  if (finished_ || at >= text_.size() || text_.size() - at >= 3) return false;
  const size_t n = text_.size() - at;
  for (const auto* marks : {kWideEnds, kWideOpenings, kWideClosings}) {
    for (size_t k = 0; k < 3; ++k) {
      if (text_.compare(at, n, marks[k], n) == 0) return true;
    }
  }
  return false;
}

SentenceSplitter::Step SentenceSplitter::Look(size_t* next) {
  const std::string& text = text_;
  const size_t i = scan_;
  if (Partial(i)) return Step::kWait;
  if (const size_t n = MarkAt(text, i, kWideOpenings)) {
    ++brackets_;
    *next = i + n;
    return Step::kOn;
  }
  if (const size_t n = MarkAt(text, i, kWideClosings)) {
    if (brackets_ > 0) --brackets_;
    *next = i + n;
    return Step::kOn;
  }
  if (MarkAt(text, i, kWideEnds) != 0) {
    size_t end = i;
    int closed = 0;
    while (true) {
      if (Partial(end)) return Step::kWait;
      if (const size_t n = MarkAt(text, end, kWideEnds)) {
        if (closed > 0) break;
        end += n;
      } else if (const size_t n = MarkAt(text, end, kWideClosings)) {
        end += n;
        ++closed;
      } else {
        break;
      }
    }
    // More marks or closings may follow what has come.
    if (end == text.size() && !finished_ && !paused_) return Step::kWait;
    const bool cut = brackets_ == 0;
    brackets_ = std::max(0, brackets_ - closed);
    *next = end;
    if (!cut) return Step::kOn;
    cut_end_ = cut_next_ = end;
    return Step::kCut;
  }
  // A blank line: a newline, spaces, another newline.
  if (text[i] == '\n') {
    size_t j = i + 1;
    while (j < text.size() && text[j] != '\n' && IsSpace(text[j])) ++j;
    if (j == text.size() && !finished_) return Step::kWait;
    if (j < text.size() && text[j] == '\n') {
      cut_end_ = i;
      cut_next_ = *next = j + 1;
      return Step::kCut;
    }
    *next = i + 1;
    return Step::kOn;
  }
  if (!IsEnd(text[i])) {
    *next = i + 1;
    return Step::kOn;
  }
  const size_t mark = i;
  size_t end = i;
  while (end < text.size() && IsEnd(text[end])) ++end;
  while (end < text.size() && IsClosing(text[end])) ++end;
  size_t next_word = end;
  while (next_word < text.size() && IsSpace(text[next_word])) ++next_word;
  size_t first = next_word;
  while (first < text.size() && IsOpening(text[first])) ++first;
  if (first == text.size() && !finished_) {
    // A line that ends with the mark, at a pause of the input, ends its
    // sentence.
    const bool line_end = text.find('\n', end) != std::string::npos && first == next_word;
    if (!paused_ || !line_end || (text[mark] == '.' && AbbreviationBefore(text, mark))) {
      return Step::kWait;
    }
    cut_end_ = end;
    cut_next_ = *next = next_word;
    return Step::kCut;
  }
  *next = end;
  const bool cut = next_word > end && first < text.size() && IsUpper(text[first]) &&
                   !(text[mark] == '.' && AbbreviationBefore(text, mark));
  if (!cut) return Step::kOn;
  cut_end_ = end;
  cut_next_ = *next = next_word;
  return Step::kCut;
}

void SentenceSplitter::Scan() {
  // With word starts, a long sentence is cut once the bytes the analysis
  // looks at past the bound have come.
  const size_t room = max_bytes_ + (word_starts_ ? kWordLookaheadBytes : 0);
  while (true) {
    while (begin_ < scan_ && IsSpace(text_[begin_])) ++begin_;
    if (max_bytes_ > 0 && scan_ - begin_ > room) {
      CutLong(scan_);
      continue;
    }
    if (scan_ >= text_.size()) break;
    size_t next = scan_;
    const Step step = Look(&next);
    if (step == Step::kWait) break;
    if (step == Step::kCut) {
      // A sentence that ends beyond the bound is cut before its end.
      while (max_bytes_ > 0 && cut_end_ > begin_ + max_bytes_) {
        CutLong(cut_end_);
        while (begin_ < cut_end_ && IsSpace(text_[begin_])) ++begin_;
      }
      Emit(cut_end_);
      begin_ = cut_next_;
    }
    scan_ = next;
  }
  // Drop what no sentence needs any more.
  if (begin_ > 4096 && begin_ > text_.size() / 2) {
    text_.erase(0, begin_);
    scan_ -= begin_;
    begin_ = 0;
  }
}

// Cuts the current sentence, longer than the bound and known up to `end`,
// after its last clause mark within the bound, else between words (at its
// last white space or its last word start, whichever is last), else at the
// last character boundary. The pieces depend on the text alone, not on how
// it arrives: the rules read no byte after the bound but the word starts,
// whose analysis reads up to `end` (the sentence's end, else
// kWordLookaheadBytes past the bound, see Scan).
void SentenceSplitter::CutLong(size_t end) {
  const std::string& text = text_;
  const size_t limit = begin_ + max_bytes_;  // the piece is [begin_, cut), cut <= limit
  size_t clause = 0, word = 0;
  for (size_t p = begin_ + 1; p <= limit; ++p) {
    if (MarkBefore(text, begin_, p, kWideClauseMarks) || MarkBefore(text, begin_, p, kDashes)) {
      clause = p;
    }
    if (!IsSpace(text[p])) continue;
    word = p;
    // A dash (or a run of them) between spaces.
    size_t dash = p;
    while (dash > begin_ && text[dash - 1] == '-') --dash;
    if (IsClauseMark(text[p - 1]) || (dash < p && dash > begin_ && IsSpace(text[dash - 1]))) {
      clause = p;
    }
  }
  size_t cut = clause;
  if (cut == 0) cut = std::max(word, LastWordStart(end));
  if (cut == 0) {
    cut = limit;
    while (cut > begin_ + 1 && IsContinuation(text[cut])) --cut;
  }
  Emit(cut);
}

// The last word start of the analysis of [begin_, end) within the bound
// (0 when there is none) at which the text before it and the text after it,
// analysed alone, have the words of the whole there: a cut that leaves the
// words on both sides as they are. The last start of all when none of the
// nearest few passes.
size_t SentenceSplitter::LastWordStart(size_t end) const {
  if (!word_starts_) return 0;
  end = std::min(end, text_.size());
  while (end > begin_ && end < text_.size() && IsContinuation(text_[end])) --end;
  const std::string_view window(text_.data() + begin_, end - begin_);
  const std::vector<size_t> starts = word_starts_(window);
  auto within = [&](const std::vector<size_t>& all, size_t from, size_t to, size_t shift) {
    std::vector<size_t> kept;
    for (const size_t s : all) {
      if (s + shift > from && s + shift < to) kept.push_back(s + shift);
    }
    return kept;
  };
  constexpr int kTries = 8;
  size_t last = 0;
  int tries = 0;
  for (auto s = starts.rbegin(); s != starts.rend() && tries < kTries; ++s) {
    if (*s == 0 || *s > max_bytes_ || *s >= window.size() || IsContinuation(window[*s])) continue;
    if (last == 0) last = *s;
    ++tries;
    const bool before = word_starts_(window.substr(0, *s)) == within(starts, 0, *s, 0);
    if (before && within(word_starts_(window.substr(*s)), *s, window.size(), *s) ==
                      within(starts, *s, window.size(), 0)) {
      return begin_ + *s;
    }
  }
  return last == 0 ? 0 : begin_ + last;
}

std::vector<std::string> SplitSentences(const std::string& text, size_t max_bytes,
                                        const WordStarts& word_starts) {
  SentenceSplitter splitter(max_bytes, word_starts);
  splitter.Add(text);
  splitter.Finish();
  std::vector<std::string> sentences;
  for (std::string sentence; splitter.Next(&sentence);) sentences.push_back(std::move(sentence));
  return sentences;
}

}  // namespace tts
}  // namespace speech
