/*
 * Checks that a lexicon built from whole forms and endings picks the right analyses for a word,
 * turns edit rules into lemmas and survives saving and loading. BuildRussian makes the small
 * lexicon that the lookup and round-trip tests share, and Lemmas flattens a lookup's result into
 * strings, so that content and order are compared together. The rule tests use lexicons without
 * entries, because applying a rule needs only the case flag and digit offset given to the builder.
 * The normalizers are global state, so they are installed before each test and removed after it.
 */
#include "speech/tts/engine/nlp/morphology/sequence_analyzer/suffix_lexicon.h"

#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "crfpp_tts/crfpp_test_util.h"
#include "gtest/gtest.h"
#include "i18n/unicode/icu_normalizers.h"
#include "i18n/unicode/utf8_normalizers.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {
namespace {

using crfpp_tts::testing_util::BytesResource;
using speech::tts::StringFileResource;

class SuffixLexiconTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallIcuNormalizers(); }
  void TearDown() override { SetUtf8Normalizers(nullptr, nullptr); }

  // Analyses as "lemma|POS|case" strings, in order.
  static std::vector<std::string> Lemmas(const SuffixLexicon& lexicon, const std::string& word,
                                         const AttributeMap& required = {}) {
    std::vector<AttributeMap> analyses;
    // EXPECT and not ASSERT, as ASSERT can only be used in a function that returns void. After a
    // failure the loop still runs on whatever the lookup left.
    EXPECT_TRUE(lexicon.Analyses(word, required, &analyses)) << word;
    std::vector<std::string> out;
    for (const auto& a : analyses) {
      const auto pos = a.find("POS");
      const auto c = a.find("case");
      // BASE_FORM has to be present, since at() does not tolerate a missing key. A missing case
      // prints as "-" but a stored empty one as nothing, which keeps "соль|NOUN|-" and
      // "соль|NOUN|" apart.
      out.push_back(a.at("BASE_FORM") + "|" + (pos == a.end() ? "-" : pos->second) + "|" +
                    (c == a.end() ? "-" : c->second));
    }
    return out;
  }

  static void BuildRussian(SuffixLexicon* lexicon) {
    SuffixLexiconBuilder builder("ru", true, 1);
    // "дома" also ends in the stored ending "а", so it shows that a whole form hides the endings.
    // The noun is added first, yet the test expects the adverb first: results do not follow the
    // order of adding.
    builder.AddForm("дома", {{{"POS", "NOUN"}, {"case", "gen"}, {"edit", "1__0_0__0_"}},
                             {{"POS", "ADV"}, {"edit", ""}}});
    builder.AddEnding("а", {{{"POS", "NOUN"}, {"case", "nom"}, {"edit", ""}}});
    // The rule cuts three letters and appends "а": "рыбами" becomes "рыб", then "рыба".
    builder.AddEnding("ами", {{{"POS", "NOUN"}, {"case", "ins"}, {"edit", "3_а_0_0__0_"}}});
    builder.AddEnding("ми", {{{"POS", "NOUN"}, {"case", "ins"}, {"edit", "2__0_0__0_"}}});
    // An empty case is stored on purpose: a lookup that requires case "dat" must still return this
    // analysis.
    builder.AddEnding("ь", {{{"POS", "NOUN"}, {"case", ""}, {"edit", ""}}});
    builder.AddEnding("ой", {{{"POS", "ADJ"}, {"edit", "2_ый_0_0__0_"}},
                             {{"POS", "NOUN"}, {"case", "ins"}, {"edit", "2_а_0_0__0_"}}});
    // On failure ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(builder.Build(lexicon));
  }
};

TEST_F(SuffixLexiconTest, WholeFormsEndingsAndRequiredAttributes) {
  SuffixLexicon lexicon;
  BuildRussian(&lexicon);
  const struct {
    const char* name;
    const char* word;
    AttributeMap required;
    std::vector<std::string> expected;
  } cases[] = {
      {"unknown word", "кот", {}, {}},
      {"whole form over ending", "дома", {}, {"дома|ADV|-", "дом|NOUN|gen"}},
      {"shorter ending", "рыба", {}, {"рыба|NOUN|nom"}},
      {"longest ending wins", "рыбами", {}, {"рыба|NOUN|ins"}},
      {"title case follows the word", "Рыбами", {}, {"Рыба|NOUN|ins"}},
      {"capitals follow the word", "РЫБАМИ", {}, {"РЫБА|NOUN|ins"}},
      {"required value rejects others", "большой", {{"POS", "ADJ"}}, {"большый|ADJ|-"}},
      {"missing attribute does not reject", "большой", {{"case", "ins"}},
       {"большый|ADJ|-", "больша|NOUN|ins"}},
      {"stored empty value", "соль", {{"case", "dat"}}, {"соль|NOUN|"}},
      // "й" as "и" and U+0306: found, its lemma made from the composed word.
      {"decomposed word", "\u0431\u043e\u043b\u044c\u0448\u043e\u0438\u0306",
       {{"POS", "ADJ"}}, {"большый|ADJ|-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lemmas(lexicon, c.word, c.required), c.expected);
  }
}

// A rule has seven fields split by "_": letters to cut, ending to append, letters to keep at the
// end, letters to drop before those, infix, letters to cut at the front, new beginning.
// "3__1_2_a_0_" cuts "sitting" to "sitt", keeps the last "t", drops "it" and puts "a" between:
// "sat". With any other number of fields the text is itself the lemma.
TEST_F(SuffixLexiconTest, EditRules) {
  SuffixLexicon offset0, offset1, exact;
  // The offset says how many places at the end are barred from digit copying. Places are counted
  // from the end: "a5" with "1_###_0_0__0_" gives "a###", whose last "#" lines up with "5", hence
  // "a##5".
  ASSERT_TRUE(SuffixLexiconBuilder("en", true, 0).Build(&offset0));
  ASSERT_TRUE(SuffixLexiconBuilder("en", true, 1).Build(&offset1));
  // With the case flag off, the rule's letters stay as written; with it on, they take the word's
  // case by position, and the last letter's case carries on past its end.
  ASSERT_TRUE(SuffixLexiconBuilder("en", false, 0).Build(&exact));
  const struct {
    const char* name;
    const SuffixLexicon* lexicon;
    const char* word;
    const char* rule;
    const char* lemma;
  } cases[] = {
      {"empty rule keeps the word", &offset0, "walked", "", "walked"},
      {"strip two, append one", &offset0, "walked", "2_x_0_0__0_", "walkx"},
      {"cut more than the word has", &offset0, "ab", "2_x_0_0__0_", ""},
      {"cut all but nothing is kept", &offset0, "ab", "1__0_0__1_", ""},
      {"keep, drop and infix", &offset0, "sitting", "3__1_2_a_0_", "sat"},
      {"negative drop counts as zero", &offset0, "sitting", "3__1_x_a_0_", "sitat"},
      {"prefix removed", &offset0, "gemacht", "1_en_0_0__2_", "machen"},
      {"new beginning", &offset0, "do", "0__0_0__0_un", "undo"},
      {"six fields are a lemma", &offset0, "x", "a_b_c_d_e_f", "a_b_c_d_e_f"},
      {"eight fields are a lemma", &offset0, "x", "a_b_c_d_e_f_g_h", "a_b_c_d_e_f_g_h"},
      {"non-numeric strip count drops", &offset0, "walked", "x_a_0_0__0_", ""},
      {"digit copied at offset 0", &offset0, "125", "1_#_0_0__0_", "125"},
      {"non-digit leaves '#'", &offset0, "12a", "1_#_0_0__0_", "12#"},
      {"offset 1 never replaces the last", &offset1, "125", "1_#_0_0__0_", "12#"},
      {"offset 1 replaces the one before", &offset1, "1234", "2_##_0_0__0_", "123#"},
      {"offset 0 replaces both", &offset0, "1234", "2_##_0_0__0_", "1234"},
      {"'#' beyond the word stays", &offset0, "a5", "1_###_0_0__0_", "a##5"},
      {"all capitals", &offset0, "WALKED", "2_x_0_0__0_", "WALKX"},
      {"title case", &offset0, "Walked", "2_x_0_0__0_", "Walkx"},
      {"mixed case by position", &offset0, "wAlked", "2_x_0_0__0_", "wAlkx"},
      {"last letter's case carries on", &offset0, "aB", "abcd", "aBCD"},
      {"case-sensitive keeps the rule", &exact, "WALKED", "2_x_0_0__0_", "WALKx"},
      {"Cyrillic capitals", &offset0, "ДОМА", "1__0_0__0_", "ДОМ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lexicon->MapBetweenFullAndBaseForm(c.word, c.rule), c.lemma);
  }
}

TEST_F(SuffixLexiconTest, AnalysesWithoutEditFail) {
  SuffixLexiconBuilder builder("ru", true, 1);
  builder.AddEnding("а", {{{"POS", "NOUN"}}});
  SuffixLexicon lexicon;
  ASSERT_TRUE(builder.Build(&lexicon));
  std::vector<AttributeMap> analyses;
  android_host::ScopedLogCapture log;
  // Build accepts a set without "edit"; the lack shows only when a lookup has to make a lemma from
  // it.
  EXPECT_FALSE(lexicon.Analyses("рыба", {}, &analyses));
  // A required value that rejects the only candidate leaves nothing to fail.
  EXPECT_TRUE(lexicon.Analyses("рыба", {{"POS", "VERB"}}, &analyses));
  EXPECT_TRUE(analyses.empty());
}

TEST_F(SuffixLexiconTest, SaveAndLoadRoundTrip) {
  SuffixLexicon built;
  BuildRussian(&built);
  std::string bytes;
  StringFileResource writer(&bytes);
  ASSERT_TRUE(built.Save(&writer));
  BytesResource resource(bytes);
  SuffixLexicon loaded;
  ASSERT_TRUE(loaded.Load(&resource));
  EXPECT_EQ(loaded.set_count(), built.set_count());
  EXPECT_EQ(loaded.digit_copy_offset(), 1);
  // Covers no match, a whole form, a short ending, a title-case word, two analyses and an empty
  // case.
  for (const char* word : {"кот", "дома", "рыба", "Рыбами", "большой", "соль"}) {
    EXPECT_EQ(Lemmas(loaded, word), Lemmas(built, word)) << word;
  }
  std::string again;
  StringFileResource second(&again);
  ASSERT_TRUE(loaded.Save(&second));
  // Saving the loaded lexicon must give the same bytes, so loading loses nothing that is written.
  EXPECT_EQ(again, bytes);
  // Every truncation fails.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A named string, so that the bytes outlive the resource reading them. The lengths run from 0
    // to one byte short of the full file.
    const std::string cut = bytes.substr(0, n);
    BytesResource damaged(cut);
    SuffixLexicon other;
    android_host::ScopedLogCapture log;
    sonel::testing_util::ScopedSonelLog core_log;
    EXPECT_FALSE(other.Load(&damaged)) << n;
  }
}

TEST_F(SuffixLexiconTest, EmptyLexiconAndFailingNormalisation) {
  SuffixLexicon lexicon;
  ASSERT_TRUE(SuffixLexiconBuilder("pl", true, 0).Build(&lexicon));
  // A lexicon with no entries still has one attribute set, so a count of 0 is not the sign of an
  // empty one.
  EXPECT_EQ(lexicon.set_count(), 1);
  EXPECT_TRUE(Lemmas(lexicon, "kot").empty());
  std::string bytes;
  StringFileResource writer(&bytes);
  ASSERT_TRUE(lexicon.Save(&writer));
  BytesResource resource(bytes);
  SuffixLexicon loaded;
  ASSERT_TRUE(loaded.Load(&resource));
  // Removed only after building, saving and loading, so that the lookup alone meets the missing
  // normalizers. It must fail, whereas an unknown word succeeds with no analyses.
  SetUtf8Normalizers(nullptr, nullptr);
  std::vector<AttributeMap> analyses;
  android_host::ScopedLogCapture log;
  EXPECT_FALSE(loaded.Analyses("kot", {}, &analyses));
  EXPECT_NE(log.Text().find("Failed to normalize and reverse: kot"), std::string::npos);
}

}  // namespace
}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
