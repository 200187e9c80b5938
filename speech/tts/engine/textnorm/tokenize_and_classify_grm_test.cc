// Tokenization in its two forms over a string-map tokenizer and a small
// lexicon: where each message goes and at what level, which user lexicon
// marked-up word ids come from, the debug line and diagnostics of the
// engine-core form, and the re-typing of the current Say's tokens only.
#include "speech/tts/engine/textnorm/tokenize_and_classify_grm.h"

#include <memory>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "grammar/manager/testing/grammar_fixtures.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

using form_testing::FormLogs;
using form_testing::ScopedCoreLevel;

const AlgorithmForm kForms[] = {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore};

// A minimal phonology with one consonant, one vowel and the stress levels 0 and 1, which covers
// each pronunciation the lexicons below use ("k e1", "k e0"). The ".+" definitions let ids such as
// "hello_1" and plain spellings such as "theirs" through.
const char kPhonology[] = R"(
  language: "xx" region: "XX" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "e"
  phoneme_def { name: "k" } phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "e" } stress_def { stress: 1 vowels: "e" }
)";

// Each spelling belongs to exactly one word, so a lookup gives a WORD with its id and not a
// HOMOGRAPH: the letters "XYZ" are lower-cased to "xyz", which finds "xyz_1". A second word
// spelled "hello" or "xyz" would change the ids that the cases below expect.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "hello_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "hello" } c: "" }
w { id: "xyz_1" p { id: "xx-XX.0" v: "k e1" } s { id: "xx.0" v: "xyz" } c: "" }
)";

// A word that only the module-system utterance's user lexicon knows.
const char kUserLexicon[] = R"(header: "CombinedLexicon"
w { id: "theirs" p { id: "xx-XX.0" v: "k e0" } s { id: "xx.0" v: "theirs" } c: "" }
)";

// The sentence's own entries (what the pipeline form reads).
const char kSentenceEntries[] = R"(
entry { id: "mine" p { id: "xx-XX.0" v: "k e0" } s { id: "xx.0" v: "mine" } c: "" }
)";

// Owns all that a tokenizer borrows: lexicon, converter and grammar manager. Three sources of word
// ids are kept apart, each with an id the others lack: "hello_1" in the lexicon, "theirs" in the
// user lexicon and "mine" in the sentence's entries. A case can therefore tell from one id which
// source was read.
class TokenizeAndClassifyGrmTest : public ::testing::Test {
 protected:
  // The phonology is set up first because LoadLexicon takes the legal vowels from it.
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(kPhonology)));
    LoadLexicon(kLexicon, &lexicon_);
    LoadLexicon(kUserLexicon, &user_lexicon_);
    // "hello", letters "XYZ", a token with an unknown field, and spaces.
    grm_.AddFst(kRequiredFstName,
                new nlp_fst::StdVectorFst(grammar_testing::StringMapRule(
                    {{"hello", "tokens { name: \"hello\" } "},
                     {"XYZ", "tokens { letters: \"XYZ\" } "},
                     {"bad", "tokens { foo: x } "},
                     {" ", ""}},
                    true)));
  }

  // An ASSERT in this helper ends only the helper and marks the test as failed; SetUp itself goes
  // on to its next statement. The legal vowels are set before Load, so that they are in place when
  // the entries are read.
  void LoadLexicon(const char* text, FlexibleLexicon* lexicon) {
    LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &proto));
    lexicon->set_legal_vowels(phonology_.legal_vowels());
    ASSERT_TRUE(lexicon->Load(proto));
  }

  // A tokenizer of `form` over the fixture grammar.
  std::unique_ptr<TokenizeAndClassifyGrm> Tokenizer(AlgorithmForm form) {
    // The tokenizer keeps pointers into the fixture, so it must not outlive the test body. The
    // form is set before initialisation, since setup also writes messages and these go to the log
    // of the form.
    std::unique_ptr<TokenizeAndClassifyGrm> tokenizer(new TokenizeAndClassifyGrm);
    tokenizer->set_form(form);
    EXPECT_EQ(tokenizer->form(), form);
    EXPECT_TRUE(tokenizer->InitAndUpdateGrm(TextnormParams(), phonology_.definitions(),
                                            &converter_, &lexicon_, &grm_));
    return tokenizer;
  }

  // An utterance whose sentence is `sentence` (text format) with the
  // fixture's entries.
  static Utterance MakeUtterance(const std::string& sentence) {
    Utterance utterance;
    // The entries are appended to the text before parsing, so `sentence` must consist of complete
    // top-level fields, such as "say { ... }". Text format takes the joined string as one message.
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(sentence + kSentenceEntries,
                                                              utterance.mutable_sentence()));
    return utterance;
  }

  // gtest builds a new fixture for each TEST_F, so a rule that one test replaces in grm_ does not
  // reach another test.
  Phonology phonology_;
  FlexibleLexicon lexicon_;
  FlexibleLexicon user_lexicon_;
  Utf8CaseConverter converter_{"xx"};
  GrmManager grm_;
};

// The word ids (else names) of the tokens between the two phrase tokens.
std::string Tokens(const Utterance& utterance) {
  std::string text;
  const auto& tokens = utterance.linguistic().tokens();
  // Skips the first and last token, the phrase tokens that Run puts around the list. Writing the
  // bound as i + 1 < size gives an empty string for lists of zero, one or two tokens.
  for (int i = 1; i + 1 < tokens.size(); ++i) {
    if (!text.empty()) text += ' ';
    const Token& token = tokens.Get(i);
    text += token.has_wordid() ? token.wordid() : token.name();
    // A token that is still letters has neither id nor name here, so it prints as "(letters XYZ)".
    // A re-typed one prints as plain "xyz_1", which also shows that its letters field is gone.
    if (token.has_letters()) text += "(letters " + token.letters() + ")";
  }
  return text;
}

// Each input runs through both forms where they should agree, and with opposite outcomes where
// they differ: 'theirs' fails in the pipeline and passes in the engine core, 'mine' the other way
// round. The extra spaces in '  hello_1  mine ' check that empty pieces between ids make no
// tokens.
TEST_F(TokenizeAndClassifyGrmTest, EachFormHasItsUserLexiconAndItsMessages) {
  const struct {
    const char* what;
    AlgorithmForm form;
    const char* sentence;
    bool ok;
    const char* tokens;  // after a success
    const char* log;     // an ERROR line of the form's log after a failure
  } kCases[] = {
      {"a text the grammar rejects", AlgorithmForm::kPipeline, "say { text: 'zzz' }", false, "",
       "Failed to tokenize input: [zzz]"},
      {"a text the grammar rejects", AlgorithmForm::kEngineCore, "say { text: 'zzz' }", false, "",
       "Failed to tokenize input: [zzz]"},
      {"a grammar output that does not parse", AlgorithmForm::kPipeline, "say { text: 'bad' }",
       false, "", "Error in reading token string."},
      {"a grammar output that does not parse", AlgorithmForm::kEngineCore,
       "say { text: 'bad' }", false, "", "Error in reading token string."},
      {"the parser reports in the same log", AlgorithmForm::kEngineCore, "say { text: 'bad' }",
       false, "", "Unknown field: [foo]"},
      {"an unknown word id", AlgorithmForm::kPipeline, "say { words: 'hello_1 nope' }", false, "",
       "Wordid nope (specified via markup) not in lexicon"},
      {"an unknown word id", AlgorithmForm::kEngineCore, "say { words: 'hello_1 nope' }", false, "",
       "Wordid nope (specified via markup) not in lexicon"},
      {"an unknown variant", AlgorithmForm::kPipeline,
       "say { word_sequence { id: 'hello_1' variant: 'v9' } }", false, "",
       "Variant v9 of word hello_1 (from markup) not in lexicon"},
      {"an unknown variant", AlgorithmForm::kEngineCore,
       "say { word_sequence { id: 'hello_1' variant: 'v9' } }", false, "",
       "Variant v9 of word hello_1 (from markup) not in lexicon"},
      {"a Say without a class", AlgorithmForm::kPipeline, "say { }", false, "",
       "Unknown semiotic class in Say proto."},
      {"a Say without a class", AlgorithmForm::kEngineCore, "say { }", false, "",
       "Unknown semiotic class in Say proto."},
      // Where marked-up word ids come from besides the lexicon.
      {"the pipeline reads the sentence's entries", AlgorithmForm::kPipeline,
       "say { words: '  hello_1  mine ' }", true, "hello_1 mine", ""},
      {"the pipeline does not read the user lexicon", AlgorithmForm::kPipeline,
       "say { words: 'theirs' }", false, "", "Wordid theirs (specified via markup) not in lexicon"},
      {"the engine core reads the user lexicon", AlgorithmForm::kEngineCore,
       "say { words: '  hello_1  theirs ' }", true, "hello_1 theirs", ""},
      {"the engine core does not read the sentence's entries", AlgorithmForm::kEngineCore,
       "say { words: 'mine' }", false, "", "Wordid mine (specified via markup) not in lexicon"},
      // Letters the grammar writes for this Say become the lexicon's word;
      // letters from an earlier Say's markup stay letters in both forms.
      {"only the current Say's tokens are re-typed", AlgorithmForm::kPipeline,
       "say { letters: 'XYZ' } say { text: 'XYZ hello' }", true,
       "(letters XYZ) xyz_1 hello_1", ""},
      {"only the current Say's tokens are re-typed", AlgorithmForm::kEngineCore,
       "say { letters: 'XYZ' } say { text: 'XYZ hello' }", true,
       "(letters XYZ) xyz_1 hello_1", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TokenizeAndClassifyGrm> tokenizer = Tokenizer(c.form);
    Utterance utterance = MakeUtterance(c.sentence);
    FormLogs logs;
    // The user lexicon is passed in both forms on purpose: the pipeline case with 'theirs' proves
    // that the argument is ignored there, which leaving it out could not show.
    EXPECT_EQ(tokenizer->Run(&utterance, false, &user_lexicon_), c.ok) << logs.Text();
    if (c.ok) {
      EXPECT_EQ(Tokens(utterance), c.tokens);
    } else {
      // The message must be in the log of the case's own form and at ERROR level. Two engine-core
      // cases share the sentence 'bad' and expect different lines, so one failure may write more
      // than one line to that log.
      EXPECT_TRUE(logs.Only(c.form, "ERROR", c.log)) << logs.Text();
    }
  }
}

// Diagnostics are requested in all cases, so their absence in the engine core comes from the form
// and not from the argument. The two engine-core cases differ just in the logger's threshold,
// which decides whether the debug line appears.
TEST_F(TokenizeAndClassifyGrmTest, TheEngineCoreWritesTheTokenListAsADebugLineAndNoDiagnostics) {
  const struct {
    AlgorithmForm form;
    sonel::LogLevel threshold;
    bool debug_line;
    bool diagnostics;
  } kCases[] = {
      // The pipeline writes its list only with the flag v, which stays 0.
      {AlgorithmForm::kPipeline, sonel::LOG_LEVEL_DEBUG, false, true},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_DEBUG, true, false},
      {AlgorithmForm::kEngineCore, sonel::LOG_LEVEL_INFO, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    const std::unique_ptr<TokenizeAndClassifyGrm> tokenizer = Tokenizer(c.form);
    Utterance utterance = MakeUtterance("say { text: 'hello' }");
    // The threshold has to be in place before Run, because the tokenizer writes the list only if
    // the logger admits debug lines at that moment.
    ScopedCoreLevel level(c.threshold);
    FormLogs logs;
    ASSERT_TRUE(tokenizer->Run(&utterance, true));
    EXPECT_EQ(logs.Has(AlgorithmForm::kEngineCore, "DEBUG", "Tokenize: Tokens\n"), c.debug_line)
        << logs.Text();
    EXPECT_FALSE(logs.Mentions(AlgorithmForm::kPipeline, "Tokenize: Tokens")) << logs.Text();
    EXPECT_EQ(utterance.diagnostics().textnorm().stream_diagnostics_size() > 0, c.diagnostics);
  }
}

// Records the pieces a long text is tokenized in.
class PieceRecorder : public TokenizeAndClassifyGrm {
 public:
  // TokenizeTextInPieces calls this virtual method for each piece, so the override sees the exact
  // cuts and then lets the base class make the real tokens.
  bool TokenizeText(const std::string& text, Utterance* utterance,
                    TextnormDiagnostics* diagnostics) const override {
    pieces.push_back(text);
    return TokenizeAndClassifyGrm::TokenizeText(text, utterance, diagnostics);
  }
  // Mutable because TokenizeText is const. It grows with every call, direct ones included.
  mutable std::vector<std::string> pieces;
};

// A long text goes through the rules in bounded pieces that end after a
// sentence end where there is one, else at a space; a run without spaces
// stays whole. The tokens are those of the whole text.
TEST_F(TokenizeAndClassifyGrmTest, LongTextsAreTokenizedInBoundedPieces) {
  // All three long texts exceed the limit of 2048 bytes: 300 * 7 = 2100 for the sentences, 360 * 6
  // = 2160 for the words, and 2100 for the run. At most 292 whole sentences (2044 bytes) or 341
  // words (2046 bytes) fit in one piece, so two pieces are needed. The run offers no place to cut
  // and stays one piece above the limit.
  std::string sentences, words;
  for (int i = 0; i < 300; ++i) sentences += "hello. ";
  for (int i = 0; i < 360; ++i) words += "hello ";
  const std::string run(2100, 'x');
  const struct {
    const char* what;
    std::string text;
    // Zero in the cases with a single piece, which have no inner piece to compare it with.
    char piece_end;  // the last byte before each inner piece's final space
    size_t pieces;
  } kCases[] = {{"sentences", sentences, '.', 2}, {"words", words, 'o', 2},
                {"a run without spaces", run, 0, 1}, {"a short text", "hello", 0, 1}};
  // A NUL byte separates two words instead of joining them.
  {
    PieceRecorder tokenizer;
    ASSERT_TRUE(tokenizer.InitAndUpdateGrm(TextnormParams(), phonology_.definitions(),
                                           &converter_, &lexicon_, &grm_));
    Utterance utterance;
    // The length 11 (5 + 1 + 5) is given because a string built from the bare literal would end at
    // the NUL. The count is 2, with no phrase tokens, since those are added by Run and not by this
    // method.
    ASSERT_TRUE(tokenizer.TokenizeTextInPieces(std::string("hello\0hello", 11), &utterance,
                                               nullptr));
    EXPECT_EQ(utterance.linguistic().tokens_size(), 2);
  }
  // Replaces the fixture's rule, so it must come after the NUL block, which uses the old one, and
  // before the tokenizers below are initialised. The new map adds "." and "x", without which the
  // sentences and the run would be rejected.
  grm_.AddFst(kRequiredFstName,
              new nlp_fst::StdVectorFst(grammar_testing::StringMapRule(
                  {{"hello", "tokens { name: \"hello\" } "},
                   {".", "tokens { name: \".\" } "},
                   {"x", "tokens { letters: \"x\" } "},
                   {" ", ""}},
                  true)));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    PieceRecorder tokenizer;
    ASSERT_TRUE(tokenizer.InitAndUpdateGrm(TextnormParams(), phonology_.definitions(),
                                           &converter_, &lexicon_, &grm_));
    Utterance utterance;
    ASSERT_TRUE(tokenizer.TokenizeTextInPieces(c.text, &utterance, nullptr));
    EXPECT_EQ(tokenizer.pieces.size(), c.pieces);
    std::string joined;
    for (size_t i = 0; i < tokenizer.pieces.size(); ++i) {
      const std::string& piece = tokenizer.pieces[i];
      joined += piece;
      // The last piece is exempt: it holds what remains, and for the run it is the whole text of
      // 2100 bytes.
      if (i + 1 < tokenizer.pieces.size()) {
        EXPECT_LE(piece.size(), TokenizeAndClassifyGrm::kMaxPieceBytes);
        // Ends the test before size() - 2 below could wrap around on a shorter piece.
        ASSERT_GE(piece.size(), 2u);
        EXPECT_EQ(piece.back(), ' ');
        EXPECT_EQ(piece[piece.size() - 2], c.piece_end);
      }
    }
    // The cuts lose, repeat and reorder no byte, and the separating space stays with the piece
    // before it.
    EXPECT_EQ(joined, c.text);
    Utterance whole;
    // This call also records into pieces, so it must follow the checks on them.
    ASSERT_TRUE(tokenizer.TokenizeText(c.text, &whole, nullptr));
    EXPECT_EQ(utterance.linguistic().tokens_size(), whole.linguistic().tokens_size());
  }
}

// Covers three causes of failed setup in both forms: a manager without the required rule, a
// configured rule that the manager lacks, and no manager. In the first the two forms word the
// message differently, with the rule name in quotes or in brackets.
TEST_F(TokenizeAndClassifyGrmTest, SetupFailuresGoToTheLogOfTheForm) {
  GrmManager other;
  other.AddFst("OTHER", new nlp_fst::StdVectorFst(grammar_testing::ByteRule({})));
  TextnormParams missing_rule;
  // Paired with grm_, which does hold the required rule, so setup fails on the configured name
  // "NOPE" and not on the required one.
  missing_rule.add_tokenization_rule()->set_name("NOPE");
  const struct {
    AlgorithmForm form;
    GrmManager* grm;
    const TextnormParams params;
    const char* log;
  } kCases[] = {
      {AlgorithmForm::kPipeline, &other, TextnormParams(),
       "Grammar must contain FST \"TOKENIZE_AND_CLASSIFY\""},
      {AlgorithmForm::kEngineCore, &other, TextnormParams(),
       "Grammar must contain FST [TOKENIZE_AND_CLASSIFY]"},
      {AlgorithmForm::kPipeline, &grm_, missing_rule, "Grammar doesn't contain required rule NOPE"},
      {AlgorithmForm::kEngineCore, &grm_, missing_rule,
       "Grammar doesn't contain required rule NOPE"},
      {AlgorithmForm::kPipeline, nullptr, TextnormParams(), "No grammar manager supplied!"},
      {AlgorithmForm::kEngineCore, nullptr, TextnormParams(), "No grammar manager supplied!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.log);
    // Built directly, because the fixture's Tokenizer() expects initialisation to succeed.
    TokenizeAndClassifyGrm tokenizer;
    tokenizer.set_form(c.form);
    FormLogs logs;
    EXPECT_FALSE(tokenizer.InitAndUpdateGrm(c.params, phonology_.definitions(), &converter_,
                                            &lexicon_, c.grm));
    EXPECT_TRUE(logs.Only(c.form, "ERROR", c.log)) << logs.Text();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
