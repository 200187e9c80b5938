// Word tokens and sentences of running text for the morphology tools.
#include "tools/morphology_pack_builder/text_tokens.h"

#include "gtest/gtest.h"

namespace morphology_tools {
namespace {

// Digits count as letters, but a comma never joins them, so "3,14" gives three tokens. The bytes
// 0xFF and 0xFE start no character; each is taken alone, and together they form one word.
TEST(TextTokensTest, Tokens) {
  const struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"  Мама мыла раму.  ", {"Мама", "мыла", "раму", "."}},
      {"что-то, кое-где", {"что-то", ",", "кое-где"}},
      {"«Да» — сказал он...", {"«", "Да", "»", "—", "сказал", "он", "..."}},
      {"- Нет -- да", {"-", "Нет", "--", "да"}},
      {"rock'n'roll 5% 3,14", {"rock'n'roll", "5", "%", "3", ",", "14"}},
      {"słowo\u00a0za\tsłowem\n", {"słowo", "za", "słowem"}},
      {"\xff\xfe x", {"\xff\xfe", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

TEST(TextTokensTest, Sentences) {
  const auto s = Sentences("Кто там? Я. А ты…  Ну");
  // Stops the test here on a wrong count, since s[3] would otherwise be read out of range. The
  // last sentence has no end mark and still counts.
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], (std::vector<std::string>{"Кто", "там", "?"}));
  EXPECT_EQ(s[2], (std::vector<std::string>{"А", "ты", "…"}));
  EXPECT_EQ(s[3], std::vector<std::string>{"Ну"});
  EXPECT_TRUE(Sentences(" \n").empty());
}

}  // namespace
}  // namespace morphology_tools
