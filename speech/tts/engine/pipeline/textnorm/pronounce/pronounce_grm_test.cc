// Grammar-driven pronunciation and grammar compounds over the small front
// end's lexicon, with a grammar archive of string maps: "PARSER_MARKUP"
// (per word and whole-utterance entries), "POSTLEXICAL_MARKUP" (joins and
// LEFT / RIGHT merges) and "COMPOUND".
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_stream.h"

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/language/lexicon_resource.h"
#include "speech/tts/engine/pipeline/textnorm/testing/front_end_fixture.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce_grm.h"
#include "speech/tts/engine/utterance/link_accessors.h"

namespace speech {
namespace tts {
namespace {

using grammar_testing::FstBytes;
using grammar_testing::StringMapRule;
using grammar_testing::StringPair;

// The grammar rules map strings to strings, so these helpers must reproduce the exact spacing and
// quoting of the text that the algorithm passes to the grammar. A changed space would keep an
// entry from matching.
std::string Component(const std::string& fields) { return "component { " + fields + " }"; }
std::string WordOf(const std::string& components) { return "word { " + components + " }"; }

std::string GrammarFar() {
  // Keys made of a bare component are for parsing word by word; keys wrapped in word { } are for
  // parsing the utterance as a whole. In the latter the unknown words gloop and zap carry the rule
  // LEXICON, while hello, which the lexicon has, carries only its id. A bar in an output id
  // separates the word from its variant, as in tomato|1.
  const std::vector<StringPair> parser = {
      {Component("id: \"helloworld\""),
       Component("id: \"hello\"") + " " + Component("id: \"world\"")},
      {Component("id: \"blickworld\""),
       Component("id: \"blick\"") + " " + Component("id: \"world\"")},
      {Component("id: \"tomatoish\""), Component("id: \"tomato|1\"")},
      {Component("id: \"tomatox\""), Component("id: \"tomato|x2\"")},
      {Component("id: \"hollow\""), ""},
      {Component("id: \"junk\""), "component { bogus: 1 }"},
      // Whole utterances (lexical precedence off).
      {WordOf(Component("rule: \"LEXICON\" id: \"gloop\"")) + " " +
           WordOf(Component("id: \"hello\"")),
       WordOf(Component("id: \"world\"")) + " " + WordOf(Component("id: \"hello\""))},
      {WordOf(Component("rule: \"LEXICON\" id: \"zap\"")),
       WordOf(Component("id: \"hello\"")) + " " + WordOf(Component("id: \"hello\""))},
  };
  // The first entry joins two components of one word, the next two merge neighbouring words. A
  // word marked LEFT or RIGHT gives up its own phonemes to the neighbour on that side, whose entry
  // already holds the joined string. The last two entries provoke special cases: a merge with no
  // neighbour, and phonemes that do not parse.
  const std::vector<StringPair> postlexical = {
      {WordOf(Component("phonemes: \"h @0 . l ou1\"") + " " +
              Component("phonemes: \"w er1 l d\"")),
       WordOf(Component("phonemes: \"h @0 . l ou1 . w er1 l d\""))},
      {WordOf(Component("phonemes: \"h @0 . l ou1\"")) + " " +
           WordOf(Component("phonemes: \"w er1 l d\"")),
       WordOf(Component("phonemes: \"h @0 . l ou1 . w er1 l d\"")) + " " +
           WordOf(Component("rule: \"LEFT\""))},
      {WordOf(Component("phonemes: \"th r i1\"")) + " " +
           WordOf(Component("phonemes: \"w er1 l d\"")),
       WordOf(Component("rule: \"RIGHT\"")) + " " +
           WordOf(Component("phonemes: \"th r i1 . w er1 l d\""))},
      {WordOf(Component("phonemes: \"th r i1\"")), WordOf(Component("rule: \"LEFT\""))},
      {WordOf(Component("phonemes: \"l ai1 v\"")), WordOf(Component("phonemes: \"l ai1 ai1\""))},
  };
  // Keys are the two halves' pronunciations with a slash between them. The first output lowers the
  // stress of the second half from er1 to er0. The second is deliberately not a valid
  // pronunciation.
  const std::vector<StringPair> compound = {
      {"h @0 . l ou1 / w er1 l d", "h @0 . l ou1 . w er0 l d"},
      {"th r i1 / w er1 l d", "th r i1 i1 ."},
  };
  return grammar_testing::STTableBytes({{"PARSER_MARKUP", FstBytes(StringMapRule(parser, false))},
                                        {"POSTLEXICAL_MARKUP",
                                         FstBytes(StringMapRule(postlexical, false))},
                                        {"COMPOUND", FstBytes(StringMapRule(compound, false))}});
}

std::string Resources(const file::ScratchDir& data, const std::string& far = GrammarFar()) {
  // The archive has to be on disk before a front end is built from the returned configuration,
  // which refers to it by path. Both algorithms below name the same grammar manager.
  data.Write("pronounce.far", far);
  const std::string dir = "../" + data.path().substr(data.path().rfind('/') + 1) + "/";
  return std::string(textnorm_testing::kResources) +
         "resource { name: 'pronounce_grammar' classname: 'GrmManager' params {"
         "  [speech.tts.GrmFarResourceParams.id] { data_source { path: '" + dir +
         "pronounce.far' } } } }"
         "resource { name: 'pronounce_grm' classname: 'PronounceGrm' params {"
         "  [speech.tts.PronounceGrmResourceParams.id] { ref { phonology_ref: 'phonology'"
         "    lexicon_ref: 'lexicon' grm_far_ref: 'pronounce_grammar'"
         "    engine_config_ref: 'config' } } } }"
         "resource { name: 'compound_grm' classname: 'CompoundPronounceGrm' params {"
         "  [speech.tts.PronounceGrmResourceParams.id] { ref { phonology_ref: 'phonology'"
         "    lexicon_ref: 'lexicon' grm_far_ref: 'pronounce_grammar'"
         "    engine_config_ref: 'config' } } } }";
}

// Each word as id[spelling]/variant: phonemes (stress after the vowel),
// syllables separated by ".", words by " | ".
std::string Pronunciations(const Utterance& utterance) {
  // An id that differs from the spelling is followed by the spelling in brackets. An empty
  // spelling therefore prints as sil[] and an empty id as [sil].
  const LinguisticStructure& structure = utterance.linguistic();
  std::string text;
  for (const Word& word : structure.words()) {
    if (!text.empty()) text += " | ";
    text += word.id();
    if (word.spelling() != word.id()) text += "[" + word.spelling() + "]";
    if (!word.variant().empty()) text += "/" + word.variant();
    text += ":";
    // The test for s >= 0 ends the loop at once when the first child index is negative, so a word
    // without syllables prints only its heading. The phoneme loop is guarded in the same way.
    for (int s = GetFirstChild(word); s >= 0 && s <= GetLastChild(word); ++s) {
      const Syllable& syllable = structure.syllables(s);
      if (s != GetFirstChild(word)) text += " .";
      for (int p = GetFirstChild(syllable); p >= 0 && p <= GetLastChild(syllable); ++p) {
        const Phoneme& phoneme = structure.phonemes(p);
        text += " " + phoneme.name();
        // Stress is stored on the syllable but printed after its vowel, so a syllable m, a with
        // stress 1 reads m a1.
        if (phoneme.vowel()) text += std::to_string(syllable.stress());
      }
    }
  }
  return text;
}

// Words in text form, each given its own_index.
Utterance Words(const std::vector<std::string>& words) {
  Utterance utterance;
  for (size_t i = 0; i < words.size(); ++i) {
    Word* word = utterance.mutable_linguistic()->add_words();
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(words[i], word)) << words[i];
    // Set after parsing, because ParseFromString clears the message first and would wipe the
    // index.
    word->mutable_links()->set_own_index(i);
  }
  return utterance;
}

class PronounceGrmTest : public ::testing::Test {
 protected:
  // Resources writes the grammar archive into data_ while front_end_ is being constructed, so the
  // scratch directory must already exist.
  PronounceGrmTest() : front_end_("", Resources(data_)) {}

  void SetUp() override {
    ASSERT_TRUE(front_end_.status().ok()) << front_end_.status().message();
    const LexiconResource* lexicon = nullptr;
    ASSERT_TRUE(front_end_.global()->Get<Phonology>("phonology", &phonology_).ok());
    ASSERT_TRUE(front_end_.global()->Get<LexiconResource>("lexicon", &lexicon).ok());
    ASSERT_TRUE(front_end_.global()->Get<GrmManager>("pronounce_grammar", &grm_).ok());
    lexicon_ = lexicon->lexicon();
  }

  // Members are constructed in the order of declaration, so data_ must stay above front_end_.
  file::ScratchDir data_;
  textnorm_testing::FrontEnd front_end_;
  const Phonology* phonology_ = nullptr;
  const Lexicon* lexicon_ = nullptr;
  const GrmManager* grm_ = nullptr;
};

struct Case {
  const char* what;
  std::vector<std::string> words;
  const char* pronunciations;  // nullptr: Run fails
  const char* log;             // a line the run logs, or ""
};

// Each case gets its own utterance and log capture, so neither edits nor messages carry over to
// the next one.
void RunCases(const PronounceGrm& algorithm, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utterance utterance = Words(c.words);
    android_host::ScopedLogCapture capture;
    const bool ok = algorithm.Run(&utterance, false);
    EXPECT_EQ(ok, c.pronunciations != nullptr) << capture.Text();
    if (ok && c.pronunciations != nullptr) {
      EXPECT_EQ(Pronunciations(utterance), c.pronunciations);
    }
    // An empty log string is found in any text, so cases that expect no particular message pass
    // this check.
    EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
  }
}

TEST_F(PronounceGrmTest, WithoutGrammar) {
  PronounceGrm algorithm;
  // The null arguments are the converter and the grammar manager. Initialisation accepts both,
  // which leaves the lexicon as the only source of pronunciations.
  ASSERT_TRUE(algorithm.InitPronounce(phonology_, lexicon_, nullptr, nullptr, true));
  RunCases(algorithm,
           {
               {"lexicon words and variants",
                {"id: 'sil' spelling: 'sil'", "id: 'hello' spelling: 'hello'",
                 "id: 'tomato' spelling: 'tomato' variant: 'en-US.1'"},
                "sil: sil | hello: h @0 . l ou1 | tomato/en-US.1: t @0 . m a1 . t ou0", ""},
               // A missing variant takes the default pronunciation instead of
               // dropping the word.
               {"a missing variant",
                {"id: 'tomato' spelling: 'tomato' variant: 'en-US.7'"},
                "tomato/en-US.7: t @0 . m ei1 . t ou0",
                "Requested variant en-US.7 not found in word tomato"},
               // Without a converter an unknown word is the lexicon's silence.
               {"an unknown word", {"id: 'blick' spelling: 'blick'"}, "blick: sil", ""},
               {"an EXL word spelled sil", {"type: EXL spelling: 'sil'"}, "[sil]: sil", ""},
           });
}

// For helloworld the parser rule gives the components hello and world, the lexicon supplies h @0 .
// l ou1 and w er1 l d, and the post-lexical rule joins them into one string of three syllables.
// The word keeps its own id, since no single component can replace it.
TEST_F(PronounceGrmTest, ParserAndPostLexicalRules) {
  PronounceGrm algorithm;
  // InitPronounce takes a mutable manager, while the resource manager hands out const pointers,
  // hence the cast.
  ASSERT_TRUE(
      algorithm.InitPronounce(phonology_, lexicon_, nullptr, const_cast<GrmManager*>(grm_), true));
  // The variant 1 from tomato|1 becomes en-US.1 and selects m a1, while x2 is kept as written, is
  // not found and falls back to m ei1. A word three on its own is rewritten to LEFT but has
  // nothing to its left, so the run succeeds with no words. The two bad parser outputs differ:
  // text that does not parse leaves junk unchanged, but an empty output for hollow fails the run.
  RunCases(
      algorithm,
      {
          {"a split word joined again after the lexicon: the id is its spelling",
           {"id: 'helloworld' spelling: 'helloworld'"}, "helloworld: h @0 . l ou1 . w er1 l d",
           ""},
          {"a numeric variant takes the phonology's prefix",
           {"id: 'tomatoish' spelling: 'tomatoish'"}, "tomato[tomatoish]/en-US.1: t @0 . m a1 . t ou0",
           ""},
          {"another variant is taken as it is (missing: the default)",
           {"id: 'tomatox' spelling: 'tomatox'"}, "tomato[tomatox]/x2: t @0 . m ei1 . t ou0", ""},
          {"an unknown first component collapses to the converter of the whole word",
           {"id: 'blickworld' spelling: 'blickworld'"}, "blickworld: sil", ""},
          {"merged left: ids and spellings joined",
           {"id: 'hello' spelling: 'hello'", "id: 'world' spelling: 'world'"},
           "helloworld[hello world]: h @0 . l ou1 . w er1 l d", ""},
          {"merged right",
           {"id: 'three' spelling: 'three'", "id: 'world' spelling: 'world'"},
           "threeworld[three world]: th r i1 . w er1 l d", ""},
          {"a merge without neighbour: the word is removed",
           {"id: 'three' spelling: 'three'"}, "",
           "Couldn't merge wordid three with an empty pronunciation to a sibling"},
          {"a post-lexical rule that does not apply is passed over",
           {"id: 'world' spelling: 'world'"}, "world: w er1 l d",
           "Failed post lexical treatment on: "},
          {"an unparsable phoneme string fails", {"id: 'live_adj' spelling: 'live'"}, nullptr,
           "Could not parse pronunciation l ai1 ai1 for wordid live_adj"},
          {"a parser output that does not parse leaves the word as it was",
           {"id: 'junk' spelling: 'junk'"}, "junk: sil",
           "Failed to parse component { bogus: 1 } resulted by PARSER_MARKUP to the protocol "
           "buffer message"},
          {"a grammar word without components fails", {"id: 'hollow' spelling: 'hollow'"},
           nullptr, "Grammar output has no component for wordid hollow"},
      });
}

// With lexical precedence off, the parser rule sees all the words as one string. The renamed gloop
// takes the id and phonemes of world but keeps its own spelling. The rule for zap turns one word
// into two, which is refused because the output must have as many words as the utterance.
TEST_F(PronounceGrmTest, WholeUtteranceParser) {
  PronounceGrm algorithm;
  ASSERT_TRUE(algorithm.InitPronounce(phonology_, lexicon_, nullptr, const_cast<GrmManager*>(grm_),
                                      false));
  RunCases(algorithm,
           {
               {"an unknown word renamed by the grammar",
                {"id: 'gloop' spelling: 'gloop'", "id: 'hello' spelling: 'hello'"},
                "world[gloop]/default: w er1 l d | hello: h @0 . l ou1", ""},
               {"another word count fails", {"id: 'zap' spelling: 'zap'"}, nullptr,
                "Parse grammar outputs a different number of words than the utterance"},
           });
}

TEST_F(PronounceGrmTest, StageAndBuilder) {
  const std::string stages =
      "stream { name: 'tokenize' classname: 'TokenizeAndClassifyGrmStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'"
      "    tokenize_and_classify_grm_algo_ref: 'tokenizer' } } }"
      "stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }"
      "stream { name: 'pronounce' classname: 'PronounceGrmStream' params {"
      "  [speech.tts.ResourceReferenceParams.id] { phonology_ref: 'phonology'"
      "    pronounce_grm_algo_ref: 'pronounce_grm' } } }"
      "connect { from: 'tokenize' to: 'verbalize' } connect { from: 'verbalize' to: 'pronounce' }";
  // Unlike the cases above, this run uses the PronounceGrm made by the registered builder and
  // fetched by the stream through its reference.
  Utterance utterance;
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(front_end_.Run("say { text: 'hello world' }", "pronounce", &utterance, stages).ok())
      << capture.Text();
  // The words hello and world stay separate here, although the post-lexical grammar has a merge
  // for them. Its key covers exactly those two words, and this utterance also has a silence at
  // each end.
  EXPECT_EQ(Pronunciations(utterance),
            "sil[]/en-US.0: sil | hello/en-US.0: h @0 . l ou1 | world/en-US.0: w er1 l d | "
            "sil[]/en-US.0: sil");

  // A grammar without "COMPOUND" cannot make the compound algorithm.
  file::ScratchDir other;
  // A second scratch directory keeps this archive from overwriting the pronounce.far that the
  // fixture's front end was built from. The status comes from the compound builder, whose failed
  // initialisation becomes an error of the whole front end.
  textnorm_testing::FrontEnd broken(
      "", Resources(other, grammar_testing::STTableBytes(
                               {{"PARSER_MARKUP", FstBytes(StringMapRule({}, false))}})));
  EXPECT_EQ(broken.status().code(), speech::TTS_RUNTIME_ERROR);
  EXPECT_EQ(std::string(broken.status().message()), "Failed to initialize data!");
}

// The words have a spelling but no id. When a compound is found the id is set to the spelling, so
// helloworld prints without brackets; when the word goes to the converter the id stays empty and
// it prints as [threeworld].
TEST_F(PronounceGrmTest, GrammarCompounds) {
  CompoundPronounceGrm algorithm;
  TextnormParams params;
  ASSERT_TRUE(algorithm.InitPronounce(params, grm_, phonology_, lexicon_, nullptr));
  // For worldhello both halves are in the lexicon, but the grammar has no entry for them in that
  // order, so the rewrite itself fails. For threeworld the rewrite succeeds and the parsing of its
  // output fails. Either way Run still returns true, with silence as the pronunciation.
  const struct {
    const char* what;
    const char* word;
    const char* pronunciations;
    const char* log;
  } cases[] = {
      {"rewritten by the grammar", "spelling: 'helloworld'",
       "helloworld: h @0 . l ou1 . w er0 l d", "LinearLseqRanker"},
      {"an output that is no pronunciation goes to the converter", "spelling: 'threeworld'",
       "[threeworld]: sil", "Could not parse compound pronunciation th r i1 i1 ."},
      {"a rewrite failure goes to the converter", "spelling: 'worldhello'", "[worldhello]: sil",
       "Error rewriting pronunciation: w er1 l d / h @0 . l ou1"},
      {"seven bytes are never cut", "spelling: 'hellowo'", "[hellowo]: sil", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Utterance utterance = Words({c.word});
    android_host::ScopedLogCapture capture;
    ASSERT_TRUE(algorithm.Run(&utterance, false));
    EXPECT_EQ(Pronunciations(utterance), c.pronunciations) << capture.Text();
    // The name LinearLseqRanker serves as a marker in the table: the log of that case is not
    // compared.
    if (std::string(c.log) != "LinearLseqRanker") {
      EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    }
  }
  std::string left, right;
  // SegmentCompound returns the pronunciations of the two halves, not their spellings. Joined by a
  // slash they equal the first key of the COMPOUND rule, which ties this result to the rewrite
  // tested above.
  EXPECT_TRUE(algorithm.SegmentCompound("helloworld", &left, &right));
  EXPECT_EQ(left + " / " + right, "h @0 . l ou1 / w er1 l d");
}

}  // namespace
}  // namespace tts
}  // namespace speech
