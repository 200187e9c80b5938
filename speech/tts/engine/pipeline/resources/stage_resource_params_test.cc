// The parameter messages of stage resources: their extension numbers and
// the defaults a reader sees when a definition sets nothing.
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/grm_far_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/hmm_voice_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/sonel1_wavegen_resource_params.pb.h"
#include "speech/tts/engine/pipeline/specification/add_specification_resource_params.pb.h"
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_tokenizer_ruzen_resource_params.pb.h"
#include "speech/tts/engine/pipeline/textnorm/pronounce/japanese_pronounce_resource_params.pb.h"
#include "speech/tts/engine/pipeline/textnorm/pronounce/pronounce_grm_resource_params.pb.h"
#include "speech/tts/engine/pipeline/vocoder/vocoding_resource_params.pb.h"

namespace speech {
namespace tts {
namespace {

// A protobuf extension is identified by its number in serialized messages. If a number changed,
// data written earlier would no longer be read as that extension, so the expected values are
// spelled out as literals.
TEST(StageResourceParamsTest, ExtensionNumbers) {
  struct Case {
    const char* name;
    int number;
    int expected;
  };
  // Each number is read from the generated class and sits beside its literal, so a new message
  // needs one more row here and its header above.
  const Case kCases[] = {
      {"GrmFar", GrmFarResourceParams::id.number(), 48940072},
      {"HmmVoice", HmmVoiceResourceParams::id.number(), 49606249},
      {"Sonel1WaveGen", Sonel1WaveGenResourceParams::id.number(), 57426997},
      {"LstmModel", LstmModelResourceParams::id.number(), 69645437},
      {"AddSpecification", AddSpecificationResourceParams::id.number(), 61877190},
      {"JapaneseTokenizerRuzen", JapaneseTokenizerRuzenResourceParams::id.number(), 69059778},
      {"JapanesePronounce", JapanesePronounceResourceParams::id.number(), 68896319},
      {"PronounceGrm", PronounceGrmResourceParams::id.number(), 67694186},
      {"Vocoding", VocodingResourceParams::id.number(), 70095885},
  };
  for (const Case& c : kCases) {
    // The name is streamed into the failure text because the loop reports every mismatch from the
    // same source line.
    EXPECT_EQ(c.number, c.expected) << c.name;
  }
}

TEST(StageResourceParamsTest, DefaultsOfUnsetFields) {
  mirel::Params params;
  // The empty braces make each extension present with no field set, so the reads below return the
  // declared defaults. The text format finds an extension by the full name in brackets.
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "[speech.tts.LstmModelResourceParams.id] { } "
      "[speech.tts.PronounceGrmResourceParams.id] { } "
      "[speech.tts.AddSpecificationResourceParams.id] { }",
      &params));
  // The reference points into `params`, which must stay alive and unchanged while it is in use.
  const LstmModelResourceParams& lstm = params.GetExtension(LstmModelResourceParams::id);
  EXPECT_EQ(lstm.frame_position_code_length(), 3);
  EXPECT_FALSE(lstm.apply_voicemod());
  // A bool without a declared default reads as false, so true here and for lexical_precedence
  // below depends on the defaults declared in the message definitions.
  EXPECT_TRUE(lstm.copy_outputs_to_pdf());
  EXPECT_TRUE(params.GetExtension(PronounceGrmResourceParams::id).lexical_precedence());
  const AddSpecificationResourceParams& spec =
      params.GetExtension(AddSpecificationResourceParams::id);
  // The two checks pin both the number and the enum name: a renumbered NONE would fail even if it
  // were still the default.
  EXPECT_EQ(spec.specification_type(), -1);
  EXPECT_EQ(spec.specification_type(), Specification::NONE);
  EXPECT_EQ(spec.feature_set_type(), AddSpecificationResourceParams::REGULAR);
}

}  // namespace
}  // namespace tts
}  // namespace speech
