// The word-level resolver over small utterances: every resolution step, its
// order, the silence rules, the morphological analyses (with the lowered
// base form and an analysis list shorter than the token's pieces), the
// grouping of the definitions, and what the engine-core form does
// differently.
#include "speech/tts/engine/textnorm/homograph_resolution/resolve_homographs_simple.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>
#include <vector>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/textnorm/form_test_util.h"

namespace speech {
namespace tts {
namespace {

const char kDefinitions[] = R"(
  definition { spelling: "record" wordid: "record_v" follow_word: "to" stop_word: "not"
               morphosyntactic_features: "record~~POS=VERB" }
  definition { spelling: "record" wordid: "record_n" before_semclass: "cardinal" }
  definition { spelling: "record" wordid: "record_x" context { pattern: "off  the record" }
               text: "RECORD" }
  definition { spelling: "record" wordid: "record_y"
               context { pattern: "play record" full_match_only: true }
               context { pattern: "record player" index: 0 } }
  definition { spelling: "lead" wordid: "lead_v" sentence_initial: true }
  definition { spelling: "lead" wordid: "lead_n" is_default: true follow_semclass: "ordinal" }
  definition { spelling: "lives" wordid: "lives_v" follow_proper: true }
  definition { spelling: "lives" wordid: "lives_n" is_default: true }
  definition { spelling: "lives" wordid: "lives_late" is_default: true }
  definition { spelling: "solo" wordid: "solo_1" sentence_final: true }
)";

// An utterance of one token per word: "name" is a WORD, "*name" the
// HOMOGRAPH to resolve, "name/cardinal" and "name/ordinal" semiotic-class
// tokens, "sil" a silence word. Spellings are the lower-cased names.
Utterance MakeUtterance(const std::string& description) {
  Utterance utterance;
  LinguisticStructure* structure = utterance.mutable_linguistic();
  std::istringstream in(description);
  std::string item;
  while (in >> item) {
    Word* word = structure->add_words();
    if (item == "sil") {
      word->set_id("sil");
      continue;
    }
    Token* token = structure->add_tokens();
    token->set_type(Token::WORD);
    word->set_type(Word::WORD);
    if (item[0] == '*') {
      item = item.substr(1);
      token->set_type(Token::HOMOGRAPH);
      word->set_type(Word::HOMOGRAPH);
    }
    const size_t slash = item.find('/');
    if (slash != std::string::npos) {
      token->set_type(Token::SEMIOTIC_CLASS);
      if (item.substr(slash + 1) == "cardinal") token->mutable_cardinal()->set_integer("3");
      if (item.substr(slash + 1) == "ordinal") token->mutable_ordinal()->set_integer("3");
      item = item.substr(0, slash);
    }
    token->set_name(item);
    std::string spelling;
    for (char c : item) spelling.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    word->set_spelling(spelling);
    word->mutable_links()->set_parent(structure->tokens_size() - 1);
  }
  return utterance;
}

// The ids of the HOMOGRAPH words ("-" for none), space-separated.
std::string HomographIds(const Utterance& utterance) {
  std::string ids;
  for (const Word& word : utterance.linguistic().words()) {
    if (word.type() != Word::HOMOGRAPH) continue;
    if (!ids.empty()) ids += ' ';
    ids += word.has_id() ? word.id() : "-";
  }
  return ids;
}

class ResolveHomographsSimpleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HomographDefinitions definitions;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
    HomographMap map;
    ASSERT_TRUE(ResolveHomographsSimple::ExtractHomographMap(definitions, &map));
    ASSERT_TRUE(resolver_.Init(map, &converter_));
  }

  std::string Resolve(Utterance utterance, std::string* log = nullptr) {
    android_host::ScopedLogCapture capture;
    EXPECT_TRUE(resolver_.Run(&utterance));
    if (log != nullptr) *log = capture.Text();
    return HomographIds(utterance);
  }

  Utf8CaseConverter converter_{"en"};
  ResolveHomographsSimple resolver_;
};

TEST_F(ResolveHomographsSimpleTest, Steps) {
  struct Case {
    const char* words;
    const char* ids;
  } cases[] = {
      {"to *record", "record_v"},                       // follow_word
      {"to not *record", "record_v"},                   // stop word stepped over
      {"*record 3/cardinal", "record_n"},               // before_semclass
      {"*record sil 3/cardinal", "record_n"},           // one silence stepped over
      {"off the *record", "record_x"},                  // context, found position
      {"*record player now", "record_y"},               // context with index
      {"sil play *record sil", "record_y"},             // full match
      {"sil so *RECORD", "record_x"},                   // text of the token
      {"*lead", "lead_v"},                              // sentence initial
      {"sil *lead", "lead_v"},                          // silence is no word
      {"3/ordinal *lead", "lead_n"},                    // follow_semclass before position
      {"the *lead", "lead_n"},                          // default
      {"Smith *lives", "lives_v"},                      // follow_proper
      {"smith *lives", "lives_n"},                      // first default
      {"SMith *lives", "lives_n"},                      // second capital: not proper
      {"*solo is here", "solo_1"},                      // only definition, no condition
      {"*record *lead *lives", "record_v lead_n lives_n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(MakeUtterance(c.words)), c.ids) << c.words;
  }
}

TEST_F(ResolveHomographsSimpleTest, FirstDefinitionWithoutDefault) {
  std::string log;
  EXPECT_EQ(Resolve(MakeUtterance("a *record"), &log), "record_v");
  EXPECT_NE(log.find("No default set for homograph [record]"), std::string::npos) << log;
  // Full match fails on any other non-silence word.
  EXPECT_EQ(Resolve(MakeUtterance("sil play *record now sil")), "record_v");
}

TEST_F(ResolveHomographsSimpleTest, LeavesOthersAlone) {
  Utterance utterance = MakeUtterance("*record record");
  utterance.mutable_linguistic()->mutable_words(0)->set_id("kept");
  android_host::ScopedLogCapture capture;
  ASSERT_TRUE(resolver_.Run(&utterance));
  EXPECT_EQ(utterance.linguistic().words(0).id(), "kept");
  EXPECT_FALSE(utterance.linguistic().words(1).has_id());
  // An unknown spelling is logged and stays without id.
  std::string log;
  EXPECT_EQ(Resolve(MakeUtterance("*blick"), &log), "-");
  EXPECT_NE(log.find("No homograph resolution rules found for [blick]"), std::string::npos);
  EXPECT_NE(log.find("Failed to resolve homograph [blick]."), std::string::npos);
}

TEST_F(ResolveHomographsSimpleTest, Morphosyntax) {
  // One token "big Record" of two words with two analyses: the second word
  // reads the second analysis, matched only with its base form lowered.
  Utterance utterance = MakeUtterance("a *record");
  LinguisticStructure* structure = utterance.mutable_linguistic();
  Token* token = structure->mutable_tokens(1);
  token->set_name("big record");
  token->mutable_syntax()->add_ondrima_analyzer_features("big~~POS=ADJ");
  token->mutable_syntax()->add_ondrima_analyzer_features("Record~~POS=VERB");
  structure->mutable_words(0)->mutable_links()->set_parent(1);
  EXPECT_EQ(Resolve(utterance), "record_v");

  // A word placed beyond the analyses has none: the step does not apply,
  // and the semiotic class decides.
  utterance = MakeUtterance("*record 3/cardinal");
  token = utterance.mutable_linguistic()->mutable_tokens(0);
  token->set_name("big record");
  token->mutable_syntax()->add_ondrima_analyzer_features("record~~POS=VERB");
  EXPECT_EQ(Resolve(utterance), "record_n");
  // "record" is no piece of "big Record": the first analysis is used.
  token->set_name("big Record");
  EXPECT_EQ(Resolve(utterance), "record_v");

  // A malformed analysis is tried unchanged, with a warning.
  token->mutable_syntax()->clear_ondrima_analyzer_features();
  token->mutable_syntax()->add_ondrima_analyzer_features("a~~b~~POS=X");
  std::string log;
  EXPECT_EQ(Resolve(utterance, &log), "record_n");
  EXPECT_NE(log.find("Cannot lowercase base form from a~~b~~POS=X"), std::string::npos) << log;
}

TEST(HomographMapTest, GroupsInFileOrder) {
  HomographDefinitions definitions;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
  HomographMap map;
  ASSERT_TRUE(ResolveHomographsSimple::ExtractHomographMap(HomographDefinitions(), &map));
  EXPECT_TRUE(map.empty());
  ASSERT_TRUE(ResolveHomographsSimple::ExtractHomographMap(definitions, &map));
  ASSERT_EQ(map.size(), 4u);
  ASSERT_EQ(map["record"].size(), 4u);
  EXPECT_EQ(map["record"][2].wordid(), "record_x");
  // A second extraction grows the lists.
  ASSERT_TRUE(ResolveHomographsSimple::ExtractHomographMap(definitions, &map));
  EXPECT_EQ(map["lives"].size(), 6u);
}

TEST(HomographMapTest, RequiredFields) {
  HomographDefinitions definitions;
  google::protobuf::TextFormat::Parser parser;
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(parser.ParseFromString("definition { spelling: 'a' }", &definitions));
  EXPECT_FALSE(parser.ParseFromString("definition { wordid: 'a' }", &definitions));
  EXPECT_FALSE(parser.ParseFromString(
      "definition { spelling: 'a' wordid: 'a' context { index: 1 } }", &definitions));
}

TEST(HomographMapTest, ProperNames) {
  struct Case {
    const char* name;
    Token::Type type;
    bool proper;
  } cases[] = {
      {"Smith", Token::WORD, true},      {"Ab", Token::HOMOGRAPH, true},
      {"Xq", Token::EXL, true},          {"A", Token::WORD, false},
      {"SmIth", Token::WORD, false},     {"smith", Token::WORD, false},
      {"Smith", Token::PUNCT, false},    {"Smith", Token::SEMIOTIC_CLASS, false},
      {"\xc3\x89mile", Token::WORD, false},
  };
  for (const Case& c : cases) {
    Token token;
    token.set_name(c.name);
    token.set_type(c.type);
    EXPECT_EQ(ResolveHomographsSimple::IsProper(token), c.proper) << c.name;
  }
}

// The same data in both forms.
const char kFormDefinitions[] = R"(
  definition { spelling: "record" wordid: "record_v"
               morphosyntactic_features: "record~~POS=VERB" }
  definition { spelling: "record" wordid: "record_n" before_semclass: "cardinal" }
  definition { spelling: "record" wordid: "record_x" context { pattern: "off  the record" } }
  definition { spelling: "wind" wordid: "wind_a" context { pattern: "a b" } }
  definition { spelling: "wind" wordid: "wind_b" is_default: true }
)";

TEST(ResolveHomographsSimpleFormTest, EachFormReadsAndLogsItsOwnWay) {
  HomographDefinitions definitions;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kFormDefinitions, &definitions));
  HomographMap map;
  ASSERT_TRUE(ResolveHomographsSimple::ExtractHomographMap(definitions, &map));
  Utf8CaseConverter converter("en");
  ResolveHomographsSimple pipeline;
  ResolveHomographsSimple core;
  core.set_form(AlgorithmForm::kEngineCore);
  EXPECT_EQ(pipeline.form(), AlgorithmForm::kPipeline);
  ASSERT_TRUE(pipeline.Init(map, &converter));
  ASSERT_TRUE(core.Init(map, &converter));

  const AlgorithmForm kPipeline = AlgorithmForm::kPipeline;
  const AlgorithmForm kCore = AlgorithmForm::kEngineCore;
  struct Case {
    AlgorithmForm form;
    const char* words;     // as MakeUtterance; "_" is a word with an empty spelling
    const char* analysis;  // of the homograph's token; "" for none
    const char* ids;
    const char* log;       // a line of the form's own logger; "" for none
  } cases[] = {
      // The messages, at the same levels in both loggers.
      {kPipeline, "the *record", "", "record_v",
       "WARNING: No default set for homograph [record]"},
      {kCore, "the *record", "", "record_v", "WARNING: No default set for homograph [record]"},
      {kPipeline, "*blick", "", "-", "ERROR: No homograph resolution rules found for [blick]"},
      {kCore, "*blick", "", "-", "ERROR: No homograph resolution rules found for [blick]"},
      {kPipeline, "*blick", "", "-", "WARNING: Failed to resolve homograph [blick]."},
      {kCore, "*blick", "", "-", "WARNING: Failed to resolve homograph [blick]."},
      {kPipeline, "a *wind", "", "wind_b", "WARNING: Could not find homograph [wind] in phrase"},
      {kCore, "a *wind", "", "wind_b", "WARNING: Could not find homograph [wind] in phrase"},
      // The analysis decides first, before the semiotic class after it; the
      // engine core says so in a debug line.
      {kPipeline, "*record 3/cardinal", "Record~~POS=VERB", "record_v", ""},
      {kCore, "*record 3/cardinal", "Record~~POS=VERB", "record_v",
       "DEBUG: Features record~~POS=VERB for word record found. Set word id to record_v"},
      {kPipeline, "*record 3/cardinal", "a~~b~~POS=X", "record_n",
       "WARNING: Cannot lowercase base form from a~~b~~POS=X"},
      {kCore, "*record 3/cardinal", "a~~b~~POS=X", "record_n",
       "WARNING: Cannot lowercase base form from a~~b~~POS=X"},
      // The engine core keeps the empty piece between the two spaces of
      // "off  the record", which only a word with an empty spelling matches.
      {kPipeline, "off the *record", "", "record_x", ""},
      {kCore, "off the *record", "", "record_v", ""},
      {kPipeline, "off _ the *record", "", "record_v", ""},
      {kCore, "off _ the *record", "", "record_x", ""},
  };
  const sonel::LogLevel saved = sonel::Logger::GetLevel();
  sonel::Logger::SetLevel(sonel::LOG_LEVEL_DEBUG);
  for (const Case& c : cases) {
    const std::string own = form_testing::FormLogs::Prefix(c.form);
    const std::string other = form_testing::FormLogs::Prefix(c.form == kCore ? kPipeline
                                                                                    : kCore);
    const std::string label = own + c.words + " " + c.analysis;
    Utterance utterance = MakeUtterance(c.words);
    LinguisticStructure* structure = utterance.mutable_linguistic();
    for (Word& word : *structure->mutable_words()) {
      if (word.spelling() == "_") word.set_spelling("");
      if (word.type() == Word::HOMOGRAPH && *c.analysis != '\0') {
        structure->mutable_tokens(word.links().parent())
            ->mutable_syntax()
            ->add_ondrima_analyzer_features(c.analysis);
      }
    }
    form_testing::FormLogs log;
    EXPECT_TRUE((c.form == kCore ? core : pipeline).Run(&utterance));
    EXPECT_EQ(HomographIds(utterance), c.ids) << label;
    if (*c.log != '\0') {
      EXPECT_TRUE(log.Has(own + c.log)) << label << "\n" << log.Text();
      EXPECT_FALSE(log.Has(other + c.log)) << label << "\n" << log.Text();
    }
    // The resolver itself writes only to the form's logger.
    EXPECT_EQ(log.Text().find(other), std::string::npos) << label << "\n" << log.Text();
  }
  sonel::Logger::SetLevel(saved);
}

}  // namespace
}  // namespace tts
}  // namespace speech
