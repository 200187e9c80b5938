// Compound pronunciation over a small lexicon and phonologies that differ
// in their compound settings, and "CompoundPronounceStream" behind the
// small front end.
#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_stream.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce.h"

namespace speech {
namespace tts {
namespace {

// "holdm" and "mdoor" let "holdmdoor" be cut in two ways, as hold and mdoor or as holdm and door.
// The entry with id "holdtram" is spelled "zzz", so it cannot be found by the spelling "holdtram"
// but still occupies that id. No entry is spelled "tram".
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "en-US.0" v: "sil" } c: "" syn: SILENCE }
w { id: "hold" p { id: "en-US.0" v: "h ou1 l d" } s { id: "en.0" v: "hold" } c: "" }
w { id: "holdm" p { id: "en-US.0" v: "h ou1 l d m" } s { id: "en.0" v: "holdm" } c: "" }
w { id: "door" p { id: "en-US.0" v: "d o1 r" } s { id: "en.0" v: "door" } c: "" }
w { id: "mdoor" p { id: "en-US.0" v: "m d o1 r" } s { id: "en.0" v: "mdoor" } c: "" }
w { id: "holdtram" p { id: "en-US.0" v: "t r a1 m" } s { id: "en.0" v: "zzz" } c: "" }
)";

// Single consonants and "l d" / "r m" codas are legal; onsets are single
// consonants.
const char kClusters[] = R"(
  onset { group: "h l w r d th t m k v" }
  coda { group: "h l w r d th t m k v" }
  coda { group: "l r" group: "d m" }
)";

// One row of StressAndJoints. The pronunciation field is compared with the whole string that
// Compound returns, which also has the id and the spelling, as in "h ou1 l . d o2 r / holddoor /
// holddoor".
struct Case {
  const char* what;
  const char* phonology;  // the compound settings
  const char* spelling;
  const char* pronunciation;  // empty: no compound
  const char* id;
};

// Keeps one lexicon per test, while Compound builds a new phonology and algorithm on each call, so
// that a row can change the compound settings without touching the entries.
class CompoundPronounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kLexicon, &proto));
    Phonology phonology;
    ASSERT_TRUE(phonology.Setup(std::string(textnorm_testing::kPhonology)));
    // The vowels are set before Load, so they are in place when the entries with their
    // pronunciations are read.
    lexicon_.set_legal_vowels(phonology.legal_vowels());
    ASSERT_TRUE(lexicon_.Load(proto));
  }

  // The compound of `spelling` under the phonology with `settings`: its
  // pronunciation and the word's id ("-" when none is made).
  std::string Compound(const std::string& settings, const std::string& spelling,
                       const std::string& user_entries = "") {
    Phonology phonology;
    // The settings are appended as text to the base phonology and the clusters, so they must be
    // valid fields of the same message. An empty string leaves the stress position unset.
    EXPECT_TRUE(
        phonology.Setup(std::string(textnorm_testing::kPhonology) + kClusters + settings));
    CompoundPronounce algorithm;
    algorithm.InitPronounce(&phonology, &lexicon_);
    Utterance utterance;
    // The user's entries travel in the sentence of the utterance, not in the lexicon, which is why
    // TryCompound is given the utterance as well as the word.
    EXPECT_TRUE(
        google::protobuf::TextFormat::ParseFromString(user_entries, utterance.mutable_sentence()));
    Word* word = utterance.mutable_linguistic()->add_words();
    // Only the spelling is given; the id printed below is the one TryCompound sets on the word.
    word->set_spelling(spelling);
    LexicalWord entry(&phonology.legal_vowels());
    if (!algorithm.TryCompound(&utterance, word, &entry)) return "-";
    return std::as_const(entry).p("en-US.0").ToString() + " / " + word->id() + " / " +
           entry.s("en.0");
  }

  FlexibleLexicon lexicon_;
};

TEST_F(CompoundPronounceTest, StressAndJoints) {
  // Most rows cut "holddoor" into hold, "h ou1 l d", and door, "d o1 r". The rule 'l d . d' to 'l
  // . t' turns the coda "l d" into "l" and the onset "d" into "t". In the row with 'l . v k' the
  // onset "v k" is not among the clusters, so "d" stays while the coda still becomes "l". In the
  // row with four rules the first has no boundary, the second needs an r, the third matches and
  // the fourth is not reached.
  const Case cases[] = {
      {"first word keeps primary stress; doubled consonant merged",
       "compound_stress_position: STRESS_FIRST_WORD compound_merge_same_consonants: true",
       "holddoor", "h ou1 l . d o2 r / holddoor / holddoor", nullptr},
      {"last word keeps primary stress; no merging",
       "compound_stress_position: STRESS_LAST_WORD", "holddoor",
       "h ou2 l d . d o1 r / holddoor / holddoor", nullptr},
      {"both words keep their stress", "compound_stress_position: STRESS_BOTH_WORDS",
       "holddoor", "h ou1 l d . d o1 r / holddoor / holddoor", nullptr},
      {"a merge rule changes both halves",
       "compound_stress_position: STRESS_FIRST_WORD "
       "compound_merge_rules { original: 'l d . d' replacement: 'l . t' }",
       "holddoor", "h ou1 l . t o2 r / holddoor / holddoor", nullptr},
      {"with same-consonant merging on the rules are not tried",
       "compound_stress_position: STRESS_FIRST_WORD compound_merge_same_consonants: true "
       "compound_merge_rules { original: 'l d . d' replacement: 'l . t' }",
       "holddoor", "h ou1 l . d o2 r / holddoor / holddoor", nullptr},
      {"an illegal onset leaves that half, the coda still changes",
       "compound_stress_position: STRESS_FIRST_WORD "
       "compound_merge_rules { original: 'l d . d' replacement: 'l . v k' }",
       "holddoor", "h ou1 l . d o2 r / holddoor / holddoor", nullptr},
      {"only the first matching rule; a rule without boundary skipped",
       "compound_stress_position: STRESS_BOTH_WORDS "
       "compound_merge_rules { original: 'l d d' replacement: 'l' } "
       "compound_merge_rules { original: 'r . d' replacement: 'r . t' } "
       "compound_merge_rules { original: 'd . d' replacement: 'd . t' } "
       "compound_merge_rules { original: 'l d . d' replacement: 'l . t' }",
       "holddoor", "h ou1 l d . t o1 r / holddoor / holddoor", nullptr},
      {"the shortest left part wins", "compound_stress_position: STRESS_BOTH_WORDS",
       "holdmdoor", "h ou1 l d . m d o1 r / holdmdoor / holdmdoor", nullptr},
      {"a voice-lexicon id takes _exl", "compound_stress_position: STRESS_BOTH_WORDS",
       "holdtram", "-", nullptr},
      {"seven bytes are never cut", "compound_stress_position: STRESS_BOTH_WORDS", "holdoor",
       "-", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(Compound(c.phonology, c.spelling), c.pronunciation);
  }
}

TEST_F(CompoundPronounceTest, UserLexiconPartsAndIds) {
  // The entry's id is "tram1" but its spelling is "tram", and the second half of "holdtram" is
  // found by that spelling. Without this entry the same word gives "-" in StressAndJoints.
  const std::string entries =
      "entry { id: 'tram1' p { id: 'en-US.0' v: 't r a1 m' } s { id: 'en.0' v: 'tram' } c: '' }";
  // "holdtram" is also a voice-lexicon id: the compound is renamed.
  EXPECT_EQ(Compound("compound_stress_position: STRESS_BOTH_WORDS", "holdtram", entries),
            "h ou1 l d . t r a1 m / holdtram_exl / holdtram");
  // Without the stress position nothing is tried.
  android_host::ScopedLogCapture capture;
  // Both halves are in the lexicon, so the missing stress position alone prevents the compound.
  EXPECT_EQ(Compound("", "holddoor"), "-");
  EXPECT_NE(capture.Text().find("If compound stress module is enabled, phonology file should "
                                "also indicate stress position. Falling back to G2P if enabled"),
            std::string::npos);
  // A rule without a syllable boundary is logged and skipped, but the compound is still made. The
  // capture above is still active and collects this message too.
  EXPECT_NE(Compound("compound_stress_position: STRESS_BOTH_WORDS "
                     "compound_merge_rules { original: 'l d d' replacement: 'l' }",
                     "holddoor"),
            "-");
  EXPECT_NE(capture.Text().find("Phonology file not checked correctly, original and/or "
                                "replacement string does not have syllable boundary: l d d, l"),
            std::string::npos);
}

TEST_F(CompoundPronounceTest, RulesNeverDropMoreThanTheyHave) {
  // The phonology refuses vowels in its rules, so a rule reaching over the
  // vowel is made here by hand: the coda half, which would have to drop
  // three phonemes from a coda of two, is left alone.
  Phonology phonology;
  // No compound settings are needed, because the rules are passed straight to the two methods
  // below.
  ASSERT_TRUE(phonology.Setup(std::string(textnorm_testing::kPhonology) + kClusters));
  CompoundPronounce algorithm;
  algorithm.InitPronounce(&phonology, &lexicon_);
  LexicalPronunciation pronunciation(&phonology.legal_vowels());
  ASSERT_TRUE(pronunciation.FromString("h ou1 l d . d o1 r"));
  // The first list must match the end of syllable 0 and the second the start of syllable 1. Stress
  // is not part of the comparison, so "ou" matches "ou1".
  EXPECT_TRUE(algorithm.MatchesMergeRule(pronunciation, 0, {"ou", "l", "d"}, {"d", "o"}));
  // Five phonemes cannot match a syllable that has four.
  EXPECT_FALSE(algorithm.MatchesMergeRule(pronunciation, 0, {"k", "h", "ou", "l", "d"}, {"d"}));
  // The onset half is left alone for the same reason as the coda: it would have to drop "d o" from
  // an onset that is only "d".
  algorithm.ApplyMergeRule(0, {"ou", "l", "d"}, {"d", "o"}, {}, {"t"}, &pronunciation);
  EXPECT_EQ(pronunciation.ToString(), "h ou1 l d . d o1 r");
  // Now the second list is just "d", so the onset becomes "t", while the coda half still asks for
  // too much and is skipped. The two halves are decided separately.
  algorithm.ApplyMergeRule(0, {"ou", "l", "d"}, {"d"}, {}, {"t"}, &pronunciation);
  EXPECT_EQ(pronunciation.ToString(), "h ou1 l d . t o1 r");
}

// Runs the stream in a full front end. "helloworld" can be cut into two known words, while
// "blickblock" cannot and stays without a pronunciation.
TEST(CompoundPronounceStreamTest, PronouncesAnUnknownCompound) {
  file::ScratchDir data;
  data.Write("compound.textproto", std::string(textnorm_testing::kPhonology) + kClusters +
                                       "compound_stress_position: STRESS_FIRST_WORD");
  // Relative to the front end's own directory, so both scratch directories need the same parent.
  const std::string dir = "../" + data.path().substr(data.path().rfind('/') + 1) + "/";
  const std::string tokenizer = grammar_testing::FstBytes(grammar_testing::StringMapRule(
      {{"helloworld", "tokens { name: \"helloworld\" } "}, {"blickblock", "tokens { name: "
                                                                          "\"blickblock\" } "},
       {" ", ""}},
      true));
  textnorm_testing::FrontEnd front_end(
      "",
      std::string(textnorm_testing::kResources) +
          "resource { name: 'compound_phonology' classname: 'Phonology' params {"
          "  [speech.tts.DataSourceParams.id] { path: '" + dir + "compound.textproto' } } }",
      tokenizer);
  ASSERT_TRUE(front_end.status().ok()) << front_end.status().message();
  std::string stages = textnorm_testing::kStages;
  // 17 is the length of 'PronounceStream' with its quotes. If the text were not found, find would
  // return npos and replace would throw std::out_of_range.
  stages.replace(stages.find("'PronounceStream'"), 17, "'CompoundPronounceStream'");
  // The search text runs on into lexicon_ref to pick the right stage, but only its first 26
  // characters, up to the closing quote of 'phonology', are replaced.
  stages.replace(stages.find("phonology_ref: 'phonology' lexicon_ref"), 26,
                 "phonology_ref: 'compound_phonology'");
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(
      front_end.Run("say { text: 'helloworld blickblock' }", "pronounce", &utterance, stages).ok())
      << capture.Text() << stages;
  EXPECT_EQ(textnorm_testing::WordIds(utterance), "sil helloworld [blickblock] sil");
  const LinguisticStructure& structure = utterance.linguistic();
  // An ASSERT, because the next line reads index 3.
  ASSERT_EQ(structure.syllables_size(), 6);  // sil, hel lo wor ld as three, sil, sil
  // Index 0 is the opening silence and 1 to 3 are "helloworld", so index 3 is "world", whose
  // stress is lowered because the first word keeps the primary one.
  EXPECT_EQ(structure.syllables(3).stress(), SECONDARY);
}

}  // namespace
}  // namespace tts
}  // namespace speech
