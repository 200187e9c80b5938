/*
 * Checks character names and the pieces built from them, in English and Japanese. Two tables of
 * literal cases pin exact results, while a sweep over whole code point ranges checks only the form
 * of each name. The piece cases rest on the name cases, since CharacterPieces splits what
 * CharacterName returns.
 */
#include "speech/tts/engine/textnorm/character_names/character_names.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

TEST(CharacterNameTest, Cases) {
  struct Case {
    char32_t c;
    NameLanguage language;
    const char* name;
  };
  constexpr NameLanguage en = NameLanguage::kEnglish, ja = NameLanguage::kJapanese;
  const Case cases[] = {
      {U'é', en, "e acute"},           {U'É', en, "e acute"},
      {U'ñ', en, "n tilde"},           {U'ü', en, "u diaeresis"},
      {U'å', en, "a ring"},            {U'ß', en, "sharp s"},
      {U'æ', en, "a e"},               {U'œ', en, "o e"},
      {U'ł', en, "l stroke"},          {U'ı', en, "dotless i"},
      {U'ż', en, "z dot"},             {U'ő', en, "o double acute"},
      {U'Ω', en, "omega"},             {U'ς', en, "final sigma"},
      {U'ά', en, "alpha tonos"},       {U'Ж', en, "zhe"},
      {U'щ', en, "shcha"},             {U'ъ', en, "hard sign"},
      {U'?', en, "question mark"},     {U'7', en, "seven"},
      {U'€', en, "euro sign"},         {U'½', en, "fraction one half"},
      {U'«', en, "left pointing double angle quotation mark"},
      {U'→', en, "rightwards arrow"},  {U'∞', en, "infinity"},
      {U'é', ja, "e アキュート"},      {U'Ω', ja, "オメガ"},
      {U'Ж', ja, "ジェー"},            {U'и', ja, "イー"},
      {U'7', ja, "なな"},              {U'?', ja, "クエスチョンマーク"},
      {U'ß', ja, "シャープ s"},        {U'¡', ja, "ぎゃく エクスクラメーション マーク"},
      {U'京', en, ""},                 {U'a', en, ""},
      {0x0530, en, ""},  // Armenian: no table
  };
  for (const Case& c : cases)
    EXPECT_EQ(CharacterName(c.c, c.language), c.name) << static_cast<uint32_t>(c.c);
}

TEST(CharacterNameTest, EveryLetterOfTheScriptsHasANameOfWordsAndLetters) {
  // Latin-1 and Latin Extended-A letters, Greek and the Russian alphabet.
  std::vector<std::pair<char32_t, char32_t>> ranges = {
      {0xC0, 0xFF}, {0x100, 0x17F}, {0x391, 0x3A9}, {0x3B1, 0x3C9}, {0x410, 0x44F}};
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) {
      if (c == 0x3A2) continue;  // unassigned
      // A word without a Japanese translation falls back to lowercase English, so a name that
      // passes here is not proof of a translation.
      for (NameLanguage language : {NameLanguage::kEnglish, NameLanguage::kJapanese}) {
        const std::string name = CharacterName(c, language);
        EXPECT_FALSE(name.empty()) << static_cast<uint32_t>(c);
        // The word "letter" would be left over if the script and case prefix were not taken off.
        EXPECT_EQ(name.find("letter"), std::string::npos) << name;
        EXPECT_EQ(name.find("  "), std::string::npos) << name;
      }
    }
  }
}

TEST(CharacterPiecesTest, Cases) {
  struct Case {
    const char* text;
    NameLanguage language;
    std::vector<LetterPiece> pieces;
  };
  constexpr NameLanguage en = NameLanguage::kEnglish, ja = NameLanguage::kJapanese;
  // In "aéb" the e comes from a name, so it joins neither the a before it nor the b after it.
  // Adjacent words do merge, even across characters, as "Ω?" shows. The byte 0xFF cannot start a
  // UTF-8 character, so the piece already made for "a" is discarded and the whole text comes back
  // as one.
  const Case cases[] = {
      {"ab", en, {{true, "ab"}}},
      {"a7", en, {{true, "a7"}}},
      {"a7", ja, {{true, "a"}, {false, "なな"}}},
      {"é", en, {{true, "e"}, {false, "acute"}}},
      {"aéb", en, {{true, "a"}, {true, "e"}, {false, "acute"}, {true, "b"}}},
      {"Ω?", en, {{false, "omega question mark"}}},
      {"ß", en, {{false, "sharp"}, {true, "s"}}},
      {"京", ja, {{false, "京"}}},
      {"京", en, {{true, "京"}}},
      {"a\xff", en, {{true, "a\xff"}}},
      {"", en, {}},
  };
  for (const Case& c : cases) {
    const std::vector<LetterPiece> pieces = CharacterPieces(c.text, c.language);
    // A differing count ends the test here, before the loop could index past the shorter list.
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.text;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].letters, c.pieces[i].letters) << c.text << " " << i;
      EXPECT_EQ(pieces[i].text, c.pieces[i].text) << c.text << " " << i;
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
