/*
 * Checks ProtobufParser by building small FSTs from strings, parsing them, and comparing the
 * message read and the captured log with what is expected. Path turns a layout string into the
 * linear FST that a parser walks, and ParsePartial turns the expected text into a message for
 * MessageDifferencer. Three tables drive three loops: token sequences, single messages, and the
 * differences between the two forms. Cases that need their own FST, message type or checks are
 * separate tests. Each parse gets a fresh parser, because the reading position lives in the
 * object, and an FST is declared before the parser that points to it so that it is destroyed after
 * it.
 */
#include "speech/tts/engine/textnorm/protobuf_parser.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/descriptor.pb.h"
#include "google/protobuf/dynamic_message.h"
#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/form_test_util.h"
#include "speech/tts/public/semiotic_classes.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// Parses `text` into `message`, required fields allowed to be missing.
bool ParsePartial(const std::string& text, google::protobuf::Message* message) {
  TextFormat::Parser parser;
  // Expected texts also describe messages that a failed parse left half filled, such as a token
  // holding only its links. With partial messages allowed, a false result means that the text
  // itself does not fit the message type, which is a mistake in the table row and not in the
  // parser.
  parser.AllowPartialMessage(true);
  return parser.ParseFromString(text, message);
}

// A linear path written as its output text, where "|x" stands for an arc
// reading the input byte x with an epsilon output and every other byte for
// an arc writing it with an epsilon input.
nlp_fst::StdVectorFst Path(const std::string& layout) {
  // An empty layout gives one state that is both start and final, which is the empty text. For
  // "|3}" the path has two arcs: the first reads '3' and writes nothing, the second reads nothing
  // and writes '}'.
  nlp_fst::StdVectorFst fst;
  int state = fst.AddState();
  fst.SetStart(state);
  for (size_t i = 0; i < layout.size(); ++i) {
    int ilabel = 0;
    // The cast keeps bytes from 0x80 up positive: where char is signed, 0xC3 would otherwise
    // become the label -61 instead of 195.
    int olabel = static_cast<unsigned char>(layout[i]);
    // A '|' that is the last byte has nothing to read after it, so it is written as an ordinary
    // output character. Elsewhere the increment below consumes both bytes of the pair, so a '|'
    // cannot be written in the middle of a layout.
    if (layout[i] == '|' && i + 1 < layout.size()) {
      ilabel = static_cast<unsigned char>(layout[++i]);
      olabel = 0;
    }
    const int next = fst.AddState();
    fst.AddArc(state, nlp_fst::StdArc(ilabel, olabel, nlp_fst::StdArc::Weight::One(), next));
    state = next;
  }
  fst.SetFinal(state, nlp_fst::StdArc::Weight::One());
  return fst;
}

// One parse of a token sequence with the result and log it must give. The flag ok and the log are
// independent: a value that does not convert is logged and skipped while the parse still succeeds.
struct TokensCase {
  const char* what;
  // In the layout "| " is a space of the input that the message text never sees. The multi-byte
  // row shows the offsets: 0xC3 adds nothing, 0xA9 and x add one each, so the first token covers 0
  // to 1; the input space is offset 2; then 0xE2 adds nothing and its two following bytes give 3
  // to 4.
  std::string path;
  bool mark_semiotic;
  // Two rows share one path to show the effect. The first token reads "3,": uncorrected it ends at
  // 1, and the second, which reads no input, starts at 2. Corrected, the comma moves over, so the
  // first ends at 0 and the second spans 1 to 1. Where an input space lies between two tokens they
  // do not touch, and nothing moves.
  bool fix_lookahead;
  // When this is false the tokens column still matters, because tokens read before the failure
  // stay. The token being read at that moment has its links but no start_index or end_index, since
  // spans are filled in only after its message is complete.
  bool ok;
  // The token list after parsing, as a LinguisticStructure in text form.
  const char* tokens;
  // A line the parse must log ("" for none at ERROR or WARNING).
  const char* log;
};

// Many rows read no input at all. Such a token starts at 0 and its last character would be at 0 -
// 1, which the unsigned 32-bit end_index holds as 4294967295. In the row with "name1: x" the label
// ends before the digit, so the value read is "1:" and the x after the space is taken as the next
// label, which no field has.
const TokensCase kTokensCases[] = {
    {"empty text", "", true, true, true, "", ""},
    {"quoted and unquoted names", "tokens { name: Dr. } tokens { name: \"a b\" }", false, false,
     true,
     "tokens { links { own_index: 0 } name: 'Dr.' start_index: 0 end_index: 4294967295 }"
     "tokens { links { own_index: 1 } name: 'a b' start_index: 0 end_index: 4294967295 }",
     ""},
    {"escaped quote and backslash", "tokens { name: \"x\\\"y\\\\z\" }", false, false, true,
     "tokens { links { own_index: 0 } name: 'x\"y\\\\z' start_index: 0 end_index: 4294967295 }",
     ""},
    {"a lone backslash before the closing quote is retried without escapes",
     "tokens { name: \"ab\\\" }", false, false, true,
     "tokens { links { own_index: 0 } name: 'ab' start_index: 0 end_index: 4294967295 }",
     "Failure reading field; will try ignoring backslashes."},
    {"a cardinal named by its input", "tokens { cardinal { integer: 3 |3} }", true, true, true,
     "tokens { links { own_index: 0 } cardinal { integer: '3' } name: '3' type: SEMIOTIC_CLASS "
     "start_index: 0 end_index: 0 }",
     ""},
    {"without mark_semiotic the type stays unset", "tokens { cardinal { integer: 3 |3} }", false,
     true, true,
     "tokens { links { own_index: 0 } cardinal { integer: '3' } name: '3' start_index: 0 "
     "end_index: 0 }",
     ""},
    {"spans over spaced input, a named token keeps its name",
     "tokens { |a|b name: \"ab\" }| tokens { |c type: PUNCT } ", false, true, true,
     "tokens { links { own_index: 0 } name: 'ab' start_index: 0 end_index: 1 }"
     "tokens { links { own_index: 1 } name: 'c' type: PUNCT start_index: 3 end_index: 3 }",
     ""},
    {"trailing input spaces are cut from the name and the span",
     "tokens { |a|b| | } tokens { |c } ", false, true, true,
     "tokens { links { own_index: 0 } name: 'ab' start_index: 0 end_index: 1 }"
     "tokens { links { own_index: 1 } name: 'c' start_index: 4 end_index: 4 }",
     ""},
    {"look-ahead: the closing brace one character late moves that character",
     "tokens { |3cardinal { integer: 3 } |, } tokens { name: \",\" } ", true, true, true,
     "tokens { links { own_index: 0 } cardinal { integer: '3' } name: '3' type: SEMIOTIC_CLASS "
     "start_index: 0 end_index: 0 }"
     "tokens { links { own_index: 1 } name: ',' start_index: 1 end_index: 1 }",
     ""},
    {"without the correction the late character stays with the first token",
     "tokens { |3cardinal { integer: 3 } |, } tokens { name: \",\" } ", true, false, true,
     "tokens { links { own_index: 0 } cardinal { integer: '3' } name: '3,' type: SEMIOTIC_CLASS "
     "start_index: 0 end_index: 1 }"
     "tokens { links { own_index: 1 } name: ',' start_index: 2 end_index: 1 }",
     ""},
    {"spans count bytes below 0xC0: two-byte once, three-byte twice",
     "tokens { |\xc3|\xa9|x }| tokens { |\xe2|\x82|\xac } ", false, true, true,
     "tokens { links { own_index: 0 } name: '\xc3\xa9x' start_index: 0 end_index: 1 }"
     "tokens { links { own_index: 1 } name: '\xe2\x82\xac' start_index: 3 end_index: 4 }",
     ""},
    {"a label stops at a digit", "tokens { name1: x }", false, false, false,
     "tokens { links { own_index: 0 } name: '1:' }", "Unknown field: [x]"},
    {"enum by number is unknown", "tokens { type: 5 name: a }", false, false, true,
     "tokens { links { own_index: 0 } name: 'a' start_index: 0 end_index: 4294967295 }",
     "Unknown enumeration value 5"},
    {"an enum value of another enum of the message is unknown",
     "tokens { type: PAUSE_LONG name: a }", false, false, true,
     "tokens { links { own_index: 0 } name: 'a' start_index: 0 end_index: 4294967295 }",
     "Unknown enumeration value PAUSE_LONG"},
    {"an unsigned field is skipped", "tokens { start_index: 7 name: a }", false, false, true,
     "tokens { links { own_index: 0 } name: 'a' start_index: 0 end_index: 4294967295 }",
     "Unknown field type 3"},
    {"numbers that do not convert are skipped",
     "tokens { pause_duration: x name: a time { hours: 1.5 } money { quantity: q } }", false,
     false, true,
     "tokens { links { own_index: 0 } name: 'a' time { } money { } start_index: 0 "
     "end_index: 4294967295 }",
     "Unable to convert string to int32."},
    {"numbers and bools", "tokens { pause_duration: 0.25 skip: true phrase_break: yes }", false,
     false, true,
     "tokens { links { own_index: 0 } pause_duration: 0.25 skip: true phrase_break: false "
     "name: '' start_index: 0 end_index: 4294967295 }",
     ""},
    {"an unknown field", "tokens { foo: x }", false, false, false,
     "tokens { links { own_index: 0 } }", "Unknown field: [foo]"},
    {"the full input is logged on failure", "|atokens { foo: x }", false, false, false,
     "tokens { links { own_index: 0 } }", "Full input: [tokens { foo: x }]"},
    {"an unknown top-level label", "tokens { } word { }", false, false, false,
     "tokens { links { own_index: 0 } name: '' start_index: 0 end_index: 4294967295 }",
     "Unknown top-level label [word]"},
    {"field_order may not be given", "tokens { cardinal { field_order: x } }", false, false,
     false, "tokens { links { own_index: 0 } cardinal { } }",
     "field_order should not be specified in the input"},
    {"a token message needs its closing brace", "tokens { name: a ", false, false, false,
     "tokens { links { own_index: 0 } name: 'a' }", "Failed to consume field label."},
    {"text after the last token that cannot begin a label is ignored",
     "tokens { name: a } 7 tokens { name: b }", false, false, true,
     "tokens { links { own_index: 0 } name: 'a' start_index: 0 end_index: 4294967295 }", ""},
    {"a quote inside an unquoted value", "tokens { name: ab\"c d\" }", false, false, true,
     "tokens { links { own_index: 0 } name: 'abc d' start_index: 0 end_index: 4294967295 }", ""},
    {"preserve_order records the labels of its level",
     "tokens { cardinal { preserve_order: true integer: 5 } }", false, false, true,
     "tokens { links { own_index: 0 } cardinal { preserve_order: true integer: '5' "
     "field_order: 'preserve_order' field_order: 'integer' } name: '' start_index: 0 "
     "end_index: 4294967295 }",
     ""},
    {"an address reads preserve_order true by default and records its labels",
     "tokens { address { locality: x thoroughfare { name: y } } }", false, false, true,
     "tokens { links { own_index: 0 } address { locality: 'x' thoroughfare { name: 'y' "
     "field_order: 'name' } field_order: 'locality' field_order: 'thoroughfare' } name: '' "
     "start_index: 0 end_index: 4294967295 }",
     ""},
    {"repeated fields append", "tokens { telephone { number_part: 1 number_part: \"23\" } }",
     false, false, true,
     "tokens { links { own_index: 0 } telephone { number_part: '1' number_part: '23' } name: '' "
     "start_index: 0 end_index: 4294967295 }",
     ""},
};

TEST(ProtobufParserTest, Tokens) {
  for (const TokensCase& c : kTokensCases) {
    SCOPED_TRACE(c.what);
    const nlp_fst::StdVectorFst fst = Path(c.path);
    Utterance utterance;
    // The capture has to exist before the parse, since the log is checked afterwards, and a new
    // one for each row keeps lines of earlier rows out of the comparison.
    android_host::ScopedLogCapture capture;
    ProtobufParser parser(&fst);
    EXPECT_EQ(parser.ParseTokensFromFST(&utterance, c.mark_semiotic, c.fix_lookahead), c.ok);
    LinguisticStructure expected;
    // A failed assertion leaves the whole test, so one malformed expected text also keeps the rows
    // after it from running.
    ASSERT_TRUE(ParsePartial(c.tokens, &expected));
    // The comparison tells an unset field from one set to its default. That is why rows spell out
    // start_index: 0, phrase_break: false or name: '' where the parser sets them, and omit fields
    // that it must leave unset.
    EXPECT_TRUE(MessageDifferencer::Equals(expected, utterance.linguistic()))
        << utterance.linguistic().ShortDebugString();
    // A named line only has to occur somewhere in the log, as a failing row logs more than one. A
    // row without a line demands complete silence, so a new message on a path that works breaks
    // it.
    if (*c.log != '\0') {
      EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    } else {
      EXPECT_EQ(capture.Text(), "");
    }
    if (!c.ok) {
      EXPECT_NE(capture.Text().find("Full input: ["), std::string::npos);
    }
  }
}

TEST(ProtobufParserTest, LookaheadTakesTheByteFromAnUnnamedTokenOnly) {
  // The grammar named the first token itself, so its name stays; the moved
  // byte still shortens its span.
  const nlp_fst::StdVectorFst fst = Path("tokens { |a|b name: ab |c} tokens { } ");
  Utterance utterance;
  ProtobufParser parser(&fst);
  ASSERT_TRUE(parser.ParseTokensFromFST(&utterance, false, true));
  // Stops here if a token is missing, because the checks below index both of them.
  ASSERT_EQ(utterance.linguistic().tokens_size(), 2);
  EXPECT_EQ(utterance.linguistic().tokens(0).name(), "ab");
  EXPECT_EQ(utterance.linguistic().tokens(0).end_index(), 1u);
  EXPECT_EQ(utterance.linguistic().tokens(1).name(), "c");
  EXPECT_EQ(utterance.linguistic().tokens(1).start_index(), 2u);
}

// One parse of a whole text as the fields of a single Cardinal, without tokens around it.
struct MessageCase {
  const char* what;
  std::string path;
  // Decides which of the two last columns counts: on success the message is compared and the log
  // must be empty, on failure only the log line is looked for and the partly read message is not
  // examined.
  bool ok;
  const char* cardinal;  // the Cardinal read, in text form
  const char* log;
};

// The first three rows show what ends a value. An unquoted one needs a space or a brace after it,
// so "integer: 12" runs into the end of the text and fails, while a trailing space or a closing
// quote completes it.
const MessageCase kMessageCases[] = {
    {"an unquoted last value at the very end", "integer: 12", false, "",
     "Unexpected EOF while reading field"},
    {"the same with a trailing space", "integer: 12 ", true, "integer: '12'", ""},
    {"the same quoted", "integer: \"12\"", true, "integer: '12'", ""},
    {"a top-level brace ends the message", "integer: 1 } integer: 2 ", true, "integer: '1'", ""},
    {"a quoted value without its closing quote", "integer: \"12", false, "",
     "Unexpected EOF while reading field"},
    {"no label needed at the top level", "", true, "", ""},
    {"preserve_order false records nothing", "preserve_order: false integer: 5 ", true,
     "preserve_order: false integer: '5'", ""},
};

TEST(ProtobufParserTest, Message) {
  for (const MessageCase& c : kMessageCases) {
    SCOPED_TRACE(c.what);
    const nlp_fst::StdVectorFst fst = Path(c.path);
    Cardinal cardinal;
    android_host::ScopedLogCapture capture;
    ProtobufParser parser(&fst);
    EXPECT_EQ(parser.ParseMessageFromFST(&cardinal), c.ok);
    if (c.ok) {
      Cardinal expected;
      ASSERT_TRUE(ParsePartial(c.cardinal, &expected));
      EXPECT_TRUE(MessageDifferencer::Equals(expected, cardinal)) << cardinal.ShortDebugString();
      EXPECT_EQ(capture.Text(), "");
    } else {
      EXPECT_NE(capture.Text().find(c.log), std::string::npos) << capture.Text();
    }
    // Holds for failing rows too: the line with the full input belongs to the parsing of token
    // sequences, and a single message fails without it.
    EXPECT_EQ(capture.Text().find("Full input"), std::string::npos);
  }
}

TEST(ProtobufParserTest, MessageWithoutFieldOrderRefusesPreserveOrder) {
  // A message type with a bool preserve_order and no field_order.
  google::protobuf::FileDescriptorProto file;
  ASSERT_TRUE(TextFormat::ParseFromString(
      "name: 'ordered.proto' package: 'test' syntax: 'proto2' message_type { name: 'Ordered' "
      "field { name: 'preserve_order' number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL } }",
      &file));
  google::protobuf::DescriptorPool pool;
  ASSERT_NE(pool.BuildFile(file), nullptr);
  // The order of declarations matters: the message uses the factory and the factory uses the pool,
  // so they must be destroyed in the reverse order, the message first.
  google::protobuf::DynamicMessageFactory factory(&pool);
  std::unique_ptr<google::protobuf::Message> message(
      factory.GetPrototype(pool.FindMessageTypeByName("test.Ordered"))->New());
  // The trailing space ends the unquoted value. Without it the parse would also fail, but at the
  // end of the text and before preserve_order is ever set.
  const nlp_fst::StdVectorFst fst = Path("preserve_order: true ");
  android_host::ScopedLogCapture capture;
  ProtobufParser parser(&fst);
  EXPECT_FALSE(parser.ParseMessageFromFST(message.get()));
  EXPECT_NE(capture.Text().find("preserve_order requested but no field_order repeated string "
                                "fields"),
            std::string::npos);
}

TEST(ProtobufParserTest, NullFstIsTheEmptyText) {
  Utterance utterance;
  // Both flags are on, so the span and look-ahead steps must also cope with there being no token.
  // A second parser is used below because each one serves a single parse.
  ProtobufParser tokens(nullptr);
  EXPECT_TRUE(tokens.ParseTokensFromFST(&utterance, true, true));
  EXPECT_EQ(utterance.linguistic().tokens_size(), 0);
  Cardinal cardinal;
  ProtobufParser message(nullptr);
  EXPECT_TRUE(message.ParseMessageFromFST(&cardinal));
}

TEST(ProtobufParserTest, CyclicFstEndsWhereItsStatesDo) {
  nlp_fst::StdVectorFst fst;
  fst.AddState();
  fst.SetStart(0);
  fst.SetFinal(0, nlp_fst::StdArc::Weight::One());
  // The only arc leads back to its own state, so following arcs alone would never end. With one
  // state the walk stops after one step: the text is "a", which is read as a label and refused as
  // an unknown field.
  fst.AddArc(0, nlp_fst::StdArc('a', 'a', nlp_fst::StdArc::Weight::One(), 0));
  Cardinal cardinal;
  ProtobufParser parser(&fst);
  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(parser.ParseMessageFromFST(&cardinal));
  EXPECT_NE(capture.Text().find("Unknown field: [a]"), std::string::npos);
}

// The two forms read the same syntax; they differ in the logger, in the
// level of the retry of a quoted value and in how numbers convert.
struct FormCase {
  // Rows with the same path and different forms are meant to be read in pairs. For "12x" the
  // pipeline leaves hours unset and logs an error, while the engine core stores 12 in silence.
  const char* what;
  AlgorithmForm form;
  std::string path;
  bool tokens;         // read as a token sequence, else as one Token message
  // True also for a refused number, since the field is skipped and reading goes on. The message
  // around it still exists, hence "time { }" in the expected text.
  bool ok;
  // Compared on failure as well, unlike in the table for single messages, so it also fixes what a
  // broken parse leaves behind.
  const char* result;  // the token (message) or token list read, in text form
  const char* severity;
  const char* log;     // a line of the form's log ("": no line in either log)
};

// A failed token sequence logs two lines, but a row holds only one, so the unknown field and its
// full input take two rows with the same path. A refused quantity and a stored 0 count as
// different results, because only the second sets the field.
const FormCase kFormCases[] = {
    {"a number with trailing garbage is refused", AlgorithmForm::kPipeline,
     "time { hours: 12x } ", false, true, "time { }", "ERROR",
     "Unable to convert string to int32."},
    {"the engine core reads its leading number", AlgorithmForm::kEngineCore,
     "time { hours: 12x } ", false, true, "time { hours: 12 }", "", ""},
    {"no number at all: refused", AlgorithmForm::kPipeline, "money { quantity: q } ", false,
     true, "money { }", "ERROR", "Unable to convert string to int64."},
    {"no number at all: the engine core stores 0", AlgorithmForm::kEngineCore,
     "money { quantity: q } ", false, true, "money { quantity: 0 }", "", ""},
    {"a float with a unit is refused", AlgorithmForm::kPipeline, "pause_duration: 0.5s ", false,
     true, "", "ERROR", "Unable to convert string to float."},
    {"the engine core reads the float before the unit", AlgorithmForm::kEngineCore,
     "pause_duration: 0.5s ", false, true, "pause_duration: 0.5", "", ""},
    {"the retry of a quoted value is a warning", AlgorithmForm::kPipeline,
     "tokens { name: \"ab\\\" }", true, true,
     "tokens { links { own_index: 0 } name: 'ab' start_index: 0 end_index: 4294967295 }",
     "WARNING", "Failure reading field; will try ignoring backslashes."},
    {"the engine core's retry is an error", AlgorithmForm::kEngineCore,
     "tokens { name: \"ab\\\" }", true, true,
     "tokens { links { own_index: 0 } name: 'ab' start_index: 0 end_index: 4294967295 }",
     "ERROR", "Failure reading field; will try ignoring backslashes."},
    {"an unknown field", AlgorithmForm::kEngineCore, "tokens { foo: x } ", true, false,
     "tokens { links { own_index: 0 } }", "ERROR", "Unknown field: [foo]"},
    {"its full input", AlgorithmForm::kEngineCore, "tokens { foo: x } ", true, false,
     "tokens { links { own_index: 0 } }", "ERROR", "Full input: [tokens { foo: x } ]"},
    {"an unknown enumeration value", AlgorithmForm::kEngineCore, "type: 5 ", false, true, "",
     "ERROR", "Unknown enumeration value 5"},
    {"an unsigned field", AlgorithmForm::kEngineCore, "start_index: 3 ", false, true, "",
     "ERROR", "Unknown field type 3"},
    {"an unknown top-level label", AlgorithmForm::kEngineCore, "words { } ", true, false, "",
     "ERROR", "Unknown top-level label [words]"},
    {"end of text inside a value", AlgorithmForm::kEngineCore, "name: x", false, false, "",
     "ERROR", "Unexpected EOF while reading field"},
    {"no label inside a token", AlgorithmForm::kEngineCore, "tokens { 3 } ", true, false,
     "tokens { links { own_index: 0 } }", "ERROR", "Failed to consume field label."},
    {"field_order in the input", AlgorithmForm::kEngineCore, "cardinal { field_order: x } ",
     false, false, "cardinal { }", "ERROR", "field_order should not be specified in the input"},
};

TEST(ProtobufParserTest, EachFormLogsAndConvertsInItsOwnWay) {
  for (const FormCase& c : kFormCases) {
    SCOPED_TRACE(c.what);
    const nlp_fst::StdVectorFst fst = Path(c.path);
    form_testing::FormLogs logs;
    ProtobufParser parser(&fst);
    // The form must be chosen before the parse, as it decides the logger and the number conversion
    // while the text is being read; a new parser starts in the pipeline's form.
    parser.set_form(c.form);
    EXPECT_EQ(parser.form(), c.form);
    // Both targets are declared, but a row fills only one: the utterance for a token sequence, the
    // token for a single message.
    Utterance utterance;
    Token token;
    if (c.tokens) {
      EXPECT_EQ(parser.ParseTokensFromFST(&utterance, false, false), c.ok);
      LinguisticStructure expected;
      ASSERT_TRUE(ParsePartial(c.result, &expected));
      EXPECT_TRUE(MessageDifferencer::Equals(expected, utterance.linguistic()))
          << utterance.linguistic().ShortDebugString();
    } else {
      EXPECT_EQ(parser.ParseMessageFromFST(&token), c.ok);
      Token expected;
      ASSERT_TRUE(ParsePartial(c.result, &expected));
      EXPECT_TRUE(MessageDifferencer::Equals(expected, token)) << token.ShortDebugString();
    }
    // Both logs are checked in either case. A silent row must leave each of them empty, and a
    // logging row must leave the other form's log empty, so a message sent through the wrong
    // logger is noticed even when its text is right.
    if (*c.log == '\0') {
      EXPECT_TRUE(logs.Lines(AlgorithmForm::kPipeline).empty()) << logs.Text();
      EXPECT_TRUE(logs.Lines(AlgorithmForm::kEngineCore).empty()) << logs.Text();
    } else {
      EXPECT_TRUE(logs.Only(c.form, c.severity, c.log)) << logs.Text();
      EXPECT_TRUE(logs.Lines(form_testing::FormLogs::Other(c.form)).empty()) << logs.Text();
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
