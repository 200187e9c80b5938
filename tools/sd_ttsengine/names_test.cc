#include "tools/sd_ttsengine/names.h"

#include <string>

#include "gtest/gtest.h"

namespace sd_ttsengine {
namespace {

TEST(CharacterWordsTest, Cases) {
  struct Case {
    const char* character;
    const char* words;
  };
  const Case cases[] = {
      {"?", "question mark"}, {" ", "space"}, {"\t", "tab"}, {"a", "a"}, {"7", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterWords(c.character), c.words) << c.character;
}

TEST(KeyWordsTest, Cases) {
  struct Case {
    const char* key;
    const char* words;
  };
  const Case cases[] = {
      {"a", "a"},
      {"shift_a", "shift a"},
      {"control_alt_delete", "control alt delete"},
      {"kp-enter", "keypad enter"},
      {"kp-5", "keypad 5"},
      {"F5", "F 5"},
      {"f12", "F 12"},
      {"next", "page down"},
      {"shift__", "shift underscore"},
      {"_", "underscore"},
      {"double-quote", "double quote"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyWords(c.key), c.words) << c.key;
}

}  // namespace
}  // namespace sd_ttsengine
