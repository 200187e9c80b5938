/*
 * Builds the SSML content spoken for one character or one key name. CharacterSsml and KeySsml wrap
 * characters in a say-as element and take words from constant English and Japanese names, picked
 * by the NameLanguage that NameLanguageOf derives from a language tag. FirstCodePoint reports a
 * length, which its callers compare with the string's size to tell one character from several. The
 * results are fragments: SpeakJob puts the speak element around them.
 */
#include "tools/sd_ttsengine/names.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "tools/sd_ttsengine/message_text.h"

namespace sd_ttsengine {
namespace {

// The symbolic key names of SSIP's KEY, in English and in Japanese; a "kp-"
// key is the keypad's.
struct KeyName {
  const char* key;
  const char* english;
  const char* japanese;
};
// Keys match byte for byte, case included. The words go into the SSML without EscapeXml, so an
// entry must not hold characters such as < or &.
constexpr KeyName kKeyNames[] = {
    {"space", "space", "スペース"},
    {"underscore", "underscore", "アンダースコア"},
    {"double-quote", "double quote", "ダブルクォート"},
    {"backspace", "backspace", "バックスペース"},
    {"break", "break", "ブレーク"},
    {"delete", "delete", "デリート"},
    {"down", "down", "した"},
    {"end", "end", "エンド"},
    {"enter", "enter", "エンター"},
    {"escape", "escape", "エスケープ"},
    {"home", "home", "ホーム"},
    {"insert", "insert", "インサート"},
    {"left", "left", "ひだり"},
    {"menu", "menu", "メニュー"},
    {"next", "page down", "ページダウン"},
    {"num-lock", "num lock", "ナムロック"},
    {"pause", "pause", "ポーズ"},
    {"print", "print", "プリント"},
    {"prior", "page up", "ページアップ"},
    {"return", "return", "リターン"},
    {"right", "right", "みぎ"},
    {"scroll-lock", "scroll lock", "スクロールロック"},
    {"tab", "tab", "タブ"},
    {"up", "up", "うえ"},
    {"window", "window", "ウィンドウ"},
    {"control", "control", "コントロール"},
    {"alt", "alt", "オルト"},
    {"shift", "shift", "シフト"},
    {"super", "super", "スーパー"},
    {"hyper", "hyper", "ハイパー"},
    {"meta", "meta", "メタ"},
};
constexpr KeyName kKeypad = {"kp-", "keypad", "テンキー"};
constexpr KeyName kCapital = {"", "capital", "おおもじ"};

const char* InLanguage(const KeyName& name, NameLanguage language) {
  return language == NameLanguage::kJapanese ? name.japanese : name.english;
}

const KeyName* FindKey(const std::string& key) {
  for (const KeyName& name : kKeyNames)
    if (key == name.key) return &name;
  return nullptr;
}

// The first code point of UTF-8 `text` and its length; 0 for none.
uint32_t FirstCodePoint(const std::string& text, size_t* length) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  *length = 0;
  if (text.empty()) return 0;
  // The lead byte alone decides the length and the following bytes are not checked, so the text
  // must already be UTF-8; ReadMessage refuses anything else.
  size_t n = s[0] < 0x80 ? 1 : s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : 4;
  // A sequence cut short leaves the length at 0, and the loop below never reads past the string.
  if (n > text.size()) return 0;
  uint32_t c = n == 1 ? s[0] : n == 2 ? s[0] & 0x1F : n == 3 ? s[0] & 0x0F : s[0] & 0x07;
  // Each further byte adds six bits: for É (C3 89), 0xC3 & 0x1F is 3, and 3 << 6 | 0x09 gives
  // 0xC9.
  for (size_t i = 1; i < n; ++i) c = (c << 6) | (s[i] & 0x3F);
  *length = n;
  return c;
}

// Escapes the text itself, so callers pass it raw; escaped text would be escaped twice.
std::string Characters(const std::string& text) {
  return "<say-as interpret-as=\"characters\">" + EscapeXml(text) + "</say-as>";
}

bool IsOneCharacter(const std::string& text) {
  size_t length;
  FirstCodePoint(text, &length);
  return length != 0 && length == text.size();
}

}  // namespace

NameLanguage NameLanguageOf(const std::string& language_tag) {
  // The third character must end the primary subtag, so "ja-JP" is Japanese but "jam" is not. The
  // size tests come first to keep the indexing in range.
  return language_tag.size() >= 2 && (language_tag[0] == 'j' || language_tag[0] == 'J') &&
                 (language_tag[1] == 'a' || language_tag[1] == 'A') &&
                 (language_tag.size() == 2 || language_tag[2] == '-' || language_tag[2] == '_')
             ? NameLanguage::kJapanese
             : NameLanguage::kEnglish;
}

bool IsCapitalLetter(const std::string& character) {
  size_t length;
  const uint32_t c = FirstCodePoint(character, &length);
  if (length == 0 || length != character.size()) return false;
  if (c >= 'A' && c <= 'Z') return true;
  // U+00D7 is the multiplication sign, which sits among the capitals.
  if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
  // Latin Extended-A pairs capitals and small letters, the capital first,
  // but for the run U+0139..U+0148 and the end U+0179..U+017E, which start
  // one later; U+0178 (Ÿ) is a capital alone.
  if (c >= 0x100 && c <= 0x137) return c % 2 == 0;
  if (c >= 0x139 && c <= 0x148) return c % 2 == 1;
  if (c >= 0x14A && c <= 0x177) return c % 2 == 0;
  if (c == 0x178) return true;
  if (c >= 0x179 && c <= 0x17E) return c % 2 == 1;
  // U+03A2, like U+038B and U+038D below, is unassigned.
  if (c >= 0x391 && c <= 0x3AB) return c != 0x3A2;
  if (c == 0x386 || (c >= 0x388 && c <= 0x38F)) return c != 0x38B && c != 0x38D;
  if (c >= 0x400 && c <= 0x42F) return true;
  return false;
}

std::string CharacterSsml(const std::string& character, bool say_capital, NameLanguage language) {
  // Kana and kanji have no names but their readings: as text, which goes
  // to a Japanese voice when the voice is not one.
  size_t length;
  const uint32_t c = FirstCodePoint(character, &length);
  // Only a string that is a single code point takes this path; "京都" has a first length of 3
  // against a size of 6 and goes to the say-as.
  if (length == character.size() &&
      ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
       (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)))
    return EscapeXml(character);
  std::string out;
  if (say_capital && IsCapitalLetter(character))
    out = std::string(InLanguage(kCapital, language)) + " ";
  return out + Characters(character);
}

std::string KeySsml(const std::string& key_name, NameLanguage language) {
  std::vector<std::string> parts;
  size_t start = 0;
  // A key named "_" itself ("shift__") keeps its underscore.
  while (start <= key_name.size()) {
    size_t end = key_name.find('_', start);
    // An underscore in last place is never a separator: "shift__" splits at index 5, then the one
    // at index 6 ends the string and becomes the part "_".
    if (end == std::string::npos || end + 1 == key_name.size()) {
      parts.push_back(key_name.substr(start));
      break;
    }
    parts.push_back(key_name.substr(start, end - start));
    start = end + 1;
  }
  // Accepts one or two digits after the letter. A lone "f" fails the size test and is read as a
  // character.
  auto is_function_key = [](const std::string& part) {
    return (part[0] == 'f' || part[0] == 'F') && part.size() <= 3 && part.size() > 1 &&
           std::all_of(part.begin() + 1, part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string out;
  for (std::string part : parts) {
    // A leading or doubled underscore yields an empty part, which adds neither a word nor a space.
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    // The prefix is spoken and cut off, and the rest goes through the same lookups: "kp-5" becomes
    // "keypad" and the character 5. A bare "kp-" is left whole.
    if (part.size() > 3 && part.compare(0, 3, kKeypad.key) == 0) {
      out += std::string(InLanguage(kKeypad, language)) + " ";
      part = part.substr(3);
    }
    // Names are tried before single characters, and text that fits no case is spoken as it stands,
    // escaped.
    if (const KeyName* name = FindKey(part)) {
      out += InLanguage(*name, language);
    } else if (is_function_key(part)) {
      // The letter is spoken as a capital F even for "f12"; the rest is digits only, so it needs
      // no escaping.
      out += Characters("F") + " " + part.substr(1);
    } else if (IsOneCharacter(part)) {
      out += Characters(part);
    } else {
      out += EscapeXml(part);
    }
  }
  return out;
}

}  // namespace sd_ttsengine
