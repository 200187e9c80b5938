// The analysis string and its parser: round trip, lemmas with tildes, and
// the refusal of a malformed rest.
#include "nlp/morphology/morphology_utilities.h"

#include "gtest/gtest.h"

namespace nlp {
namespace morphology {
namespace {

TEST(MorphologyUtilitiesTest, ParsesAndWritesBack) {
  AttributeMap attributes;
  ASSERT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken("Record~~POS=NOUN~~number=sg",
                                                               &attributes));
  EXPECT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes["BASE_FORM"], "Record");
  EXPECT_EQ(attributes["POS"], "NOUN");
  EXPECT_EQ(MorphologyUtilities::AttributesToString(attributes), "Record~~POS=NOUN~~number=sg");
  attributes["BASE_FORM"] = "";
  EXPECT_EQ(MorphologyUtilities::AttributesToString(attributes), "POS=NOUN~~number=sg");
}

TEST(MorphologyUtilitiesTest, BaseForms) {
  struct Case {
    const char* analysis;
    const char* base;
    int position;
  } cases[] = {
      {"", "", -1},
      {"word", "word", 4},
      {"BASE_FORM=word~~POS=X", "word", 16},
      {"~~~POS=X", "~", 3},
      {"~~", "~~", 2},
  };
  for (const Case& c : cases) {
    std::string base;
    int position = 0;
    MorphologyUtilities::GetBaseFormFromToken(c.analysis, &base, &position);
    EXPECT_EQ(base, c.base) << c.analysis;
    EXPECT_EQ(position, c.position) << c.analysis;
  }
}

TEST(MorphologyUtilitiesTest, WithoutMarkerOnlyTheBaseForm) {
  AttributeMap attributes;
  ASSERT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken("a~~b", &attributes));
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes["BASE_FORM"], "a");
}

TEST(MorphologyUtilitiesTest, RefusesMalformedAttributes) {
  // A lemma with "~~" in it leaves a piece without "=".
  AttributeMap attributes;
  EXPECT_FALSE(MorphologyUtilities::AttributesFromAnalyzedToken("a~~b~~POS=UNK", &attributes));
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_FALSE(MorphologyUtilities::AttributesFromAnalyzedToken("x~~POS=a=b", &attributes));
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
