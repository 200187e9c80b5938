#include "tools/sd_ttsengine/names.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace sd_ttsengine {
namespace {

struct Name {
  const char* key;
  const char* words;
};

// Characters whose plain-text reading would be nothing (punctuation) or
// another word, spoken by name. English names: the other languages' voices
// read them as English words too.
constexpr Name kCharacterNames[] = {
    {" ", "space"}, {"!", "exclamation mark"}, {"\"", "double quote"}, {"#", "number sign"},
    {"$", "dollar"}, {"%", "percent"}, {"&", "ampersand"}, {"'", "apostrophe"},
    {"(", "left parenthesis"}, {")", "right parenthesis"}, {"*", "star"}, {"+", "plus"},
    {",", "comma"}, {"-", "dash"}, {".", "dot"}, {"/", "slash"}, {":", "colon"},
    {";", "semicolon"}, {"<", "less than"}, {"=", "equals"}, {">", "greater than"},
    {"?", "question mark"}, {"@", "at"}, {"[", "left bracket"}, {"\\", "backslash"},
    {"]", "right bracket"}, {"^", "caret"}, {"_", "underscore"}, {"`", "grave"},
    {"{", "left brace"}, {"|", "bar"}, {"}", "right brace"}, {"~", "tilde"},
    {"\t", "tab"},
};

// The symbolic key names of SSIP's KEY that are not read as they are
// written; a "kp-" key is "keypad" and the rest.
constexpr Name kKeyNames[] = {
    {"space", "space"}, {"underscore", "underscore"}, {"double-quote", "double quote"},
    {"backspace", "backspace"}, {"break", "break"}, {"delete", "delete"}, {"down", "down"},
    {"end", "end"}, {"enter", "enter"}, {"escape", "escape"}, {"home", "home"},
    {"insert", "insert"}, {"left", "left"}, {"menu", "menu"}, {"next", "page down"},
    {"num-lock", "num lock"}, {"pause", "pause"}, {"print", "print"}, {"prior", "page up"},
    {"return", "return"}, {"right", "right"}, {"scroll-lock", "scroll lock"}, {"tab", "tab"},
    {"up", "up"}, {"window", "window"}, {"control", "control"}, {"alt", "alt"},
    {"shift", "shift"}, {"super", "super"}, {"hyper", "hyper"}, {"meta", "meta"},
};

const char* Lookup(const Name* table, size_t size, const std::string& key) {
  for (size_t i = 0; i < size; ++i)
    if (key == table[i].key) return table[i].words;
  return nullptr;
}

}  // namespace

std::string CharacterWords(const std::string& character) {
  const char* words = Lookup(kCharacterNames, std::size(kCharacterNames), character);
  return words ? words : character;
}

std::string KeyWords(const std::string& key_name) {
  std::vector<std::string> parts;
  size_t start = 0;
  // A key named "_" itself ("shift__") keeps its underscore.
  while (start <= key_name.size()) {
    size_t end = key_name.find('_', start);
    if (end == std::string::npos || end + 1 == key_name.size()) {
      parts.push_back(key_name.substr(start));
      break;
    }
    parts.push_back(key_name.substr(start, end - start));
    start = end + 1;
  }
  std::string words;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    std::string spoken;
    if (const char* name = Lookup(kKeyNames, std::size(kKeyNames), part)) {
      spoken = name;
    } else if (part.size() > 3 && part.compare(0, 3, "kp-") == 0) {
      std::string rest = part.substr(3);
      const char* name = Lookup(kKeyNames, std::size(kKeyNames), rest);
      spoken = "keypad " + (name ? std::string(name) : CharacterWords(rest));
    } else if ((part[0] == 'f' || part[0] == 'F') && part.size() <= 3 && part.size() > 1 &&
               std::all_of(part.begin() + 1, part.end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      spoken = "F " + part.substr(1);
    } else {
      spoken = CharacterWords(part);
    }
    if (!words.empty()) words += ' ';
    words += spoken;
  }
  return words;
}

}  // namespace sd_ttsengine
