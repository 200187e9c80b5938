// The tokenizer and verbalizer stages in their pipeline, over the small
// front end of textnorm/testing (string-map grammars, a compiled lexicon).
#include <android/host_log_sink.h>

#include <memory>
#include <set>
#include <string>

#include "google/protobuf/text_format.h"
#include "grammar/compact/lookahead_grammar_fst.h"
#include "grammar/manager/grm_manager.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/verbalize_grm.h"

namespace speech {
namespace tts {
namespace {

using textnorm_testing::FrontEnd;
using textnorm_testing::WordIds;

// Each token as name/type/wordid (with the class payload when there is one).
std::string Tokens(const Utterance& utterance) {
  std::string text;
  for (const Token& token : utterance.linguistic().tokens()) {
    if (!text.empty()) text += ' ';
    text += token.name() + "/" + (token.has_type() ? Token::Type_Name(token.type()) : "-");
    if (token.has_wordid()) text += "/" + token.wordid();
    if (token.has_letters()) text += "/letters:" + token.letters();
    if (token.has_cardinal()) text += "/cardinal:" + token.cardinal().integer();
  }
  return text;
}

class TextnormStagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message(); }

  // The utterance of stage `last` for the sentence; fails the test when the
  // run fails.
  Utterance Run(const std::string& sentence, const std::string& last) {
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run(sentence, last, &utterance);
    EXPECT_TRUE(res.ok()) << sentence << ": " << res.message() << "\n" << capture.Text();
    return utterance;
  }

  FrontEnd front_end_;
};

TEST_F(TextnormStagesTest, TokenizesEverySayKind) {
  const struct {
    const char* sentence;
    const char* tokens;
  } cases[] = {
      {"", "/PUNCT /PUNCT"},
      {"say { text: '' }", "/PUNCT /PUNCT"},
      {"say { text: 'hello world' }", "/PUNCT hello/WORD/hello world/WORD/world /PUNCT"},
      // Re-typing: a capitalised word, a homograph, an unknown word, letters
      // that spell a lexicon word and letters that do not.
      {"say { text: 'Hello read blick HELLO XYZ' }",
       "/PUNCT Hello/WORD/hello read/HOMOGRAPH blick/EXL HELLO/WORD/hello "
       "XYZ/SEMIOTIC_CLASS/letters:XYZ /PUNCT"},
      {"say { text: 'hello , world .' }",
       "/PUNCT hello/WORD/hello ,/PUNCT world/WORD/world ./PUNCT /PUNCT"},
      {"say { pause: 0.3 }", "/PUNCT /PUNCT/sil /PUNCT"},
      {"say { words: ' hello  world ' }", "/PUNCT /WORD/hello /WORD/world /PUNCT"},
      {"say { word_sequence { id: 'tomato' variant: 'en-US.1' } word_sequence { id: 'hello' } }",
       "/PUNCT /WORD/tomato /WORD/hello /PUNCT"},
      {"say { cardinal { integer: '12' } }", "/PUNCT /SEMIOTIC_CLASS/cardinal:12 /PUNCT"},
      // Text wins over a class of the same Say.
      {"say { text: '3' cardinal { integer: '12' } }",
       "/PUNCT 3/SEMIOTIC_CLASS/cardinal:3 /PUNCT"},
      // Only the tokens of the current Say are re-typed: letters from markup
      // stay letters although the lexicon spells them.
      {"say { letters: 'hello' } say { text: 'world' }",
       "/PUNCT /SEMIOTIC_CLASS/letters:hello world/WORD/world /PUNCT"},
      // Spelling stress picks the homograph stressed on the marked syllable.
      {"say { text: \"re'cord reco'rd r'ecord\" }",
       "/PUNCT re'cord/WORD/record_n reco'rd/WORD/record_v r'ecord/EXL /PUNCT"},
      // A word known only to the request's user lexicon.
      {"say { words: 'zork' } entry { id: 'zork' p { id: 'en-US.0' v: 'k o1' } "
       "s { id: 'en.0' v: 'zork' } c: '' }",
       "/PUNCT /WORD/zork /PUNCT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    const Utterance utterance = Run(c.sentence, "tokenize");
    EXPECT_EQ(Tokens(utterance), c.tokens);
    EXPECT_EQ(utterance.id(), 77);
  }
}

TEST_F(TextnormStagesTest, TokenFieldsFromTheSay) {
  const Utterance utterance = Run(
      "say { text: 'hello' } say { text: '3' morphosyntactic_features: 'gender=fem' "
      "voicemod { f0_scale: 1.5 } } say { pause: 0.3 } "
      "say { text: \"r'ecord\" } say { word_sequence { id: 'tomato' variant: 'en-US.1' } }",
      "tokenize");
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 7);
  EXPECT_TRUE(tokens[0].phrase_break());
  EXPECT_EQ(tokens[0].name(), "");
  EXPECT_FALSE(tokens[0].links().has_parent());
  EXPECT_EQ(tokens[1].links().parent(), 0);
  EXPECT_EQ(tokens[1].spelling(), "hello");
  EXPECT_FALSE(tokens[1].has_voice_mod());
  EXPECT_EQ(tokens[2].links().parent(), 1);
  EXPECT_EQ(tokens[2].cardinal().morphosyntactic_features(), "gender=fem");
  EXPECT_FLOAT_EQ(tokens[2].voice_mod().f0_scale(), 1.5f);
  EXPECT_EQ(tokens[3].links().parent(), 2);
  EXPECT_FLOAT_EQ(tokens[3].pause_duration(), 0.3f);
  EXPECT_FALSE(tokens[3].has_name());
  EXPECT_EQ(tokens[4].spelling_with_stress(), "r'ecord");
  EXPECT_EQ(tokens[5].variant(), "en-US.1");
  EXPECT_EQ(tokens[5].links().parent(), 4);
  EXPECT_TRUE(tokens[6].phrase_break());
}

// A request's pauses and voice-modification factors reach every road
// bounded: a pause beyond 20 s (infinity included) is 20 s, one that is not
// a number none, and a factor that is not finite is dropped.
TEST_F(TextnormStagesTest, PausesAndFactorsAreBounded) {
  const Utterance utterance = Run(
      "say { pause: inf } say { pause: 30000 } say { pause: nan } say { pause: 2 } "
      "say { text: 'hello' voicemod { f0_scale: nan dur_scale: inf } } "
      "say { text: 'hello' voicemod { f0_scale: 1e6 dur_scale: -inf } }",
      "tokenize");
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 8);
  EXPECT_EQ(tokens[1].pause_duration(), 20.0f);
  EXPECT_EQ(tokens[2].pause_duration(), 20.0f);
  EXPECT_EQ(tokens[3].pause_duration(), 0.0f);
  EXPECT_EQ(tokens[4].pause_duration(), 2.0f);
  EXPECT_FALSE(tokens[5].voice_mod().has_f0_scale());
  EXPECT_FALSE(tokens[5].voice_mod().has_dur_scale());
  EXPECT_EQ(tokens[6].voice_mod().f0_scale(), 1e6f);
  EXPECT_FALSE(tokens[6].voice_mod().has_dur_scale());
}

TEST_F(TextnormStagesTest, BadMarkupFailsTheRequest) {
  const struct {
    const char* sentence;
    const char* message;
  } cases[] = {
      {"say { words: 'hello bogus' }", "Wordid bogus (specified via markup) not in lexicon"},
      {"say { word_sequence { id: 'tomato' variant: 'en-US.7' } }",
       "Variant en-US.7 of word tomato (from markup) not in lexicon"},
      // A word of the user lexicon alone cannot carry a variant.
      {"say { word_sequence { id: 'zork' variant: 'en-US.0' } } entry { id: 'zork' "
       "p { id: 'en-US.0' v: 'k o1' } s { id: 'en.0' v: 'zork' } c: '' }",
       "Failed to tokenize and classify utterance!"},
      {"say { text: 'hello zzz' }", "Failed to tokenize input: [hello zzz]"},
      {"say { address { locality: 'Springfield' } }",
       "Failed to tokenize input: [address { locality: \"Springfield\"  }]"},
      {"say { voicemod { f0_scale: 2 } }", "Unknown semiotic class in Say proto."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run(c.sentence, "tokenize", &utterance);
    EXPECT_EQ(res.code(), speech::TTS_RUNTIME_ERROR);
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("Failed to tokenize and classify utterance!"),
              std::string::npos);
  }
}

TEST_F(TextnormStagesTest, WrongInputTypeIsUnexpected) {
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  // The verbalizer fed a sentence instead of an utterance.
  const Res res = front_end_.Run(
      "say { text: 'hello' }", "verbalize", &utterance,
      "stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params { "
      "[speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }");
  EXPECT_EQ(res.code(), mirel::UNEXPECTED_INPUT);
}

TEST_F(TextnormStagesTest, DiagnosticsRecordTheTokenizerRule) {
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end_
                  .Run("say { text: 'hello' }", "tokenize", &utterance,
                       textnorm_testing::kStages, true)
                  .ok());
  const std::string diagnostics = utterance.diagnostics().textnorm().ShortDebugString();
  EXPECT_NE(diagnostics.find("tokenize_and_classify_grm"), std::string::npos) << diagnostics;
  EXPECT_NE(diagnostics.find("TOKENIZE_AND_CLASSIFY"), std::string::npos) << diagnostics;
}

TEST_F(TextnormStagesTest, Verbalizes) {
  const struct {
    const char* sentence;
    const char* words;
  } cases[] = {
      // The two phrase tokens merge into one silence; the closing one follows.
      {"", "sil sil"},
      {"say { text: 'hello world' }", "sil hello world sil"},
      {"say { text: '3' }", "sil three sil"},
      // Variants (plain, prefixed, unknown), merged pauses and "sil|" as a
      // word; the phrase break after it merges into that word.
      {"say { text: '4' }", "sil tomato sil tomato live_adj[live] sil"},
      {"say { text: 'XYZ' }", "sil x y z sil"},
      {"say { text: 'read blick' }", "sil [read] [blick] sil"},
      // A token no rule verbalizes gives no words; the utterance still ends
      // in two silences.
      {"say { text: '7' }", "sil sil"},
      {"say { text: 'hello , world .' }", "sil hello sil world sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(WordIds(Run(c.sentence, "verbalize")), c.words);
  }
}

TEST_F(TextnormStagesTest, WordFields) {
  const Utterance utterance =
      Run("say { text: '4' } say { pause: 0.3 } "
          "say { word_sequence { id: 'tomato' variant: 'en-US.1' } } say { text: 'hello , world' }",
          "verbalize");
  const auto& words = utterance.linguistic().words();
  ASSERT_EQ(words.size(), 11) << WordIds(utterance);
  // The closing and opening silences keep no duration.
  EXPECT_FALSE(words[0].has_pause_length());
  EXPECT_FALSE(words[10].has_pause_length());
  EXPECT_EQ(words[1].variant(), "en-US.1");  // "tomato|1"
  EXPECT_TRUE(words[1].variant_forced());
  EXPECT_FLOAT_EQ(words[2].pause_length(), 0.19f);
  EXPECT_EQ(words[3].variant(), "en-US.1");
  EXPECT_EQ(words[4].variant(), "en-US.0");  // the unknown variant is dropped
  EXPECT_FALSE(words[4].variant_forced());
  // "sil|" is a word; the 0.3 s pause Say raises it.
  EXPECT_EQ(words[5].id(), "sil");
  EXPECT_FLOAT_EQ(words[5].pause_length(), 0.3f);
  EXPECT_EQ(words[6].id(), "tomato");
  EXPECT_TRUE(words[6].variant_forced());
  // No silence between Says: the phrase tokens open and close the sentence.
  EXPECT_EQ(words[7].id(), "hello");
  EXPECT_FLOAT_EQ(words[8].pause_length(), 0.05f);
  // Links between tokens and words.
  const auto& tokens = utterance.linguistic().tokens();
  EXPECT_EQ(words[1].links().parent(), 1);
  EXPECT_EQ(tokens[1].links().first_child(), 1);
  EXPECT_EQ(tokens[1].links().last_child(), 5);
  EXPECT_EQ(tokens[0].links().first_child(), 0);
}

TEST_F(TextnormStagesTest, StylesReachTheClassesTokensCarry) {
  const Utterance utterance = Run(
      "say { time { hours: 3 } } style { time: 2 fraction: 1 }", "verbalize");
  const auto& tokens = utterance.linguistic().tokens();
  ASSERT_EQ(tokens.size(), 3);
  EXPECT_EQ(tokens[1].time().style(), 2);
  EXPECT_FALSE(tokens[1].has_fraction());
}

TEST(VerbalizeGrmTest, DuplicatesTheFirstConfiguredClass) {
  VerbalizeGrm verbalizer;
  Token token;
  std::string type;
  token.mutable_date()->set_day("3");
  token.mutable_money()->set_currency("usd");
  EXPECT_FALSE(verbalizer.ApplyDuplicator(&token, &type));
  verbalizer.SetDuplicatedMessageType("money");
  verbalizer.SetDuplicatedMessageType("date");
  ASSERT_TRUE(verbalizer.ApplyDuplicator(&token, &type));
  EXPECT_EQ(type, "date");
  EXPECT_FALSE(token.has_date());
  ASSERT_EQ(token.duplicator().date_size(), 2);
  EXPECT_EQ(token.duplicator().date(1).day(), "3");
  EXPECT_TRUE(token.has_money());
}

TEST(TextnormConfigurationTest, ConfiguredRulesAndPauses) {
  // A second tokenizer rule reads the first one's output; a pause table
  // without a medium pause falls back to its first entry.
  FrontEnd front_end(
      "textnorm { tokenization_rule { name: 'TOKENIZE_AND_CLASSIFY' } "
      "pause { name: 'short' length: PAUSE_SHORT duration: 0.1 } }");
  ASSERT_TRUE(front_end.status().ok()) << front_end.status().message();
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end.Run("say { text: 'hello . world' }", "verbalize", &utterance).ok());
  EXPECT_EQ(WordIds(utterance), "sil hello sil world sil");
  EXPECT_FLOAT_EQ(utterance.linguistic().words(2).pause_length(), 0.1f);
  EXPECT_NE(capture.Text().find("Unknown pause type requested"), std::string::npos);
}

TEST(TextnormConfigurationTest, LookAheadTokenizerIsExpandedOnce) {
  // A one-token tokenizer (a final state on a cycle has no look-ahead form)
  // stored as an input-label look-ahead rule.
  const nlp_fst::StdVectorFst rule = grammar_testing::StringMapRule(
      {{"hello", "tokens { name: \"hello\" } "}}, /*repeated=*/false);
  std::set<int> ialphabet = {0}, oalphabet = {0};
  for (nlp_fst::StateIterator<nlp_fst::StdVectorFst> s(rule); !s.Done(); s.Next()) {
    for (nlp_fst::ArcIterator<nlp_fst::StdVectorFst> a(rule, s.Value()); !a.Done(); a.Next()) {
      ialphabet.insert(a.Value().ilabel);
      oalphabet.insert(a.Value().olabel);
    }
  }
  std::string type;
  for (const std::string& name : nlp_fst::grm_utils::LookAheadFstTypeNames()) {
    if (type.empty() && name.find("ilabel_lookahead") != std::string::npos) type = name;
  }
  std::unique_ptr<nlp_fst::StdFst> lookahead(
      nlp_fst::grm_utils::CreateLookAheadFst(type, rule, ialphabet, oalphabet));
  ASSERT_NE(lookahead, nullptr) << type;
  FrontEnd front_end("", textnorm_testing::kResources, grammar_testing::FstBytes(*lookahead));
  ASSERT_TRUE(front_end.status().ok()) << front_end.status().message();
  // The manager now holds the expanded rule, for every later user.
  const GrmManager* manager = nullptr;
  ASSERT_TRUE(front_end.global()->Get<GrmManager>("grammar", &manager).ok());
  const nlp_fst::StdFst* stored = manager->GetFst("TOKENIZE_AND_CLASSIFY");
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(nlp_fst::grm_utils::IsExpandedLookAheadFst(*stored));
  // Texts are relabelled for it and tokenized as by the plain rule.
  for (int run = 0; run < 2; ++run) {
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    ASSERT_TRUE(front_end.Run("say { text: 'hello' }", "tokenize", &utterance).ok())
        << capture.Text();
    EXPECT_EQ(Tokens(utterance), "/PUNCT hello/WORD/hello /PUNCT");
  }
  EXPECT_EQ(manager->GetFst("TOKENIZE_AND_CLASSIFY"), stored);
}

TEST(TextnormConfigurationTest, BuilderFailures) {
  const std::string resources = textnorm_testing::kResources;
  const struct {
    const char* what;
    const char* config;
    std::string resources;
    int code;
    const char* message;
  } cases[] = {
      {"missing tokenizer rule", "textnorm { tokenization_rule { name: 'SPLIT' } }", resources,
       speech::TTS_RUNTIME_ERROR, "Failed to initialize data!"},
      {"unknown factorization", "textnorm { number_factorization: 'Roman' }", resources,
       speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!"},
      {"missing verbalizer rule", "textnorm { verbalization_rule { name: 'SPEAK' } }", resources,
       speech::TTS_RUNTIME_ERROR, "Failed to initialize algorithm!"},
      {"no lexicon", "",
       resources.substr(0, resources.find("resource { name: 'tokenizer'")) +
           "resource { name: 'tokenizer' classname: 'TokenizeAndClassifyGrm' params { "
           "[speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' "
           "lexicon_ref: 'nothing' } } }",
       mirel::RESOURCE_NOT_DEFINED, "nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    android_host::ScopedLogCapture capture;
    FrontEnd front_end(c.config, c.resources);
    EXPECT_EQ(front_end.status().code(), c.code);
    EXPECT_NE(std::string(front_end.status().message()).find(c.message), std::string::npos)
        << front_end.status().message();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
