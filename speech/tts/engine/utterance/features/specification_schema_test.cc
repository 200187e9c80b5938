// The records that carry specifications, features, word annotations,
// coverage, timing and diagnostics: what survives copying, serialising and
// parsing, and the wire forms that readers rely on.
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/utterance/coverage.pb.h"
#include "speech/tts/engine/utterance/diagnostics_wrapper.pb.h"
#include "speech/tts/engine/utterance/features.pb.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/specification_helper.h"
#include "speech/tts/engine/utterance/timing_info.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"
#include "speech/tts/engine/utterance/word.pb.h"

namespace speech {
namespace tts {
namespace {

// Taking ints lets the tables list bytes above 0x7f in braces, and push_back keeps zero bytes,
// where a string literal read as a C string would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

TEST(SpecificationSchemaTest, UndeclaredFieldsAndExtensionsSurvive) {
  // Field 50 (undeclared, varint 7) and field 1000 (extension range, varint
  // 9) after the name "a".
  const std::string wire =
      Bytes({0x12, 0x01, 'a', 0x90, 0x03, 0x07, 0xc0, 0x3e, 0x09});
  // Each tag is field number times 8 plus wire type, as a varint: 0x90 0x03 is 16 + 3 * 128 = 400
  // = 50 * 8, and 0xc0 0x3e is 64 + 62 * 128 = 8000 = 1000 * 8. Both have wire type 0, so a parser
  // that does not know the fields can still find where they end.
  Specification spec;
  ASSERT_TRUE(spec.ParseFromString(wire));
  EXPECT_EQ(spec.name(), "a");
  Specification copy;
  copy.CopyFrom(spec);
  // The comparison is byte for byte, so the undeclared data must survive the parse, the copy and
  // the write, and must also come out in the same order after the name.
  EXPECT_EQ(copy.SerializeAsString(), wire);
}

TEST(SpecificationSchemaTest, PackedListsAcceptTheUnpackedForm) {
  // Each case builds the values through the generated setters. `packed` is what the serialiser
  // must write, one tag and a byte length before all elements; `unpacked` holds the same values
  // with a tag before each element.
  const struct {
    const char* what;
    google::protobuf::Message* (*make)();
    std::string packed;
    std::string unpacked;
  } kCases[] = {
      {"durations 1.0, 2.0", [] {
         // The list is field 4: 0x22 is 4 * 8 + 2 (length-delimited) followed by 8 bytes, while
         // 0x25 is 4 * 8 + 5 (a single 32-bit value) and is repeated. 1.0f is 0x3f800000, stored
         // low byte first.
         auto* spec = new Specification;
         spec->add_durations(1.0f);
         spec->add_durations(2.0f);
         return static_cast<google::protobuf::Message*>(spec);
       },
       Bytes({0x22, 0x08, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40}),
       Bytes({0x25, 0, 0, 0x80, 0x3f, 0x25, 0, 0, 0, 0x40})},
      {"bool features true, false", [] {
         auto* data = new FeatureData;
         data->add_bool_features(true);
         data->add_bool_features(false);
         return static_cast<google::protobuf::Message*>(data);
       },
       Bytes({0x0a, 0x02, 0x01, 0x00}), Bytes({0x08, 0x01, 0x08, 0x00})},
      {"int features 3, -1", [] {
         // A negative int is sign-extended to 64 bits before it is written as a varint, so -1
         // takes ten bytes. With the one byte for 3, the packed length is 11, or 0x0b.
         auto* data = new FeatureData;
         data->add_int_features(3);
         data->add_int_features(-1);
         return static_cast<google::protobuf::Message*>(data);
       },
       Bytes({0x12, 0x0b, 0x03, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
              0xff, 0x01}),
       Bytes({0x10, 0x03, 0x10, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
              0xff, 0x01})},
      {"float features 1.0", [] {
         auto* data = new FeatureData;
         data->add_float_features(1.0f);
         return static_cast<google::protobuf::Message*>(data);
       },
       Bytes({0x1a, 0x04, 0, 0, 0x80, 0x3f}), Bytes({0x1d, 0, 0, 0x80, 0x3f})},
  };
  for (const auto& c : kCases) {
    // `make` returns a message from plain new, so the loop has to take ownership. New() below
    // gives an empty message of the same concrete type, which keeps the loop free of type
    // switches.
    std::unique_ptr<google::protobuf::Message> message(c.make());
    EXPECT_EQ(message->SerializeAsString(), c.packed) << c.what;
    std::unique_ptr<google::protobuf::Message> parsed(message->New());
    ASSERT_TRUE(parsed->ParseFromString(c.unpacked)) << c.what;
    // Writing the parsed message again shows two things at once: no element was lost, and the
    // unpacked input form does not carry over to the output.
    EXPECT_EQ(parsed->SerializeAsString(), c.packed) << c.what;
  }
}

TEST(SpecificationSchemaTest, StreamsStaySeparateThroughCopy) {
  Utterance utt;
  const Specification::Type kTypes[] = {Specification::UNIT_SELECTION,
                                        Specification::PARAMETRIC_SYNTHESIS,
                                        Specification::SUPRASEGMENTAL_SYLLABLE};
  // Stream t gets t + 1 items named after t, that is one "0", two "1" and three "2". Since both
  // sizes and names differ, items that land in a neighbouring stream show up in the checks below.
  for (int t = 0; t < 3; ++t) {
    SpecificationHelper helper(&utt, kTypes[t]);
    for (int i = 0; i <= t; ++i) {
      helper.AppendWithoutLinks()->set_name(std::to_string(t));
    }
  }
  Utterance copy;
  copy.CopyFrom(utt);
  for (int t = 0; t < 3; ++t) {
    const SpecificationHelper helper(copy, kTypes[t]);
    ASSERT_EQ(helper.Size(), t + 1) << t;
    for (int i = 0; i <= t; ++i) {
      EXPECT_EQ(helper.Get(i).name(), std::to_string(t)) << t;
    }
  }
}

TEST(FeatureSetSchemaTest, EveryNavigationFeatureNeedsItsFeature) {
  const struct {
    const char* what;
    const char* text;
    bool loads;
  } kCases[] = {
      {"complete", R"(nf { feature: "name" } question { nf { feature: "index" } })",
       true},
      {"navigation feature", R"(nf { stream: "word" })", false},
      {"question", R"(question { nf { stream: "word" } })", false},
      {"right-hand side", R"(question { nf { feature: "a" } rhs { stream: "x" } })",
       false},
      {"sub-question", R"(question { q { q { nf { position: 1 } } } })", false},
  };
  // A text parse fails when a required field is unset at any depth, which is why the sub-question
  // case nests its incomplete feature two questions down.
  for (const auto& c : kCases) {
    FeatureSet set;
    EXPECT_EQ(google::protobuf::TextFormat::ParseFromString(c.text, &set),
              c.loads)
        << c.what;
    // Allowing partial messages loads the same text despite the missing field, and Parse clears
    // `set` first, so nothing remains from the attempt above. This yields an incomplete message
    // for the binary check that follows.
    google::protobuf::TextFormat::Parser partial;
    partial.AllowPartialMessage(true);
    ASSERT_TRUE(partial.ParseFromString(c.text, &set)) << c.what;
    FeatureSet from_binary;
    // The partial serialiser writes the message without demanding its required fields. The binary
    // parser then makes that demand itself, so it must reach the same verdict as the text parser.
    EXPECT_EQ(from_binary.ParseFromString(set.SerializePartialAsString()),
              c.loads)
        << c.what;
  }
}

// An unset field reads as its declared default, so changing a default also changes the meaning of
// stored messages that leave the field out.
TEST(FeatureSetSchemaTest, Defaults) {
  const FeatureSet set;
  EXPECT_EQ(set.unit_type(), FeatureSet::PHONE);
  const NavigationFeature nf;
  EXPECT_EQ(nf.diphone_direction(), NavigationFeature::DIPHONE_UNSPECIFIED);
  EXPECT_EQ(nf.dependency_parent(), 0);
  const Question question;
  EXPECT_EQ(question.comp(), Question::EQ);
  EXPECT_EQ(question.conj(), Question::AND);
  EXPECT_EQ(AcousticFeature().size(), 1u);
  EXPECT_EQ(AcousticFeature().orient(), AcousticFeature::EDGE);
}

// A getter on an absent submessage returns that type's default instance, so chained reads such as
// syntax().dependency_data().head() need no presence test and add nothing to the word.
TEST(WordAnnotationSchemaTest, AbsentAnnotationsReadAsZero) {
  Word word;
  EXPECT_EQ(word.lm_score().type(), LmScore::PRODLM);
  EXPECT_EQ(word.lm_score().bigram(), 0.0f);
  EXPECT_EQ(word.syntax().dependency_data().head(), 0u);
  EXPECT_EQ(word.syntax().dependency_data().label(), "");
  EXPECT_FALSE(word.syntax().contains_nucleus());
}

TEST(CoverageSchemaTest, SectionsSurviveCopyAndSerialisation) {
  Utterance utt;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      R"pb(coverage {
             sections { name: "a" items { name: "x" first_word: 0 last_word: 2 } }
             sections { name: "b" items { name: "y" first_word: 3 last_word: 3 } }
             word_ids: "w0 w1 w2 w3"
           })pb",
      &utt));
  Utterance copy;
  copy.CopyFrom(utt);
  Utterance parsed;
  ASSERT_TRUE(parsed.ParseFromString(copy.SerializeAsString()));
  EXPECT_EQ(parsed.coverage().DebugString(), utt.coverage().DebugString());
  // Two empty coverages would also have equal text, so the size and one nested value are checked
  // on their own.
  EXPECT_EQ(parsed.coverage().sections_size(), 2);
  EXPECT_EQ(parsed.coverage().sections(1).items(0).first_word(), 3);
}

TEST(TimingSchemaTest, OnlyTheTimesSetAreWritten) {
  TimingInfo timing;
  timing.set_end_seconds(1.0f);
  // 0x1d is 3 * 8 + 5, field 3 as a 32-bit value, followed by 1.0f. These five bytes are the whole
  // message, so the unset times take no space.
  EXPECT_EQ(timing.SerializeAsString(), Bytes({0x1d, 0, 0, 0x80, 0x3f}));
  EXPECT_FALSE(timing.has_start_seconds());
  EXPECT_FALSE(timing.has_mid_seconds());
}

TEST(DiagnosticsSchemaTest, WrapperIsAnExtensionOfTheEngineCoreUtterance) {
  sonel::UtteranceP utt;
  DiagnosticsWrapper* wrapper = utt.MutableExtension(DiagnosticsWrapper::id);
  wrapper->mutable_diagnostics()
      ->mutable_textnorm()
      ->add_stream_diagnostics()
      ->set_component("rewrite");
  sonel::UtteranceP parsed;
  ASSERT_TRUE(parsed.ParseFromString(utt.SerializeAsString()));
  ASSERT_TRUE(parsed.HasExtension(DiagnosticsWrapper::id));
  // An extension the parser does not recognise is kept as unknown fields. Finding none shows that
  // the nested record was decoded as a typed message.
  EXPECT_TRUE(parsed.GetReflection()->GetUnknownFields(parsed).empty());
  std::string text;
  google::protobuf::TextFormat::PrintToString(parsed, &text);
  // Text format prints an extension under its full name in brackets, so moving the wrapper to
  // another package or renaming it changes this output.
  EXPECT_NE(text.find("[speech.tts.DiagnosticsWrapper.id] {"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("component: \"rewrite\""), std::string::npos) << text;
  EXPECT_FALSE(sonel::UtteranceP().HasExtension(DiagnosticsWrapper::id));
}

}  // namespace
}  // namespace tts
}  // namespace speech
