// What readers of the text-normalization parameters and the semiotic-class
// messages rely on: defaults, required fields and unknown fields.
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/config/engine_config.pb.h"
#include "speech/tts/engine/textnorm/base/textnorm_params.pb.h"
#include "speech/tts/public/address.pb.h"
#include "speech/tts/public/semiotic_classes.pb.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::TextFormat;

TEST(TextnormParamsTest, AnAbsentTextnormPartReadsAsTheDefaults) {
  EngineConfig config;
  // Zero bytes are a valid message with no field set; the parse succeeds because nothing at this
  // level is required.
  ASSERT_TRUE(config.ParseFromString(""));
  EXPECT_FALSE(config.has_textnorm());
  // Reading an unset submessage returns its default instance and does not create the part, so
  // readers need no has_textnorm() check.
  const TextnormParams& params = config.textnorm();
  EXPECT_EQ(params.tokenization_rule_size(), 0);
  EXPECT_EQ(params.verbalization_rule_size(), 0);
  EXPECT_EQ(params.translit_rule_size(), 0);
  EXPECT_EQ(params.pause_size(), 0);
  EXPECT_EQ(params.number_factorization_size(), 0);
  // These two defaults are not zero, so a reader that filled in zeros for an absent part would
  // behave differently.
  EXPECT_FLOAT_EQ(params.parser_skip_unknown_word_fraction(), 0.5f);
  EXPECT_EQ(params.min_compound_segment_length(), 4);
  EXPECT_FALSE(params.normalize_to_nfc());
}

TEST(TextnormParamsTest, RequiredFieldsOfPausesAndRules) {
  const struct {
    const char* text;
    bool parses;
  } cases[] = {
      {"pause { duration: 0.5 name: 'short' length: PAUSE_SHORT }", true},
      {"pause { name: 'short' length: PAUSE_SHORT }", false},
      {"pause { duration: 0.5 length: PAUSE_SHORT }", false},
      {"pause { duration: 0.5 name: 'short' }", false},
      {"tokenization_rule { name: 'T' parens: 'P' redup: 'R' }", true},
      {"tokenization_rule { parens: 'P' }", false},
      {"translit_rule { redup: 'R' }", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextnormParams params;
    EXPECT_EQ(TextFormat::ParseFromString(c.text, &params), c.parses);
    // The binary form of the partly filled message fails the same way.
    TextFormat::Parser partial;
    // Lets the text parser accept missing required fields. It clears params before it reads, so
    // the entry from the first parse is not there twice.
    partial.AllowPartialMessage(true);
    ASSERT_TRUE(partial.ParseFromString(c.text, &params));
    TextnormParams binary;
    EXPECT_EQ(binary.ParseFromString(params.SerializePartialAsString()), c.parses);
  }
}

TEST(SemioticClassesTest, MoneyNeedsItsCurrency) {
  Money money;
  money.mutable_amount()->set_integer_part("3");
  EXPECT_FALSE(money.IsInitialized());
  // The partial call skips the required-field check, which lets an incomplete message reach the
  // wire.
  const std::string wire = money.SerializePartialAsString();
  Money parsed;
  EXPECT_FALSE(parsed.ParseFromString(wire));
  // The same bytes are well formed: the strict parse above fails for the missing currency alone,
  // and the amount survives.
  EXPECT_TRUE(parsed.ParsePartialFromString(wire));
  EXPECT_EQ(parsed.amount().integer_part(), "3");
}

TEST(SemioticClassesTest, AddressPreservesOrderByDefault) {
  Address address;
  EXPECT_TRUE(address.preserve_order());
  EXPECT_FALSE(address.has_preserve_order());
}

// The first wire byte is 0x42 = 8 * 8 + 2, which is field number 8 with wire type 2; then come the
// length 1 and the byte itself.
TEST(SemioticClassesTest, TimeKeepsAnUnknownField8) {
  // Field 8, length-delimited "x"; Time has no field of that number.
  const std::string wire("\x42\x01x", 3);
  Time time;
  ASSERT_TRUE(time.ParseFromString(wire));
  EXPECT_EQ(time.GetReflection()->GetUnknownFields(time).field_count(), 1);
  // Unknown fields are written back, so a program with this schema passes on data that it does not
  // understand.
  EXPECT_EQ(time.SerializeAsString(), wire);
}

TEST(SemioticClassesTest, DuplicatorHoldsMembersOfSeveralKinds) {
  Duplicator duplicator;
  ASSERT_TRUE(TextFormat::ParseFromString(
      "date { day: '1' } date { day: '2' } ordinal { integer: '3' }", &duplicator));
  // Each kind has its own repeated field, so the message does not record how dates and ordinals
  // were interleaved.
  EXPECT_EQ(duplicator.date_size(), 2);
  EXPECT_EQ(duplicator.ordinal_size(), 1);
}

}  // namespace
}  // namespace tts
}  // namespace speech
