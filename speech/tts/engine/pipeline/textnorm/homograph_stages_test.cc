// The homograph, roman-numeral, chunk-classification and transliteration
// stages in their pipeline, over the small front end of textnorm/testing:
// homograph tokens and words get their readings before verbalization and
// pronunciation, a numeral its class from a context word, Chinese
// pronunciation with and without its G2P, and the stages' set-up failures.
#include <android/host_log_sink.h>

#include <string>

#include "grammar/manager/testing/grammar_fixtures.h"
#include "grammar/rule_compiler/rule_compiler.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;
using textnorm_testing::FrontEnd;
using textnorm_testing::WordIds;

// The expected words of the tests follow from these conditions. A follow_word or follow_semclass
// condition looks at what comes before the homograph, and before_word at what comes after it:
// "hello read" gives read_past, "live world" gives live_verb. When no condition holds, the
// is_default definition is taken. "record" has none, so the order of its two definitions matters:
// swapping them would change the reading of "record" alone.
const char kHomographs[] = R"(
  definition { spelling: "read" wordid: "read_past" follow_word: "hello" }
  definition { spelling: "read" wordid: "read_present" is_default: true }
  definition { spelling: "live" wordid: "live_verb" before_word: "world" }
  definition { spelling: "live" wordid: "live_adj" is_default: true }
  definition { spelling: "record" wordid: "record_n" follow_semclass: "cardinal" }
  definition { spelling: "record" wordid: "record_v" }
)";

// SetUp cuts this text at each "---" and builds the pieces from top to bottom. 'homographs' has to
// stay first because both resolvers refer to it by name, and a reference that cannot be resolved
// fails the build. 'utf8' and 'grammar' are not defined here; they must already be among the front
// end's own resources.
const char kResolverEntries[] = R"(
name: 'homographs' classname: 'HomographDefinitionsResource' params {
  [speech.tts.DataSourceParams.id] { path: 'homographs.textproto' } }
---
name: 'resolver' classname: 'ResolveHomographsSimple' params {
  [speech.tts.ResourceReferenceParams.id] { basic_homographs_ref: 'homographs'
                                            utf8_utils_ref: 'utf8' } }
---
name: 'token_resolver' classname: 'ResolveTokenHomographs' params {
  [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar'
                                            basic_homographs_ref: 'homographs' } }
)";

// Token-level resolution between tokenization and verbalization.
const char kTokenStages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'homographs' classname: 'ResolveTokenHomographsStream' params {
  [speech.tts.ResourceReferenceParams.id] {
    resolve_token_homographs_algo_ref: 'token_resolver' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
connect { from: 'tokenize' to: 'homographs' }
connect { from: 'homographs' to: 'verbalize' }
)";

// The letters token "XYZ" read as the number 3 after "hello".
const char kRomanEntries[] = R"(
name: 'roman_grammar' classname: 'GrmManager' params {
  [speech.tts.GrmFarResourceParams.id] { data_source { path: 'roman.far' } } }
---
name: 'roman_contexts' classname: 'RomanNumeralContextWords' params {
  [speech.tts.DataSourceParams.id] { path: 'roman_contexts.textproto' } }
---
name: 'roman' classname: 'ClassifyRomanNumerals' params {
  [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'roman_grammar'
                                            roman_numeral_context_words_ref: 'roman_contexts' } }
)";

// The roman stage sits between the other two because it needs the tokens to exist and has to set
// the class of a numeral before the verbalizer turns the token into words. After verbalization
// "XYZ" would already be the words x, y and z.
const char kRomanStages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'roman' classname: 'ClassifyRomanNumeralsGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { classify_roman_numerals_grm_algo_ref: 'roman' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
connect { from: 'tokenize' to: 'roman' }
connect { from: 'roman' to: 'verbalize' }
)";

// Word-level resolution: the resolver runs on the words the verbalizer made and replaces their
// ids, and the pronunciation stage then looks those ids up in the lexicon. If the last two stages
// changed places, "read" would reach the lexicon before read_past or read_present had been chosen.
const char kStages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
stream { name: 'homographs' classname: 'ResolveHomographsSimpleStream' params {
  [speech.tts.ResourceReferenceParams.id] { resolve_homographs_simple_algo_ref: 'resolver' } } }
stream { name: 'pronounce' classname: 'PronounceStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' lexicon_ref: 'lexicon' } } }
connect { from: 'tokenize' to: 'verbalize' }
connect { from: 'verbalize' to: 'homographs' }
connect { from: 'homographs' to: 'pronounce' }
)";

// GoogleTest creates a new fixture object for each test, so each one gets its own front end, data
// files and resources, and nothing a test builds under a name such as 'r3' is seen by another.
class HomographStagesTest : public ::testing::Test {
 protected:
  // The order is fixed: the data files and the grammar archive are written first, since the
  // entries built in the loop at the end name them by path. A fatal failure in here also keeps the
  // test body from running on a front end that is only half set up.
  void SetUp() override {
    ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message();
    front_end_.dir().Write("homographs.textproto", kHomographs);
    // Both distances are 1, so only a "hello" directly before the numeral makes it a cardinal. In
    // "hello XYZ" it does; a lone "XYZ" has no context word and stays a letters token.
    front_end_.dir().Write(
        "roman_contexts.textproto",
        "context { spelling: 'hello' semclass: CARDINAL min_distance_before: 1 "
        "max_distance_before: 1 }");
    grammar_compiler::RuleCompiler compiler;
    // The classifier refuses an archive that lacks either rule. ROMAN_NUMERAL does the work,
    // rewriting "XYZ" to "3"; no text in these tests contains a "Q", so the other rule only has to
    // be present.
    ASSERT_TRUE(compiler.CompileSource(
        R"(ROMAN_NUMERAL = "XYZ" : "3"; MORPHOSYNTACTIC_FEATURES = "Q" : "q";)", "roman.grm"))
        << compiler.error();
    ASSERT_TRUE(compiler.WriteArchive(front_end_.dir().Path("roman.far"))) << compiler.error();
    // Neither constant ends in a separator, so one is added between them. Without it the last
    // resolver entry and the first roman entry would be handed to the builder as a single piece.
    std::string entries = std::string(kResolverEntries) + "---" + kRomanEntries;
    // Each pass builds the text from `at` up to the next "---", or up to the end for the last
    // entry. Moving on by 3 skips the separator; after the last entry `at` becomes entries.size()
    // + 3, which ends the loop. The search is plain text, so an entry must not contain "---"
    // itself.
    for (size_t at = 0; at < entries.size();) {
      size_t separator = entries.find("---", at);
      if (separator == std::string::npos) separator = entries.size();
      // Each resource goes into the front end's global set, where later entries and the streams of
      // the tests find it by name. 'roman', for example, needs 'roman_grammar' and
      // 'roman_contexts' from the two passes before it.
      const Res res = BuildEntry(entries.substr(at, separator - at), {front_end_.dir().path()},
                                 front_end_.global());
      ASSERT_TRUE(res.ok()) << res.message();
      at = separator + 3;
    }
  }

  FrontEnd front_end_;
};

// In the expected strings a word is written as its id, followed by its spelling in brackets where
// the two differ. For "hello read" the resolver finds "hello" before "read" and picks read_past,
// which prints as read_past[read]; "hello" is no homograph and keeps its plain id.
TEST_F(HomographStagesTest, ResolvesBeforePronunciation) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"hello read", "sil hello read_past[read] sil"},
      {"read", "sil read_present[read] sil"},
      {"live world", "sil live_verb[live] world sil"},
      {"live", "sil live_adj[live] sil"},
      {"3 record", "sil three record_n[record] sil"},
      // No condition holds and no default is set: the first definition.
      {"record", "sil record_n[record] sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Utterance utterance;
    // The capture has to exist before the run to collect what the stages log; its text is added to
    // the failure messages below.
    android_host::ScopedLogCapture capture;
    // The text is pasted between single quotes of a text-format message, so a case containing an
    // apostrophe would need escaping.
    const Res res =
        front_end_.Run("say { text: '" + std::string(c.text) + "' }", "pronounce", &utterance,
                       kStages);
    ASSERT_TRUE(res.ok()) << res.message() << capture.Text();
    EXPECT_EQ(WordIds(utterance), c.words) << capture.Text();
    // Every word was pronounced from the lexicon word chosen.
    for (const Word& word : utterance.linguistic().words()) {
      // A word's children are its syllables, so a word that was given an id but no pronunciation
      // would have no first child. The check covers the two silences as well.
      EXPECT_TRUE(word.links().has_first_child()) << word.id();
    }
  }
}

// The pipeline ends at "verbalize" and has no word-level resolver. An id such as read_past can
// therefore only come from the token stage, and it must survive the step from token to word.
TEST_F(HomographStagesTest, ResolvesTokensBeforeVerbalization) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"hello read", "sil hello read_past[read] sil"},
      {"read", "sil read_present[read] sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run("say { text: '" + std::string(c.text) + "' }", "verbalize",
                                   &utterance, kTokenStages);
    ASSERT_TRUE(res.ok()) << res.message() << capture.Text();
    EXPECT_EQ(WordIds(utterance), c.words) << capture.Text();
  }
}

// For "hello XYZ" the context word makes the token a cardinal, the grammar rewrites it to "3", and
// the verbalizer reads that as "three". Without the context the token is spelled out letter by
// letter.
TEST_F(HomographStagesTest, RomanNumeralsByTheirContext) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"hello XYZ", "sil hello three sil"},
      {"XYZ", "sil x y z sil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run("say { text: '" + std::string(c.text) + "' }", "verbalize",
                                   &utterance, kRomanStages);
    ASSERT_TRUE(res.ok()) << res.message() << capture.Text();
    EXPECT_EQ(WordIds(utterance), c.words) << capture.Text();
  }
}

// This stage takes the homograph definitions itself, so no separate resolver stream stands before
// it, and no G2P is given. Words that are not Chinese have to come through with their ids
// unchanged and be found in the lexicon.
TEST_F(HomographStagesTest, ChinesePronunciationKeepsOtherWords) {
  const char stages[] = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
stream { name: 'pronounce' classname: 'ChinesePronounceStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' lexicon_ref: 'lexicon'
                                            basic_homographs_ref: 'homographs' } } }
connect { from: 'tokenize' to: 'verbalize' }
connect { from: 'verbalize' to: 'pronounce' }
)";
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end_.Run("say { text: 'hello world' }", "pronounce", &utterance, stages).ok())
      << capture.Text();
  EXPECT_EQ(WordIds(utterance), "sil hello world sil");
  // Four words that were all silences would give four phonemes, one each. More than four shows
  // that "hello" and "world" were not both replaced by a silence.
  EXPECT_GT(utterance.linguistic().phonemes_size(), 4);
}

// A front end whose tokenizer knows "hello" and the mixed word "中a", with
// a G2P that reads 中 as "a" and a as "i" (two vowels: the fixture
// phonology defines no onsets or codas).
class ChineseG2pTest : public ::testing::Test {
 protected:
  // The literals are split before the letter a because a hex escape takes in every hex digit that
  // follows: "\xad" written together with "a" would be read as one oversized escape. The space
  // maps to nothing, so it separates tokens without making one.
  static std::string Tokenizer() {
    return grammar_testing::FstBytes(grammar_testing::StringMapRule(
        {{"hello", "tokens { name: \"hello\" } "},
         {"\xe4\xb8\xad" "a", "tokens { name: \"\xe4\xb8\xad" "a\" } "},
         {" ", ""}},
        true));
  }

  void SetUp() override {
    ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message();
    front_end_.dir().Write("homographs.textproto", kHomographs);
    nlp_fst::SymbolTable graphemes;
    nlp_fst::SymbolTable phonemes;
    graphemes.AddSymbol("<eps>", 0);
    phonemes.AddSymbol("<eps>", 0);
    nlp_fst::StdVectorFst fst;
    // One state is both start and final, and each arc loops back to it, so the model accepts any
    // sequence of its two graphemes and translates them one by one.
    const int home = fst.AddState();
    fst.SetStart(home);
    fst.SetFinal(home, 0);
    // AddSymbol returns the label of the new symbol. Label 0 is already taken by epsilon, so 中 and
    // a become input labels 1 and 2, and the phonemes a and i output labels 1 and 2. The letter a
    // thus has different labels in the two tables, which must not be mixed up.
    for (const auto& arc : {std::make_pair("\xe4\xb8\xad", "a"), std::make_pair("a", "i")}) {
      fst.AddArc(home, nlp_fst::StdArc(graphemes.AddSymbol(arc.first),
                                       phonemes.AddSymbol(arc.second), 1.0f, home));
    }
    // The tables are attached after the loop has filled them, so that they name the labels used on
    // the arcs.
    fst.SetInputSymbols(&graphemes);
    fst.SetOutputSymbols(&phonemes);
    ASSERT_TRUE(fst.Write(front_end_.dir().Path("g2p.fst")));
    for (const char* entry :
         {"name: 'homographs' classname: 'HomographDefinitionsResource' params { "
          "[speech.tts.DataSourceParams.id] { path: 'homographs.textproto' } }",
          "name: 'g2p' classname: 'G2pFst' params { [speech.tts.G2pFstResourceParams.id] { "
          "data_source { path: 'g2p.fst' } phonology_ref: 'phonology' } }"}) {
      const Res res = BuildEntry(entry, {front_end_.dir().path()}, front_end_.global());
      ASSERT_TRUE(res.ok()) << res.message();
    }
  }

  // Pronounces "hello 中a" with the Chinese stage and `g2p` as the rest of
  // its references; the phonemes of the second word, or the failed status.
  Res Pronounce(const std::string& g2p, std::string* phonemes) {
    // `g2p` lands inside the reference block, next to the references all cases share, so it has to
    // be a complete text-format field or nothing.
    const std::string stages = R"(
stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'
    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }
stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {
  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }
stream { name: 'pronounce' classname: 'ChinesePronounceStream' params {
  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' lexicon_ref: 'lexicon'
                                            basic_homographs_ref: 'homographs' )" +
                               g2p + R"( } } }
connect { from: 'tokenize' to: 'verbalize' }
connect { from: 'verbalize' to: 'pronounce' }
)";
    Utterance utterance;
    const Res res = front_end_.Run("say { text: 'hello \xe4\xb8\xad" "a' }", "pronounce",
                                   &utterance, stages);
    if (!res.ok()) return res;
    const LinguisticStructure& structure = utterance.linguistic();
    phonemes->clear();
    // ASSERT macros return void and cannot be used in a function that returns a Res, so a wrong
    // word count is reported as a failed status. The check must come before words(2) is read.
    if (structure.words_size() != 4) return Res(-1, "not sil hello 中a sil");
    const Word& word = structure.words(2);
    EXPECT_EQ(word.spelling(), "\xe4\xb8\xad" "a");
    // A negative child index ends either loop at once, so a word without syllables yields no
    // phonemes instead of a bad access.
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        *phonemes += (phonemes->empty() ? "" : " ") + structure.phonemes(p).name();
      }
    }
    return res;
  }

  // The tokenizer grammar is handed over at construction; SetUp then only adds the homographs and
  // the G2P to a front end that already exists.
  FrontEnd front_end_{"", textnorm_testing::kResources, Tokenizer()};
};

// A word of Han and Latin characters is no Han word: the lexicon lacks it,
// so the G2P reads it; without a G2P it becomes a silence.
TEST_F(ChineseG2pTest, MixedWordsGoToTheG2p) {
  const struct {
    const char* references;
    const char* phonemes;
  } kCases[] = {
      {"g2p_fst_ref: 'g2p'", "a i"},
      {"", "sil"},
      {"g2p_fst_ref: ''", "sil"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.references);
    android_host::ScopedLogCapture capture;
    std::string phonemes;
    const Res res = Pronounce(c.references, &phonemes);
    ASSERT_TRUE(res.ok()) << res.message() << capture.Text();
    EXPECT_EQ(phonemes, c.phonemes) << capture.Text();
  }
}

// Unlike PronounceStream, a G2P reference that names no resource (or one of
// another type) fails the set-up with the lookup's error.
TEST_F(ChineseG2pTest, MissingG2pFailsTheSetUp) {
  const G2pFst* g2p = nullptr;
  // "absent" names nothing, while "homographs" is a resource that SetUp built but of another type,
  // so the two names cover both ways a typed lookup can fail.
  for (const char* name : {"absent", "homographs"}) {
    SCOPED_TRACE(name);
    // A direct lookup supplies the expected code and message, so the test holds the stage to
    // whatever error the resource set reports.
    const Res lookup = front_end_.global()->Get<G2pFst>(name, &g2p);
    ASSERT_FALSE(lookup.ok());
    android_host::ScopedLogCapture capture;
    std::string phonemes;
    const Res res = Pronounce(std::string("g2p_fst_ref: '") + name + "'", &phonemes);
    EXPECT_EQ(res.code(), lookup.code());
    EXPECT_STREQ(res.message(), lookup.message());
    EXPECT_EQ(capture.Text().find("Language has no G2P models."), std::string::npos);
  }
}

// Each stream here is called 's' and is run alone, so the returned status comes from its own
// set-up. A case's message only has to occur somewhere in the full one.
TEST_F(HomographStagesTest, SetUpFailures) {
  const struct {
    const char* what;
    std::string stages;
    int code;
    const char* message;
  } cases[] = {
      {"resolver of another type",
       "stream { name: 's' classname: 'ResolveHomographsSimpleStream' params { "
       "[speech.tts.ResourceReferenceParams.id] { resolve_homographs_simple_algo_ref: "
       "'homographs' } } }",
       mirel::RESOURCE_TYPE_MISMATCH, ""},
      {"the grammar has no CLASSIFY rule",
       "stream { name: 's' classname: 'ClassifyGrmStream' params { "
       "[speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' "
       "phonology_ref: 'phonology' lexicon_ref: 'lexicon' } } }",
       TTS_RUNTIME_ERROR, "Failed to initialize algorithm!"},
      {"Chinese pronunciation with definitions of another type",
       "stream { name: 's' classname: 'ChinesePronounceStream' params { "
       "[speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology' "
       "lexicon_ref: 'lexicon' basic_homographs_ref: 'resolver' } } }",
       mirel::RESOURCE_TYPE_MISMATCH, ""},
      {"transliteration without references",
       "stream { name: 's' classname: 'TransliterateGrmStream' }", TTS_INITIALIZATION_ERROR, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Utterance utterance;
    android_host::ScopedLogCapture capture;
    const Res res = front_end_.Run("say { text: 'hello' }", "s", &utterance, c.stages);
    EXPECT_EQ(res.code(), c.code) << res.message();
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
  }

  // The resolver's builder needs both references; the roman numerals need
  // both rules, and their context words a data source.
  android_host::ScopedLogCapture capture;
  // The context words named here are valid, built by SetUp; what fails is 'grammar', which lacks
  // the rules that 'roman_grammar' has.
  const Res roman = BuildEntry(
      "name: 'r3' classname: 'ClassifyRomanNumerals' params { "
      "[speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' "
      "roman_numeral_context_words_ref: 'roman_contexts' } }",
      {front_end_.dir().path()}, front_end_.global());
  EXPECT_EQ(roman.code(), TTS_INITIALIZATION_ERROR);
  EXPECT_STREQ(roman.message(), "Failed to initialize roman numerals");
  const Res transliterate = BuildEntry(
      "name: 't' classname: 'TransliterateGrm' params { "
      "[speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' "
      "engine_config_ref: 'config' lexicon_ref: 'lexicon' } }",
      {front_end_.dir().path()}, front_end_.global());
  EXPECT_EQ(transliterate.code(), TTS_RUNTIME_ERROR);
  EXPECT_STREQ(transliterate.message(), "Failed to initialize algorithm!");
  const Res contexts = BuildEntry("name: 'r4' classname: 'RomanNumeralContextWords'",
                                  {front_end_.dir().path()}, front_end_.global());
  EXPECT_EQ(contexts.code(), TTS_INITIALIZATION_ERROR);
  EXPECT_STREQ(contexts.message(), "Invalid params: expected DataSourceParams");
  // Only utf8_utils_ref is left out; the homographs it names do exist, so the error is about the
  // absent reference.
  EXPECT_EQ(BuildEntry("name: 'r2' classname: 'ResolveHomographsSimple' params { "
                       "[speech.tts.ResourceReferenceParams.id] { basic_homographs_ref: "
                       "'homographs' } }",
                       {front_end_.dir().path()}, front_end_.global())
                .code(),
            mirel::RESOURCE_NOT_DEFINED);
}

}  // namespace
}  // namespace tts
}  // namespace speech
