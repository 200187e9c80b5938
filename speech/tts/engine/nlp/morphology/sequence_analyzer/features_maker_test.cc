/*
 * Pins the exact feature strings for short sentences, and the defaults each language adds to
 * lexicon candidates. Some tests call the attribute and lexical steps directly and see features
 * without offsets; the sentence tests go through the public entry points and see the window, edge
 * and digit features as well. The creator tests run on an in-memory lexicon that can also be made
 * to fail. Expected sets are compared whole, so an extra feature fails a test just as a missing
 * one does.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/features_maker.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/feature_attribute_creator.h"

namespace nlp {
namespace morphology {
namespace {

typedef std::set<std::string> Set;

// A lone token is both first and last, so its edge feature is "Offset:1,-1" and its window holds
// only offset 0.
TEST(FeaturesMakerTest, OneTokenSentence) {
  const PolishFeaturesMaker polish;
  const RussianFeaturesMaker russian;
  FeatureSets features;
  polish.GetPosFeatures({{{{"POS", "NOUN"}, {"case", "nom"}}}}, {"кот"}, nullptr, &features);
  ASSERT_EQ(features.size(), 1u);
  // A single candidate makes each of its attributes ":ONLY", and the offset is appended after that
  // mark. "кот" brings no script feature.
  EXPECT_EQ(features[0], (Set{"Offset:1,-1", "Lex:кот:0", "POS:NOUN:ONLY:0",
                              "case:NOUN:nom:ONLY:0"}));
  // One token with an empty candidate list, so only lexical and edge features remain.
  russian.GetPosFeatures({{}}, {"кот"}, nullptr, &features);
  EXPECT_EQ(features[0], (Set{"Offset:1,-1", "Lex:кот:0", "Suffix-1:т:0", "Suffix-2:от:0",
                              "Suffix-3:кот:0"}));
  // The same output object is reused, so leftovers from "кот" would show up here. One character
  // allows just one suffix.
  russian.GetPosFeatures({{}}, {"я"}, nullptr, &features);
  EXPECT_EQ(features[0], (Set{"Offset:1,-1", "Lex:я:0", "Suffix-1:я:0"}));
  // An empty sentence must still empty the output, which holds the features of "я" at this point.
  polish.GetAttrFeaturesGivenPos({"X"}, {}, {}, nullptr, &features);
  EXPECT_TRUE(features.empty());
}

// Calls the attribute step alone. That step only adds to its output, hence the new set for each
// case.
TEST(FeaturesMakerTest, AttributeFeatures) {
  const FeaturesMaker maker;
  // In the second case number is present in one of two candidates, which gives both its value and
  // the bare "number:". In the third, an empty edit value shared by both gives "edit::ONLY".
  const struct {
    const char* name;
    std::vector<AttributeMap> candidates;
    Set expected;
  } cases[] = {
      {"one candidate: all ONLY",
       {{{"POS", "X"}, {"case", "a"}}},
       {"POS:X:ONLY", "case:X:a:ONLY"}},
      {"shared and missing attributes",
       {{{"POS", "X"}, {"case", "a"}}, {{"POS", "X"}, {"case", "b"}, {"number", "sg"}}},
       {"POS:X:ONLY", "case:X:a", "case:X:b", "number:X:sg", "number:"}},
      {"no part of speech: bare values",
       {{{"case", "a"}, {"edit", ""}}, {{"case", "a"}, {"edit", ""}, {"BASE_FORM", "x"}}},
       {"case:a:ONLY", "edit::ONLY", "BASE_FORM:x", "BASE_FORM:"}},
      {"no candidates", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set out;
    maker.GetAttributeFeatures(c.candidates, &out);
    EXPECT_EQ(out, c.expected);
  }
}

// Covers the encoding and class parts of the script feature. "котa" ends in a Latin letter, so it
// counts as Latin although the rest is Cyrillic.
TEST(FeaturesMakerTest, ScriptClasses) {
  const FeaturesMaker maker;
  const struct {
    const char* token;
    const char* script;  // empty: none
  } cases[] = {
      {"kot", "Ascii,LatinOnly"}, {"1990", "Ascii,DigitsOnly"}, {"a1", "Ascii,Latin,Digits"},
      {"кот1", "Utf8,Digits"},   {"кот", ""},                  {"котa", "Utf8,Latin"},
      {"-", "Ascii"},
  };
  for (const auto& c : cases) {
    Set out;
    maker.GetLexicalFeatures(c.token, &out);
    // No prefixes or suffixes are configured, so the token text and the script class are all that
    // can appear.
    Set expected = {std::string("Lex:") + c.token};
    if (*c.script) expected.insert(c.script);
    EXPECT_EQ(out, expected) << c.token;
  }
}

// Runs the same sentence through both languages, so that the differences are just the Russian
// additions.
TEST(FeaturesMakerTest, FiveTokenSentence) {
  const std::vector<std::string> tokens = {"a", "1", "b", "c", "d"};
  // Five empty lists: the count must match the tokens even when there are no candidates.
  const CandidateLists none(5);
  FeatureSets polish, russian;
  PolishFeaturesMaker().GetPosFeatures(none, tokens, nullptr, &polish);
  RussianFeaturesMaker().GetPosFeatures(none, tokens, nullptr, &russian);
  ASSERT_EQ(polish.size(), 5u);
  // The first token has no left neighbour, so no feature ends in ":-1".
  const Set token0 = {"Offset:1,-5", "Lex:a:0", "Ascii,LatinOnly:0", "Lex:1:1",
                      "Ascii,DigitsOnly:1"};
  // The middle of five tokens is third from either end, inside the edge window of 5, so it still
  // gets an edge feature.
  const Set token2 = {"Offset:3,-3", "Lex:1:-1", "Ascii,DigitsOnly:-1", "Lex:b:0",
                      "Ascii,LatinOnly:0", "Lex:c:1", "Ascii,LatinOnly:1"};
  const Set token4 = {"Offset:5,-1", "Lex:c:-1", "Ascii,LatinOnly:-1", "Lex:d:0",
                      "Ascii,LatinOnly:0"};
  EXPECT_EQ(polish[0], token0);
  EXPECT_EQ(polish[2], token2);
  EXPECT_EQ(polish[4], token4);
  // Neither Russian feature kind may leak into the Polish output.
  for (const Set& set : polish) {
    for (const std::string& f : set) {
      EXPECT_EQ(f.find("Suffix-"), std::string::npos) << f;
      EXPECT_EQ(f.find("DigitFollowedBy-"), std::string::npos) << f;
    }
  }
  // Russian: the suffix features, and the number "1" takes over token 2's
  // features (its own window and edge features) with the prefix.
  Set russian2 = token2;
  // Each token is one character long, so only "Suffix-1" appears, once per window position.
  for (const char* f : {"Suffix-1:1:-1", "Suffix-1:b:0", "Suffix-1:c:1"}) russian2.insert(f);
  EXPECT_EQ(russian[2], russian2);
  // The digit token's ordinary features come first; the prefixed copies are added below.
  Set russian1 = {"Offset:2,-4", "Lex:a:-1", "Ascii,LatinOnly:-1", "Suffix-1:a:-1", "Lex:1:0",
                  "Ascii,DigitsOnly:0", "Suffix-1:1:0", "Lex:b:1", "Ascii,LatinOnly:1",
                  "Suffix-1:b:1"};
  // The copies keep offsets relative to token 2, so "Lex:b:0" becomes "DigitFollowedBy-Lex:b:0" on
  // token 1.
  for (const std::string& f : russian2) russian1.insert("DigitFollowedBy-" + f);
  EXPECT_EQ(russian[1], russian1);
  // The last token gets none even after a number.
  RussianFeaturesMaker().GetPosFeatures({{}, {}}, {"x", "2"}, nullptr, &russian);
  for (const std::string& f : russian[1]) EXPECT_EQ(f.find("DigitFollowedBy-"), std::string::npos) << f;
}

TEST(FeaturesMakerTest, EdgeFeaturesOfATenTokenSentence) {
  const std::vector<std::string> tokens(10, "x");
  FeatureSets features;
  PolishFeaturesMaker().GetPosFeatures(CandidateLists(10), tokens, nullptr, &features);
  // Indexes 4 and 5 have no edge feature: they are fifth and sixth from the start, and sixth and
  // fifth from the end, while a distance below 5 is needed on one side.
  const char* expected[] = {"Offset:1,-5", "Offset:2,-5", "Offset:3,-5", "Offset:4,-5", "",
                            "",            "Offset:5,-4", "Offset:5,-3", "Offset:5,-2",
                            "Offset:5,-1"};
  for (int i = 0; i < 10; ++i) {
    // Stays empty when the token has no edge feature, which is what the two blank entries expect.
    std::string offset;
    for (const std::string& f : features[i]) {
      // Seven is the length of "Offset:".
      if (f.compare(0, 7, "Offset:") == 0) offset = f;
    }
    EXPECT_EQ(offset, expected[i]) << i;
  }
}

// A lexicon answering from a table; the word "broken" fails.
class TableLexicon : public Lexicon {
 public:
  // Takes the table by value and moves it in, so each test can pass a temporary.
  explicit TableLexicon(std::map<std::string, std::vector<AttributeMap>> table)
      : table_(std::move(table)) {}
  bool Analyses(const std::string& word, const AttributeMap&,
                std::vector<AttributeMap>* analyses) const override {
    // Clears first, so a word missing from the table succeeds with an empty list. That is distinct
    // from the failure below, and the creators treat the two differently.
    analyses->clear();
    if (word == "broken") return false;
    const auto it = table_.find(word);
    if (it != table_.end()) *analyses = it->second;
    return true;
  }

 private:
  std::map<std::string, std::vector<AttributeMap>> table_;
};

// Each row gives the sentence position, the word and the full candidate list expected after the
// defaults are applied.
TEST(FeatureAttributeCreatorTest, LexiconAttributes) {
  const TableLexicon lexicon({
      {"дома", {{{"POS", "NOUN"}, {"BASE_FORM", "дом"}}, {{"case", "gen"}}}},
      {"pies", {{{"POS", "NOUN"}, {"BASE_FORM", "Pies"}}}},
      {"ona", {{{"POS", "PRON"}}}},
  });
  // Both creators keep a pointer to the lexicon, which is declared before them and so outlives
  // them.
  const RussianFeatureAttributeCreator russian(&lexicon);
  const PolishFeatureAttributeCreator polish(&lexicon);
  // "дома" shows that only the last of two analyses is filled, and that Russian leaves the lemma's
  // case alone even at the start of a sentence. "ona" shows that Polish does not invent a lemma
  // for a known word.
  const struct {
    const char* name;
    const FeatureAttributeCreator* creator;
    bool initial;
    const char* word;
    bool ok;
    std::vector<AttributeMap> expected;
  } cases[] = {
      {"Russian unknown word", &russian, false, "кот", true,
       {{{"BASE_FORM", "кот"}, {"POS", "UNK"}}}},
      {"Russian defaults in the last analysis only", &russian, true, "дома", true,
       {{{"POS", "NOUN"}, {"BASE_FORM", "дом"}},
        {{"case", "gen"}, {"BASE_FORM", "дома"}, {"POS", "UNK"}}}},
      {"Russian lexicon failure", &russian, false, "broken", false, {}},
      {"Polish unknown word", &polish, false, "kot", true,
       {{{"POS", "UNKN"}, {"BASE_FORM", "kot"}}}},
      {"Polish lexicon failure is ignored", &polish, false, "broken", true,
       {{{"POS", "UNKN"}, {"BASE_FORM", "broken"}}}},
      {"Polish sentence-initial lemma lower-cased", &polish, true, "pies", true,
       {{{"POS", "NOUN"}, {"BASE_FORM", "pies"}}}},
      {"Polish later in the sentence keeps the casing", &polish, false, "pies", true,
       {{{"POS", "NOUN"}, {"BASE_FORM", "Pies"}}}},
      {"Polish analysis without a lemma", &polish, true, "ona", true, {{{"POS", "PRON"}}}},
      {"Polish unknown sentence-initial word", &polish, true, "Kot", true,
       {{{"POS", "UNKN"}, {"BASE_FORM", "kot"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AttributeMap> analyses;
    // Set up before the call so that the error logged during a failed lookup is captured.
    android_host::ScopedLogCapture log;
    EXPECT_EQ(c.creator->GetLexiconAttributes(c.initial, c.word, &analyses), c.ok);
    // The candidates are compared only on success; after a failure the logged message is checked
    // instead.
    if (c.ok) {
      EXPECT_EQ(analyses, c.expected);
    } else {
      EXPECT_NE(log.Text().find("Lexicon analyses failed for 'broken'"), std::string::npos);
    }
  }
}

TEST(FeatureAttributeCreatorTest, CompatibleValuesAndMakers) {
  const TableLexicon lexicon({});
  const RussianFeatureAttributeCreator russian(&lexicon);
  const PolishFeatureAttributeCreator polish(&lexicon);
  // The number "locative" row shows that the Russian rule depends on the attribute too, and the
  // Polish "locative" row that the widening is Russian only.
  const struct {
    const FeatureAttributeCreator* creator;
    const char* attribute;
    const char* value;
    Set expected;
  } cases[] = {
      {&russian, "case", "locative", {"prepositional", "locative"}},
      {&russian, "case", "vocative", {"nominative", "vocative"}},
      {&russian, "case", "genitive", {"genitive"}},  // agrees with itself
      {&russian, "number", "plural", {"plural"}},
      {&russian, "number", "locative", {"locative"}},
      {&polish, "case", "genitive", {"genitive"}},
      {&polish, "case", "locative", {"locative"}},
  };
  for (const auto& c : cases) {
    // Starts with a leftover value, so a creator that adds without clearing would fail.
    Set values = {"stale"};
    c.creator->GetCompatibleValues(c.attribute, c.value, &values);
    EXPECT_EQ(values, c.expected) << c.attribute << "=" << c.value;
  }
  EXPECT_FALSE(russian.HasLexiconIds());
  EXPECT_FALSE(polish.HasLexiconIds());
  // The factory returns a raw pointer that the caller owns, so it is wrapped at once.
  std::unique_ptr<FeaturesMaker> r(russian.CreateFeaturesMaker());
  std::unique_ptr<FeaturesMaker> p(polish.CreateFeaturesMaker());
  // Checks the concrete type behind the base pointer; a plain FeaturesMaker would give null.
  EXPECT_NE(dynamic_cast<RussianFeaturesMaker*>(r.get()), nullptr);
  EXPECT_NE(dynamic_cast<PolishFeaturesMaker*>(p.get()), nullptr);
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
