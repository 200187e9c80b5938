// The Russian rules after disambiguation: forms of "быть", suppletive
// plurals, number cases and animate accusatives.
#include "nlp/morphology/russian_lexicon_utils.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace nlp {
namespace morphology {
namespace {

class RussianLexiconUtilsTest : public ::testing::Test {
 protected:
  // gtest calls SetUp before each TEST_F body, so in a full run Initialize is called several times
  // in one process and has to accept that.
  void SetUp() override { RussianLexiconUtils::Initialize(); }
};

// Both markers run one after the other on the same map, so a row also shows that the marker which
// does not apply leaves the analysis alone. For "люди" the tense marker has nothing to add and the
// suppletive marker adds "true"; for "человека", a regular form of a lemma in the table, it adds
// "false"; for "дома", whose lemma is outside the table, it adds no key at all.
TEST_F(RussianLexiconUtilsTest, Markers) {
  const AttributeMap to_be = {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}};
  const struct {
    const char* name;
    const char* token;
    AttributeMap analysis;
    AttributeMap expected;
  } cases[] = {
      {"есть is present", "есть", to_be,
       {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "present"}}},
      {"capitalised Есть is present", "Есть", to_be,
       {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "present"}}},
      {"будет is future", "будет", to_be,
       {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "future"}}},
      {"an existing tense stays", "есть",
       {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "x"}},
       {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "x"}}},
      {"past of быть is not marked", "был", {{"BASE_FORM", "быть"}, {"POS", "verb_past"}},
       {{"BASE_FORM", "быть"}, {"POS", "verb_past"}}},
      {"люди of человек", "люди", {{"BASE_FORM", "человек"}, {"POS", "NOUN"}},
       {{"BASE_FORM", "человек"}, {"POS", "NOUN"}, {"suppletive", "true"}}},
      {"Людьми of человек", "Людьми", {{"BASE_FORM", "человек"}, {"POS", "NOUN"}},
       {{"BASE_FORM", "человек"}, {"POS", "NOUN"}, {"suppletive", "true"}}},
      {"человека of человек", "человека", {{"BASE_FORM", "человек"}, {"POS", "NOUN"}},
       {{"BASE_FORM", "человек"}, {"POS", "NOUN"}, {"suppletive", "false"}}},
      {"a lemma outside the table", "дома", {{"BASE_FORM", "дом"}, {"POS", "NOUN"}},
       {{"BASE_FORM", "дом"}, {"POS", "NOUN"}}},
      {"no base form matches nothing", "есть", {{"POS", "verb_present_future"}},
       {{"POS", "verb_present_future"}}},
  };
  for (const auto& c : cases) {
    // The markers write through the pointer, so they get a copy and the row stays as declared.
    AttributeMap analysis = c.analysis;
    RussianLexiconUtils::MarkPresentFutureTenseOfToBe(c.token, &analysis);
    RussianLexiconUtils::MarkSuppletiveForms(c.token, &analysis);
    // Comparing whole maps makes an unexpected extra key fail the row just as a missing or wrong
    // one does.
    EXPECT_EQ(analysis, c.expected) << c.name;
  }
  // Lemma and case are the same in both maps below, so the token alone, "новою" against "новой",
  // decides the result.
  AttributeMap archaic = {{"BASE_FORM", "новый"}, {"case", "instrumental"}};
  EXPECT_TRUE(RussianLexiconUtils::MarkArchaicForms("новою", &archaic));
  // If the key were missing, operator[] would insert an empty value and this comparison would fail
  // rather than crash.
  EXPECT_EQ(archaic["archaic"], "true");
  AttributeMap modern = {{"BASE_FORM", "новый"}, {"case", "instrumental"}};
  EXPECT_FALSE(RussianLexiconUtils::MarkArchaicForms("новой", &modern));
}

// Sentences as (token, lemma, case) rows; the case column after the fixes.
struct Row {
  const char* token;
  const char* lemma;
  const char* case_value;  // "" for no case
};

// Builds the two parallel vectors the fixes take: tokens[i] and analyses[i] come from rows[i]. The
// output vector is cleared first, so its length matches the rows even if the caller passes a used
// one.
std::vector<AttributeMap> Analyses(const std::vector<Row>& rows, std::vector<std::string>* tokens) {
  std::vector<AttributeMap> analyses;
  tokens->clear();
  for (const Row& row : rows) {
    tokens->push_back(row.token);
    // The part of speech is the same in each row, so differing results in the table cannot come
    // from it.
    AttributeMap a = {{"BASE_FORM", row.lemma}, {"POS", "X"}};
    // An empty case column leaves the key out instead of storing an empty value, which gives the
    // fixes a token that has no case.
    if (*row.case_value) a["case"] = row.case_value;
    analyses.push_back(a);
  }
  return analyses;
}

// The first fix gives a number the case of the token after it when that case is oblique: "21
// людям" turns 21 from nominative to dative, while "5 книг" stays nominative before a genitive.
// The second fix makes a number nominative after a word such as "корпус" or "д.". It looks
// backwards only, so "3 корпус" keeps its genitive, and it needs a digit in the token: "12а"
// changes but "а" does not.
TEST_F(RussianLexiconUtilsTest, DigitCases) {
  const struct {
    const char* name;
    std::vector<Row> input;
    // In "5 7 домам" the 7 takes the dative of "домам", but the 5 still sees the nominative that 7
    // had before the pass and stays nominative. An implementation that works from right to left
    // and reads its own updates would wrongly give the 5 a dative.
    std::vector<const char*> expected;  // case per token after both fixes
  } cases[] = {
      {"before an instrumental noun", {{"с", "с", ""}, {"5", "5", "nominative"},
                                       {"книгами", "книга", "instrumental"}},
       {"", "instrumental", "instrumental"}},
      {"before a dative noun", {{"21", "21", "nominative"}, {"людям", "человек", "dative"}},
       {"dative", "dative"}},
      {"before a genitive noun keeps its case", {{"5", "5", "nominative"},
                                                 {"книг", "книга", "genitive"}},
       {"nominative", "genitive"}},
      {"at the end keeps its case", {{"о", "о", ""}, {"5", "5", "accusative"}},
       {"", "accusative"}},
      {"the following case as it was before the pass",
       {{"5", "5", "nominative"}, {"7", "7", "nominative"}, {"домам", "дом", "dative"}},
       {"nominative", "dative", "dative"}},
      {"after корпус nominative", {{"корпус", "корпус", "nominative"}, {"3", "3", "genitive"}},
       {"nominative", "nominative"}},
      {"after д. nominative", {{"д.", "д.", ""}, {"12а", "12а", "prepositional"}},
       {"", "nominative"}},
      {"before корпус unchanged", {{"3", "3", "genitive"}, {"корпус", "корпус", "nominative"}},
       {"genitive", "nominative"}},
      {"a word without digits unchanged", {{"корпус", "корпус", ""}, {"а", "а", "genitive"}},
       {"", "genitive"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> tokens;
    std::vector<AttributeMap> analyses = Analyses(c.input, &tokens);
    // In the rows for the second fix the number is the last token, so the first fix has no
    // following case to copy and the nominative comes from the second fix alone.
    RussianLexiconUtils::FixDigitCaseNonOblique(tokens, &analyses);
    RussianLexiconUtils::FixDigitCaseAfterCategoryWords(tokens, &analyses);
    // Guards the expected[i] access below. A failed ASSERT leaves the test body, so later rows are
    // not run.
    ASSERT_EQ(analyses.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < analyses.size(); ++i) {
      // Looks the key up with find, because operator[] would add it; an absent case then compares
      // as "", the same notation the rows use.
      const auto it = analyses[i].find("case");
      EXPECT_EQ(it == analyses[i].end() ? "" : it->second, c.expected[i]) << c.name << " " << i;
    }
  }
}

// An animate accusative becomes genitive when it is masculine singular or plural in any gender; a
// feminine singular keeps its accusative. The combined "gender-number" attribute is read in
// preference to the separate ones: with "feminine-singular" next to gender "masculine" the case
// stays accusative. "undefined-plural" shows that the plural is enough without a known gender.
TEST_F(RussianLexiconUtilsTest, AnimateAccusatives) {
  const struct {
    const char* name;
    AttributeMap analysis;
    const char* expected_case;
  } cases[] = {
      {"masculine singular", {{"animacy", "animate"}, {"case", "accusative"}, {"gender", "masculine"},
                              {"number", "singular"}}, "genitive"},
      {"feminine singular stays", {{"animacy", "animate"}, {"case", "accusative"},
                                   {"gender", "feminine"}, {"number", "singular"}}, "accusative"},
      {"plural", {{"animacy", "animate"}, {"case", "accusative"}, {"gender", "feminine"},
                  {"number", "plural"}}, "genitive"},
      {"inanimate stays", {{"animacy", "inanimate"}, {"case", "accusative"},
                           {"gender", "masculine"}}, "accusative"},
      {"gender-number masculine-singular", {{"animacy", "animate"}, {"case", "accusative"},
                                            {"gender-number", "masculine-singular"}}, "genitive"},
      {"gender-number undefined-plural", {{"animacy", "animate"}, {"case", "accusative"},
                                          {"gender-number", "undefined-plural"}}, "genitive"},
      {"gender-number wins over gender", {{"animacy", "animate"}, {"case", "accusative"},
                                          {"gender-number", "feminine-singular"},
                                          {"gender", "masculine"}}, "accusative"},
      {"nominative stays", {{"animacy", "animate"}, {"case", "nominative"},
                            {"gender", "masculine"}}, "nominative"},
  };
  for (const auto& c : cases) {
    std::vector<AttributeMap> analyses = {c.analysis};
    // One dummy token keeps the token list as long as the analyses; the rows differ in attributes
    // alone.
    RussianLexiconUtils::ConvertAnimatesToGenitive({"x"}, &analyses);
    EXPECT_EQ(analyses[0]["case"], c.expected_case) << c.name;
  }
}

// These functions work in the opposite direction: the first argument holds the wanted attributes,
// and the list of candidate forms is filtered in place.
TEST_F(RussianLexiconUtilsTest, GenerationSide) {
  std::vector<std::string> forms = {"есть", "будет", "будут"};
  RussianLexiconUtils::SelectCorrectTenseOfToBe(
      {{"BASE_FORM", "быть"}, {"POS", "verb_present_future"}, {"tense", "future"}}, &forms);
  // The future tense drops "есть" and keeps both remaining forms in their original order.
  EXPECT_EQ(forms, (std::vector<std::string>{"будет", "будут"}));
  forms = {"человеки", "люди"};
  RussianLexiconUtils::SelectCorrectSuppletiveForms(
      {{"BASE_FORM", "человек"}, {"suppletive", "true"}}, &forms);
  EXPECT_EQ(forms, std::vector<std::string>{"люди"});
  // "новою" is dropped here because the modern "новой" remains.
  forms = {"новою", "новой"};
  RussianLexiconUtils::RemoveArchaicFormsIfOthersAvailable(
      {{"BASE_FORM", "новый"}, {"case", "instrumental"}}, &forms);
  EXPECT_EQ(forms, std::vector<std::string>{"новой"});
  // As the sole candidate the archaic form is kept; otherwise the caller would be left with no
  // form at all.
  forms = {"новою"};
  RussianLexiconUtils::RemoveArchaicFormsIfOthersAvailable(
      {{"BASE_FORM", "новый"}, {"case", "instrumental"}}, &forms);
  EXPECT_EQ(forms, std::vector<std::string>{"новою"});
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
