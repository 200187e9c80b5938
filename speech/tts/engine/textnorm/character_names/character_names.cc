#include "speech/tts/engine/textnorm/character_names/character_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace speech {
namespace tts {
namespace {

struct UnicodeName {
  char32_t code;
  const char* name;
};
// The Unicode names of the ranges named in character_names.h, in code point
// order (unicode_names.cmake).
constexpr UnicodeName kUnicodeNames[] = {
#include "unicode_names.inc"
};

// Names said otherwise than the Unicode name says them, or that it does
// not have (ASCII), in English and in Japanese (nullptr: the English
// name's words as the Japanese words below give them).
struct OwnName {
  char32_t code;
  const char* english;
  const char* japanese;
};
constexpr OwnName kOwnNames[] = {
    {'\t', "tab", "タブ"},
    {' ', "space", "スペース"},
    {'!', "exclamation mark", "エクスクラメーションマーク"},
    {'"', "double quote", "ダブルクォート"},
    {'#', "number sign", "シャープ"},
    {'$', "dollar sign", "ドル"},
    {'%', "percent", "パーセント"},
    {'&', "ampersand", "アンド"},
    {'\'', "apostrophe", "アポストロフィ"},
    {'(', "left parenthesis", "ひだりかっこ"},
    {')', "right parenthesis", "みぎかっこ"},
    {'*', "asterisk", "アスタリスク"},
    {'+', "plus", "プラス"},
    {',', "comma", "カンマ"},
    {'-', "dash", "ハイフン"},
    {'.', "dot", "ピリオド"},
    {'/', "slash", "スラッシュ"},
    {'0', "zero", "ゼロ"},
    {'1', "one", "いち"},
    {'2', "two", "に"},
    {'3', "three", "さん"},
    {'4', "four", "よん"},
    {'5', "five", "ご"},
    {'6', "six", "ろく"},
    {'7', "seven", "なな"},
    {'8', "eight", "はち"},
    {'9', "nine", "きゅう"},
    {':', "colon", "コロン"},
    {';', "semicolon", "セミコロン"},
    {'<', "less than", "しょうなり"},
    {'=', "equals", "イコール"},
    {'>', "greater than", "だいなり"},
    {'?', "question mark", "クエスチョンマーク"},
    {'@', "at sign", "アットマーク"},
    {'[', "left bracket", "ひだりだいかっこ"},
    {'\\', "backslash", "バックスラッシュ"},
    {']', "right bracket", "みぎだいかっこ"},
    {'^', "caret", "キャレット"},
    {'_', "underscore", "アンダースコア"},
    {'`', "grave accent", "バッククォート"},
    {'{', "left brace", "ひだりなみかっこ"},
    {'|', "vertical bar", "たてぼう"},
    {'}', "right brace", "みぎなみかっこ"},
    {'~', "tilde", "チルダ"},
    {0x00A0, "no break space", "スペース"},
    {0x00A1, "inverted exclamation mark", nullptr},
    {0x00A2, "cent sign", "セント"},
    {0x00A3, "pound sign", "ポンド"},
    {0x00A5, "yen sign", "えん"},
    {0x00A7, "section sign", "セクション"},
    {0x00A9, "copyright sign", "コピーライト"},
    {0x00AE, "registered sign", "とうろくしょうひょう"},
    {0x00B0, "degree sign", "ど"},
    {0x00B1, "plus or minus", "プラスマイナス"},
    {0x00B5, "micro sign", "マイクロ"},
    {0x00B7, "middle dot", "なかぐろ"},
    {0x00D7, "multiplication sign", "かける"},
    {0x00F7, "division sign", "わる"},
    {0x2022, "bullet", "ビュレット"},
    {0x2026, "ellipsis", "さんてんリーダー"},
    {0x20AC, "euro sign", "ユーロ"},
    {0x2122, "trade mark sign", "トレードマーク"},
};

// Japanese words for the words of Unicode names: the diacritics and other
// words of Latin letters' names, the Greek letters, the Cyrillic letters.
struct Word {
  const char* english;
  const char* japanese;
};
constexpr Word kLatinWords[] = {
    {"ACUTE", "アキュート"},     {"GRAVE", "グレーブ"},     {"CIRCUMFLEX", "サーカムフレックス"},
    {"TILDE", "チルダ"},         {"DIAERESIS", "ウムラウト"}, {"RING", "リング"},
    {"CEDILLA", "セディーユ"},   {"STROKE", "ストローク"},   {"MACRON", "マクロン"},
    {"BREVE", "ブリーブ"},       {"OGONEK", "オゴネク"},     {"DOT", "ドット"},
    {"CARON", "キャロン"},       {"DOUBLE", "ダブル"},       {"MIDDLE", "ミドル"},
    {"SHARP", "シャープ"},       {"DOTLESS", "ドットなし"},  {"LONG", "ロング"},
    {"ETH", "エズ"},             {"THORN", "ソーン"},        {"ENG", "エング"},
    {"KRA", "クラ"},             {"LIGATURE", "リガチャ"},   {"INVERTED", "ぎゃく"},
    {"EXCLAMATION", "エクスクラメーション"}, {"QUESTION", "クエスチョン"},
    {"MARK", "マーク"},          {"SIGN", "サイン"},
};
constexpr Word kGreekWords[] = {
    {"ALPHA", "アルファ"},  {"BETA", "ベータ"},       {"GAMMA", "ガンマ"},     {"DELTA", "デルタ"},
    {"EPSILON", "イプシロン"}, {"ZETA", "ゼータ"},    {"ETA", "イータ"},       {"THETA", "シータ"},
    {"IOTA", "イオタ"},     {"KAPPA", "カッパ"},      {"LAMDA", "ラムダ"},     {"MU", "ミュー"},
    {"NU", "ニュー"},       {"XI", "クサイ"},         {"OMICRON", "オミクロン"}, {"PI", "パイ"},
    {"RHO", "ロー"},        {"SIGMA", "シグマ"},      {"TAU", "タウ"},         {"UPSILON", "ウプシロン"},
    {"PHI", "ファイ"},      {"CHI", "カイ"},          {"PSI", "プサイ"},       {"OMEGA", "オメガ"},
    {"FINAL", "ファイナル"}, {"TONOS", "トノス"},     {"DIALYTIKA", "ダイアリティカ"},
};
constexpr Word kCyrillicWords[] = {
    {"A", "アー"},     {"BE", "ベー"},     {"VE", "ヴェー"},   {"GHE", "ゲー"},   {"DE", "デー"},
    {"IE", "イェー"},  {"IO", "ヨー"},     {"ZHE", "ジェー"},  {"ZE", "ゼー"},    {"I", "イー"},
    {"SHORT", "ショート"}, {"KA", "カー"}, {"EL", "エル"},     {"EM", "エム"},    {"EN", "エヌ"},
    {"O", "オー"},     {"PE", "ペー"},     {"ER", "エル"},     {"ES", "エス"},    {"TE", "テー"},
    {"U", "ウー"},     {"EF", "エフ"},     {"HA", "ハー"},     {"TSE", "ツェー"}, {"CHE", "チェー"},
    {"SHA", "シャー"}, {"SHCHA", "シシャー"}, {"HARD", "ハード"}, {"SIGN", "サイン"},
    {"YERU", "ウィ"},  {"SOFT", "ソフト"}, {"E", "エー"},      {"YU", "ユー"},    {"YA", "ヤー"},
};

enum class Script { kOther, kLatin, kGreek, kCyrillic };

const char* FindWord(const Word* table, size_t size, const std::string& english) {
  for (size_t i = 0; i < size; ++i)
    if (english == table[i].english) return table[i].japanese;
  return nullptr;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The words a Unicode name says, in Unicode's capitals: a letter's script
// and case taken off ("LATIN SMALL LETTER E WITH ACUTE": E ACUTE), "WITH",
// "AND", "ABOVE" and "VULGAR" left out, a Latin ligature or a two-letter
// Latin letter as its letters (AE: A E), hyphens as spaces.
std::vector<std::string> NameWords(const char* unicode_name, Script* script) {
  std::string name = unicode_name;
  std::replace(name.begin(), name.end(), '-', ' ');
  std::vector<std::string> words = SplitWords(name);
  *script = Script::kOther;
  size_t first = 0;
  if (words.size() >= 3 && (words[0] == "LATIN" || words[0] == "GREEK" || words[0] == "CYRILLIC")) {
    const bool cased = words[1] == "CAPITAL" || words[1] == "SMALL";
    const size_t kind = cased ? 2 : 1;
    if (words[kind] == "LETTER" || words[kind] == "LIGATURE") {
      *script = words[0] == "LATIN" ? Script::kLatin
                : words[0] == "GREEK" ? Script::kGreek
                                      : Script::kCyrillic;
      first = kind + 1;
    }
  }
  std::vector<std::string> out;
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "WITH" || w == "AND" || w == "ABOVE" || w == "VULGAR") continue;
    // A two-letter Latin base letter (AE, OE, IJ) as its letters.
    if (*script == Script::kLatin && i == first && w.size() == 2 &&
        IsAsciiLetter(static_cast<unsigned char>(w[0])) &&
        IsAsciiLetter(static_cast<unsigned char>(w[1]))) {
      out.push_back(w.substr(0, 1));
      out.push_back(w.substr(1));
      continue;
    }
    out.push_back(w);
  }
  return out;
}

const char* UnicodeNameOf(char32_t c) {
  const UnicodeName* end = kUnicodeNames + std::size(kUnicodeNames);
  const UnicodeName* found = std::lower_bound(
      kUnicodeNames, end, c, [](const UnicodeName& n, char32_t code) { return n.code < code; });
  return found != end && found->code == c ? found->name : nullptr;
}

// Decodes the UTF-8 character at text[*i], moving *i past it; false for
// bytes that are not UTF-8.
bool NextCodePoint(const std::string& text, size_t* i, char32_t* c) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char b = s[*i];
  size_t n;
  if (b < 0x80) {
    n = 1;
    *c = b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    *c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    *c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    *c = b & 0x07;
  } else {
    return false;
  }
  if (*i + n > text.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((s[*i + k] & 0xC0) != 0x80) return false;
    *c = (*c << 6) | (s[*i + k] & 0x3F);
  }
  *i += n;
  return true;
}

// Kana, kanji and the full-width forms: text the Japanese road reads.
bool IsJapaneseText(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

std::string CharacterName(char32_t c, NameLanguage language) {
  const bool japanese = language == NameLanguage::kJapanese;
  for (const OwnName& own : kOwnNames) {
    if (own.code != c) continue;
    if (!japanese) return own.english;
    if (own.japanese != nullptr) return own.japanese;
  }
  const char* unicode_name = UnicodeNameOf(c);
  if (unicode_name == nullptr) return "";
  Script script;
  const std::vector<std::string> words = NameWords(unicode_name, &script);
  std::string name;
  for (const std::string& word : words) {
    std::string spoken;
    const bool letter = word.size() == 1 && IsAsciiLetter(static_cast<unsigned char>(word[0]));
    if (japanese && !(letter && script == Script::kLatin)) {
      const char* in_japanese =
          script == Script::kGreek      ? FindWord(kGreekWords, std::size(kGreekWords), word)
          : script == Script::kCyrillic ? FindWord(kCyrillicWords, std::size(kCyrillicWords), word)
                                        : FindWord(kLatinWords, std::size(kLatinWords), word);
      if (in_japanese != nullptr) spoken = in_japanese;
    }
    if (spoken.empty()) spoken = Lower(word);
    if (!name.empty()) name += ' ';
    name += spoken;
  }
  return name;
}

std::vector<LetterPiece> CharacterPieces(const std::string& text, NameLanguage language) {
  std::vector<LetterPiece> pieces;
  // Whether the last piece is a run of letters the road reads itself, which
  // the next such letter joins (the letters of a name stand alone: "e
  // acute" then "b" is not the letters "eb").
  bool run_open = false;
  auto add_letters = [&](const std::string& letters, bool run) {
    if (run && run_open) {
      pieces.back().text += letters;
    } else {
      pieces.push_back(LetterPiece{true, letters});
    }
    run_open = run;
  };
  auto add_word = [&](const std::string& word) {
    if (!pieces.empty() && !pieces.back().letters) {
      pieces.back().text += ' ' + word;
    } else {
      pieces.push_back(LetterPiece{false, word});
    }
    run_open = false;
  };
  const bool english = language == NameLanguage::kEnglish;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    char32_t c;
    if (!NextCodePoint(text, &i, &c)) return {LetterPiece{true, text}};
    const std::string character = text.substr(start, i - start);
    if (IsAsciiLetter(c) || (english && c >= '0' && c <= '9')) {
      add_letters(character, true);
      continue;
    }
    const std::string name = CharacterName(c, language);
    if (name.empty()) {
      // No name: kana and kanji are Japanese text; anything else is read
      // as the road reads it, on its own.
      if (!english && IsJapaneseText(c)) {
        add_word(character);
      } else {
        add_letters(character, false);
      }
      continue;
    }
    for (const std::string& word : SplitWords(name)) {
      if (word.size() == 1 && IsAsciiLetter(static_cast<unsigned char>(word[0]))) {
        add_letters(word, false);
      } else {
        add_word(word);
      }
    }
  }
  return pieces;
}

}  // namespace tts
}  // namespace speech
