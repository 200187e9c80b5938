/*
 * Wraps an RE2 object that Compile creates and Clear deletes, with group_count_ kept in step with
 * it. Queries test ok() first, so without a compiled expression they return before re_ is
 * dereferenced. GetAllMatches walks the text by byte offset and turns the pieces RE2 returns into
 * copied strings and offsets.
 */
#include "speech/sonel/engine/common/core/regexp.h"

#include <re2/re2.h>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

constexpr int64_t kMaxMemory = 8 << 20;

// With posix_syntax off, RE2 does not consult perl_classes, word_boundary and one_line, so \d and
// \b work although those are set to false here. RE2's own error logging is off because Compile
// reports the error.
RE2::Options EngineOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_posix_syntax(false);
  options.set_longest_match(true);
  options.set_log_errors(false);
  options.set_max_mem(kMaxMemory);
  options.set_literal(false);
  options.set_never_nl(false);
  options.set_never_capture(false);
  options.set_case_sensitive(true);
  options.set_perl_classes(false);
  options.set_word_boundary(false);
  options.set_one_line(false);
  return options;
}

// The offset just after the character that starts at `offset` (UTF-8 lead
// byte and its continuation bytes).
size_t NextCharacter(const std::string& text, size_t offset) {
  // Steps over the lead byte first, then over bytes of the form 10xxxxxx: from offset 1 in
  // "h\xC3\xA9x" it goes to 3.
  ++offset;
  while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    ++offset;
  }
  return offset;
}

}  // namespace

Regexp::Regexp() : re_(nullptr), group_count_(-1) {}

Regexp::~Regexp() { Clear(); }

void Regexp::Clear() {
  delete re_;
  re_ = nullptr;
  group_count_ = -1;
}

bool Regexp::Compile(const std::string& pattern) {
  Clear();
  re_ = new RE2(pattern, EngineOptions());
  if (!re_->ok()) {
    // The error text belongs to re_, so it has to be logged before Clear deletes the object.
    SONEL_ERROR("Error in compiling regexp '%s' : %s", pattern.c_str(), re_->error().c_str());
    Clear();
    return false;
  }
  group_count_ = re_->NumberOfCapturingGroups();
  return true;
}

bool Regexp::ok() const { return re_ != nullptr && re_->ok(); }

bool Regexp::CheckMatch(const std::string& text) const {
  return ok() && RE2::PartialMatch(text, *re_);
}

bool Regexp::CheckFullMatch(const std::string& text) const {
  return ok() && RE2::FullMatch(text, *re_);
}

bool Regexp::CheckMatch(const std::string& text, const std::string& pattern) {
  const RE2 re(pattern);
  return re.ok() && RE2::PartialMatch(text, re);
}

int Regexp::GetAllMatches(const std::string& text, std::vector<RegMatch>* matches) const {
  matches->clear();
  if (!ok()) return 0;
  // Slot 0 takes the whole match and slots 1 to group_count_ the groups.
  std::vector<re2::StringPiece> submatches(group_count_ + 1);
  size_t position = 0;
  // The bound includes text.size() so that an empty match at the very end, or in an empty text, is
  // found.
  while (position <= text.size() &&
         re_->Match(text, position, text.size(), RE2::UNANCHORED, submatches.data(),
                    static_cast<int>(submatches.size()))) {
    const re2::StringPiece& whole = submatches[0];
    RegMatch match;
    match.start = static_cast<int>(whole.data() - text.data());
    match.end = match.start + static_cast<int>(whole.size());
    match.text = std::string(whole.data(), whole.size());
    match.group_count = group_count_;
    match.length = static_cast<int>(whole.size());
    for (int i = 1; i <= group_count_; ++i) {
      const re2::StringPiece& group = submatches[i];
      // A null pointer, not an empty piece, marks an unused group: on "ac", "a(b)?c" gives offsets
      // -1 and -1, while "a(b*)c" gives 1 and 1.
      const bool took_part = group.data() != nullptr;
      const int start = took_part ? static_cast<int>(group.data() - text.data()) : -1;
      match.groups.emplace_back(took_part ? std::string(group.data(), group.size()) : "");
      match.group_starts.push_back(start);
      match.group_ends.push_back(took_part ? start + static_cast<int>(group.size()) : -1);
    }
    matches->push_back(std::move(match));
    // The end is read back from the vector because match has just been moved from.
    const size_t end = static_cast<size_t>(matches->back().end);
    if (!whole.empty()) {
      position = end;
    } else if (end < text.size()) {
      // An empty match would be found again at the same place.
      position = NextCharacter(text, end);
    } else {
      break;
    }
  }
  return static_cast<int>(matches->size());
}

}  // namespace sonel
}  // namespace speech
