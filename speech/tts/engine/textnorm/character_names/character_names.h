// Characters read by their names: what a say-as of characters (and so the
// speech-dispatcher module's CHAR) says for a character a road does not read
// as a letter of its own. English and Japanese names of the letters of
// Latin-1, Latin Extended-A, Greek and Cyrillic ("e acute", "n tilde",
// "omega", "zhe"; in Japanese "e アキュート", "オメガ", "ジェー"), of the
// digits and of the symbols (ASCII, Latin-1, general punctuation, currency,
// letterlike, arrows, mathematical operators), from the Unicode names of
// Debian's unicode-data, which the build makes into a table.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_CHARACTER_NAMES_CHARACTER_NAMES_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_CHARACTER_NAMES_CHARACTER_NAMES_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {

enum class NameLanguage { kEnglish, kJapanese };

// The spoken name of code point `c` in `language`: words separated by
// spaces, a word of one ASCII letter being that letter ("e acute": the
// letter e, the word acute). Empty when the table has none (a letter of
// another script, a CJK character).
std::string CharacterName(char32_t c, NameLanguage language);

// One piece of a characters reading: letters that the road reads as letters
// itself (ASCII letters, in English the digits too), or words it reads as
// text.
struct LetterPiece {
  bool letters = false;
  std::string text;
};

// `text` (UTF-8, the text of a say-as of characters) as pieces, in order:
// runs of letters the road reads itself, and the names of the other
// characters, a one-letter word of a name a letters piece of its own. A
// character without a name stays a letters piece (so the road reads it as
// before), but for the Japanese road kana and kanji, which are text. Text
// that is not UTF-8 comes back as one letters piece.
std::vector<LetterPiece> CharacterPieces(const std::string& text, NameLanguage language);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_CHARACTER_NAMES_CHARACTER_NAMES_H_
