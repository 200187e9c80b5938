/*
 * Reads suffix rules and a tag table and derives word forms, their analyses and lemma rules.
 * ParseAffixes has to come before Expand and ToUtf8, as it sets the rules and the encoding they
 * use. The affix dictionary and the tag table share nothing but the class flag: forms that Expand
 * makes for a flag can be passed with it to Tags. Text is held as UTF-8 bytes; strips and endings
 * are compared bytewise, and only conditions and strip counts work in code points. Both parsers
 * add to what their object already holds.
 */
#include "tools/hunspell_to_morphology_lexicon/affix_dictionary.h"

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace morphology_tools {
namespace {

// Code points of UTF-8 text (invalid bytes pass as themselves).
std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    // The lead byte's top bits give the length: 110 two bytes, 1110 three, 11110 four. A stray
    // continuation byte counts as one.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, which keeps the loop below
    // inside the string.
    if (i + n > s.size()) n = 1;
    // The mask keeps the lead byte's payload. For D0 B0, D0 & 1F is 10 hex; shifted by 6 and
    // joined with 30 hex it gives 430 hex, the Cyrillic "а".
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

size_t CharCount(const std::string& s) { return Decode(s).size(); }

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string f;
  while (in >> f) out.push_back(f);
  return out;
}

bool EndsWith(const std::string& s, const std::string& e) {
  // The size test comes first because the subtraction would wrap. An empty ending matches any
  // string, which rules without a strip and the "0" ending rely on.
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

bool ParseSets(const std::string& text, std::vector<Analysis>* sets) {
  sets->clear();
  size_t at = 0;
  // With <=, a trailing "|" yields one more, empty set, which is refused for having no "=".
  while (at <= text.size()) {
    size_t bar = text.find('|', at);
    if (bar == std::string::npos) bar = text.size();
    const std::string set = text.substr(at, bar - at);
    Analysis analysis;
    // "-" adds an empty analysis rather than none, so the line still counts as listed and Tags
    // fills in the part of speech.
    if (set != "-") {
      size_t p = 0;
      while (p <= set.size()) {
        size_t comma = set.find(',', p);
        if (comma == std::string::npos) comma = set.size();
        const std::string item = set.substr(p, comma - p);
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) return false;
        // A name repeated within a set keeps its last value.
        analysis[item.substr(0, eq)] = item.substr(eq + 1);
        p = comma + 1;
      }
    }
    sets->push_back(analysis);
    at = bar + 1;
  }
  return !sets->empty();
}

}  // namespace

bool MatchesCondition(const std::string& word, const std::string& condition) {
  // Matches even an empty word, whereas "." inside a longer condition needs a letter.
  if (condition == ".") return true;
  // Elements from the condition: a set of code points, negated or not, or
  // any letter.
  struct Element {
    std::set<uint32_t> chars;
    bool negate = false;
    bool any = false;
  };
  std::vector<Element> elements;
  const std::vector<uint32_t> c = Decode(condition);
  for (size_t i = 0; i < c.size(); ++i) {
    Element e;
    if (c[i] == '.') {
      e.any = true;
    } else if (c[i] == '[') {
      size_t j = i + 1;
      if (j < c.size() && c[j] == '^') {
        e.negate = true;
        ++j;
      }
      for (; j < c.size() && c[j] != ']'; ++j) e.chars.insert(c[j]);
      // An unclosed bracket makes the condition match nothing.
      if (j >= c.size()) return false;
      // Leaves i on the "]", which the loop's increment then passes.
      i = j;
    } else {
      e.chars.insert(c[i]);
    }
    elements.push_back(e);
  }
  const std::vector<uint32_t> w = Decode(word);
  // Also keeps start from wrapping below zero.
  if (elements.size() > w.size()) return false;
  const size_t start = w.size() - elements.size();
  for (size_t k = 0; k < elements.size(); ++k) {
    const Element& e = elements[k];
    if (e.any) continue;
    // Fails when the letter is in a negated set or missing from a plain one.
    if ((e.chars.count(w[start + k]) > 0) == e.negate) return false;
  }
  return true;
}

bool AffixDictionary::ToUtf8(const std::string& text, std::string* out) const {
  if (encoding_ == "UTF-8") {
    *out = text;
    return true;
  }
  // iconv knows the encoding by the hyphenated name; other names are passed as written.
  iconv_t cd = iconv_open("UTF-8", encoding_ == "ISO8859-2" ? "ISO-8859-2" : encoding_.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Two bytes per input byte cover ISO-8859-2, whose letters all lie below U+0800. The extra 16
  // keep the buffer non-empty for empty text. An encoding that needs more room makes iconv fail.
  out->assign(text.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* o = &(*out)[0];
  size_t out_left = out->size();
  const size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  // Cuts the unused tail: 7 input bytes get a buffer of 30, and if 21 are left, 9 remain.
  out->resize(out->size() - out_left);
  return true;
}

bool AffixDictionary::ParseAffixes(const std::string& raw, std::string* error) {
  // The encoding line is ASCII; read it first.
  const size_t set = raw.find("SET ");
  if (set != std::string::npos && (set == 0 || raw[set - 1] == '\n')) {
    // Stopping at "\r" too keeps it out of the encoding name in files with CRLF line ends;
    // "UTF-8\r" would not compare equal to "UTF-8".
    const size_t end = raw.find_first_of("\r\n", set);
    encoding_ = raw.substr(set + 4, end == std::string::npos ? std::string::npos : end - set - 4);
    while (!encoding_.empty() && encoding_.back() == ' ') encoding_.pop_back();
  }
  std::string text;
  if (!ToUtf8(raw, &text)) {
    *error = "cannot convert from " + encoding_;
    return false;
  }
  std::istringstream in(text);
  std::string line;
  std::map<char, int> expected;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 4 || f[0] != "SFX") continue;
    // Size is in bytes after conversion, so a single non-ASCII letter is refused as a flag as
    // well.
    if (f[1].size() != 1) {
      *error = "line " + std::to_string(line_number) + ": flag of more than one character";
      return false;
    }
    const char flag = f[1][0];
    // The first SFX line of a flag is its header, where field 3 is the count; in later lines that
    // field is the text to add.
    if (expected.count(flag) == 0) {
      expected[flag] = std::atoi(f[3].c_str());
      suffixes_[flag];
      continue;
    }
    if (f.size() < 5) {
      *error = "line " + std::to_string(line_number) + ": rule without a condition";
      return false;
    }
    AffixRule rule;
    rule.strip = f[2] == "0" ? "" : f[2];
    std::string add = f[3];
    const size_t slash = add.find('/');
    if (slash != std::string::npos) add = add.substr(0, slash);  // continuation flags skipped
    rule.add = add == "0" ? "" : add;
    rule.condition = f[4];
    suffixes_[flag].push_back(rule);
  }
  for (const auto& e : expected) {
    // Compares everything stored under the flag, so parsing a second text with the same class into
    // one object would fail the count.
    if (static_cast<int>(suffixes_[e.first].size()) != e.second) {
      *error = std::string("class ") + e.first + ": " + std::to_string(suffixes_[e.first].size()) +
               " rules, " + std::to_string(e.second) + " announced";
      return false;
    }
  }
  return true;
}

std::vector<std::string> AffixDictionary::Expand(const std::string& stem, char flag) const {
  std::vector<std::string> forms;
  const auto it = suffixes_.find(flag);
  if (it == suffixes_.end()) return forms;
  for (const AffixRule& rule : it->second) {
    // Both tests look at the whole stem, before anything is stripped: "рука" with strip "а", add
    // "и" and condition "[гкх]а" matches and becomes "руки".
    if (!EndsWith(stem, rule.strip) || !MatchesCondition(stem, rule.condition)) continue;
    const std::string form = stem.substr(0, stem.size() - rule.strip.size()) + rule.add;
    if (!form.empty()) forms.push_back(form);
  }
  return forms;
}

bool TagTable::Parse(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    const std::string where = "line " + std::to_string(n) + ": ";
    // Handled before the flag check, since its second field is a part of speech and usually longer
    // than one character.
    if (f[0] == "other" && f.size() == 2) {
      other_pos_ = f[1];
      continue;
    }
    if (f.size() < 3 || f[1].size() != 1) {
      *error = where + "expected a kind, a one-character flag and more";
      return false;
    }
    const char flag = f[1][0];
    if (f[0] == "class" && f.size() == 3) {
      // A repeated class line replaces the part of speech but keeps the first place in the order.
      if (classes_.count(flag) == 0) order_.push_back(flag);
      classes_[flag].pos = f[2];
    } else if (f[0] == "stem" && f.size() == 3 && classes_.count(flag) > 0) {
      classes_[flag].has_stem = true;
      if (!ParseSets(f[2], &classes_[flag].stem)) {
        *error = where + "bad attribute sets";
        return false;
      }
    } else if (f[0] == "ending" && f.size() == 4 && classes_.count(flag) > 0) {
      // "0" is stored as the empty ending, which fits every form and so acts as the class's
      // fallback. Repeating an ending replaces its sets.
      if (!ParseSets(f[3], &classes_[flag].endings[f[2] == "0" ? "" : f[2]])) {
        *error = where + "bad attribute sets";
        return false;
      }
    } else {
      *error = where + "not a class, stem or ending line of a known class";
      return false;
    }
  }
  return true;
}

char TagTable::StemClass(const std::string& flags) const {
  for (char flag : order_) {
    if (flags.find(flag) != std::string::npos) return flag;
  }
  return 0;
}

// The pointer leads into the table and is valid only as long as the table lives.
const std::string* TagTable::Pos(char flag) const {
  const auto it = classes_.find(flag);
  return it == classes_.end() ? nullptr : &it->second.pos;
}

std::vector<Analysis> TagTable::Tags(char flag, const std::string& form, bool is_stem,
                                     bool* full) const {
  *full = false;
  const auto it = classes_.find(flag);
  if (it == classes_.end()) return {};
  const Class& c = it->second;
  const std::vector<Analysis>* sets = nullptr;
  // A stem without a stem line gets the part of speech only; the endings are not tried for it.
  if (is_stem && c.has_stem) {
    sets = &c.stem;
  } else if (!is_stem) {
    size_t best = 0;
    for (const auto& e : c.endings) {
      // The null test lets the empty ending be chosen, as its size 0 never exceeds best. Lengths
      // are in bytes, which ranks nested endings correctly: "ам" (4) beats "м" (2).
      if ((sets == nullptr || e.first.size() > best) && EndsWith(form, e.first)) {
        sets = &e.second;
        best = e.first.size();
      }
    }
  }
  std::vector<Analysis> out;
  if (sets == nullptr) {
    out.push_back({{"POS", c.pos}});
    return out;
  }
  *full = true;
  // Copied by value, so adding the part of speech leaves the table as it was.
  for (Analysis a : *sets) {
    a.insert({"POS", c.pos});  // a set may name its own part of speech
    out.push_back(a);
  }
  return out;
}

std::string LemmaRule(const std::string& form, const std::string& lemma) {
  size_t common = 0;
  while (common < form.size() && common < lemma.size() && form[common] == lemma[common]) ++common;
  // Back to a character boundary.
  while (common > 0 && (static_cast<unsigned char>(form[common]) & 0xC0) == 0x80) --common;
  if (common == form.size() && common == lemma.size()) return "";
  return std::to_string(CharCount(form.substr(common))) + "_" + lemma.substr(common) + "_0_0__0_";
}

}  // namespace morphology_tools
