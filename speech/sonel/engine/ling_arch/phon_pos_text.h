// The text form of a phone-position descriptor ("#i12*", "v#", "sil", ...),
// split in one place for every reader: the phone-position costs of
// LinguisticAttributes and the compact descriptors of unit selection
// (speech/sonel/engine/unit_selection/core/phon_pos.h).
//
// A leading "#", "*" or "~" is the mark before, then a trailing one (of
// what is left) the mark after; "~" and no mark both mean none. The core
// that remains is "sil" (silence: both marks become "#"), begins with "v"
// (a vowel: nothing after the "v" counts) or is a category letter ("i"
// onset, "f" coda, "c" either) followed by its position text ("12": first
// of two; "**": any).
//
// The phone-position costs read the position as the two characters after
// the category before the mark after is taken off (`marked_position`), so
// that "i**" is a wildcard position and a wildcard mark after; the compact
// descriptors read the text between category and mark (`position`), which
// "i**" leaves as "*".
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_PHON_POS_TEXT_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_PHON_POS_TEXT_H_

#include <string_view>

namespace speech {
namespace sonel {

struct PhonPosText {
  char before = '~';  // '#', '*' or '~' (none)
  char after = '~';
  std::string_view category;  // "sil", "v", or the core's first letter (may be empty)
  std::string_view position;  // "**" for "sil" and "v", else the core after its first letter
  std::string_view marked_position;  // "**" for "sil" and "v", else up to two characters
                                     // after the category, the mark after included
};

inline PhonPosText SplitPhonPos(std::string_view text) {
  PhonPosText p;
  const auto is_mark = [](char c) { return c == '#' || c == '*' || c == '~'; };
  if (!text.empty() && is_mark(text.front())) {
    p.before = text.front();
    text.remove_prefix(1);
  }
  const std::string_view marked = text;
  if (!text.empty() && is_mark(text.back())) {
    p.after = text.back();
    text.remove_suffix(1);
  }
  if (text == "sil") {
    p.before = p.after = '#';
    p.category = text;
    p.position = p.marked_position = "**";
  } else if (!text.empty() && text.front() == 'v') {
    p.category = text.substr(0, 1);
    p.position = p.marked_position = "**";
  } else {
    p.category = text.substr(0, 1);
    p.position = text.empty() ? text : text.substr(1);
    p.marked_position = marked.size() < 2 ? std::string_view() : marked.substr(1, 2);
  }
  return p;
}

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_PHON_POS_TEXT_H_
