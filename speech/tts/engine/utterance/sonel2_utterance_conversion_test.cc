/*
 * Converts small and fully filled utterances between the pipeline and engine-core forms and
 * compares the results with expectations reached in different ways. Table cases write input and
 * expected output in text format, and also look for a line in the captured log. Round trips fill
 * items through protobuf reflection, convert there and back, and compare with the original. A last
 * test prints each item as text, parses it into the twin type and holds the converter to that
 * result. A counter passed through the fill helpers varies the numbers and strings, so swapped or
 * lost fields show up as differences.
 */
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

#include <android/host_log_sink.h>

#include <memory>
#include <set>
#include <string>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/io/tokenizer.h"
#include "google/protobuf/message.h"
#include "google/protobuf/text_format.h"
#include "google/protobuf/unknown_field_set.h"
#include "google/protobuf/util/message_differencer.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/utterance/diagnostics_wrapper.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using google::protobuf::TextFormat;
using google::protobuf::util::MessageDifferencer;

// Uses EXPECT, not ASSERT, since a function that returns a value cannot use the fatal form. A
// misspelt field in a case is therefore reported with its text, and the test goes on with whatever
// was parsed.
template <typename T>
T Parse(const std::string& text) {
  T message;
  EXPECT_TRUE(TextFormat::ParseFromString(text, &message)) << text;
  return message;
}

// What a case expects: the converted message in text format, or a failure
// with a line that the log must hold.
struct Case {
  // Put into the failure trace, so a failed expectation inside the shared loop names its case.
  const char* what;
  // Text format of the source message. The same struct serves both directions, so whether this is
  // an engine-core or a pipeline utterance depends on the test that parses it.
  const char* input;
  // Handed to the converter unchanged. It may hold a number outside the enum, made with a cast, to
  // reach the branch for unsupported types.
  Specification_Type type;
  bool ok;
  // Read only when ok is true and the conversion gave a result. Failure cases may leave it empty,
  // because a null result leaves nothing to compare.
  const char* expected;  // the result when ok
  // Looked up as a substring, so other lines may stand in the log beside it. A case that needs a
  // silent log has to check that separately, as DeprecatedFieldsAreCopiedQuietly does.
  const char* log;       // a line of the log (either outcome), or ""
};

// Covers the rules that a copy by name cannot show. The signed id -2 becomes 2^64 - 2, which is
// 18446744073709551614. The second word gets own_index 1 from its position, while parent 2 and
// first_daughter 5 keep their numbers. Stress 3 and tone 1 map to enum values, stress 9 and tone 2
// fail the whole conversion, and a syllable with neither set keeps both unset. A specification
// without start, mid or end gets no voice_building at all.
TEST(Sonel2UtteranceConversionTest, FromEngineCore) {
  const Case kCases[] = {
      {"no items: no linguistic structure, the sentence always present", "id: 7", Specification::NONE,
       true, "id: 7 sentence {}", ""},
      {"id, filename and input", "id: -2 filename: 'f' input { say { text: 'hi' } }",
       Specification::NONE, true,
       "id: 18446744073709551614 filename: 'f' sentence { say { text: 'hi' } }", ""},
      {"links: only those set, own_index from the position",
       "words { id: 'a' } words { id: 'b' parent: 2 first_daughter: 5 }", Specification::NONE, true,
       "sentence {} linguistic { words { id: 'a' links { own_index: 0 } } "
       "words { id: 'b' links { own_index: 1 parent: 2 first_child: 5 } } }",
       ""},
      {"stress and tone keep their numbers",
       "syllables { stress: 3 tone: 1 name: 's' } syllables { stress: -1 tone: -1 } syllables {}",
       Specification::NONE, true,
       "sentence {} linguistic { syllables { links { own_index: 0 } name: 's' stress: DA_PRIMARY_STOD "
       "tone: HIGH_TONE } syllables { links { own_index: 1 } stress: UNSPECIFIED_STRESS "
       "tone: UNSPECIFIED_TONE } syllables { links { own_index: 2 } } }",
       ""},
      {"unknown stress", "syllables { stress: 9 }", Specification::NONE, false, "",
       "Unknown stress value encountered while converting to new utterance: stress: 9"},
      {"unknown tone", "syllables { tone: 2 }", Specification::NONE, false, "",
       "Error: !(ConvertStressAndToneFromSonel2(syllable, target_syllable))"},
      {"phoneme statistics field by field",
       "phonemes { name: 'a' stats { zscore: 1.5 cut: 2 } aligner_state_boundaries: 0.5 }",
       Specification::NONE, true,
       "sentence {} linguistic { phonemes { links { own_index: 0 } name: 'a' "
       "aligner_stats { z_score: 1.5 cut_time: 2 } aligner_state_boundaries: 0.5 } }",
       ""},
      {"homographs and the semiotic class name are dropped",
       "tokens { name: '3' homograph: 'x' semiotic_class: 'cardinal' cardinal { integer: '3' } }",
       Specification::NONE, true,
       "sentence {} linguistic { tokens { links { own_index: 0 } name: '3' "
       "cardinal { integer: '3' } } }",
       "condition failed: token->homograph_size() (1) == 0 (0)."},
      {"suprasegmental syllable fields are dropped",
       "syllables { name: 's' supra_segmental_model_name: 'm' supra_segmental_slam_values: 1 }",
       Specification::NONE, true,
       "sentence {} linguistic { syllables { links { own_index: 0 } name: 's' } }", ""},
      {"specifications are not carried with NONE",
       "phonemes { name: 'a' } specifications { name: 'a' parent: 0 }", Specification::NONE, true,
       "sentence {} linguistic { phonemes { links { own_index: 0 } name: 'a' } }", ""},
      {"specifications of a named stream; an absent or all-ones parent is none",
       "specifications { name: 'a' model_name: 'm' supra_segmental_model_name: 'sm' "
       "durations: 0.25 durations: 0.5 f { int_features: 3 } start: 1 end: 2 parent: 4 } "
       "specifications { name: 'b' mid: 1.5 } specifications { parent: 4294967295 }",
       Specification::PARAMETRIC_SYNTHESIS, true,
       "sentence {} parametric_synthesis_data { input { "
       "target_spec { links { own_index: 0 parent: 4 } name: 'a' model_name: 'm' "
       "supra_segmental_model_name: 'sm' durations: 0.25 durations: 0.5 "
       "feature_data { int_features: 3 } voice_building { timing { start_seconds: 1 "
       "end_seconds: 2 } } } "
       "target_spec { links { own_index: 1 } name: 'b' voice_building { timing { "
       "mid_seconds: 1.5 } } } target_spec { links { own_index: 2 } } } }",
       ""},
      {"a stream type that names no stream", "specifications { name: 'a' }",
       static_cast<Specification_Type>(7), false, "", "Specification type not supported"},
      {"diagnostics",
       "[speech.tts.DiagnosticsWrapper.id] { diagnostics { performance_info { sentence: 'x' } } }",
       Specification::NONE, true,
       "sentence {} diagnostics { performance_info { sentence: 'x' } }", ""},
      {"frames and utterance statistics are not carried",
       "frames { parent: 0 } stats { sent_score: 1 }", Specification::NONE, true, "sentence {}", ""},
  };
  // Each pass builds its own input, log capture and result. The checks are EXPECTs, so one failing
  // case does not hide those after it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const sonel::UtteranceP input = Parse<sonel::UtteranceP>(c.input);
    // Started after the input is parsed, so messages from parsing the input stay out, and inside
    // the loop, so a line logged for an earlier case cannot satisfy a later one.
    android_host::ScopedLogCapture log;
    std::unique_ptr<Utterance> result = ConvertFromSonel2Utterance(input, c.type);
    // Compares success with the expected outcome in both directions: a conversion that should fail
    // but succeeds is reported too.
    EXPECT_EQ(result != nullptr, c.ok);
    // The null test is needed although the line above checks the outcome, because EXPECT continues
    // after a failure and the result would then be dereferenced.
    if (c.ok && result != nullptr) {
      const Utterance expected = Parse<Utterance>(c.expected);
      // Equals counts presence: a set but empty message differs from an unset one. This is why the
      // expected texts spell out an empty sentence, and why a link that is unset in the source
      // must stay unset and not become 0.
      EXPECT_TRUE(MessageDifferencer::Equals(expected, *result)) << result->ShortDebugString();
    }
    // Checked for successful cases as well, because dropping homographs logs a line while the
    // conversion still succeeds.
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
  }
}

// The reverse table. own_index has no engine-core field and disappears, since the position in the
// list says the same. DA_PRIMARY_STOD becomes 3 and LOW_TONE becomes 0, which is written out and
// differs from an unset tone. Specification 'a' has links but no parent, so it gets 4294967295,
// while 'b' keeps parent 3. A named stream that is absent still succeeds, but a type that names no
// stream fails even for an utterance holding only an id.
TEST(Sonel2UtteranceConversionTest, ToEngineCore) {
  const Case kCases[] = {
      {"no linguistic structure", "id: 3 filename: 'f'", Specification::NONE, true,
       "id: 3 filename: 'f' input {}", ""},
      {"links: only those set",
       "linguistic { words { links { own_index: 0 parent: 2 last_child: 1 } id: 'w' } }",
       Specification::NONE, true, "input {} words { parent: 2 last_daughter: 1 id: 'w' }", ""},
      {"stress and tone",
       "linguistic { syllables { stress: DA_PRIMARY_STOD tone: LOW_TONE } syllables {} }",
       Specification::NONE, true, "input {} syllables { stress: 3 tone: 0 } syllables {}", ""},
      {"aligner statistics field by field",
       "linguistic { phonemes { name: 'a' aligner_stats { z_score: 1.5 } } }", Specification::NONE,
       true, "input {} phonemes { name: 'a' stats { zscore: 1.5 } }", ""},
      {"a missing stream is a warning only",
       "linguistic { tokens { name: 't' } } diagnostics { performance_info { sentence: 'x' } }",
       Specification::PARAMETRIC_SYNTHESIS, true,
       "input {} tokens { name: 't' } "
       "[speech.tts.DiagnosticsWrapper.id] { diagnostics { performance_info { sentence: 'x' } } }",
       "Parametric synthesis specification doesn't exist"},
      {"specifications: a missing parent is all ones",
       "unit_selection_data { input { target_spec { name: 'a' links { own_index: 0 } "
       "feature_data { bool_features: true } durations: 0.5 voice_building { timing { "
       "start_seconds: 1 mid_seconds: 2 } } } target_spec { name: 'b' links { parent: 3 } } } }",
       Specification::UNIT_SELECTION, true,
       "input {} specifications { name: 'a' f { bool_features: true } durations: 0.5 start: 1 "
       "mid: 2 parent: 4294967295 } specifications { name: 'b' parent: 3 }",
       ""},
      {"specifications are not carried with NONE",
       "unit_selection_data { input { target_spec { name: 'a' } } }", Specification::NONE, true,
       "input {}", ""},
      {"a stream type that names no stream", "id: 1", static_cast<Specification_Type>(-5), false,
       "", "Specification type not supported"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Utterance input = Parse<Utterance>(c.input);
    android_host::ScopedLogCapture log;
    // The type argument selects which stream's target_spec list is read. With NONE, a unit
    // selection stream in the input leaves no trace in the result.
    std::unique_ptr<sonel::UtteranceP> result = ConvertToSonel2Utterance(input, c.type);
    EXPECT_EQ(result != nullptr, c.ok);
    if (c.ok && result != nullptr) {
      const sonel::UtteranceP expected = Parse<sonel::UtteranceP>(c.expected);
      EXPECT_TRUE(MessageDifferencer::Equals(expected, *result)) << result->ShortDebugString();
    }
    // For the absent stream this is the only sign that specifications were asked for and not
    // found, as the call itself succeeds.
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << log.Text();
  }
}

// A deprecated field that is set (the suffix of a time, as the English
// grammar writes it) is copied both ways without a warning.
TEST(Sonel2UtteranceConversionTest, DeprecatedFieldsAreCopiedQuietly) {
  // Parsed before the log capture starts, because the text-format parser itself warns about a
  // deprecated field. With the two statements swapped, that warning would break the check for an
  // empty log at the end.
  const Utterance input = Parse<Utterance>(
      "linguistic { tokens { name: 't' time { hours: 3 minutes: 30 suffix: 'pm' } } }");
  android_host::ScopedLogCapture log;
  std::unique_ptr<sonel::UtteranceP> engine_core =
      ConvertToSonel2Utterance(input, Specification::NONE);
  ASSERT_NE(engine_core, nullptr);
  // Fatal, because the next line indexes token 0 and must not do so on an empty list.
  ASSERT_EQ(engine_core->tokens_size(), 1);
  EXPECT_EQ(engine_core->tokens(0).time().suffix(), "pm");
  std::unique_ptr<Utterance> back =
      ConvertFromSonel2Utterance(*engine_core, Specification::NONE);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->linguistic().tokens(0).time().suffix(), "pm");
  // One capture spans both conversions, so a single line from either direction fails the test.
  EXPECT_EQ(log.Text(), "");
}

// Plants field number 999, which neither type declares, as an unknown field. Text format prints
// such a field by its number, and the parser rejects a number where it expects a field name, so
// the item cannot reach the twin type.
TEST(Sonel2UtteranceConversionTest, AFieldTheTwinLacksFailsTheConversion) {
  sonel::UtteranceP sonel;
  sonel.add_tokens()->set_name("a");
  sonel::Word* word = sonel.add_words();
  word->set_id("w");
  word->GetReflection()->MutableUnknownFields(word)->AddVarint(999, 5);
  android_host::ScopedLogCapture log;
  EXPECT_EQ(ConvertFromSonel2Utterance(sonel, Specification::NONE), nullptr);
  // The expected line repeats the failing call literally, with template arguments and spacing.
  // Rewording that step in the converter means changing this text as well.
  EXPECT_NE(log.Text().find("Error: !((ConvertFromSonel2<sonel::Word, Word>( word, "
                            "NoCleanup<sonel::Word>, helper.AppendWordWithoutLinks())))"),
            std::string::npos)
      << log.Text();
  // The bool form stops with the items converted so far.
  Utterance partial;
  EXPECT_FALSE(ConvertFromSonel2Utterance(sonel, &partial, Specification::NONE));
  // Tokens are converted before words, so the valid token is already in the target when the word
  // fails. Converting the lists in another order would change this count.
  EXPECT_EQ(partial.linguistic().tokens_size(), 1);

  Utterance tts;
  Phoneme* phoneme = tts.mutable_linguistic()->add_phonemes();
  // The same unknown field in the other direction, this time on a phoneme, with no other items in
  // the utterance.
  phoneme->GetReflection()->MutableUnknownFields(phoneme)->AddVarint(999, 5);
  EXPECT_EQ(ConvertToSonel2Utterance(tts, Specification::NONE), nullptr);
  EXPECT_NE(log.Text().find("Error: !(parser.ParseFromString(item_as_text, target))"),
            std::string::npos);
}

// Sets every field of `message` (all of a repeated one twice) to a value of
// its own, descending into sub-messages to a small depth. Fields named in
// `skip` (by full name) stay unset.
void FillAll(Message* message, int depth, int* counter, const std::set<std::string>& skip) {
  // Works through the descriptor, so a field added to an item message is filled, and thereby
  // tested, without a change here. Only fields declared in the message are visited; extensions are
  // not part of this list.
  const Descriptor* descriptor = message->GetDescriptor();
  const Reflection* reflection = message->GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    // Matched by full name at each depth, so an entry concerns one field of one message type, not
    // fields of the same name elsewhere.
    if (skip.count(field->full_name()) > 0) continue;
    // Two entries with different numbers reveal a repeated field that is cut to one element or
    // reversed.
    const int copies = field->is_repeated() ? 2 : 1;
    for (int k = 0; k < copies; ++k) {
      // Advanced once per value, through a pointer shared by the nested calls, so neighbouring
      // fields of the same type get different numbers and a mix-up between them is visible.
      const int n = ++*counter;
      const bool repeated = field->is_repeated();
      // The accessor has to match the field's C++ type and its repeated or singular label;
      // protobuf aborts the program on a mismatch.
      switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
          repeated ? reflection->AddInt32(message, field, n) : reflection->SetInt32(message, field, n);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          // Negative, so that the sign of 64-bit fields is tested too.
          repeated ? reflection->AddInt64(message, field, -n) : reflection->SetInt64(message, field, -n);
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          repeated ? reflection->AddUInt32(message, field, n) : reflection->SetUInt32(message, field, n);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          repeated ? reflection->AddUInt64(message, field, n) : reflection->SetUInt64(message, field, n);
          break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
          // Eighths here, and quarters for float below, are exact in binary, so printing and
          // parsing the value must give back the same number and the comparison needs no
          // tolerance.
          repeated ? reflection->AddDouble(message, field, n + 0.125)
                   : reflection->SetDouble(message, field, n + 0.125);
          break;
        case FieldDescriptor::CPPTYPE_FLOAT:
          repeated ? reflection->AddFloat(message, field, n + 0.25f)
                   : reflection->SetFloat(message, field, n + 0.25f);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          // Has no room for a distinct value: two swapped bool fields would both read true. What
          // this does show is a lost one.
          repeated ? reflection->AddBool(message, field, true)
                   : reflection->SetBool(message, field, true);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          const EnumDescriptor* type = field->enum_type();
          // Picks by index in the declaration, not by enum number, so the value exists even when
          // the numbers have gaps. With 3 values and n = 7 the index is 1.
          const auto* value = type->value(n % type->value_count());
          repeated ? reflection->AddEnum(message, field, value)
                   : reflection->SetEnum(message, field, value);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
          // The number keeps strings apart, and the space and the two bytes outside ASCII test
          // quoting and escaping in the text form.
          const std::string text = "v" + std::to_string(n) + " \xc3\xa9";
          repeated ? reflection->AddString(message, field, text)
                   : reflection->SetString(message, field, text);
          break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
          // Ends the recursion, which a message type containing itself would otherwise never
          // leave. The item is depth 0, so messages are created down to depth 4, and message
          // fields of those stay unset.
          if (depth < 4) {
            Message* child = repeated ? reflection->AddMessage(message, field)
                                      : reflection->MutableMessage(message, field);
            FillAll(child, depth + 1, counter, skip);
          }
          break;
      }
    }
  }
}

// Appends items and hands the counter on, so the second item does not repeat the values of the
// first. Each item starts again at depth 0.
template <typename T>
void FillItems(int count, google::protobuf::RepeatedPtrField<T>* items, int* counter,
               const std::set<std::string>& skip) {
  for (int i = 0; i < count; ++i) FillAll(items->Add(), 0, counter, skip);
}

// Only the links are left out of the automatic fill. Stress, tone and aligner statistics are
// filled, so the round trip also takes in their explicit translation.
TEST(Sonel2UtteranceConversionTest, RoundTripFromThePipelineKeepsEveryItemField) {
  Utterance original;
  int counter = 0;
  const std::set<std::string> skip = {"speech.tts.Token.links", "speech.tts.Word.links",
                                      "speech.tts.Syllable.links", "speech.tts.Phoneme.links"};
  original.set_id(42);
  original.set_filename("utt");
  original.mutable_sentence()->add_say()->set_text("say");
  LinguisticStructure* linguistic = original.mutable_linguistic();
  FillItems(2, linguistic->mutable_tokens(), &counter, skip);
  FillItems(3, linguistic->mutable_words(), &counter, skip);
  FillItems(4, linguistic->mutable_syllables(), &counter, skip);
  FillItems(5, linguistic->mutable_phonemes(), &counter, skip);
  // Consistent links for every item.
  auto link = [](int own, int parent, int first, int last, Links* links) {
    // Must equal the item's position: the engine-core form does not store it, and the way back
    // numbers items anew, so another value would show as a difference.
    links->set_own_index(own);
    // A negative parent means leave the field unset, as for tokens, which stand at the top.
    // Writing it would claim a link that tokens do not have here.
    if (parent >= 0) links->set_parent(parent);
    links->set_first_child(first);
    links->set_last_child(last);
  };
  // Token 0 spans words 0 to 1 and token 1 holds word 2 alone; the parents set in the loops below
  // agree with this.
  link(0, -1, 0, 1, linguistic->mutable_tokens(0)->mutable_links());
  link(1, -1, 2, 2, linguistic->mutable_tokens(1)->mutable_links());
  for (int i = 0; i < 3; ++i) {
    // Words 0 and 1 belong to token 0 and word 2 to token 1. Each of the first two has one
    // syllable, and word 2 has syllables 2 to 3.
    link(i, i < 2 ? 0 : 1, i, i == 2 ? 3 : i, linguistic->mutable_words(i)->mutable_links());
  }
  for (int i = 0; i < 4; ++i) {
    // The parents are 0, 1, 2, 2. Syllable 3 covers phonemes 3 to 4, the others one phoneme each.
    link(i, i < 3 ? i : 2, i, i == 3 ? 4 : i, linguistic->mutable_syllables(i)->mutable_links());
  }
  for (int i = 0; i < 5; ++i) {
    Links* links = linguistic->mutable_phonemes(i)->mutable_links();
    links->set_own_index(i);
    // The parents are 0, 1, 2, 3, 3. Phonemes are the lowest level, so their child links stay
    // unset and must come back unset.
    links->set_parent(i < 4 ? i : 3);
  }
  // Guards the test itself: had the fill not reached the explicitly translated fields, the
  // comparison would pass without testing them.
  ASSERT_TRUE(linguistic->syllables(0).has_stress());
  ASSERT_TRUE(linguistic->phonemes(0).aligner_stats().has_score());

  std::unique_ptr<sonel::UtteranceP> sonel = ConvertToSonel2Utterance(original, Specification::NONE);
  ASSERT_NE(sonel, nullptr);
  std::unique_ptr<Utterance> back = ConvertFromSonel2Utterance(*sonel, Specification::NONE);
  ASSERT_NE(back, nullptr);
  std::string differences;
  MessageDifferencer differencer;
  // Has to be set before Compare, which writes the differing field paths into the string. The
  // string is declared first so that it outlives the differencer.
  differencer.ReportDifferencesToString(&differences);
  EXPECT_TRUE(differencer.Compare(original, *back)) << differences;
}

TEST(Sonel2UtteranceConversionTest, RoundTripFromTheEngineCoreKeepsEveryCarriedItemField) {
  // Links are set below; the fields the pipeline items lack by design are
  // dropped on the way (see the header).
  const std::set<std::string> skip = {
      "speech.sonel.Token.parent",          "speech.sonel.Token.first_daughter",
      "speech.sonel.Token.last_daughter",   "speech.sonel.Token.homograph",
      "speech.sonel.Token.semiotic_class",
      // Deprecated and never set; the pipeline token has no namesake.
      "speech.sonel.Token.reserved_for_backwards_compatibility_1",
      "speech.sonel.Token.reserved_for_backwards_compatibility_2", "speech.sonel.Word.parent",
      "speech.sonel.Word.first_daughter",   "speech.sonel.Word.last_daughter",
      "speech.sonel.Syllable.parent",       "speech.sonel.Syllable.first_daughter",
      "speech.sonel.Syllable.last_daughter", "speech.sonel.Syllable.stress",
      "speech.sonel.Syllable.tone",         "speech.sonel.Syllable.supra_segmental_model_name",
      "speech.sonel.Syllable.supra_segmental_slam_values", "speech.sonel.Phoneme.parent",
      "speech.sonel.Phoneme.first_daughter", "speech.sonel.Phoneme.last_daughter"};
  sonel::UtteranceP original;
  int counter = 0;
  // A negative id passes through the unsigned pipeline id and must return as -9.
  original.set_id(-9);
  FillItems(2, original.mutable_tokens(), &counter, skip);
  FillItems(2, original.mutable_words(), &counter, skip);
  FillItems(2, original.mutable_syllables(), &counter, skip);
  FillItems(2, original.mutable_phonemes(), &counter, skip);
  for (int i = 0; i < 2; ++i) {
    // Each item type gets a different subset of links: tokens both daughters, words a parent and
    // first daughter, syllables a parent and last daughter, phonemes only a parent. A link that is
    // set on the way without being in the source is thus noticed.
    original.mutable_tokens(i)->set_first_daughter(i);
    original.mutable_tokens(i)->set_last_daughter(i);
    original.mutable_words(i)->set_parent(i);
    original.mutable_words(i)->set_first_daughter(i);
    original.mutable_syllables(i)->set_parent(i);
    original.mutable_syllables(i)->set_last_daughter(i);
    // Gives 8 and 7, with tones 0 and 1 below, which reaches the top of both ranges. The automatic
    // fill skips these fields because a counter value such as 9 would make the conversion fail.
    original.mutable_syllables(i)->set_stress(8 - i);
    original.mutable_syllables(i)->set_tone(i);
    original.mutable_phonemes(i)->set_parent(i);
  }
  // Makes sure the statistics were filled, since they are renamed field by field (cut to cut_time,
  // for example) and not copied by name.
  ASSERT_TRUE(original.phonemes(0).stats().has_cut());

  std::unique_ptr<Utterance> tts = ConvertFromSonel2Utterance(original, Specification::NONE);
  ASSERT_NE(tts, nullptr);
  std::unique_ptr<sonel::UtteranceP> back = ConvertToSonel2Utterance(*tts, Specification::NONE);
  ASSERT_NE(back, nullptr);
  original.mutable_input();  // always written
  std::string differences;
  MessageDifferencer differencer;
  differencer.ReportDifferencesToString(&differences);
  EXPECT_TRUE(differencer.Compare(original, *back)) << differences;
}

// Text-format errors fail the test; warnings (of deprecated fields) pass.
class QuietAboutDeprecatedFields : public google::protobuf::io::ErrorCollector {
 public:
  // ADD_FAILURE is not fatal, so the parser can report further errors of the same text.
  void AddError(int line, google::protobuf::io::ColumnNumber column,
                const std::string& message) override {
    ADD_FAILURE() << line << ":" << column << ": " << message;
  }
  void AddWarning(int, google::protobuf::io::ColumnNumber, const std::string&) override {}
};

// The oracle of an item's copy by name: the item without its links (and
// without the fields translated apart) printed in text format and parsed
// into the twin type.
template <typename To, typename From>
To TextFormCopy(From item, const std::set<std::string>& cleared) {
  // The item was taken by value, so clearing fields below leaves the caller's message as it was.
  const Descriptor* descriptor = item.GetDescriptor();
  for (const std::string& name : cleared) {
    const FieldDescriptor* field = descriptor->FindFieldByName(name);
    // Names that this type lacks are skipped, which lets one set list the names of both sides,
    // such as links and parent. Only top-level fields are cleared; a nested field of the same name
    // stays in the comparison.
    if (field != nullptr) item.GetReflection()->ClearField(&item, field);
  }
  std::string text;
  EXPECT_TRUE(TextFormat::PrintToString(item, &text));
  To copy;
  TextFormat::Parser parser;
  QuietAboutDeprecatedFields errors;
  // With a collector set, the parser reports to it instead of writing to the log.
  parser.RecordErrorsTo(&errors);
  // Accepts items whose required fields, if they have some, are not set.
  parser.AllowPartialMessage(true);
  // The parser refuses a field name the twin type does not have, so this also proves that each
  // printed field has a namesake.
  EXPECT_TRUE(parser.ParseFromString(text, &copy)) << text;
  return copy;
}

// Compares two lists pair by pair, each item's text-form copy against what the converter made of
// it. The size check returns only from this helper, so the calls after it in the test still run.
template <typename To, typename From>
void ExpectTextFormCopies(const google::protobuf::RepeatedPtrField<From>& items,
                          const google::protobuf::RepeatedPtrField<To>& copies,
                          const std::set<std::string>& cleared) {
  ASSERT_EQ(items.size(), copies.size());
  for (int i = 0; i < items.size(); ++i) {
    // A copy, because the converted list is const and the fields translated apart must be removed
    // from it too. These go by the twin's own names, for example stats on one side and
    // aligner_stats on the other.
    To copy = copies.Get(i);
    for (const std::string& name : cleared) {
      const FieldDescriptor* field = copy.GetDescriptor()->FindFieldByName(name);
      if (field != nullptr) copy.GetReflection()->ClearField(&copy, field);
    }
    std::string differences;
    MessageDifferencer differencer;
    differencer.ReportDifferencesToString(&differences);
    EXPECT_TRUE(differencer.Compare(TextFormCopy<To>(items.Get(i), cleared), copy))
        << From::descriptor()->full_name() << " " << i << ": " << differences;
  }
}

TEST(Sonel2UtteranceConversionTest, ItemsAreCopiedAsTheirTextFormReads) {
  // Every field of the pipeline items (all have engine-core namesakes),
  // also nested ones, enums and repeated ones; the links and the fields
  // translated apart are left to the tests above.
  const std::set<std::string> links = {"links", "parent", "first_daughter", "last_daughter"};
  // Both spellings are listed because the set is used in both directions.
  const std::set<std::string> translated = {"stress", "tone", "aligner_stats", "stats"};
  std::set<std::string> cleared = links;
  cleared.insert(translated.begin(), translated.end());
  Utterance pipeline;
  int counter = 0;
  const std::set<std::string> skip = {"speech.tts.Token.links", "speech.tts.Word.links",
                                      "speech.tts.Syllable.links", "speech.tts.Phoneme.links"};
  LinguisticStructure* linguistic = pipeline.mutable_linguistic();
  FillItems(3, linguistic->mutable_tokens(), &counter, skip);
  FillItems(3, linguistic->mutable_words(), &counter, skip);
  FillItems(3, linguistic->mutable_syllables(), &counter, skip);
  FillItems(3, linguistic->mutable_phonemes(), &counter, skip);
  // Must succeed before the lists are compared, as the result is dereferenced from here on.
  std::unique_ptr<sonel::UtteranceP> engine_core =
      ConvertToSonel2Utterance(pipeline, Specification::NONE);
  ASSERT_NE(engine_core, nullptr);
  ExpectTextFormCopies(linguistic->tokens(), engine_core->tokens(), cleared);
  ExpectTextFormCopies(linguistic->words(), engine_core->words(), cleared);
  ExpectTextFormCopies(linguistic->syllables(), engine_core->syllables(), cleared);
  ExpectTextFormCopies(linguistic->phonemes(), engine_core->phonemes(), cleared);

  // The way back starts from the converted message, so it holds only fields that came from the
  // pipeline form. Engine-core fields that are dropped, such as homograph, are unset here and
  // cannot disturb the comparison by name.
  std::unique_ptr<Utterance> back = ConvertFromSonel2Utterance(*engine_core, Specification::NONE);
  ASSERT_NE(back, nullptr);
  ExpectTextFormCopies(engine_core->tokens(), back->linguistic().tokens(), cleared);
  ExpectTextFormCopies(engine_core->words(), back->linguistic().words(), cleared);
  ExpectTextFormCopies(engine_core->syllables(), back->linguistic().syllables(), cleared);
  ExpectTextFormCopies(engine_core->phonemes(), back->linguistic().phonemes(), cleared);
}

}  // namespace
}  // namespace tts
}  // namespace speech
