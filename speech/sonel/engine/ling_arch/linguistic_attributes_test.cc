/*
 * Drives LinguisticAttributes from parameter text and small hand-built utterances, comparing both
 * the returned values and the logged error lines. Text goes through ParseParams into a TreeMap,
 * Init turns that into sets and tables, and the feature tests then ask CalculateFeature about
 * single phonemes. AttributesTest holds one initialised object, and HierarchyTest adds a fixed
 * utterance whose phonemes, words and syllables are addressed by index. Tests that need another
 * configuration build their own object, because a second Init on the shared one changes nothing.
 * Most tests loop over rows of input and expected output, and the cost functions are static, so
 * their tests need no object at all.
 */
#include "speech/sonel/engine/ling_arch/linguistic_attributes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ParseParams;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Gives each test its own object, already initialised from the shared voice text, and reduces a
// feature call to one string, so that a row of a table can state success or failure in a single
// field.
class AttributesTest : public ::testing::Test {
 protected:
  // Both steps use ASSERT: a fatal failure in SetUp makes gtest skip the test body, which would
  // otherwise query an object without sets or tables. Running this again on the same fixture is
  // harmless, since Init returns true and leaves the tables as they are.
  void SetUp() override {
    ASSERT_TRUE(ParseParams(testing_util::PhoneVoiceText(), &params_));
    ASSERT_TRUE(attributes_.Init(params_));
  }

  // The feature `name` of `phoneme`, or "FAIL".
  std::string Feature(const LinguisticUtterance& u, const std::string& name,
                      const LinguisticItem* phoneme) {
    // On failure the string may hold a partial result, so it is dropped and "FAIL" returned
    // instead. This works only while no feature has "FAIL" as a real value.
    std::string value;
    return attributes_.CalculateFeature(&u, name, phoneme, &value) ? value : "FAIL";
  }

  // Declared before attributes_, so it is destroyed after it.
  TreeMap params_;
  LinguisticAttributes attributes_;
};

// ---- Init and the tables ----

TEST_F(AttributesTest, InitFillsTablesOnceAndKeepsThem) {
  EXPECT_TRUE(attributes_.initialised());
  EXPECT_EQ(attributes_.phone_mapping().GetIndex("sil"), 0);  // Listed first, not added again.
  EXPECT_EQ(attributes_.phone_mapping().size(), 16);
  // "content" is not part of the configured list; Init adds it behind the listed words, so here it
  // gets id 2.
  EXPECT_EQ(attributes_.wordtype_mapping().names(),
            (std::vector<std::string>{"the", "a", "content"}));
  // These names come from features.description, although the table is stored under kVowel.
  EXPECT_EQ(attributes_.description_mapping().names(),
            (std::vector<std::string>{"sil", "vowel", "consonant"}));
  EXPECT_EQ(attributes_.retroflex_mapping().size(), 2);
  // The table of the yes/no feature exists although this voice defines no "coronal" phone set;
  // tables and sets are filled from different sections.
  EXPECT_EQ(attributes_.coronal_mapping().GetIndex("none"), 1);
  EXPECT_EQ(attributes_.diphthong_mapping().size(), 0);
  EXPECT_EQ(attributes_.quantity_mapping().size(), 0);  // Key absent: stays empty.
  EXPECT_EQ(attributes_.stress_mapping().table_name(), "stress");

  // A second, valid configuration with different contents. Init must report success yet ignore it:
  // had it been read, the stress table would hold just "9" instead of keeping "0", "1", "2".
  TreeMap other;
  ASSERT_TRUE(ParseParams("phone_defs.all { \"q\" } ; word_type () ; features.stress { \"9\" } ;",
                          &other));
  EXPECT_TRUE(attributes_.Init(other));
  EXPECT_EQ(attributes_.stress_mapping().names(), (std::vector<std::string>{"0", "1", "2"}));
}

// Init must fail as a whole. Several rows give a valid phone_defs.all and break a later section,
// so they show that sets read before the error are not kept.
TEST(LinguisticAttributesInitTest, TablesAndMissingSections) {
  struct Case {
    const char* what;
    const char* text;
    bool ok;
    const char* log;
  };
  // The rows "no stress" and "vowel without description" differ in kind: stress is needed in any
  // configuration, while description is needed only because features.vowel is present. An empty
  // list, as in `features.stress { }`, counts as defined, which is why that row gets as far as the
  // description check.
  const Case kCases[] = {
      {"minimal", "phone_defs.all { \"a\" \"b\" } ; word_type () ; features.stress { \"0\" } ;",
       true, ""},
      {"no phone_defs", "word_type () ; features.stress { \"0\" } ;", false,
       "] phone_defs not defined"},
      {"no phone_defs.all", "phone_defs.vowel { \"a\" } ; word_type () ; features.stress { } ;",
       false, "Feature 'all' not defined!"},
      {"no word_type", "phone_defs.all { \"a\" } ; features.stress { \"0\" } ;", false,
       "Feature 'word_type' not defined!"},
      {"no features", "phone_defs.all { \"a\" } ; word_type () ;", false,
       "Feature 'features' not defined!"},
      {"no stress", "phone_defs.all { \"a\" } ; word_type () ; features.height { \"x\" } ;", false,
       "Feature 'stress' not defined!"},
      {"vowel without description",
       "phone_defs.all { \"a\" } ; word_type () ; features.stress { } ; features.vowel { } ;",
       false, "Feature 'description' not defined!"},
      {"a table that is no list",
       "phone_defs.all { \"a\" } ; word_type () ; features.stress 3 ;", false,
       "'stress' must be a list of strings"},
      {"features no map", "phone_defs.all { \"a\" } ; word_type () ; features 1 ;", false,
       "'features' must be a map"},
  };
  for (const Case& c : kCases) {
    TreeMap params;
    ASSERT_TRUE(ParseParams(c.text, &params)) << c.what;
    // A new object for each row, since one successful Init would turn the following ones into
    // calls that do nothing.
    LinguisticAttributes attributes;
    ScopedSonelLog log;
    EXPECT_EQ(attributes.Init(params), c.ok) << c.what;
    EXPECT_EQ(attributes.initialised(), c.ok) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
    if (!c.ok) {
      // Still usable for a later, complete Init.
      EXPECT_FALSE(attributes.InList("a", "all", false)) << c.what;
      // Row 0 doubles as the complete configuration for the retry, so the minimal row has to stay
      // first and has to keep "a" in its phone list.
      TreeMap good;
      ASSERT_TRUE(ParseParams(kCases[0].text, &good));
      EXPECT_TRUE(attributes.Init(good)) << c.what;
      EXPECT_TRUE(attributes.InList("a", "all", false)) << c.what;
    }
  }
}

TEST(LinguisticAttributesInitTest, ValueTablesNumberInListOrder) {
  struct Case {
    const char* what;
    const char* text;
    LinguisticAttributes::Table table;  // kNumTables: the phone table.
    std::vector<std::string> names;
  };
  // Ids follow the first occurrence of a value: "x" "y" "x" "z" gives x=0, y=1, z=2, the second
  // "x" taking no number. "sil" keeps its place when it is listed (id 2 in the first row) and is
  // added at the end when it is not (also id 2, after "a" and "b"). The description list is
  // ignored without features.vowel, and the retroflex table is read from the key with the trailing
  // underscore.
  const Case kCases[] = {
      {"phones with sil inside", "phone_defs.all { \"a\" \"b\" \"sil\" \"c\" } ;",
       LinguisticAttributes::kNumTables, {"a", "b", "sil", "c"}},
      {"phones without sil", "phone_defs.all { \"a\" \"b\" } ;", LinguisticAttributes::kNumTables,
       {"a", "b", "sil"}},
      {"a repeated value", "features.height { \"x\" \"y\" \"x\" \"z\" } ;",
       LinguisticAttributes::kHeight, {"x", "y", "z"}},
      {"word types and content", "features.word_type { \"the\" \"a\" } ;",
       LinguisticAttributes::kWordtype, {"the", "a", "content"}},
      {"description without vowel", "features.description { \"v\" } ;",
       LinguisticAttributes::kVowel, {}},
      {"retroflex without underscore", "features.retroflex { \"r\" } ;",
       LinguisticAttributes::kRetroflex, {}},
      {"retroflex_", "features.retroflex_ { \"r\" } ;", LinguisticAttributes::kRetroflex, {"r"}},
  };
  for (const Case& c : kCases) {
    TreeMap params;
    // The common text supplies what Init requires, and the row is appended to it. A row that
    // defines phone_defs.all again replaces the first list, as no expected table contains "q".
    ASSERT_TRUE(ParseParams(std::string("phone_defs.all { \"q\" } ; word_type () ; "
                                        "features.stress { \"0\" } ;\n") +
                                c.text,
                            &params))
        << c.what;
    LinguisticAttributes attributes;
    ASSERT_TRUE(attributes.Init(params)) << c.what;
    // kNumTables is one past the last table, so it must never reach mapping(); the condition sends
    // it to the phone table instead.
    const BidirectionalMap<short>& table = c.table == LinguisticAttributes::kNumTables
                                               ? attributes.phone_mapping()
                                               : attributes.mapping(c.table);
    // Comparing the whole name list also catches surplus entries. For rows that expect an empty
    // table it is the only check, as the loop below then runs zero times.
    EXPECT_EQ(table.names(), c.names) << c.what;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(table.GetIndex(c.names[i]), static_cast<short>(i)) << c.what;
    }
  }
}

TEST_F(AttributesTest, TableLookupsOfAbsentEntries) {
  // The stress table holds ids 0 to 2, so 3 is the first id beyond its end and -32768 is the
  // lowest value a 16-bit id can have.
  const BidirectionalMap<short>& table = attributes_.stress_mapping();
  struct Case {
    short id;
    bool logs;
  };
  // Every negative id is refused, not only -1.
  for (const Case& c : {Case{-1, true}, Case{-2, true}, Case{-32768, true}, Case{3, true},
                        Case{1, false}}) {
    ScopedSonelLog log;
    const std::string& name = table.GetName(c.id);
    EXPECT_EQ(name, c.logs ? "" : "1") << c.id;
    EXPECT_EQ(log.Has("Request for missing index \"" + std::to_string(c.id) +
                      "\" in bidirectional map \"stress\""),
              c.logs)
        << c.id;
  }
  ScopedSonelLog log;
  // The text "-1" is looked up without an error line, unlike the unknown value "7", though both
  // give -1. The quiet lookup has to come first, because the log is compared as a whole and the
  // second lookup writes to it.
  EXPECT_EQ(table.GetIndex("-1"), -1);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(table.GetIndex("7"), -1);
  EXPECT_TRUE(log.Has("Request for missing entry '7' in bidirectional map \"stress\""));
}

TEST_F(AttributesTest, SetsAndManner) {
  struct Case {
    const char* phone;
    const char* set;
    bool in;
    const char* log;
  };
  // A phone missing from a defined set is an ordinary "no" and needs no error line. A set that is
  // not defined also answers "no" but logs, so callers can tell the two apart only through the
  // log.
  const Case kCases[] = {
      {"a", "vowel", true, ""},
      {"s", "vowel", false, ""},
      {"a", "comment", false, "Missing feature definition in phone_def: comment"},
      {"a", "nothing", false, "Missing feature definition in phone_def: nothing"},
  };
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    EXPECT_EQ(attributes_.InList(c.phone, c.set, true), c.in) << c.set;
    EXPECT_TRUE(log.Has(c.log)) << c.set;
  }
  EXPECT_TRUE(attributes_.InWordTypeList("the", "function", true));
  ScopedSonelLog log;
  EXPECT_FALSE(attributes_.InWordTypeList("the", "nothing", true));
  EXPECT_TRUE(log.Has("Missing feature definition in word_type: nothing"));

  EXPECT_EQ(attributes_.Manner("sil"), "sil");
  EXPECT_EQ(attributes_.Manner("a"), "none");
  EXPECT_EQ(attributes_.Manner("s"), "fricative");
  EXPECT_EQ(attributes_.Manner("l"), "lateral");
  // The preset text shows that a failed lookup leaves the output alone; an empty string would not
  // reveal an overwrite with "".
  std::string manner = "kept";
  EXPECT_FALSE(attributes_.Manner("zz", &manner));
  EXPECT_EQ(manner, "kept");
  EXPECT_TRUE(log.Has("Cannot find manner feature for \"zz\""));
}

// ---- Phone-class features ----

TEST_F(AttributesTest, PhoneClassFeatures) {
  struct Case {
    const char* feature;
    const char* phone;
    const char* next;  // The following phoneme, or "".
    const char* value;
    const char* log;
  };
  // "FAIL" rows with "u" show a vowel that belongs to none of the sets a feature searches, which
  // is an error, whereas a consonant asked for its height simply gives "none". For "ai" the target
  // features describe the end of the diphthong, while a plain vowel such as "a" gives its own
  // height. An undefined set, as for "coronal", logs an error but the feature still succeeds with
  // "none".
  const Case kCases[] = {
      {"name", "k", "", "k", ""},
      {"height", "e", "", "openmid", ""},
      {"height", "s", "", "none", ""},
      {"height", "sil", "", "sil", ""},
      {"height", "i", "", "close", ""},  // In close and open: the first in order.
      {"height", "u", "", "FAIL", "Couldn't find vowel height description for \"u\""},
      {"tar_height", "a", "", "open", ""},
      {"tar_height", "ai", "", "close", ""},
      {"diphthong_tar_height", "ai", "", "close", ""},
      {"vpos", "o", "", "back", ""},
      {"vpos", "u", "", "FAIL", "Couldn't find vowel position description for \"u\""},
      {"tar_vpos", "ai", "", "front", ""},
      {"poa", "k", "", "velar", ""},
      {"poa", "a", "", "none", ""},
      {"manner", "t", "", "stop", ""},
      {"voicing", "n", "", "voiced", ""},
      {"voicing", "t", "", "unvoiced", ""},
      {"rounding", "o", "", "rounded", ""},
      {"rounding", "s", "", "FAIL", "Couldn't find rounding feature for \"s\""},
      {"tar_rounding", "ai", "", "unrounded", ""},
      {"diphthong", "ai", "", "diphthong", ""},
      {"diphthong", "a", "", "none", ""},
      {"quantity", "a", "", "long", ""},
      {"quantity", "i", "", "short", ""},
      {"quantity", "s", "", "none", ""},
      {"quantity", "u", "", "FAIL", "Couldn't find quantity feature for \"u\""},
      {"manner_group", "s", "", "obstruent", ""},
      {"description", "a", "", "vowel", ""},
      {"description", "s", "", "consonant", ""},
      {"description", "zz", "", "FAIL", "No description feature for: zz"},
      {"voicing_type", "s", "", "unvoiced", ""},
      {"voicing_type", "n", "", "none", ""},
      {"strident", "s", "", "strident", ""},
      {"strident", "t", "", "none", ""},
      {"coronal", "s", "", "none", "Missing feature definition in phone_def: coronal"},
      {"sonorant_pollution", "a", "n", "n", ""},
      {"sonorant_pollution", "a", "e", "v", ""},
      {"sonorant_pollution", "l", "r", "r", ""},
      {"sonorant_pollution", "a", "", "0", ""},
      {"sonorant_pollution", "t", "a", "0", ""},
      {"syllable_vowel_name", "t", "e", "e", ""},
      {"syllable_vowel_name", "t", "s", "sil", ""},
      {"word_pos", "t", "", "content", ""},
      {"tobi_end_tone", "t", "", "L", ""},
      {"no_such_feature", "t", "", "FAIL", "Couldn't find definition for feature: no_such_feature"},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance u;
    // The builder is called from the top down, phrase, token, word, syllable, phoneme, so that
    // each item has a parent to hang from. Row "next" adds a second phoneme to the same syllable:
    // "t" followed by "e" therefore has the syllable vowel "e", while "t" followed by "s" has none
    // and gives "sil".
    UtteranceBuilder b(&u);
    b.Phrase("p");
    b.Token("w");
    b.Word("w");
    b.Syllable("1");
    LinguisticItem* p = b.Phoneme(c.phone);
    if (*c.next != '\0') b.Phoneme(c.next);
    ScopedSonelLog log;
    EXPECT_EQ(Feature(u, c.feature, p), c.value) << c.feature << " " << c.phone;
    EXPECT_TRUE(log.Has(c.log)) << c.feature << " " << c.phone << "\n" << log.Text();
    // A registered feature that fails logs two lines, its own and the general one from
    // CalculateFeature. An unregistered name is refused before an operation runs, so only the
    // first kind of line is expected there.
    if (std::string(c.value) == "FAIL" && std::string(c.feature) != "no_such_feature") {
      EXPECT_TRUE(log.Has("Failed to calculate feature for " + std::string(c.feature)));
    }
  }
}

// Adds the set that the shared voice text leaves out. The fixture's object cannot be used, as it
// is already initialised and would ignore the extended parameters.
TEST_F(AttributesTest, CoronalWithItsSet) {
  TreeMap params;
  ASSERT_TRUE(ParseParams(testing_util::PhoneVoiceText() + "phone_defs.coronal { \"s\" } ;",
                          &params));
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.Init(params));
  LinguisticUtterance u;
  // The builder is a temporary, but the items belong to the utterance and remain after it is gone.
  // The head phoneme is "s", which is in the set, and the tail is "t", which is not.
  UtteranceBuilder(&u).Simple("p", {"st"}, false);
  std::string value;
  ASSERT_TRUE(attributes.CalculateFeature(&u, "coronal", u.phonemes()->head(), &value));
  EXPECT_EQ(value, "coronal");
  ASSERT_TRUE(attributes.CalculateFeature(&u, "coronal", u.phonemes()->tail(), &value));
  EXPECT_EQ(value, "none");
}

// ---- Hierarchy features ----

// sil | the kano sip | sil | alone | sil, one token per word:
//   the: [t e](1)   kano: [k a](0) [n o](0)   sip: [s i p](1)
//   alone: [a](0) [l o](1) [n e](0), a question word
// and every pause a phrase, word and syllable ("sil") of its own.
class HierarchyTest : public AttributesTest {
 protected:
  // The order of calls fixes the indices the tests rely on. Words: 0 sil, 1 the, 2 kano, 3 sip, 4
  // sil, 5 alone, 6 sil. Syllables: 0 sil, 1 the, 2 and 3 kano, 4 sip, 5 sil, 6 to 8 alone, 9 sil.
  // Phrases: 0 sil, 1 A, 2 sil, 3 B, 4 sil. Inserting a word here shifts these numbers in the
  // tests below.
  void SetUp() override {
    AttributesTest::SetUp();
    UtteranceBuilder b(&u_);
    Pause(&b);
    b.Phrase("A");
    AddWord(&b, "the", {{"1", "te"}});
    LinguisticItem* kano = AddWord(&b, "kano", {{"0", "ka"}, {"0", "no"}});
    kano->set("emphasis", "true");
    AddWord(&b, "sip", {{"1", "sip"}});
    Pause(&b);
    b.Phrase("B");
    LinguisticItem* alone = AddWord(&b, "alone", {{"0", "a"}, {"1", "lo"}, {"0", "ne"}});
    alone->set("question", true);
    Pause(&b);
  }

  // The pause's syllable has "sil" as its stress too, so a neighbour that reads the stress across
  // the pause gets "sil" and not a digit.
  void Pause(UtteranceBuilder* b) {
    b->Phrase("sil");
    AddWord(b, "sil", {{"sil", "_"}});
  }

  // Appends to the phrase opened last, so Phrase must be called first. Each pair is a stress and a
  // string of one-letter phones, with "_" standing for "sil"; longer names such as "ai" cannot be
  // written this way. The word is returned so that callers can set further features on it.
  LinguisticItem* AddWord(UtteranceBuilder* b, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& syllables) {
    b->Token(name);
    LinguisticItem* word = b->Word(name);
    for (const auto& s : syllables) {
      b->Syllable(s.first);
      for (char c : s.second) b->Phoneme(c == '_' ? "sil" : std::string(1, c));
    }
    return word;
  }

  // The n-th phoneme (0-based) of the utterance.
  const LinguisticItem* P(int n) const { return u_.phonemes()->GetNth(n); }

  LinguisticUtterance u_;
};

TEST_F(HierarchyTest, CountsPositionsAndDistances) {
  // Phonemes: 0 sil | 1 t 2 e | 3 k 4 a 5 n 6 o | 7 s 8 i 9 p | 10 sil | 11 a 12 l 13 o 14 n 15 e
  // | 16 sil.
  struct Case {
    const char* feature;
    int phoneme;
    const char* value;
  };
  // Two phrases are counted out of five: A has two phrases after it and counts, B has only the
  // closing pause after it and does not, and 1 is added. Backward positions are size - forward +
  // 1, so the third of four syllables gives 4 - 3 + 1 = 2. Positions in a phrase start at 1, but
  // the word position in the utterance is 0 for the opening silence and 2 for kano. Stressed
  // syllables "before this" include the syllable itself, hence 2 for sip.
  const Case kCases[] = {
      {"num_phonemes_in_syllable", 7, "3"},
      {"num_syllables_in_word", 3, "2"},
      {"num_words_in_phrase", 1, "3"},
      {"num_syllables_in_phrase", 1, "4"},
      {"num_words_in_utterance", 12, "7"},
      {"num_syllables_in_utterance", 0, "10"},
      {"num_phrases_in_utterance", 0, "2"},
      {"forward_position_of_phoneme_in_syllable", 9, "3"},
      {"backward_position_of_phoneme_in_syllable", 9, "1"},
      {"forward_position_of_syllable_in_word", 11, "1"},
      {"forward_position_of_syllable_in_word", 12, "2"},
      {"forward_position_of_syllable_in_word", 14, "3"},
      {"backward_position_of_syllable_in_word", 11, "3"},
      {"backward_position_of_syllable_in_word", 12, "2"},
      {"backward_position_of_syllable_in_word", 14, "1"},
      {"forward_position_of_syllable_in_phrase", 5, "3"},
      {"backward_position_of_syllable_in_phrase", 5, "2"},
      {"forward_position_of_word_in_phrase", 7, "3"},
      {"backward_position_of_word_in_phrase", 7, "1"},
      {"forward_position_of_word_in_utterance", 0, "0"},
      {"forward_position_of_word_in_utterance", 3, "2"},
      {"forward_position_of_phrase_in_utterance", 1, "1"},
      {"backward_position_of_phrase_in_utterance", 1, "2"},
      {"forward_position_of_phrase_in_utterance", 13, "2"},
      {"backward_position_of_phrase_in_utterance", 13, "1"},
      // Stresses 1 0 0 1 in phrase A; phoneme 5 is in the third syllable.
      {"num_stressed_syllables_before_this_in_phrase", 5, "1"},
      {"num_stressed_syllables_after_this_in_phrase", 5, "1"},
      {"num_stressed_syllables_before_this_in_phrase", 7, "2"},
      {"num_stressed_syllables_after_this_in_phrase", 7, "0"},
      {"num_syllables_to_previous_stressed_syllable", 5, "2"},
      {"num_syllables_to_next_stressed_syllable", 5, "1"},
      {"num_syllables_to_previous_stressed_syllable", 0, "0"},
      // "the" is a function word, kano and sip are content words.
      {"num_words_to_previous_content_word", 7, "0"},
      {"num_content_words_before_this_in_phrase", 7, "1"},
      {"num_words_to_previous_content_word", 3, "1"},
      {"num_content_words_before_this_in_phrase", 3, "0"},
      {"num_words_to_next_content_word", 1, "0"},
      {"num_content_words_after_this_in_phrase", 1, "2"},
      // Stress, phrasing, word type.
      {"stress", 7, "1"},
      {"right_stress", 3, "0"},
      {"stress", 0, "sil"},
      {"left_stress", 7, "0"},
      {"left_stress", 0, "-1"},
      {"left_stress", 1, "sil"},
      {"phrasing", 3, "mid"},
      {"phrasing", 7, "p-final"},
      {"phrasing", 14, "s-final-q"},
      {"phrasing", 0, "sil"},
      {"word_type", 1, "the"},
      {"word_type", 3, "content"},
      {"word_type", 10, "sil"},
      {"emphasis", 3, "true"},
      {"emphasis", 7, "false"},
  };
  // Distances are counted in two ways. To a stressed syllable they count steps, so the direct
  // neighbour is 1 (phoneme 5 to sip). To a content word they count the words in between, so the
  // direct neighbour is 0 (sip back to kano). Kano has no content word before it in its phrase and
  // gives 1, for the one function word passed.
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    EXPECT_EQ(Feature(u_, c.feature, P(c.phoneme)), c.value) << c.feature << " " << c.phoneme;
    // Pauses have rows here too, so this also shows that reading a silence logs nothing.
    EXPECT_EQ(log.Text(), "") << c.feature << " " << c.phoneme;
  }
}

TEST_F(HierarchyTest, PhrasingOfAStatementWord) {
  // Word 5 is "alone". Phoneme 14 is in its last syllable, at the end of the last spoken phrase,
  // so only the "-q" ending depends on this flag.
  u_.words()->GetNth(5)->set("question", false);
  EXPECT_EQ(Feature(u_, "phrasing", P(14)), "s-final");
}

TEST_F(HierarchyTest, ErrorsOfBrokenItems) {
  struct Case {
    const char* what;
    const char* feature;
    int phoneme;
    std::function<void(LinguisticUtterance*)> breakit;
    const char* value;
    const char* log;
  };
  // The broken item is often not the one asked about. Syllable 3 is the one after phoneme 3's own,
  // word 2 is the first word reached going forward from "the", and phoneme 3 follows phoneme 2
  // across a word boundary, which shows that the next phoneme is not sought within the syllable
  // only. The phrase row gives "0" and not "FAIL", because the counting helper logs the error and
  // returns 0, which the feature passes on as its value.
  const Case kCases[] = {
      {"syllable without stress", "stress", 7,
       [](LinguisticUtterance* u) { u->syllables()->GetNth(4)->features().Erase("stress"); },
       "FAIL", "Bad lexicon entry for word \"sip\" (no stress!)"},
      {"next syllable without stress", "phrasing", 3,
       [](LinguisticUtterance* u) { u->syllables()->GetNth(3)->features().Erase("stress"); },
       "FAIL", "word \"kano\": phone \"k\": Next syllable does not contain stress!"},
      {"word without name", "word_type", 3,
       [](LinguisticUtterance* u) { u->words()->GetNth(2)->features().Erase("name"); }, "FAIL",
       "Word does not contain name! Item dump: "},
      {"word without name on the way", "num_words_to_next_content_word", 1,
       [](LinguisticUtterance* u) { u->words()->GetNth(2)->features().Erase("name"); }, "FAIL",
       "Word doesn't have name! Item dump: "},
      {"phrase without name", "num_phrases_in_utterance", 1,
       [](LinguisticUtterance* u) { u->phrases()->GetNth(1)->features().Erase("name"); }, "0",
       "Phrase does not contain name! Item dump: "},
      {"phoneme without name", "height", 1,
       [](LinguisticUtterance* u) { u->phonemes()->GetNth(1)->features().Erase("name"); },
       "FAIL", "Phoneme doesn't have name! Item dump: "},
      {"next phoneme without name", "sonorant_pollution", 2,
       [](LinguisticUtterance* u) { u->phonemes()->GetNth(3)->features().Erase("name"); },
       "FAIL", "Next phoneme does not contain name! Item dump: "},
  };
  for (const Case& c : kCases) {
    // SetUp appends to the utterance, so it has to be emptied first; otherwise the indices would
    // still lead to the items broken by the previous row.
    u_.Clear();
    SetUp();
    c.breakit(&u_);
    // Opened after the rebuild and the damage, so that just the lines of the feature call are
    // captured. P is likewise called afterwards, since the earlier phonemes are gone.
    ScopedSonelLog log;
    EXPECT_EQ(Feature(u_, c.feature, P(c.phoneme)), c.value) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
  }
}

TEST_F(HierarchyTest, SilenceOutsideSyllablesReadsAsAPause) {
  // Appended to the phoneme list directly, without a syllable above it, and so without word, token
  // or phrase.
  LinguisticItem* silence = u_.phonemes()->Append();
  silence->set("name", "sil");
  struct Case {
    const char* feature;
    const char* value;
    const char* log;
  };
  // "left_stress" gives "sil" here, but "-1" for the utterance's first phoneme, which has a
  // syllable with nothing before it. The utterance-wide counts stay at 7 words, 10 syllables and 2
  // phrases, as they do not depend on the phoneme's relatives.
  const Case kCases[] = {
      {"stress", "sil", ""},
      {"left_stress", "sil", ""},
      {"phrasing", "sil", ""},
      {"word_type", "sil", ""},
      {"emphasis", "false", ""},
      {"syllable_vowel_name", "sil", ""},
      {"num_phonemes_in_syllable", "0", ""},
      {"num_words_in_phrase", "0", ""},
      {"forward_position_of_phoneme_in_syllable", "0", ""},
      {"backward_position_of_syllable_in_word", "0", ""},
      {"forward_position_of_word_in_phrase", "0", ""},
      {"forward_position_of_word_in_utterance", "0", ""},
      {"forward_position_of_phrase_in_utterance", "0", ""},
      {"backward_position_of_phrase_in_utterance", "0", ""},
      {"num_stressed_syllables_before_this_in_phrase", "0", ""},
      {"num_stressed_syllables_after_this_in_phrase", "0", ""},
      {"num_words_in_utterance", "7", ""},
      {"num_syllables_in_utterance", "10", ""},
      {"num_phrases_in_utterance", "2", ""},
      {"num_syllables_to_previous_stressed_syllable", "FAIL",
       "Missing parent in NumSyllablesToPreviousStressedSyl"},
      {"num_syllables_to_next_stressed_syllable", "FAIL",
       "Missing parent in NumSyllablesToNextStressedSyl"},
      {"num_words_to_previous_content_word", "FAIL",
       "Missing parent in NumWordsToPreviousContentWord"},
      {"num_words_to_next_content_word", "FAIL", "Missing parent in NumWordsToNextContentWord."},
      {"num_content_words_before_this_in_phrase", "FAIL",
       "Missing parent in NumContentWordsBeforeThisInPhrase"},
      {"num_content_words_after_this_in_phrase", "FAIL",
       "Missing parent in NumContentWordsAfterThisInPhrase"},
  };
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    EXPECT_EQ(Feature(u_, c.feature, silence), c.value) << c.feature;
    // Quiet rows are compared with the whole log, so that an unexpected error line fails them as
    // well.
    if (*c.log == '\0') {
      EXPECT_EQ(log.Text(), "") << c.feature;
    } else {
      EXPECT_TRUE(log.Has(c.log)) << c.feature << "\n" << log.Text();
    }
  }
}

TEST_F(HierarchyTest, BoundaryHelpers) {
  // Phoneme 5 opens the second syllable of kano, so it starts a syllable but not a word. Phoneme 6
  // ends both a syllable and the word and gets "#": the word boundary takes precedence over the
  // syllable boundary.
  EXPECT_TRUE(LinguisticAttributes::WordInitialPhoneme(P(3)));
  EXPECT_FALSE(LinguisticAttributes::WordInitialPhoneme(P(5)));
  EXPECT_TRUE(LinguisticAttributes::WordFinalPhoneme(P(6)));
  EXPECT_EQ(LinguisticAttributes::PhonemeBoundarySymbol(P(4)), ".");
  EXPECT_EQ(LinguisticAttributes::PhonemeBoundarySymbol(P(6)), "#");
  EXPECT_EQ(LinguisticAttributes::PhonemeBoundarySymbol(P(7)), "-");
  EXPECT_EQ(LinguisticAttributes::SyllableInitialSymbol(P(5)), ".");
  // Three levels up from a syllable, through word and token, is the phrase. Its four syllables
  // have the stresses 1 0 0 1, which makes 2.
  EXPECT_EQ(LinguisticAttributes::NumInSpan3(u_.syllables()->GetNth(1), "stress"), 2);
  ScopedSonelLog log;
  // An item with no parent has no set to be found in. The one-level form answers 0 and the
  // two-level form -999, so callers cannot test both for the same value.
  LinguisticItem loose;
  EXPECT_EQ(LinguisticAttributes::ForwardPositionInt(&loose), 0);
  EXPECT_EQ(LinguisticAttributes::ForwardPositionInt2(&loose), -999);
  EXPECT_TRUE(log.Has("Cannot find the position of a given item."));
}

// ---- Phone positions ----

TEST_F(AttributesTest, PhonePositionsOfOneWord) {
  // s t r i N k: three onset consonants, the vowel, two coda consonants.
  struct Case {
    const char* what;
    bool on_specification;
    bool paired;
    std::vector<std::string> expected;
  };
  // Onset and coda are numbered separately: "t" is the second of three onset consonants, "i23",
  // and "k" the second of two in the coda, "f22". The "#" marks stand only at the outer edges of
  // the word. In the paired row each entry repeats the second half of the one before it, and the
  // first starts from "sil".
  const Case kCases[] = {
      {"plain", false, false, {"#i13", "i23", "i33", "v", "f12", "f22#"}},
      {"paired on specifications", true, true,
       {"sil-#i13", "#i13-i23", "i23-i33", "i33-v", "v-f12", "f12-f22#"}},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance u;
    UtteranceBuilder b(&u);
    b.Phrase("p");
    b.Token("w");
    b.Word("w");
    b.Syllable("1");
    // Each phoneme gets a specification in both rows, so the plain row also shows that the
    // descriptors go to the phonemes even when specifications exist.
    for (const char* name : {"s", "t", "r", "i", "N", "k"}) {
      b.Phoneme(name);
      b.Spec();
    }
    ASSERT_TRUE(attributes_.SetPhonePositions(&u, c.on_specification, c.paired)) << c.what;
    std::vector<std::string> got;
    for (LinguisticItem* p = u.phonemes()->head(); p != nullptr; p = p->next()) {
      LinguisticItem* x = c.on_specification ? p->first_daughter() : p;
      // The descriptor is a nested value, "phon_pos" inside the map "mf". It is dereferenced
      // unchecked, which relies on the ASSERT above having stopped the test if the writing failed.
      got.push_back(*x->features().dot_val("mf.phon_pos")->string_value());
    }
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(AttributesTest, PhonePositionsOfVowelWordsAndSilences) {
  LinguisticUtterance u;
  UtteranceBuilder b(&u);
  b.Phrase("p");
  b.Token("sil");
  b.Word("sil");
  b.Syllable("sil");
  b.Phoneme("sil");
  b.Token("a");
  b.Word("a");
  b.Syllable("1");
  LinguisticItem* vowel = b.Phoneme("a");
  LinguisticItem* loose = u.phonemes()->Append();  // A silence outside syllables.
  loose->set("name", "sil");
  ASSERT_TRUE(attributes_.SetPhonePositions(&u, false, false));
  // The stored and the computed descriptor differ on purpose for a one-vowel word: "#v#" when
  // written for the utterance, "#v" from PhonPosCF, which gives vowels no word-final mark.
  // Silences differ likewise, "#sil#" against "sil", so the two forms must not be compared as
  // plain text.
  EXPECT_EQ(*vowel->features().dot_val("mf.phon_pos")->string_value(), "#v#");
  EXPECT_EQ(attributes_.PhonPosCF(u, vowel), "#v");
  EXPECT_EQ(attributes_.PhonPosCF(u, loose), "sil");
  EXPECT_EQ(*u.phonemes()->head()->features().dot_val("mf.phon_pos")->string_value(), "#sil#");
  EXPECT_EQ(*loose->features().dot_val("mf.phon_pos")->string_value(), "#sil#");

  // With the name gone both routes fail, each with its own message: the writer returns false and
  // the single computation returns an empty string.
  vowel->features().Erase("name");
  ScopedSonelLog log;
  EXPECT_FALSE(attributes_.SetPhonePositions(&u, false, false));
  EXPECT_TRUE(log.Has("Phoneme does not contain name: "));
  EXPECT_EQ(attributes_.PhonPosCF(u, vowel), "");
  EXPECT_TRUE(log.Has("Phoneme doesn't have name! Item dump: "));
}

TEST(PhonPosTest, ParseAndCost) {
  struct Parse {
    const char* text;
    const char* left;
    const char* category;
    const char* position;
    const char* right;
  };
  // A missing mark is read as "~", except that "sil" gets "#" on both sides even when the text has
  // none. A lone "#" is taken as the left mark, leaving the rest empty.
  for (const Parse& c : {Parse{"#i12#", "#", "i", "12", "#"}, Parse{"v", "~", "v", "**", "~"},
                         Parse{"sil", "#", "sil", "**", "#"}, Parse{"*f21", "*", "f", "21", "~"},
                         Parse{"", "~", "", "", "~"}, Parse{"#", "#", "", "", "~"},
                         Parse{"#sil#", "#", "sil", "**", "#"}}) {
    std::string left, category, position, right;
    LinguisticAttributes::ParsePhonPos(c.text, left, category, position, right);
    EXPECT_EQ(left + "|" + category + "|" + position + "|" + right,
              std::string(c.left) + "|" + c.category + "|" + c.position + "|" + c.right)
        << c.text;
  }
  struct Cost {
    const char* a;
    const char* b;
    float cost;
  };
  // Different categories cost 20, as with "v" against "i12". Category "c" against "i" costs 1 and
  // settles the result: "#i12#" against "~c21~" is still 1 although marks and positions differ as
  // well. A left "*" costs 1 where a wrong mark costs 5, and "**" costs 2 where the wrong position
  // costs 5. The last two rows cost 0 because the missing marks are filled in by the parser.
  for (const Cost& c : {Cost{"#i12", "#i12", 0}, Cost{"#i12", "*i12", 1}, Cost{"#i12", "~i12", 5},
                        Cost{"i12", "i**", 2}, Cost{"i12", "i21", 5}, Cost{"i12", "c12", 1},
                        Cost{"v", "i12", 20}, Cost{"#i12#", "~c21~", 1},
                        Cost{"#sil#", "sil", 0}, Cost{"~v~", "v", 0}}) {
    EXPECT_EQ(LinguisticAttributes::PhonPosCost(c.a, c.b), c.cost) << c.a << " " << c.b;
  }
}

TEST(PhonPosTest, TableCosts) {
  TreeMap boundary_only, pairs, table, no_sub, no_default;
  ASSERT_TRUE(ParseParams("sub.word_boundary 3 ;", &boundary_only));
  ASSERT_TRUE(ParseParams("sub.word_boundary 2.5 ; sub.i12-v%i12-v 3 ; sub.sil-v%f11-v 8 ; "
                          "sub.x-y%i12-v 4.5 ;",
                          &pairs));
  ASSERT_TRUE(ParseParams("sub.a_b 0.5 ; sub.default 7 ;", &table));
  ASSERT_TRUE(ParseParams("other 1 ;", &no_sub));
  ASSERT_TRUE(ParseParams("sub.a_b 0.5 ;", &no_default));
  typedef LinguisticAttributes LA;
  // Only the first pair contains "#-#", so the word_boundary entry decides, and no descriptors are
  // compared.
  EXPECT_EQ(LA::phon_pos("f11#-#i12", "v-f11", boundary_only), 3.0f);
  // Neither pair crosses a word boundary and the table has no pair entry to fall back on, which
  // gives 0. An entirely empty "sub" is treated as an error instead, as checked further down.
  EXPECT_EQ(LA::phon_pos("v-f11", "i12-v", boundary_only), 0.0f);
  EXPECT_EQ(LA::phon_pos("v-f11#", "f11#-#i12", pairs), 2.5f);
  EXPECT_EQ(LA::phon_pos("x-y", "i12-v", pairs), 4.5f);   // Its own entry.
  // There is no entry for this pair. The key "i12-v%i12-v" differs from it only in one position,
  // while the other two keys differ in category, at 20 for each such descriptor, so 3 is chosen.
  EXPECT_EQ(LA::phon_pos("i12-v", "i11-v", pairs), 3.0f);  // The nearest entry.
  EXPECT_EQ(LA::table("a", "b", table), 0.5f);
  // The lookup depends on the direction: the table lists "a_b" but not "b_a", so the swapped pair
  // falls to the default.
  EXPECT_EQ(LA::table("b", "a", table), 7.0f);
  // Equal values return 0 before the weights are read; this table has no "sub" and would otherwise
  // give the missing-weight cost.
  EXPECT_EQ(LA::table("a", "a", no_sub), 0.0f);
  EXPECT_EQ(LA::sub_cost2("phon_pos", "v-f11", "i12-v", boundary_only), 0.0f);
  EXPECT_EQ(LA::sub_cost2("joint+segment+this+phon_pos", "f11#-#i12", "v-f11", boundary_only),
            3.0f);
  EXPECT_EQ(LA::sub_cost2("stress", "a", "b", table), 0.5f);

  // Broken tables cost much and say why, without ending the process.
  ScopedSonelLog log;
  EXPECT_EQ(LA::phon_pos("a", "b", no_sub), LA::kMissingWeightCost);
  EXPECT_TRUE(log.Has("Feature 'sub' not defined!"));
  // Cleared between checks so that a message from an earlier call cannot satisfy the next one.
  log.Reset();
  EXPECT_EQ(LA::table("x", "y", no_default), LA::kMissingWeightCost);
  EXPECT_TRUE(log.Has("Feature 'default' not defined!"));
  log.Reset();
  TreeMap empty_sub;
  ASSERT_TRUE(ParseParams("sub () ;", &empty_sub));
  EXPECT_EQ(LA::phon_pos("a-b", "c-d", empty_sub), LA::kMissingWeightCost);
  EXPECT_TRUE(log.Has("Cost table 'sub' has no entry"));
}

// The key "x0-v%i21-f" comes first in byte order but is 40 away, since "f" against "v" adds
// another 20. Distance is compared first, and the order of keys only decides between "x1" and
// "x2", which gives 7.
TEST(PhonPosTest, TiesGoToTheFirstKeyWhateverTheInsertionOrder) {
  // Both entries are 20 away from the pair (category i against x).
  const std::vector<std::string> entries = {"sub.x1-v%i21-v 7 ;", "sub.x2-v%i21-v 9 ;",
                                            "sub.x0-v%i21-f 11 ;"};
  for (int rotation = 0; rotation < 3; ++rotation) {
    TreeMap weights;
    for (int i = 0; i < 3; ++i) {
      // Repeated parsing adds to the same map. The rotation makes each entry the first one
      // inserted once; with rotation 1 the order is x2, x0, x1.
      ASSERT_TRUE(ParseParams(entries[(i + rotation) % 3], &weights));
    }
    EXPECT_EQ(LinguisticAttributes::phon_pos("i12-v", "i21-v", weights), 7.0f) << rotation;
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
