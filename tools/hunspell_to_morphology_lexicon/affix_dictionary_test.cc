// The affix-file reader, the expander, conditions, the tag table and lemma
// rules, on small texts written here.
#include "tools/hunspell_to_morphology_lexicon/affix_dictionary.h"

#include "gtest/gtest.h"

namespace morphology_tools {
namespace {

TEST(AffixDictionaryTest, ConditionsAndExpansion) {
  const struct {
    const char* word;
    const char* condition;
    bool matches;
  } cases[] = {
      {"книга", "а", true},      {"книга", "[^к]а", true}, {"рука", "[^к]а", false},
      {"кот", ".", true},        {"кот", "[дгств]о", false}, {"окно", "[дгств]о", false},
      {"место", "[дгств]о", true}, {"а", "ка", false},     {"ночь", "[^жшщч]ь", false},
  };
  // One assertion serves all cases, so the word and condition are printed to tell which failed.
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesCondition(c.word, c.condition), c.matches) << c.word << " " << c.condition;
  }
  AffixDictionary d;
  std::string error;
  // The first two conditions exclude each other, so each stem takes one of them plus the third
  // rule. The runs of blanks must collapse, and "/X" must not end up in a form.
  ASSERT_TRUE(d.ParseAffixes("SET UTF-8\n\nSFX I Y 3\nSFX I   а   ы   [^гкх]а\n"
                             "SFX I   а   и/X [гкх]а\nSFX I   0   м   а\n",
                             &error))
      << error;
  EXPECT_EQ(d.Expand("рама", 'I'), (std::vector<std::string>{"рамы", "рамам"}));
  EXPECT_EQ(d.Expand("рука", 'I'), (std::vector<std::string>{"руки", "рукам"}));
  EXPECT_TRUE(d.Expand("рука", 'Q').empty());
  AffixDictionary bad;
  // Two rules are announced and one is given. The message is checked as well, so that another
  // parse error cannot pass for the count check.
  EXPECT_FALSE(bad.ParseAffixes("SFX I Y 2\nSFX I а ы а\n", &error));
  EXPECT_NE(error.find("announced"), std::string::npos);
}

TEST(AffixDictionaryTest, Latin2Text) {
  AffixDictionary d;
  std::string error;
  // The byte b1 is "ą" in ISO-8859-2; the expected form shows that rules are stored after
  // conversion.
  ASSERT_TRUE(d.ParseAffixes("SET ISO8859-2\nSFX M Y 1\nSFX M a \xb1 a\n", &error)) << error;
  EXPECT_EQ(d.Expand("kobieta", 'M'), std::vector<std::string>{"kobietą"});
  std::string utf8;
  // Uses the encoding set by the parse above. A hex escape runs on over hex digits, so the byte bf
  // may be followed by "k" but not directly by a letter from a to f.
  ASSERT_TRUE(d.ToUtf8("ksi\xb1\xbfka", &utf8));
  EXPECT_EQ(utf8, "książka");
}

TEST(AffixDictionaryTest, TagTable) {
  TagTable t;
  std::string error;
  ASSERT_TRUE(t.Parse("# nouns\nclass I NOUN\nstem I case=nominative,number=singular\n"
                      "ending I ы case=genitive,number=singular|case=nominative,number=plural\n"
                      "ending I ам case=dative,number=plural\nclass A ADJ\nother OTHER\n",
                      &error))
      << error;
  EXPECT_EQ(t.StemClass("AI"), 'I');
  EXPECT_EQ(t.StemClass("Q"), 0);
  EXPECT_EQ(t.other_pos(), "OTHER");
  bool full = false;
  auto tags = t.Tags('I', "рамы", false, &full);
  EXPECT_TRUE(full);
  ASSERT_EQ(tags.size(), 2u);
  // The part of speech is not in the set as written; Tags adds it from the class.
  EXPECT_EQ(tags[1], (Analysis{{"POS", "NOUN"}, {"case", "nominative"}, {"number", "plural"}}));
  tags = t.Tags('I', "рама", true, &full);
  EXPECT_EQ(tags[0].at("case"), "nominative");
  // Fits neither listed ending, and there is no "0" ending to fall back on.
  tags = t.Tags('I', "рамою", false, &full);
  EXPECT_FALSE(full);
  EXPECT_EQ(tags, (std::vector<Analysis>{{{"POS", "NOUN"}}}));
  for (const char* bad : {"stem I case=x\n", "class II NOUN\n", "class I NOUN\nending I а case\n"}) {
    TagTable b;
    EXPECT_FALSE(b.Parse(bad, &error)) << bad;
  }
}

TEST(AffixDictionaryTest, LemmaRules) {
  EXPECT_EQ(LemmaRule("рамы", "рама"), "1_а_0_0__0_");
  EXPECT_EQ(LemmaRule("рама", "рама"), "");
  // Nothing in common, so all five letters go and the whole lemma is added.
  EXPECT_EQ(LemmaRule("людей", "человек"), "5_человек_0_0__0_");
  // An empty new ending leaves two underscores in a row.
  EXPECT_EQ(LemmaRule("кота", "кот"), "1__0_0__0_");
}

}  // namespace
}  // namespace morphology_tools
