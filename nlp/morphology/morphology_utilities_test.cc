// The analysis string and its parser: round trip, lemmas with tildes, and
// the refusal of a malformed rest.
#include "nlp/morphology/morphology_utilities.h"

#include <algorithm>
#include <cmath>

#include "gtest/gtest.h"
#include "nlp/morphology/config.h"

namespace nlp {
namespace morphology {
namespace {

// The size is checked before the lookups because operator[] adds a missing name with an empty
// value. The map orders names by byte, capitals before small letters, so POS is written before
// number.
TEST(MorphologyUtilitiesTest, ParsesAndWritesBack) {
  AttributeMap attributes;
  ASSERT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken("Record~~POS=NOUN~~number=sg",
                                                               &attributes));
  EXPECT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes["BASE_FORM"], "Record");
  EXPECT_EQ(attributes["POS"], "NOUN");
  EXPECT_EQ(MorphologyUtilities::AttributesToString(attributes), "Record~~POS=NOUN~~number=sg");
  // The key stays with an empty value, and the writer must then leave out both the lemma and its
  // separator.
  attributes["BASE_FORM"] = "";
  EXPECT_EQ(MorphologyUtilities::AttributesToString(attributes), "POS=NOUN~~number=sg");
}

// The position counts bytes of the raw string, key prefix and separator included:
// BASE_FORM=word~~POS=X gives 10 + 4 + 2 = 16. With no separator it is the length. Three tildes
// split into a lemma of one tilde and a separator, so the attributes start at 3, while two tildes
// alone are themselves the lemma.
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
    // Differs from each expected position, so a call that leaves it unset fails the case.
    int position = 0;
    MorphologyUtilities::GetBaseFormFromToken(c.analysis, &base, &position);
    EXPECT_EQ(base, c.base) << c.analysis;
    EXPECT_EQ(position, c.position) << c.analysis;
  }
}

// The rest, b, holds no marker name, so it is dropped without being checked for an equals sign and
// the parse succeeds.
TEST(MorphologyUtilitiesTest, WithoutMarkerOnlyTheBaseForm) {
  AttributeMap attributes;
  ASSERT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken("a~~b", &attributes));
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_EQ(attributes["BASE_FORM"], "a");
}

TEST(MorphologyUtilitiesTest, RefusesMalformedAttributes) {
  // A lemma with "~~" in it (which the writer escapes) leaves a piece
  // without "=".
  AttributeMap attributes;
  // Here POS= is present, so the rest is read: its piece b has no equals sign, and the whole rest
  // is refused, POS included. Only the lemma a remains.
  EXPECT_FALSE(MorphologyUtilities::AttributesFromAnalyzedToken("a~~b~~POS=UNK", &attributes));
  EXPECT_EQ(attributes.size(), 1u);
  EXPECT_FALSE(MorphologyUtilities::AttributesFromAnalyzedToken("x~~POS=a=b", &attributes));
}

// Every analysis the writer makes reads back as it was; strings that need
// no escape keep their plain form.
TEST(MorphologyUtilitiesTest, RoundTripsWithEscapes) {
  // Each case needs a non-empty BASE_FORM: the loop reads it with at(), which throws for a missing
  // key, and a text without a lemma would have its first attribute read as one.
  const struct {
    const char* name;
    AttributeMap analysis;
    const char* text;  // the written form
  } cases[] = {
      {"plain", {{"BASE_FORM", "дом"}, {"POS", "NOUN"}, {"case", "nominative"}},
       "дом~~POS=NOUN~~case=nominative"},
      {"only the base form ends in the separator", {{"BASE_FORM", "дом"}}, "дом~~"},
      {"a lemma that is a tilde", {{"BASE_FORM", "~"}, {"POS", "UNK"}}, "\\_~~POS=UNK"},
      {"a user token with two tildes", {{"BASE_FORM", "a~~b"}, {"POS", "UNK"}},
       "a\\_\\_b~~POS=UNK"},
      {"a lemma ending in a tilde", {{"BASE_FORM", "a~"}, {"POS", "UNK"}}, "a\\_~~POS=UNK"},
      {"an equals sign in a lemma stays", {{"BASE_FORM", "2=2"}, {"POS", "UNK"}},
       "2=2~~POS=UNK"},
      {"a lemma that looks like the base-form key",
       {{"BASE_FORM", "BASE_FORM=abc"}, {"POS", "UNK"}}, "BASE_FORM\\:abc~~POS=UNK"},
      {"a value with a tilde and an equals sign", {{"BASE_FORM", "x"}, {"POS", "a~=b"}},
       "x~~POS=a\\_\\:b"},
      {"a backslash", {{"BASE_FORM", "a\\b"}, {"POS", "x\\_"}}, "a\\\\b~~POS=x\\\\_"},
      {"an empty value", {{"BASE_FORM", "x"}, {"POS", "NOUN"}, {"case", ""}}, "x~~POS=NOUN~~case="},
  };
  for (const auto& c : cases) {
    // The fixed text catches a change made to writer and reader alike, which the round trip alone
    // would miss. For the value x\_ the backslash has to be doubled, or it would read back as x~.
    const std::string text = MorphologyUtilities::AttributesToString(c.analysis);
    EXPECT_EQ(text, c.text) << c.name;
    AttributeMap back;
    EXPECT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken(text, &back)) << c.name;
    EXPECT_EQ(back, c.analysis) << c.name;
    std::string base;
    int position = 0;
    MorphologyUtilities::GetBaseFormFromToken(text, &base, &position);
    EXPECT_EQ(base, c.analysis.at("BASE_FORM")) << c.name;
  }
}

TEST(MorphologyUtilitiesTest, ReadsTheFormsOfThePart) {
  // These run in one direction only, as some inputs differ from what the writer makes: the lemma
  // a\xb would be written with its backslash doubled. In the first case the remaining case=x is
  // dropped because it holds no marker name.
  const struct {
    const char* name;
    const char* text;
    AttributeMap expected;
  } cases[] = {
      {"no base form: the first entry is the lemma", "POS=NOUN~~case=x",
       {{"BASE_FORM", "POS=NOUN"}}},
      {"old unescaped tilde lemma", "~~~POS=X", {{"BASE_FORM", "~"}, {"POS", "X"}}},
      {"base-form prefix removed", "BASE_FORM=abc~~POS=X", {{"BASE_FORM", "abc"}, {"POS", "X"}}},
      {"short base-form prefix kept", "BASE_FORM=ab", {{"BASE_FORM", "BASE_FORM=ab"}}},
      {"unknown escapes stay", "a\\xb~~POS=X", {{"BASE_FORM", "a\\xb"}, {"POS", "X"}}},
      {"repeated name keeps the first", "a~~POS=X~~POS=Y", {{"BASE_FORM", "a"}, {"POS", "X"}}},
      {"prefix marker", "a~~IS_PREFIX=1", {{"BASE_FORM", "a"}, {"IS_PREFIX", "1"}}},
  };
  for (const auto& c : cases) {
    AttributeMap out;
    EXPECT_TRUE(MorphologyUtilities::AttributesFromAnalyzedToken(c.text, &out)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(MorphologyUtilitiesTest, SequencesAndSets) {
  const std::vector<AttributeMap> analyses = {{{"BASE_FORM", "мама"}, {"POS", "NOUN"}},
                                              {{"BASE_FORM", "мыть"}, {"POS", "VERB"}}};
  const std::string text = MorphologyUtilities::AttributesToString(analyses);
  EXPECT_EQ(text, "мама~~POS=NOUN мыть~~POS=VERB");
  // The added blanks at both ends must not produce empty lemmas or stray blanks.
  EXPECT_EQ(MorphologyUtilities::GetBaseForm("  " + text + " "), "мама мыть");
  std::vector<AttributeMap> back;
  EXPECT_TRUE(MorphologyUtilities::StringSequenceToAttributeVector(text, &back));
  EXPECT_EQ(back, analyses);

  EXPECT_EQ(MorphologyUtilities::FeaturesToString({"b", "a"}), "a~~b");
  EXPECT_EQ(MorphologyUtilities::MakeFeatureString("case", "gen"), "case=gen");
  // Presence of the key decides, so an empty value still marks an affix.
  EXPECT_TRUE(MorphologyUtilities::IsAffix({{"IS_SUFFIX", ""}}));
  EXPECT_FALSE(MorphologyUtilities::IsAffix({{"POS", "NOUN"}}));

  AttributeMap rest;
  EXPECT_TRUE(MorphologyUtilities::GetAttributesExcept(analyses[0], {"POS"}, &rest));
  EXPECT_EQ(rest, (AttributeMap{{"BASE_FORM", "мама"}}));
  rest.clear();
  EXPECT_FALSE(MorphologyUtilities::GetAttributesExcept(analyses[0], {"POS", "case"}, &rest));

  std::vector<std::pair<std::string, std::string>> pairs;
  // The empty field between the adjacent tabs is skipped, while b= counts as a pair with an empty
  // value, which makes three pairs with b at index 1.
  EXPECT_TRUE(MorphologyUtilities::ParseRKVLine("a=1\t\tb=\tc=3", &pairs));
  EXPECT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1], std::make_pair(std::string("b"), std::string()));
  EXPECT_FALSE(MorphologyUtilities::ParseRKVLine("a=1\tb", &pairs));
  EXPECT_FALSE(MorphologyUtilities::ParseRKVLine("a=1=2", &pairs));

  std::map<std::string, std::vector<std::string>> rkv;
  // Columns are padded to one entry per analysis, so index i means the same position in each of
  // them.
  EXPECT_TRUE(MorphologyUtilities::AttributesToRKVSequence(
      {{{"POS", "NOUN"}}, {{"POS", "VERB"}, {"tense", "past"}}}, &rkv));
  EXPECT_EQ(rkv["POS"], (std::vector<std::string>{"NOUN", "VERB"}));
  EXPECT_EQ(rkv["tense"], (std::vector<std::string>{"", "past"}));
  EXPECT_FALSE(MorphologyUtilities::AttributesToRKVSequence({{{"", "x"}}}, &rkv));

  AnalyzerOutput output;
  // Offsets count bytes: the four Cyrillic letters of the first token take two bytes each in UTF-8
  // and one blank follows, so the second token starts at 8 + 1 = 9.
  const std::vector<int> offsets = {0, 9};
  EXPECT_TRUE(MorphologyUtilities::PopulateProtoFromAnalyzerOutput({"мама", "мыла"}, analyses,
                                                                   &offsets, &output));
  ASSERT_EQ(output.analyzed_tokens_size(), 2);
  EXPECT_EQ(output.analyzed_tokens(1).byte_offset(), 9);
  EXPECT_EQ(output.analyzed_tokens(1).attributes(0).key(), "BASE_FORM");
  // Null offsets are allowed, so it is one token against two analyses that makes this fail.
  EXPECT_FALSE(MorphologyUtilities::PopulateProtoFromAnalyzerOutput({"мама"}, analyses, nullptr,
                                                                    &output));
  GeneratorOutput generated;
  // Only the outer count has to match: the second analysis has an empty list of forms and the call
  // still succeeds.
  EXPECT_TRUE(MorphologyUtilities::PopulateProtoFromGeneratorOutput(
      analyses, {{"мама"}, {}}, &generated));
  EXPECT_EQ(generated.generated_tokens(0).surface_strings(0), "мама");
  EXPECT_FALSE(MorphologyUtilities::PopulateProtoFromGeneratorOutput(analyses, {}, &generated));
}

TEST(MorphologyUtilitiesTest, AttributesToPredictFromTheConfiguration) {
  speech::tts::nlp::morphology::Config config;
  ASSERT_TRUE(config.SetLines({"POS=NOUN\tattr=case,number", "POS=ADV"}));
  // The old entry shows that the list is replaced, not appended to. Of the configured case and
  // number the analysis already has case, which leaves number.
  std::vector<std::string> names = {"stale"};
  MorphologyUtilities::GetAttributesToPredict({{"POS", "NOUN"}, {"case", "x"}}, config, &names);
  EXPECT_EQ(names, std::vector<std::string>{"number"});
  MorphologyUtilities::GetAttributesToPredict({{"POS", "ADV"}}, config, &names);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(MorphologyUtilities::IsCompleteForConfig(
      {{"POS", "NOUN"}, {"case", "x"}, {"number", "y"}}, config));
  EXPECT_FALSE(MorphologyUtilities::IsCompleteForConfig({{"POS", "NOUN"}, {"case", "x"}}, config));
  // ADV is configured without attributes, so POS alone is complete.
  EXPECT_TRUE(MorphologyUtilities::IsCompleteForConfig({{"POS", "ADV"}}, config));
  EXPECT_FALSE(MorphologyUtilities::IsCompleteForConfig({{"case", "x"}}, config));
}

// The n-best search against an oracle that enumerates every path.
TEST(MorphologyUtilitiesTest, NBestAgainstEnumeration) {
  // There are 2 * 2 * 3 = 12 paths. The middle token's filler slot has probability 1.0, which adds
  // -ln 1 = 0 to the cost, and its NA value is skipped in the merge, so that token ends up with an
  // empty analysis.
  const std::vector<AttributePredictions> predictions = {
      {{"POS", {{"NOUN", 0.6}, {"VERB", 0.4}}}, {"case", {{"nom", 0.7}, {"acc", 0.3}}}},
      {},
      {{"POS", {{"ADJ", 0.5}, {"NOUN", 0.3}, {"ADV", 0.2}}}},
  };
  // Oracle: every combination and its cost.
  std::vector<std::pair<double, std::vector<AttributeMap>>> all;
  for (const auto& a : predictions[0].at("POS")) {
    for (const auto& b : predictions[0].at("case")) {
      for (const auto& c : predictions[2].at("POS")) {
        all.push_back({-std::log(a.prob) - std::log(b.prob) - std::log(c.prob),
                       {{{"POS", a.value}, {"case", b.value}}, {}, {{"POS", c.value}}}});
      }
    }
  }
  // Some products tie: 0.6 * 0.7 * 0.2 and 0.4 * 0.7 * 0.3 are both 0.084. Costs that compare
  // equal keep the order of the loops above, first slot outermost, and the checks below compare
  // order as well as cost.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // The last n exceeds the 12 paths, so the search must return those it has instead of failing.
  // The cheapest path costs -ln(0.6 * 0.7 * 0.5) = -ln 0.21, about 1.56.
  for (int n : {1, 3, 12, 20}) {
    std::vector<MorphologyUtilities::Path> paths;
    ASSERT_TRUE(MorphologyUtilities::ExtractNBestPredictions(n, predictions, &paths));
    ASSERT_EQ(paths.size(), std::min<size_t>(n, all.size())) << n;
    for (size_t i = 0; i < paths.size(); ++i) {
      EXPECT_NEAR(paths[i].second, all[i].first, 1e-12) << n << " " << i;
      EXPECT_EQ(paths[i].first, all[i].second) << n << " " << i;
    }
  }
  // n = 1: the most probable value of every slot.
  std::vector<MorphologyUtilities::Path> best;
  ASSERT_TRUE(MorphologyUtilities::ExtractNBestPredictions(1, predictions, &best));
  EXPECT_EQ(best[0].first[0], (AttributeMap{{"POS", "NOUN"}, {"case", "nom"}}));
  EXPECT_TRUE(best[0].first[1].empty());
  EXPECT_EQ(best[0].first[2], (AttributeMap{{"POS", "ADJ"}}));

  // A slot without values fails softly.
  EXPECT_FALSE(MorphologyUtilities::ExtractNBestPredictions(2, {{{"POS", {}}}}, &best));
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
