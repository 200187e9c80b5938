// What CHAR and KEY say, as the content of an SSML speak element: a
// character in a say-as of characters, which the engine reads by its name in
// the voice's language (the same reading as in any document), and a key
// name's words in that language.
#ifndef TOOLS_SD_TTSENGINE_NAMES_H_
#define TOOLS_SD_TTSENGINE_NAMES_H_

#include <string>

namespace sd_ttsengine {

// The languages of the key tables and of the word "capital".
enum class NameLanguage { kEnglish, kJapanese };

// Japanese for a tag of Japanese ("ja", "ja-JP"), else English.
NameLanguage NameLanguageOf(const std::string& language_tag);

// Whether `character` (one UTF-8 character) is a capital letter of Latin-1,
// Latin Extended-A, Greek or Cyrillic.
bool IsCapitalLetter(const std::string& character);

// CHAR: `character` (UTF-8) read as a character (kana and kanji, which
// have readings but no names, as text); with `say_capital`
// (cap_let_recogn=spell) a capital letter has the word for "capital" before
// it.
std::string CharacterSsml(const std::string& character, bool say_capital, NameLanguage language);

// KEY: a key name such as "a", "shift_a", "F5", "kp-enter" or
// "control_alt_delete": the modifiers and the key as words, a key of one
// character read as CHAR reads it, a function key's letter and number as
// characters.
std::string KeySsml(const std::string& key_name, NameLanguage language);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_NAMES_H_
