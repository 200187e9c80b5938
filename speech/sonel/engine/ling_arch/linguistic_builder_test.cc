/*
 * Checks LinguisticBuilder by building small utterances, running one operation and comparing the
 * resulting streams, features and log text with literal values. Most cases run on a fixture that
 * owns the parameters, the attributes and the builder pointing at both, and that can be configured
 * anew inside a test to switch between phone and diphone voices. Utterances come from WordID text,
 * from TL text or from a helper that adds items by hand, so reading, pronouncing and specification
 * filling are exercised both separately and in sequence. Failure cases also capture the log,
 * because the operations report only false, null or an empty text. The WordID text tests need no
 * voice and use a default-built builder.
 */
#include "speech/sonel/engine/ling_arch/linguistic_builder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/ling_arch/linguistic_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::Names;
using testing_util::ParseParams;
using testing_util::ScopedSonelLog;
using testing_util::UtteranceBuilder;

// Comparing two of these maps compares all keys and values, so an expected map in a test fails on
// a surplus "mf" entry as well as on a missing or different one.
typedef std::map<std::string, std::string> StringMap;

// The words "sil", "the", "stink", "sil" in the phrases sil, p, sil, with
// their pronunciations on the words.
const char kWords[] =
    "/ WORDID name \"sil\" ; variant \"1\" ; pron \"sil\" ; / PHRASE name \"sil\" ;\n"
    "/ WORDID name \"the\" ; variant \"1\" ; pron \"t e0\" ; / PHRASE name \"p\" ;\n"
    "/ WORDID name \"stink\" ; variant \"1\" ; pron \"s t r i1 N k\" ;\n"
    "/ WORDID name \"sil\" ; variant \"1\" ; pron \"sil\" ; / PHRASE name \"sil\" ;\n";

// A TL text of the words "sil", "the", "sil" with phone end times.
const char kTimedText[] =
    "\"utt1\"\n"
    "/ PHRASE name \"sil\" ; / WORDID name \"sil\" ; / SYLLABLE stress \"sil\" ; "
    "/ PHONEME name \"sil\" ; end 0.5 ;\n"
    "/ PHRASE name \"p\" ; / WORDID name \"the\" ; / SYLLABLE stress \"0\" ; "
    "/ PHONEME name \"t\" ; end 0.6 ;\n"
    "/ PHONEME name \"e\" ; end 0.8 ;\n"
    ".\n"
    "/ PHRASE name \"sil\" ; / WORDID name \"sil\" ; / SYLLABLE stress \"sil\" ; "
    "/ PHONEME name \"sil\" ; end 1.4 ;\n";

// Every string entry of the item's "mf" map.
StringMap Mf(const LinguisticItem* item) {
  // A null item, an item without "mf" and an "mf" that is not a map all give an empty map, so a
  // comparison fails with readable output instead of crashing.
  StringMap out;
  if (item == nullptr || !item->contains("mf") || item->GetVal("mf")->feats() == nullptr) {
    return out;
  }
  for (const auto& entry : item->GetVal("mf")->feats()->entries()) {
    const std::string* text = entry.second->string_value();
    // An entry that is not a string is compared through its printed form, so it cannot drop out of
    // the map unnoticed.
    out[entry.first] = text != nullptr ? *text : entry.second->ToString();
  }
  return out;
}

// The text of `key`, or "-" when the item lacks it. The marker keeps an absent feature apart from
// one that is present but empty.
std::string String(const LinguisticItem* item, const char* key) {
  std::string value = "-";
  if (item->contains(key)) item->GetString(key, &value);
  return value;
}

// The number under `key`, or -1 when the item lacks it. The times expected in these tests are 0 or
// more, so an unset time cannot pass for a time of 0.
float Float(const LinguisticItem* item, const char* key) {
  float value = -1.0f;
  if (item->contains(key)) item->GetFloat(key, &value);
  return value;
}

// Owns what the builder only points to. Members are destroyed in reverse order of declaration, so
// the builder goes before the attributes and parameters it refers to; keep the three in this
// order.
class BuilderTest : public ::testing::Test {
 protected:
  // Replaces all three objects in dependency order: the attributes are initialised from the new
  // parameters, and the builder takes the addresses of both. The old builder must not be used once
  // the parameters are replaced. The ASSERT macros return from the function they stand in, which
  // is why this is a void helper.
  void Configure(const std::string& text) {
    params_ = std::make_unique<TreeMap>();
    ASSERT_TRUE(ParseParams(text, params_.get()));
    attributes_ = std::make_unique<LinguisticAttributes>();
    ASSERT_TRUE(attributes_->Init(*params_));
    builder_ = std::make_unique<LinguisticBuilder>(*params_, *attributes_);
  }
  // Each test starts with the phone voice; those that need another voice or extra keys call
  // Configure again before building anything.
  void SetUp() override { Configure(testing_util::PhoneVoiceText()); }

  // The words of kWords pronounced, with specifications filled.
  std::unique_ptr<LinguisticUtterance> Pronounced() {
    // False because kWords has no header lines. The words carry their own "pron", so no lexicon is
    // needed.
    std::unique_ptr<LinguisticUtterance> utt(builder_->WLStringToWordIds(kWords, false));
    // ASSERT cannot be used in a function that returns a value, so a failure is only recorded
    // here, and each caller asserts that the result is not null before going on.
    EXPECT_NE(utt, nullptr);
    if (utt != nullptr) {
      EXPECT_TRUE(builder_->WordIdsToUtterance(utt.get()));
    }
    return utt;
  }

  std::unique_ptr<TreeMap> params_;
  std::unique_ptr<LinguisticAttributes> attributes_;
  std::unique_ptr<LinguisticBuilder> builder_;
};

// ---- Pronunciations ----

TEST_F(BuilderTest, PronunciationsBecomeSyllablesAndPhonemes) {
  LinguisticUtterance utt;
  UtteranceBuilder b(&utt);
  b.Phrase("p");
  b.Token("w");
  LinguisticItem* word = b.Word("w");
  // The "." splits this into the syllables "s t" and "r i1", and the "1" is taken off the phone,
  // leaving the phonemes s, t, r, i.
  word->set("pron", "s t . r i1");
  word->set("voicing_type", "stress");
  word->set("duration_factor", "1.5");
  ASSERT_TRUE(builder_->FillPronFromLexicon(&utt, word));
  EXPECT_EQ(Names(*utt.phonemes()), "s t r i");
  ASSERT_EQ(utt.syllables()->size(), 2);
  const LinguisticItem* first = utt.syllables()->head();
  // No phone of "s t" carries a stress symbol, so that syllable gets no "stress" at all rather
  // than a default value.
  EXPECT_FALSE(first->contains("stress"));
  EXPECT_EQ(String(first->next(), "stress"), "1");
  // The last daughter of the second syllable must also be the end of the phoneme stream, which
  // shows that the tree links and the stream agree.
  EXPECT_EQ(first->next()->last_daughter()->next(), nullptr);
  EXPECT_EQ(word->first_daughter(), first);
  const LinguisticItem* s = utt.phonemes()->head();
  const LinguisticItem* i = utt.phonemes()->tail();
  // The word flags mark the outer phonemes of the whole word, not of each syllable: s opens the
  // first syllable and i closes the second.
  EXPECT_TRUE(s->features().flag("start_word"));
  EXPECT_FALSE(s->features().flag("vowel"));
  EXPECT_TRUE(i->features().flag("end_word"));
  EXPECT_TRUE(i->features().flag("vowel"));
  // Read from the last phoneme, which lies in the second syllable, so the copy from the word has
  // to reach past the first one.
  EXPECT_EQ(String(i, "voicing_type"), "stress");
  EXPECT_EQ(String(i, "duration_factor"), "1.5");
}

TEST_F(BuilderTest, LaterStressSymbolsWinAndPauseWordsCarryTheirPause) {
  LinguisticUtterance utt;
  LinguisticItem* syllable = utt.syllables()->Append();
  // Only the winning symbol is removed: "1" is cut from "a01" and the "0" stays in the returned
  // phone.
  EXPECT_EQ(builder_->SetStress("a01", syllable), "a0");  // "1" follows "0" in the table.
  EXPECT_EQ(String(syllable, "stress"), "1");
  EXPECT_EQ(builder_->SetStress("o", syllable), "o");  // No mark: the stress stays.
  EXPECT_EQ(String(syllable, "stress"), "1");

  // The same utterance already holds the loose syllable from above, so the pronounced word is
  // appended behind it. The checks below therefore start from the last phoneme and climb to its
  // parent.
  UtteranceBuilder b(&utt);
  b.Phrase("sil");
  b.Token("sil");
  LinguisticItem* word = b.Word("sil");
  word->set("pron", "sil");
  word->set("pause", 0.3f);
  ASSERT_TRUE(builder_->FillPronFromLexicon(&utt, word));
  const LinguisticItem* sil = utt.phonemes()->tail();
  EXPECT_EQ(String(sil->parent(), "stress"), "sil");
  const TreeMap* command = sil->GetVal("voicemod_command")->feats();
  ASSERT_NE(command, nullptr);
  // The pause must arrive as a number of the type it had on the word, not as text.
  EXPECT_EQ(command->GetVal("pause")->type(), Val::FLOAT);
  EXPECT_FLOAT_EQ(command->GetVal("pause")->float_value(), 0.3f);
}

TEST_F(BuilderTest, WordsWithoutPronunciationFailCleanly) {
  struct Case {
    const char* what;
    const char* variant;  // Null: none.
    bool tarvel_prons;
    const char* log;
  };
  // The first two rows separate a word that names no variant from one whose variant cannot be
  // looked up. In the third, the sentence control rules out the lexicons, so the missing variant
  // is reported as a failed lookup with an empty variant and not by the message of the first row.
  const Case kCases[] = {
      {"no variant", nullptr, false, "Wordid \"w\" does not have a variant set!"},
      // No lexicon to ask: the lookup fails instead of reading a missing lexicon.
      {"no lexicon", "v", false, "Didn't find wordid \"w\" variant \"v\" in lexicon "},
      {"prons only on words", nullptr, true, "Didn't find wordid \"w\" variant \"\" in lexicon "},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance utt;
    if (c.tarvel_prons) utt.mutable_sentence_controls()->set_val("tarvel_prons", new Val("1"));
    UtteranceBuilder b(&utt);
    b.Phrase("p");
    b.Token("w");
    LinguisticItem* word = b.Word("w");
    if (c.variant != nullptr) word->set("variant", c.variant);
    // The capture has to exist before the call, since the message is logged during it. Being local
    // to the loop, it starts afresh for each case.
    ScopedSonelLog log;
    EXPECT_FALSE(builder_->FillPronFromLexicon(&utt, word)) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
    // Both streams must stay empty, because a failed lookup may not leave a syllable without
    // phonemes behind.
    EXPECT_TRUE(utt.syllables()->empty()) << c.what;
    EXPECT_TRUE(utt.phonemes()->empty()) << c.what;
  }
}

// A text lexicon names pronunciations "<language>.<variant>"; the user
// lexicon answers for the words it holds.
TEST_F(BuilderTest, PronouncesWordsFromTheLexicons) {
  // The language is what turns variant "1" into the id "en.1", under which the entries below are
  // stored.
  ASSERT_TRUE(TreeMap::StringToTreeMap("language \"en\" ;", params_.get(), nullptr));
  CombinedLexicon lexicon;
  // The two pronunciations differ in both phones and syllables: "en.1" has an r and one syllable,
  // "en.2" has no r and two. The result therefore shows which variant was taken.
  ASSERT_TRUE(lexicon.Add(R"(id: "stink" p { id: "en.1" v: "s t r i1 N k" } )"
                          R"(p { id: "en.2" v: "s t . i1 N k" } s { id: "en.0" v: "stink" } c: "")"));
  ASSERT_TRUE(lexicon.Add(R"(id: "the" p { id: "en.1" v: "t e0" } s { id: "en.0" v: "the" } c: "")"));
  CombinedLexicon user;
  // The user entry ends in i1 where the main one ends in e0, so the phonemes tell which lexicon
  // answered.
  ASSERT_TRUE(user.Add(R"(id: "the" p { id: "en.1" v: "t i1" } s { id: "en.0" v: "the" } c: "")"));
  const LinguisticBuilder builder(*params_, &lexicon, &user, *attributes_);
  struct Case {
    const char* word;
    const char* variant;
    const char* phonemes;  // Null: the lookup fails with `log`.
    int syllables;
    const char* log;
  };
  // "2" and "en.2" give the same result, so an id that already has the language prefix is not
  // prefixed again. "stink" is absent from the user lexicon and comes from the main one, while
  // "the" gives "t i" from the user lexicon. The failing rows log the full id: "9" is reported as
  // "en.9".
  const Case kCases[] = {
      {"stink", "1", "s t r i N k", 1, ""},
      {"stink", "2", "s t i N k", 2, ""},
      {"stink", "en.2", "s t i N k", 2, ""},
      {"the", "1", "t i", 1, ""},
      {"stink", "9", nullptr, 0, "Didn't find wordid \"stink\" variant \"en.9\" in lexicon "},
      {"unknown", "1", nullptr, 0, "Didn't find wordid \"unknown\" variant \"en.1\" in lexicon "},
  };
  for (const Case& c : kCases) {
    LinguisticUtterance utt;
    UtteranceBuilder b(&utt);
    b.Phrase("p");
    b.Token(c.word);
    LinguisticItem* word = b.Word(c.word);
    word->set("variant", c.variant);
    ScopedSonelLog log;
    const std::string what = std::string(c.word) + " " + c.variant;
    EXPECT_EQ(builder.FillPronFromLexicon(&utt, word), c.phonemes != nullptr) << what;
    EXPECT_TRUE(log.Has(c.log)) << what << "\n" << log.Text();
    EXPECT_EQ(Names(*utt.phonemes()), c.phonemes != nullptr ? c.phonemes : "") << what;
    EXPECT_EQ(utt.syllables()->size(), c.syllables) << what;
  }
}

TEST_F(BuilderTest, WordIdsGetOneSpecificationPerUnit) {
  // The two phonemes sil and a give two phone units but only one diphone, the transition "sil-a".
  // That diphone hangs below its second phoneme, so the first phoneme has no daughter in the
  // diphone round.
  for (const bool diphone : {false, true}) {
    Configure(diphone ? testing_util::DiphoneVoiceText() : testing_util::PhoneVoiceText());
    std::unique_ptr<LinguisticUtterance> utt(builder_->WLStringToWordIds(
        "/ WORDID name \"sil\" ; pron \"sil\" ; / PHRASE name \"sil\" ;\n"
        "/ WORDID name \"a\" ; pron \"a1\" ; / PHRASE name \"p\" ;\n",
        false));
    ASSERT_NE(utt, nullptr);
    ASSERT_TRUE(builder_->WordIdsToUtterance(utt.get()));
    EXPECT_EQ(Names(*utt->specifications()), diphone ? "sil-a" : "sil a");
    EXPECT_EQ(utt->phonemes()->head()->first_daughter() == nullptr, diphone);
  }
}

// ---- Phone specifications ----

TEST_F(BuilderTest, PhoneSpecificationsHoldTheConfiguredFeatures) {
  std::unique_ptr<LinguisticUtterance> utt = Pronounced();
  ASSERT_NE(utt, nullptr);
  // One specification for each of the ten phonemes, in phoneme order: 1 for the first pause, 2 for
  // "the", 6 for "stink" and 1 for the last pause.
  EXPECT_EQ(Names(*utt->specifications()), "sil t e s t r i N k sil");
  const LinguisticItem* first_sil = utt->phonemes()->head()->first_daughter();
  // Context keys read relation+position+feature. For "phrase+next" the value 2 counts "the" and
  // "stink" in the phrase after the leading pause. The utterance has three phrases but counts 1,
  // as the two pause phrases are left out.
  EXPECT_EQ(Mf(first_sil), (StringMap{{"name", "sil"},
                                      {"phon_pos", "sil"},
                                      {"segment+this+name", "sil"},
                                      {"segment+this+height", "sil"},
                                      {"segment+this+manner", "sil"},
                                      {"segment+this+phon_pos", "sil"},
                                      {"segment+this+stress", "sil"},
                                      {"segment+prev+name", "sil"},  // No previous: itself.
                                      {"segment+next+name", "t"},
                                      {"segment+next+voicing", "unvoiced"},
                                      {"syllable+this+num_phonemes_in_syllable", "1"},
                                      {"word+this+word_type", "sil"},
                                      {"word+this+num_syllables_in_word", "1"},
                                      {"phrase+next+num_words_in_phrase", "2"},
                                      {"utterance+this+num_phrases_in_utterance", "1"}}));
  // Counting from zero, item 5 is the r of "stink", a consonant inside a cluster with neighbours
  // on both sides.
  const LinguisticItem* r = utt->specifications()->GetNth(5);
  // In the cluster s t r, r is the third of three, hence "i33". Its syllable holds all six
  // phonemes of the word. "phrase+next" gives 1, the word count of the final pause and not the 2
  // of r's own phrase, so the step stays on the pause when no phrase lies beyond it.
  EXPECT_EQ(Mf(r), (StringMap{{"name", "r"},
                              {"phon_pos", "i33"},
                              {"segment+this+name", "r"},
                              {"segment+this+height", "none"},
                              {"segment+this+manner", "approximant"},
                              {"segment+this+phon_pos", "i33"},
                              {"segment+this+stress", "1"},
                              {"segment+prev+name", "t"},
                              {"segment+next+name", "i"},
                              {"segment+next+voicing", "voiced"},
                              {"syllable+this+num_phonemes_in_syllable", "6"},
                              {"word+this+word_type", "content"},
                              {"word+this+num_syllables_in_word", "1"},
                              // The next phrase is a final pause: no phrase follows it.
                              {"phrase+next+num_words_in_phrase", "1"},
                              {"utterance+this+num_phrases_in_utterance", "1"}}));
  // The phoneme has an "mf" of its own, holding just its position. There the pause is written
  // "#sil#", while its specification above shows "sil".
  EXPECT_EQ(Mf(utt->phonemes()->head()), (StringMap{{"phon_pos", "#sil#"}}));
  EXPECT_EQ(r->GetVal("phone_num")->int_value(), 0);
  // WordIdsToUtterance fills without times, so the feature is absent rather than 0.
  EXPECT_FALSE(r->contains("start"));
  EXPECT_FALSE(utt->phonemes()->GetNth(5)->contains("stress"));  // No "stress" key.
}

TEST_F(BuilderTest, StressKeyPutsStressOnEveryPhoneme) {
  Configure(testing_util::PhoneVoiceText() + "stress 1 ;\n");
  std::unique_ptr<LinguisticUtterance> utt = Pronounced();
  ASSERT_NE(utt, nullptr);
  std::string stresses;
  for (const LinguisticItem* p = utt->phonemes()->head(); p != nullptr; p = p->next()) {
    // Each phoneme adds its "stress" twice, once from the item and once from its "mf" map, so "1"
    // in both places reads "11". The lookup with [] works on the temporary copy that Mf returns
    // and leaves the phoneme unchanged.
    stresses += String(p, "stress") + Mf(p)["stress"] + " ";
  }
  // Consonants carry the stress of their syllable too: both phonemes of "the" show 0 and all six
  // of "stink" show 1.
  EXPECT_EQ(stresses, "silsil 00 00 11 11 11 11 11 11 silsil ");
}

TEST_F(BuilderTest, PhoneTimesAndSilenceNormalisation) {
  struct Case {
    const char* what;
    const char* extra;
    std::vector<float> starts, ends;
  };
  // Normalising keeps the 0.1 s of a pause that touches speech. The leading pause 0 to 0.5 becomes
  // 0.4 to 0.5 and the trailing one 0.8 to 1.4 becomes 0.8 to 0.9, while t and e keep their times.
  // The last row shows that the value of the key counts, not its presence.
  const Case kCases[] = {
      {"plain", "", {0.0f, 0.5f, 0.6f, 0.8f}, {0.5f, 0.6f, 0.8f, 1.4f}},
      {"normalised", "silence_normalisation true ;\n",
       {0.4f, 0.5f, 0.6f, 0.8f}, {0.5f, 0.6f, 0.8f, 0.9f}},
      {"normalisation off", "silence_normalisation false ;\n",
       {0.0f, 0.5f, 0.6f, 0.8f}, {0.5f, 0.6f, 0.8f, 1.4f}},
  };
  for (const Case& c : kCases) {
    Configure(testing_util::PhoneVoiceText() + c.extra);
    std::unique_ptr<LinguisticUtterance> utt(
        builder_->FillSpecificationFromTL(kTimedText, true, false));
    ASSERT_NE(utt, nullptr) << c.what;
    EXPECT_EQ(utt->name(), "utt1");
    EXPECT_EQ(Names(*utt->specifications()), "sil t e sil") << c.what;
    int i = 0;
    for (const LinguisticItem* s = utt->specifications()->head(); s != nullptr;
         s = s->next(), ++i) {
      // The name line of the TL text is handed on to every specification as its file name.
      EXPECT_EQ(String(s, "filename"), "utt1") << c.what;
      EXPECT_NEAR(Float(s, "start"), c.starts[i], 1e-6) << c.what << " " << i;
      EXPECT_NEAR(Float(s, "end"), c.ends[i], 1e-6) << c.what << " " << i;
    }
  }
  // A leading silence of a tenth of a second is kept.
  Configure(testing_util::PhoneVoiceText() + "silence_normalisation true ;\n");
  std::string text = kTimedText;
  // The first match is the leading pause, and both strings are 7 characters long. The pause now
  // lasts exactly 0.1 s, which is not longer than the limit, so its start stays at 0.
  text.replace(text.find("end 0.5"), 7, "end 0.1");
  std::unique_ptr<LinguisticUtterance> utt(builder_->FillSpecificationFromTL(text, true, false));
  ASSERT_NE(utt, nullptr);
  EXPECT_NEAR(Float(utt->specifications()->head(), "start"), 0.0f, 1e-6);
}

// ---- Diphone specifications ----

// Kept for the HMM label work: every configured "mf" entry of every diphone.
TEST_F(BuilderTest, DiphoneSpecificationsHoldEveryConfiguredEntry) {
  Configure(testing_util::DiphoneVoiceText());
  // The same ten phonemes as in the phone test now give nine units, one for each neighbouring
  // pair.
  std::unique_ptr<LinguisticUtterance> utt = Pronounced();
  ASSERT_NE(utt, nullptr);
  struct Row {
    const char* name;
    const char* phon_pos;
    const char* left_name;
    const char* left_vpos;
    const char* left_prev_name;
    const char* joint_voicing;
    const char* right_name;
    const char* pollution;
    const char* stress;
    const char* next_word_position;
  };
  // In row "t-r", left features are read from t, right ones from r, and joint ones join both
  // values with "-", as in "i23-i33". Positions give place and cluster size: s, t, r are #i13,
  // i23, i33, with "#" at the word edge. In the first row the left phoneme has no predecessor and
  // names itself as the previous one. In the last row the final pause has no next word and reads
  // its own position, 3.
  const Row kRows[] = {
      {"sil-t", "sil-#i11", "sil", "sil", "sil", "sil-unvoiced", "t", "0", "0", "2"},
      {"t-e", "#i11-v#", "t", "none", "sil", "unvoiced-voiced", "e", "0", "0", "2"},
      {"e-s", "v#-#i13", "e", "front", "t", "voiced-unvoiced", "s", "0", "1", "3"},
      {"s-t", "#i13-i23", "s", "none", "e", "unvoiced-unvoiced", "t", "0", "1", "3"},
      {"t-r", "i23-i33", "t", "none", "s", "unvoiced-voiced", "r", "v", "1", "3"},
      {"r-i", "i33-v", "r", "none", "t", "voiced-voiced", "i", "N", "1", "3"},
      {"i-N", "v-f12", "i", "front", "r", "voiced-voiced", "N", "0", "1", "3"},
      {"N-k", "f12-f22#", "N", "none", "i", "voiced-unvoiced", "k", "0", "1", "3"},
      {"k-sil", "f22#-sil", "k", "none", "N", "unvoiced-sil", "sil", "0", "sil", "3"},
  };
  ASSERT_EQ(utt->specifications()->size(), 9);
  const LinguisticItem* s = utt->specifications()->head();
  for (const Row& row : kRows) {
    // Stops before a null item is read if the stream is shorter than the table.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(String(s, "name"), row.name);
    EXPECT_EQ(Mf(s), (StringMap{{"name", row.name},
                                {"phon_pos", row.phon_pos},
                                {"left+segment+this+name", row.left_name},
                                {"left+segment+this+vpos", row.left_vpos},
                                {"left+segment+prev+name", row.left_prev_name},
                                {"joint+segment+this+phon_pos", row.phon_pos},
                                {"joint+segment+this+voicing", row.joint_voicing},
                                {"right+segment+this+name", row.right_name},
                                {"right+segment+this+sonorant_pollution", row.pollution},
                                {"right+syllable+this+stress", row.stress},
                                {"right+word+next+forward_position_of_word_in_utterance",
                                 row.next_word_position}}))
        << row.name;
    s = s->next();
  }
  EXPECT_EQ(Mf(utt->phonemes()->head()), (StringMap{{"phon_pos", "#sil#"}}));
  EXPECT_EQ(Mf(utt->phonemes()->tail()).at("phon_pos"), "#sil#");
}

TEST_F(BuilderTest, DiphoneTimesAndSilenceNormalisation) {
  struct Case {
    const char* what;
    const char* extra;
    std::vector<float> starts, mids, ends;
  };
  // A diphone runs from the middle of its left phone to the middle of its right one, with the
  // boundary between them as "mid". For "sil-t", sil is 0 to 0.5 and t is 0.5 to 0.6, which gives
  // 0.25, 0.5 and 0.55. Normalised, the half pauses at the two ends shrink to 0.1 s: the first
  // start becomes 0.5 - 0.1 = 0.4 and the last end 0.8 + 0.1 = 0.9.
  const Case kCases[] = {
      {"plain", "", {0.25f, 0.55f, 0.7f}, {0.5f, 0.6f, 0.8f}, {0.55f, 0.7f, 1.1f}},
      {"normalised", "silence_normalisation true ;\n",
       {0.4f, 0.55f, 0.7f}, {0.5f, 0.6f, 0.8f}, {0.55f, 0.7f, 0.9f}},
  };
  for (const Case& c : kCases) {
    Configure(testing_util::DiphoneVoiceText() + c.extra);
    std::unique_ptr<LinguisticUtterance> utt(
        builder_->FillSpecificationFromTL(kTimedText, true, false));
    ASSERT_NE(utt, nullptr) << c.what;
    EXPECT_EQ(Names(*utt->specifications()), "sil-t t-e e-sil") << c.what;
    int i = 0;
    for (const LinguisticItem* s = utt->specifications()->head(); s != nullptr;
         s = s->next(), ++i) {
      EXPECT_NEAR(Float(s, "start"), c.starts[i], 1e-6) << c.what << " " << i;
      EXPECT_NEAR(Float(s, "mid"), c.mids[i], 1e-6) << c.what << " " << i;
      // With state boundaries off, the phone boundary and "mid" are the same time.
      EXPECT_NEAR(Float(s, "phone_boundary"), c.mids[i], 1e-6) << c.what << " " << i;
      EXPECT_NEAR(Float(s, "end"), c.ends[i], 1e-6) << c.what << " " << i;
    }
  }
  // Without times on the phonemes every time is 0.
  Configure(testing_util::DiphoneVoiceText());
  std::unique_ptr<LinguisticUtterance> utt = Pronounced();
  ASSERT_NE(utt, nullptr);
  // A second fill over specifications that were already filled without times. As Float gives -1
  // for an absent key, the zeros below prove that the times were really set.
  ASSERT_TRUE(builder_->FillSpecification(utt.get(), true, false));
  for (const LinguisticItem* s = utt->specifications()->head(); s != nullptr; s = s->next()) {
    EXPECT_EQ(Float(s, "start"), 0.0f);
    EXPECT_EQ(Float(s, "end"), 0.0f);
    EXPECT_EQ(Float(s, "mid"), 0.0f);
  }
}

// ---- Navigation and failures ----

TEST_F(BuilderTest, NavigationFindsTheNearestPhonemeOfTheUnit) {
  // Three syllables of two phonemes each, then a pause phrase and one more phrase. Two phonemes
  // per syllable make the first and last daughter differ, so the direction of the descent shows in
  // the result.
  LinguisticUtterance utt;
  UtteranceBuilder b(&utt);
  b.Phrase("A");
  b.Token("ab");
  b.Word("ab");
  b.Syllable("1");
  b.Phoneme("a1");
  b.Phoneme("a2");
  b.Syllable("0");
  b.Phoneme("b1");
  b.Phoneme("b2");
  b.Syllable("0");
  b.Phoneme("c1");
  b.Phoneme("c2");
  b.Phrase("sil");
  b.Token("sil");
  b.Word("sil");
  b.Syllable("sil");
  b.Phoneme("sil");
  b.Phrase("B");
  b.Token("d");
  b.Word("d");
  b.Syllable("1");
  b.Phoneme("d1");
  // Counting from zero, item 2 is b1, the first phoneme of the middle syllable.
  const LinguisticItem* b1 = utt.phonemes()->GetNth(2);
  struct Case {
    const char* relation;
    const char* position;
    const char* found;  // Null: navigation refused.
    const char* log;
  };
  // Going left by a syllable lands on a2, the end of that syllable, and going right on c1, the
  // start of the next: both are the phoneme nearest to b1. A step by words does stop at the pause,
  // whereas a step by phrases passes over it to d1.
  const Case kCases[] = {
      {"segment", "this", "b1", ""},
      {"segment", "prev", "a2", ""},
      {"segment", "next_next", "c1", ""},
      {"syllable", "prev", "a2", ""},
      {"syllable", "next", "c1", ""},
      {"syllable", "this", "b1", ""},
      {"syllable", "prev_prev", "b1", ""},  // No such syllable: the phoneme itself.
      {"word", "next", "sil", ""},
      {"phrase", "next", "d1", ""},  // The pause phrase is skipped.
      {"phrase", "prev", "b1", ""},
      {"utterance", "this", "b1", ""},
      {"utterance", "prev", nullptr, "Relation name 'utterance' only supports position type 'this'"},
      {"sentence", "this", nullptr, "Unknown type of relation name for context features: sentence"},
      {"word", "after", nullptr, "Unknown type of position for context features: after"},
  };
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    const LinguisticItem* found = builder_->NavigateUtterance(b1, c.relation, c.position);
    const std::string what = std::string(c.relation) + "+" + c.position;
    if (c.found == nullptr) {
      EXPECT_EQ(found, nullptr) << what;
    } else {
      ASSERT_NE(found, nullptr) << what;
      EXPECT_EQ(String(found, "name"), c.found) << what;
    }
    EXPECT_TRUE(log.Has(c.log)) << what << "\n" << log.Text();
  }
}

TEST_F(BuilderTest, FillingFailuresAreReported) {
  struct Case {
    const char* what;
    std::string params;
    const char* log;
  };
  // Every case starts from a valid phone set, so that the attributes initialise in Configure and
  // the failure comes from the filling itself.
  const std::string phones = testing_util::VoicePhones();
  // An empty feature set is enough to refuse the "utterance.prev" relation, so the navigation is
  // checked before any feature is asked for. In the two "joint" rows the first diphone sits below
  // the second phoneme, and "prev" leads from there to the first.
  const Case kCases[] = {
      {"no unit type", phones + "specification.segment.this { \"name\" } ;",
       "No unit_type in params"},
      {"no phone layout", phones + "unit_type \"phone\" ;",
       "Couldn't find 'specification' definition in params file\n"},
      {"no diphone layout", phones + "unit_type \"diphone\" ;",
       "Couldn't find 'specification' definition in params file. \n"},
      {"refused relation", phones + "unit_type \"phone\" ; specification.utterance.prev { } ;",
       "Relation name 'utterance' only supports position type 'this'"},
      {"unknown feature", phones + "unit_type \"phone\" ; specification.segment.this { \"x\" } ;",
       "Failed to calculate linguistic feature"},
      // The first phoneme has no diphone, so neither a phone position nor a
      // previous item to read.
      {"joint phon_pos of the first phoneme",
       phones + "unit_type \"diphone\" ; specification.joint.segment.prev { \"phon_pos\" } ;",
       "No phon_pos on the specification of"},
      {"joint feature before the first phoneme",
       phones + "unit_type \"diphone\" ; specification.joint.segment.prev { \"name\" } ;",
       "Failed to get 'name' previous feature"},
  };
  for (const Case& c : kCases) {
    Configure(c.params);
    LinguisticUtterance utt;
    UtteranceBuilder b(&utt);
    b.Simple("p", {"sta"}, false);
    // Lays out the specifications by hand, as filling expects them to exist. Every phoneme but the
    // first gets one, which is the diphone layout; a single daughter is both the first and the
    // last.
    for (LinguisticItem* p = utt.phonemes()->head(); p != nullptr; p = p->next()) {
      if (p->prev() != nullptr) {
        LinguisticItem* spec = utt.specifications()->Append();
        p->first_daughter(spec);
        p->last_daughter(spec);
      }
    }
    // Phone units need one below the first phoneme as well. The search includes the opening quote,
    // so "diphone" does not match.
    if (std::string(c.params).find("\"phone\"") != std::string::npos) {
      LinguisticItem* spec = utt.specifications()->Append();
      utt.phonemes()->head()->first_daughter(spec);
      utt.phonemes()->head()->last_daughter(spec);
    }
    ScopedSonelLog log;
    EXPECT_FALSE(builder_->FillSpecification(&utt, false, false)) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
  }
  ScopedSonelLog log;
  LinguisticUtterance empty;
  Configure(testing_util::PhoneVoiceText());
  // An utterance without any specification is refused even though the voice itself is complete.
  EXPECT_FALSE(builder_->FillSpecification(&empty, false, false));
  EXPECT_TRUE(log.Has("Utterance does not contain specification"));
}

// ---- TL text ----

TEST_F(BuilderTest, TlTextBuildsTheHierarchy) {
  std::unique_ptr<LinguisticUtterance> utt(
      builder_->FillSpecificationFromTL(kTimedText, false, false));
  ASSERT_NE(utt, nullptr);
  EXPECT_EQ(Names(*utt->phrases()), "sil p sil");
  // The text has no token blocks; each token is named after its word.
  EXPECT_EQ(Names(*utt->tokens()), "sil the sil");
  EXPECT_EQ(Names(*utt->words()), "sil the sil");
  // The line holding just "." adds no phoneme.
  EXPECT_EQ(Names(*utt->phonemes()), "sil t e sil");
  EXPECT_TRUE(utt->specifications()->empty());
  // The line of e has only a PHONEME block, so e joins the syllable that t opened.
  const LinguisticItem* e = utt->phonemes()->GetNth(2);
  EXPECT_EQ(e->parent(), utt->syllables()->GetNth(1));
  EXPECT_EQ(utt->syllables()->GetNth(1)->first_daughter(), e->prev());
  EXPECT_NEAR(Float(e, "start"), 0.6f, 1e-6);  // The previous phoneme's end.
  // The first phoneme has no predecessor to take a start from and begins at 0.
  EXPECT_NEAR(Float(utt->phonemes()->head(), "start"), 0.0f, 1e-6);
  EXPECT_TRUE(utt->Validate());
}

TEST_F(BuilderTest, TlTextRefusals) {
  struct Case {
    const char* what;
    const char* text;
    const char* log;
  };
  // Each text after the blank ones has a valid name line, so the refusal comes from the first
  // phoneme line. The last row opens all three levels and fails only on the unclosed quote.
  const Case kCases[] = {
      {"empty", "", "TL text holds no line"},
      {"only blank lines", "\n\n", "TL text holds no line"},
      {"first line opens no word",
       "u\n/ PHRASE name \"p\" ; / SYLLABLE stress \"1\" ; / PHONEME name \"a\" ;\n",
       "must open a phrase, a word and a syllable"},
      {"first line opens no syllable",
       "u\n/ PHRASE name \"p\" ; / WORDID name \"w\" ; / PHONEME name \"a\" ;\n",
       "must open a phrase, a word and a syllable"},
      {"bad phoneme block",
       "u\n/ PHRASE name \"p\" ; / WORDID name \"w\" ; / SYLLABLE stress \"1\" ; / PHONEME name \"a ;\n",
       "Failed to parse PHONEME stream in"},
  };
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    std::unique_ptr<LinguisticUtterance> utt(builder_->FillSpecificationFromTL(c.text, true,
                                                                               false));
    EXPECT_EQ(utt, nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
  }
}

// ---- WordID text ----

TEST(WordIdTextTest, WriterToReaderRoundTrip) {
  const LinguisticBuilder builder;
  for (int words = 1; words <= 3; ++words) {
    LinguisticUtterance utt;
    UtteranceBuilder b(&utt);
    std::vector<std::string> names;
    for (int i = 0; i < words; ++i) {
      // The second word opens no phrase and so shares phrase0. Three words thus lie in two
      // phrases, phrase0 and phrase2, which covers lines with and without a PHRASE block.
      if (i != 1) b.Phrase("phrase" + std::to_string(i))->set("kind", int64_t{i});
      names.push_back("w" + std::to_string(i));
      b.Token(names.back());
      LinguisticItem* word = b.Word(names.back());
      word->set("variant", "v" + std::to_string(i));
      word->set("emphasis", i == 2 ? "true" : "false");
    }
    // "variant" is not in this list and is written all the same; "emphasis" and "kind" appear
    // because they are listed.
    const std::string text = builder.ToWLString(utt, "word:emphasis,phrase:kind");
    ASSERT_FALSE(text.empty()) << words;
    // The two header lines are 19 and 11 characters long with their line ends, 30 in all.
    EXPECT_EQ(text.substr(0, 30), "VelartoFile WordID\nVersion 01\n");
    if (words == 1) {
      // Text values are quoted and the integer "kind" is not.
      EXPECT_EQ(text.substr(30), "/ WORDID name \"w0\" ; variant \"v0\" ; emphasis \"false\" ; "
                                 "/ PHRASE name \"phrase0\" ; kind 0 ; \n");
    }
    // For one word the text has exactly three lines, the fewest accepted with a header.
    std::unique_ptr<LinguisticUtterance> back(builder.WLStringToWordIds(text, true));
    ASSERT_NE(back, nullptr) << words << "\n" << text;
    EXPECT_EQ(Names(*back->words()), Names(*utt.words())) << words;
    EXPECT_EQ(Names(*back->tokens()), Names(*utt.words())) << words;
    EXPECT_EQ(Names(*back->phrases()), Names(*utt.phrases())) << words;
    int i = 0;
    for (const LinguisticItem* w = back->words()->head(); w != nullptr; w = w->next(), ++i) {
      EXPECT_EQ(String(w, "variant"), "v" + std::to_string(i));
      EXPECT_EQ(String(w, "emphasis"), i == 2 ? "true" : "false");
      // A word's parent is its token, whose parent is the phrase. Words 0 and 1 must both reach
      // phrase0, and word 2 phrase2.
      EXPECT_EQ(String(w->parent()->parent(), "name"), i == 0 ? "phrase0" : "phrase" +
                                                                     std::to_string(i == 1 ? 0 : 2));
    }
    // Reading WordID text stops at the word level; syllables appear only once the words are
    // pronounced.
    EXPECT_TRUE(back->syllables()->empty());
  }
}

TEST(WordIdTextTest, LongValuesAreNotCut) {
  const LinguisticBuilder builder;
  LinguisticUtterance utt;
  UtteranceBuilder b(&utt);
  b.Simple("p", {"w"}, false);
  // Far longer than a usual value, so a fixed-size line buffer in either the writer or the reader
  // would show up as a shortened variant.
  const std::string long_variant(3000, 'x');
  utt.words()->head()->set("variant", long_variant);
  const std::string text = builder.ToWLString(utt, "");
  std::unique_ptr<LinguisticUtterance> back(builder.WLStringToWordIds(text, true));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(String(back->words()->head(), "variant"), long_variant);
}

TEST(WordIdTextTest, Refusals) {
  const LinguisticBuilder builder;
  // A complete, valid line, so that each case built with it fails only for the defect it names.
  const std::string word = "/ WORDID name \"a\" ; variant \"1\" ; / PHRASE name \"p\" ;\n";
  struct Case {
    const char* what;
    std::string text;
    bool with_header;
    const char* log;
  };
  // The header lines must match exactly, as a single blank after the first one is refused. The
  // phrase has to be on the very first word, since a later line that has one does not help.
  const Case kCases[] = {
      {"header only", "VelartoFile WordID\nVersion 01\n", true, "Empty WordID file definition"},
      {"trailing blank", "VelartoFile WordID \nVersion 01\n" + word, true,
       "WordID file definition must start with\"VelartoFile WordID\" identifier"},
      {"wrong version", "VelartoFile WordID\nVersion 02\n" + word, true,
       "WordID file definition must have \"Version 01\" on second line"},
      {"no phrase first", "/ WORDID name \"a\" ; variant \"1\" ;\n" + word, false,
       "WordID file definition must contain PHRASE definitionon first item\n"},
      {"no blank after the stream name", "/ PHRASE name \"p\" ; / WORDID", false, ""},
      {"empty", "", false, "Empty WordID file definition"},
  };
  for (const Case& c : kCases) {
    ScopedSonelLog log;
    std::unique_ptr<LinguisticUtterance> utt(builder.WLStringToWordIds(c.text, c.with_header));
    EXPECT_EQ(utt, nullptr) << c.what;
    EXPECT_TRUE(log.Has(c.log)) << c.what << "\n" << log.Text();
  }
  // Two words after the header are a whole file.
  std::unique_ptr<LinguisticUtterance> two(builder.WLStringToWordIds(
      "VelartoFile WordID\r\nVersion 01\r\n" + word + "/ WORDID name \"b\" ; / TOKEN kind 1 ;\n",
      true));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(Names(*two->words()), "a b");
  EXPECT_EQ(Names(*two->tokens()), "a -");  // A TOKEN block leaves the name unset.

  LinguisticUtterance utt;
  UtteranceBuilder b(&utt);
  b.Simple("p", {"w"}, false);
  ScopedSonelLog log;
  // An entry of the list needs a level and a feature joined by ":". A bare "word" is refused, and
  // the empty result tells the caller so.
  EXPECT_EQ(builder.ToWLString(utt, "word"), "");
  EXPECT_TRUE(log.Has("incorrect `kept_features`: `word`"));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
