/*
 * Checks the exact SSML strings and classifications that the functions of names.h return. Each
 * test runs a table of inputs or a few direct comparisons, and keeps no state for the others. The
 * expected strings include spaces and escapes, so a change in the wording or markup of names.cc
 * must be matched here.
 */
#include "tools/sd_ttsengine/names.h"

#include <string>

#include "gtest/gtest.h"

namespace sd_ttsengine {
namespace {

// Joins adjacent string literals, so the argument must be a literal, written as it looks after
// escaping ("&lt;" for "<").
#define CHARS(x) "<say-as interpret-as=\"characters\">" x "</say-as>"

TEST(CharacterSsmlTest, Cases) {
  struct Case {
    const char* character;
    bool say_capital;
    NameLanguage language;
    const char* ssml;
  };
  // Asking for the capital word changes nothing for "a" or "7", and 京 comes back without a say-as
  // even for English, since kana and kanji are handled before capitals. The word follows the
  // language argument, not the letter's script: Ω with Japanese gets おおもじ.
  const Case cases[] = {
      {"a", false, NameLanguage::kEnglish, CHARS("a")},
      {"A", false, NameLanguage::kEnglish, CHARS("A")},
      {"A", true, NameLanguage::kEnglish, "capital " CHARS("A")},
      {"a", true, NameLanguage::kEnglish, CHARS("a")},
      {"É", true, NameLanguage::kEnglish, "capital " CHARS("É")},
      {"Ω", true, NameLanguage::kJapanese, "おおもじ " CHARS("Ω")},
      {"7", true, NameLanguage::kEnglish, CHARS("7")},
      {"<", false, NameLanguage::kEnglish, CHARS("&lt;")},
      {"&", false, NameLanguage::kEnglish, CHARS("&amp;")},
      {"京", true, NameLanguage::kEnglish, "京"},
      {"あ", false, NameLanguage::kJapanese, "あ"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the streamed character tells which row
  // failed.
  for (const Case& c : cases)
    EXPECT_EQ(CharacterSsml(c.character, c.say_capital, c.language), c.ssml) << c.character;
}

// The rows sit where the rule changes: × (U+00D7) is the gap among the Latin-1 capitals and ß
// (U+00DF) comes just after them; Ĺ (U+0139) is an odd capital, Ŋ (U+014A) an even one, Ź (U+0179)
// odd again. "AB" fails because its first character does not fill the string.
TEST(IsCapitalLetterTest, AgreesWithTheUnicodeCasePairs) {
  // (character, capital): across the scripts and the Latin Extended-A runs.
  const std::pair<const char*, bool> cases[] = {
      {"A", true},  {"z", false}, {"É", true},  {"é", false}, {"×", false}, {"ß", false},
      {"Ā", true},  {"ā", false}, {"Ĺ", true},  {"ĺ", false}, {"Ŋ", true},  {"ŋ", false},
      {"Ÿ", true},  {"Ź", true},  {"ź", false}, {"Ω", true},  {"ω", false}, {"Ж", true},
      {"ж", false}, {"Ё", true},  {"ё", false}, {"7", false}, {"AB", false}, {"", false},
  };
  for (const auto& [character, capital] : cases)
    EXPECT_EQ(IsCapitalLetter(character), capital) << character;
}

TEST(KeySsmlTest, Cases) {
  struct Case {
    const char* key;
    NameLanguage language;
    const char* ssml;
  };
  // "shift__" and "_" pin the rule for a final underscore, and "kp-5" the keypad prefix followed
  // by a single character. "unknown-key" shows that a hyphen does not split a name.
  const Case cases[] = {
      {"a", NameLanguage::kEnglish, CHARS("a")},
      {"shift_a", NameLanguage::kEnglish, "shift " CHARS("a")},
      {"shift_a", NameLanguage::kJapanese, "シフト " CHARS("a")},
      {"control_alt_delete", NameLanguage::kEnglish, "control alt delete"},
      {"control_alt_delete", NameLanguage::kJapanese, "コントロール オルト デリート"},
      {"kp-enter", NameLanguage::kEnglish, "keypad enter"},
      {"kp-enter", NameLanguage::kJapanese, "テンキー エンター"},
      {"kp-5", NameLanguage::kEnglish, "keypad " CHARS("5")},
      {"F5", NameLanguage::kEnglish, CHARS("F") " 5"},
      {"f12", NameLanguage::kEnglish, CHARS("F") " 12"},
      {"next", NameLanguage::kEnglish, "page down"},
      {"shift__", NameLanguage::kEnglish, "shift " CHARS("_")},
      {"_", NameLanguage::kEnglish, CHARS("_")},
      {"double-quote", NameLanguage::kEnglish, "double quote"},
      {"shift_é", NameLanguage::kEnglish, "shift " CHARS("é")},
      {"super_<", NameLanguage::kEnglish, "super " CHARS("&lt;")},
      {"unknown-key", NameLanguage::kEnglish, "unknown-key"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeySsml(c.key, c.language), c.ssml) << c.key;
}

TEST(NameLanguageOfTest, Cases) {
  EXPECT_EQ(NameLanguageOf("ja"), NameLanguage::kJapanese);
  EXPECT_EQ(NameLanguageOf("ja-JP"), NameLanguage::kJapanese);
  EXPECT_EQ(NameLanguageOf("JA_jp"), NameLanguage::kJapanese);
  // Begins with "ja" but goes on with a letter, so it is another language's tag.
  EXPECT_EQ(NameLanguageOf("jam"), NameLanguage::kEnglish);
  EXPECT_EQ(NameLanguageOf("en-US"), NameLanguage::kEnglish);
  EXPECT_EQ(NameLanguageOf(""), NameLanguage::kEnglish);
}

#undef CHARS

}  // namespace
}  // namespace sd_ttsengine
