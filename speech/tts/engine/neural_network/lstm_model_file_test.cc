// LSTM model files of both packages: fixtures read from text and binary and
// write back byte for byte with their carried fields, text of one package
// is refused by the other, the float encodings agree, and the schemas hold
// the numbers and defaults that files of both packages rely on.
#include "speech/tts/engine/neural_network/lstm_model_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/text_format.h"
#include "google/protobuf/util/message_differencer.h"
#include "speech/tts/engine/neural_network/testing/lstm_model_fixtures.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::util::MessageDifferencer;
using testing::LstmChainText;
using testing::SmallestChainText;

// --- Wire-format pieces for hand-made binary files.
std::string Varint(uint64_t value) {
  // Seven bits go in each byte, lowest first, with the top bit set while more follow: 300 becomes
  // 0xac 0x02.
  std::string out;
  // The body runs before the test, so that 0 still gives one byte.
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}
std::string Delimited(int field, const std::string& payload) {
  // Wire type 2 marks a payload preceded by its length: Delimited(1, "m") is 0x0a, 0x01, then the
  // letter.
  return Varint(field << 3 | 2) + Varint(payload.size()) + payload;
}
std::string FloatBytes(float value) {
  // The bits are copied and then shifted out lowest byte first, so the result is little-endian on
  // any host: 1.5f is 0x3fc00000 and gives 00 00 c0 3f.
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(bits >> (8 * i));
  return out;
}
std::string Unpacked(int field, const std::vector<float>& values) {
  std::string out;
  // Wire type 5 is a fixed 4-byte value, and the key is repeated before each one: three floats in
  // field 1 take 3 * (1 + 4) = 15 bytes.
  for (float v : values) out += Varint(field << 3 | 5) + FloatBytes(v);
  return out;
}
std::string Packed(int field, const std::vector<float>& values) {
  // One key and one length cover the whole list: the same three floats take 2 + 12 = 14 bytes.
  std::string payload;
  for (float v : values) payload += FloatBytes(v);
  return Delimited(field, payload);
}
// A model with one matrix "m" of one column, and input statistics, whose
// float lists are given already encoded.
std::string ModelWithFloats(const std::string& column, const std::string& mean,
                            const std::string& std_dev) {
  // `column`, `mean` and `std_dev` must already carry their own field keys (1, 1 and 2). The
  // pieces are joined in order of field number, as the serialiser writes them, so the packed form
  // can be compared byte for byte with written output.
  const std::string matrix = Delimited(1, "m") + Delimited(2, column);
  return Delimited(4, Delimited(1, matrix)) + Delimited(5, mean + std_dev);
}

// One text model and the package whose extension names it uses.
struct Fixture {
  const char* what;
  LstmPackage package;
  std::string text;
};

// Each chain comes once per package, since a text form is tied to the names of its package while
// the binary form is not.
std::vector<Fixture> Fixtures() {
  return {{"lstm smallest chain", LstmPackage::kLstm, SmallestChainText("lstm")},
          {"lstm LSTM chain", LstmPackage::kLstm, LstmChainText("lstm")},
          {"lstm_portable smallest chain", LstmPackage::kLstmPortable,
           SmallestChainText("lstm_portable")},
          {"lstm_portable LSTM chain", LstmPackage::kLstmPortable,
           LstmChainText("lstm_portable")}};
}

// A refusal is recorded as a test failure with the writer's error, but the test goes on with what
// is in `out`.
std::string Write(const google::protobuf::Message& model, LstmModelEncoding encoding) {
  std::string out, error;
  EXPECT_TRUE(WriteLstmModelFile(model, encoding, &out, &error)) << error;
  return out;
}

// Each fixture goes from text to message to binary and back to text, with the first binary form as
// the reference for every later step.
TEST(LstmModelFileTest, FixturesReadFromTextAndBinaryAndWriteBackUnchanged) {
  for (const Fixture& fixture : Fixtures()) {
    SCOPED_TRACE(fixture.what);
    const LstmPackage other = fixture.package == LstmPackage::kLstm
                                  ? LstmPackage::kLstmPortable
                                  : LstmPackage::kLstm;
    LstmModelFile from_text;
    std::string error;
    ASSERT_TRUE(ReadLstmModelFile(fixture.text, &from_text, &error)) << error;
    // Text is reported only after the binary parse failed under both packages, so this also shows
    // that the fixture's text is no binary model.
    EXPECT_EQ(from_text.encoding, LstmModelEncoding::kText);
    // The text names its package's extensions: the other package refuses it.
    EXPECT_EQ(from_text.Packages(), std::vector<LstmPackage>{fixture.package});
    const auto& model = from_text.Model(fixture.package);

    const std::string binary = Write(model, LstmModelEncoding::kBinary);
    LstmModelFile from_binary;
    ASSERT_TRUE(ReadLstmModelFile(binary, &from_binary, &error)) << error;
    EXPECT_EQ(from_binary.encoding, LstmModelEncoding::kBinary);
    // Only the fixture's own package is required here: a binary file of kinds known to both fits
    // the other one as well.
    EXPECT_TRUE(from_binary.FitsPackage(fixture.package));
    EXPECT_TRUE(MessageDifferencer::Equals(from_binary.Model(fixture.package), model));
    // Parse, serialise and parse again: the same bytes, in both packages
    // (what one package lacks is carried as unknown fields).
    EXPECT_EQ(Write(from_binary.Model(fixture.package), LstmModelEncoding::kBinary), binary);
    // The next step serialises the other package's message, which means something only if that
    // parse worked.
    ASSERT_TRUE(from_binary.parsed_lstm && from_binary.parsed_portable);
    std::string again;
    ASSERT_TRUE(from_binary.Model(other).SerializeToString(&again));
    // Unknown fields are written after the known fields of their message. The bytes can match only
    // while the fixtures' package-specific fields come last in number within their messages, which
    // a new fixture field has to respect.
    EXPECT_EQ(again, binary);
    // Text written from either form reads back to the same bytes.
    const std::string text = Write(from_binary.Model(fixture.package), LstmModelEncoding::kText);
    // The message parsed from text and the one parsed from binary must print alike, so the route
    // by which a model was read leaves no trace.
    EXPECT_EQ(text, Write(model, LstmModelEncoding::kText));
    LstmModelFile reread;
    ASSERT_TRUE(ReadLstmModelFile(text, &reread, &error)) << error;
    EXPECT_EQ(Write(reread.Model(fixture.package), LstmModelEncoding::kBinary), binary);
  }
}

TEST(LstmModelFileTest, CarriedFieldsSurviveBothEncodings) {
  {
    LstmModelFile file;
    ASSERT_TRUE(ReadLstmModelFile(LstmChainText("lstm"), &file, nullptr));
    LstmModelFile binary;
    // The null error pointer is allowed; only the return value matters here.
    ASSERT_TRUE(ReadLstmModelFile(Write(file.lstm, LstmModelEncoding::kBinary), &binary, nullptr));
    const auto& net = binary.lstm.neural_network();
    EXPECT_FALSE(net.layer(1).backprop());
    EXPECT_FLOAT_EQ(net.layer(1).weights_spec().offset(), 0.2f);
    const auto& cell = net.layer(1).GetExtension(lstm::LSTMLayerSpec::ext);
    EXPECT_FLOAT_EQ(cell.cell_gradient_limit(), 5);
    EXPECT_EQ(cell.input_gate_weights_spec().glorot_in_plus_out(), 7);
    // Presence is tested rather than the value, since a getter would answer with a default even if
    // the field had been lost.
    EXPECT_TRUE(cell.has_cells_per_block());
    EXPECT_FLOAT_EQ(cell.forget_gate_bias_spec().offset(), 1);
    const auto& out = net.layer(2).GetExtension(lstm::OutputLayerSpec::ext);
    EXPECT_TRUE(out.HasExtension(lstm::MixedPhaseCepstralAnalysisOutputLayerSpec::ext));
    // The default is 1, so a 4 must have come from the file.
    EXPECT_EQ(net.time_step(), 4);
    EXPECT_TRUE(net.connection(1).constant_weights());
    // In lstm_portable the lstm-only fields are unknown, yet kept.
    EXPECT_FALSE(binary.FitsPackage(LstmPackage::kLstmPortable));
    const auto& portable_cell =
        binary.portable.neural_network().layer(1).GetExtension(lstm_portable::LSTMLayerSpec::ext);
    // A field both packages define is read normally even though its neighbours in the same message
    // are unknown.
    EXPECT_FLOAT_EQ(portable_cell.cell_gradient_limit(), 5);
    // The unknown fields sit in the nested cell message, not at the top, so the package fit has to
    // search at depth to see them.
    EXPECT_FALSE(portable_cell.GetReflection()->GetUnknownFields(portable_cell).empty());
    std::string error;
    std::string text;
    // The same message could be written in binary; only text is refused, and the error names the
    // package taken from the message's descriptor.
    EXPECT_FALSE(WriteLstmModelFile(binary.portable, LstmModelEncoding::kText, &text, &error));
    EXPECT_NE(error.find("unknown to package lstm_portable"), std::string::npos) << error;
  }
  {
    // The kinds both packages define agree in binary: an lstm_portable
    // file fits lstm too.
    LstmModelFile file;
    ASSERT_TRUE(ReadLstmModelFile(LstmChainText("lstm_portable"), &file, nullptr));
    LstmModelFile binary;
    ASSERT_TRUE(
        ReadLstmModelFile(Write(file.portable, LstmModelEncoding::kBinary), &binary, nullptr));
    // The order is part of what is checked: lstm comes first whichever package the file was
    // written for.
    EXPECT_EQ(binary.Packages(),
              (std::vector<LstmPackage>{LstmPackage::kLstm, LstmPackage::kLstmPortable}));
    // The value lies two extensions deep, an output kind inside the output layer's own extension,
    // and is read through lstm's classes from bytes written by lstm_portable.
    EXPECT_FLOAT_EQ(binary.lstm.neural_network()
                        .layer(2)
                        .GetExtension(lstm::OutputLayerSpec::ext)
                        .GetExtension(lstm::CepstralAnalysisOutputLayerSpec::ext)
                        .frequency_warp(),
                    0.42f);
  }
}

TEST(LstmModelFileTest, TextOfOnePackageIsNotTheOther) {
  // The two flags say whether the text must parse under each package. Text is matched by name, so
  // an unknown extension or enum name is an error, where binary would keep the number.
  struct Case {
    const char* what;
    std::string text;
    bool lstm, portable;
  } cases[] = {
      {"lstm extensions", LstmChainText("lstm"), true, false},
      {"a shared kind under the lstm name", SmallestChainText("lstm"), true, false},
      {"lstm_portable extensions", LstmChainText("lstm_portable"), false, true},
      {"no extensions at all", "neural_network { layer { name: \"x\" } bias: false }", true,
       true},
      {"an lstm-only enum value", "neural_network { layer { activation: ACTIVATION_STEP } }",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh messages for each case, so that nothing carries over from the previous one.
    lstm::SerializedModel as_lstm;
    lstm_portable::SerializedModel as_portable;
    EXPECT_EQ(ParseLstmModel(c.text, &as_lstm, nullptr), c.lstm);
    EXPECT_EQ(ParseLstmModel(c.text, &as_portable, nullptr), c.portable);
  }
  std::string error;
  LstmModelFile file;
  EXPECT_FALSE(ReadLstmModelFile("neural_network { nonsense: 1 }", &file, &error));
  // Both parsers' messages are joined in the error, and each of them stops at the unknown field
  // name.
  EXPECT_NE(error.find("nonsense"), std::string::npos) << error;
}

TEST(LstmModelFileTest, PackedUnpackedAndMixedFloatsReadTheSame) {
  // The values are exact in binary floating point, so plain equality is enough after the round
  // trip.
  const std::vector<float> column = {1.5f, -2, 0.25f};
  const std::vector<float> mean = {0, 0.5f}, std_dev = {1, 2};
  // The mixed case splits each list of several values between the two forms. A reader has to
  // accept both for one field and append in the order of the bytes, or the lists would come out
  // short or shuffled.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"packed", ModelWithFloats(Packed(1, column), Packed(1, mean), Packed(2, std_dev))},
      {"unpacked", ModelWithFloats(Unpacked(1, column), Unpacked(1, mean), Unpacked(2, std_dev))},
      {"mixed",
       ModelWithFloats(Unpacked(1, {1.5f}) + Packed(1, {-2, 0.25f}),
                       Packed(1, {0}) + Unpacked(1, {0.5f}), Unpacked(2, {1}) + Packed(2, {2}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (LstmPackage package : {LstmPackage::kLstm, LstmPackage::kLstmPortable}) {
      LstmModelFile file;
      ASSERT_TRUE(ReadLstmModelFile(c.bytes, &file, nullptr));
      // The hand-made bytes must be taken as binary; a fall back to text would mean that the wire
      // pieces above are wrong.
      ASSERT_EQ(file.encoding, LstmModelEncoding::kBinary);
      const lstm::SerializedModel& model = file.lstm;
      ASSERT_EQ(model.parameters().weight_matrix_size(), 1);
      const auto& values = model.parameters().weight_matrix(0).column_vector(0).value();
      EXPECT_EQ(std::vector<float>(values.begin(), values.end()), column);
      EXPECT_EQ(std::vector<float>(model.input_mean_std_dev().mean().begin(),
                                   model.input_mean_std_dev().mean().end()),
                mean);
      EXPECT_EQ(std::vector<float>(model.input_mean_std_dev().std_dev().begin(),
                                   model.input_mean_std_dev().std_dev().end()),
                std_dev);
      // Written back, every form becomes the packed one.
      EXPECT_EQ(Write(file.Model(package), LstmModelEncoding::kBinary), cases[0].bytes);
    }
  }
  // A packed payload of 5 bytes is no list of floats: the binary parse
  // fails, and the bytes are no text either.
  const std::string broken = ModelWithFloats(Delimited(1, std::string(5, '\1')), "", "");
  // Each package is first parsed directly, to show that the binary step itself fails; the reader
  // is then asked, and its text attempt has to fail too.
  lstm::SerializedModel model;
  EXPECT_FALSE(model.ParseFromString(broken));
  lstm_portable::SerializedModel portable;
  EXPECT_FALSE(portable.ParseFromString(broken));
  LstmModelFile file;
  EXPECT_FALSE(ReadLstmModelFile(broken, &file, nullptr));
}

TEST(LstmModelFileTest, TextIsWrittenOnlyWhenItReadsBackToTheSameBytes) {
  // Values are given as bit patterns because two NaNs that differ only in payload cannot be told
  // apart as floats.
  struct Case {
    const char* what;
    uint32_t bits;
    bool text;
  } cases[] = {
      {"an ordinary value", 0x3fc00000u, true},
      {"the quiet NaN text spells", 0x7fc00000u, true},
      {"a NaN with other payload bits", 0x7fc00001u, false},
      {"the smallest subnormal", 0x00000001u, true},
  };
  {
    SCOPED_TRACE("text that is a valid binary encoding too");
    // The field values matter only for the text they print. Taken as bytes, that text has to form
    // valid keys and lengths and yield another model, so a change of field names or of the
    // printer's layout can undo the case.
    lstm::SerializedModel model;
    model.set_input_symbol_table("");
    model.set_output_symbol_table("");
    model.mutable_neural_network()->add_layer();
    model.set_secondary_output_symbol_table("\010\377");
    std::string text, error;
    EXPECT_FALSE(WriteLstmModelFile(model, LstmModelEncoding::kText, &text, &error));
    EXPECT_NE(error.find("would read as a binary file"), std::string::npos) << error;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float value;
    // Copying the bits keeps a NaN's payload, which arithmetic or a conversion might alter.
    std::memcpy(&value, &c.bits, 4);
    lstm::SerializedModel model;
    model.mutable_output_mean_std_dev()->add_mean(value);
    std::string text, error;
    // 0x7fc00001 prints as nan, which parses to 0x7fc00000: one bit differs in the serialised form
    // and the writer refuses. The subnormal passes because the printer gives enough digits to
    // restore its single bit.
    EXPECT_EQ(WriteLstmModelFile(model, LstmModelEncoding::kText, &text, &error), c.text)
        << error;
    if (!c.text) {
      // The wording tells this refusal from the one for text that would read as binary, so the
      // right check is known to have fired.
      EXPECT_NE(error.find("does not read back"), std::string::npos) << error;
    }
  }
}

TEST(LstmModelFileTest, ValuesAPackageLacksAreKeptAndWrittenBack) {
  {
    SCOPED_TRACE("ACTIVATION_STEP read by lstm_portable");
    lstm::SerializedModel model;
    auto* layer = model.mutable_neural_network()->add_layer();
    // A name only lstm has. In binary just its number travels, so lstm_portable can parse the file
    // without knowing the value.
    layer->set_activation(lstm::ACTIVATION_STEP);
    layer->MutableExtension(lstm::PoolingLayerSpec::ext)
        ->set_pooling_type(lstm::PoolingLayerSpec::K_MAX_POOLING);
    const std::string bytes = model.SerializeAsString();
    LstmModelFile file;
    ASSERT_TRUE(ReadLstmModelFile(bytes, &file, nullptr));
    const auto& portable_layer = file.portable.neural_network().layer(0);
    // The number went to the unknown fields, so the field counts as unset and the getter on the
    // next line answers with the default.
    EXPECT_FALSE(portable_layer.has_activation());
    EXPECT_EQ(portable_layer.activation(), lstm_portable::ACTIVATION_LOGISTIC);
    // MAX_POOLING is also what lstm_portable answers for an unset pooling type.
    EXPECT_EQ(portable_layer.GetExtension(lstm_portable::PoolingLayerSpec::ext).pooling_type(),
              lstm_portable::PoolingLayerSpec::MAX_POOLING);
    // A single unknown enum number is enough to make the file not fit lstm_portable, though it
    // parsed there.
    EXPECT_EQ(file.Packages(), std::vector<LstmPackage>{LstmPackage::kLstm});
    // Written back after the known fields, the numbers read as before.
    lstm::SerializedModel back;
    ASSERT_TRUE(back.ParseFromString(file.portable.SerializeAsString()));
    // Messages are compared instead of bytes, because writing unknown fields last can change the
    // order of fields.
    EXPECT_TRUE(MessageDifferencer::Equals(back, model));
  }
  {
    SCOPED_TRACE("training-side messages of lstm read by lstm_portable");
    lstm::TrainingInfo info;
    // The value needs more than 32 bits, so a narrowing on the way would show.
    info.set_training_time_step(123456789012LL);
    lstm::ModelSpec* spec = info.mutable_model_spec();
    spec->mutable_trainer()->set_num_threads(8);
    spec->mutable_sdt_spec()->mutable_numerator_search_params()->set_max_arcs(7);
    spec->mutable_optimizer()->set_exp_growth_steps_end(99);
    spec->mutable_optimizer()->mutable_momentum_options()->set_momentum(0.9f);
    spec->add_initializer()->set_strict_checking(false);
    // The order of the two metrics matters: the one lstm_portable does not know comes second.
    // Unknown fields are written after known ones, so the list returns in its original order and
    // the final comparison holds.
    spec->add_log_metric(lstm::METRIC_WORD_ERROR_RATE);
    spec->add_log_metric(lstm::METRIC_SIZE);
    spec->MutableExtension(lstm::DistModelSpec::ext)->set_location("here");
    auto* acoustic = spec->mutable_input()->MutableExtension(lstm::AcousticLabelingInputSpec::ext);
    acoustic->set_remove_sil(false);
    acoustic->set_targets(lstm::AcousticLabelingInputSpec::CTC_PHONEME_TO_CTC_WORD);
    const std::string bytes = info.SerializeAsString();
    lstm_portable::TrainingInfo portable;
    ASSERT_TRUE(portable.ParseFromString(bytes));
    // The check takes any message, not only a model, and here finds what lies below the top level.
    EXPECT_TRUE(HasUnknownFields(portable));
    const auto& portable_spec = portable.model_spec();
    EXPECT_FLOAT_EQ(portable_spec.optimizer().momentum_options().momentum(), 0.9f);
    EXPECT_EQ(portable_spec.GetExtension(lstm_portable::DistModelSpec::ext).location(), "here");
    // Nothing set this field, so 1 is the default, while the location beside it came from the
    // bytes.
    EXPECT_EQ(portable_spec.GetExtension(lstm_portable::DistModelSpec::ext).num_shards(), 1);
    // 14 is METRIC_SIZE in lstm_portable; 15 exists only in lstm.
    ASSERT_EQ(portable_spec.log_metric_size(), 1);
    // Numbers carry over between the packages, names do not: lstm wrote this entry under another
    // name.
    EXPECT_EQ(portable_spec.log_metric(0), lstm_portable::METRIC_SIZE);
    EXPECT_EQ(portable_spec.input()
                  .GetExtension(lstm_portable::AcousticLabelingInputSpec::ext)
                  .targets(),
              lstm_portable::AcousticLabelingInputSpec::STATE_LABEL);
    lstm::TrainingInfo back;
    ASSERT_TRUE(back.ParseFromString(portable.SerializeAsString()));
    // The training data as a whole survives a pass through a package that understands only part of
    // it.
    EXPECT_TRUE(MessageDifferencer::Equals(back, info));
  }
  {
    SCOPED_TRACE("an empty file is a model with nothing set");
    LstmModelFile file;
    // Zero bytes are a valid binary encoding of a message without required fields, so the text
    // step is never reached.
    ASSERT_TRUE(ReadLstmModelFile("", &file, nullptr));
    EXPECT_EQ(file.encoding, LstmModelEncoding::kBinary);
    EXPECT_EQ(file.Packages().size(), 2u);
    EXPECT_EQ(file.lstm.neural_network().layer_size(), 0);
    // True is the default here, not something read from the file.
    EXPECT_TRUE(file.lstm.neural_network().bias());
  }
}

TEST(LstmModelFileTest, SchemaNumbersAndPackageDefaults) {
  // Kind extensions: the same number in both packages, or lstm only.
  struct Kind {
    const char* name;
    int number;
    // Whether lstm_portable defines the extension as well; if not, the lookup there must find
    // nothing.
    bool portable;
  } kinds[] = {
      {"InputLayerSpec", 57458077, true},
      {"OutputLayerSpec", 57311667, true},
      {"LSTMLayerSpec", 57067884, true},
      {"RecurrentLayerSpec", 64604230, true},
      {"RegressionLayerSpec", 72871933, true},
      {"DropoutLayerSpec", 75197514, true},
      {"PoolingLayerSpec", 79009964, true},
      {"StackingLayerSpec", 80257333, true},
      {"ContextLayerSpec", 56737910, true},
      {"ConvolutionLayerSpec", 79421101, true},
      {"MultiDistributionLayerSpec", 69174637, true},
      {"CTCLayerSpec", 64933173, true},
      {"CTCNormLayerSpec", 82358224, false},
      {"AlignerLayerSpec", 65988098, true},
      {"HierarchicalSoftmaxLayerSpec", 62595156, false},
      {"RecurrentOutputLayerSpec", 67128574, true},
      {"CepstralAnalysisOutputLayerSpec", 70834510, true},
      {"MixedPhaseCepstralAnalysisOutputLayerSpec", 84980896, false},
      {"DecoderLayerSpec", 72563785, false},
      {"StressInputSpec", 71117815, true},
      {"AcousticLabelingInputSpec", 56418176, true},
      {"QuestionLabelingInputSpec", 71117887, true},
      {"SequencePredictionInputSpec", 56353850, true},
      {"SentencePredictionInputSpec", 66589072, true},
      {"TextnormSequencePredictionInputSpec", 66278151, true},
      {"IdentificationInputSpec", 68460344, true},
      {"HotwordInputSpec", 61765020, true},
      {"TtsInputSpec", 62810096, true},
      {"TtsPreselectionInputSpec", 82714901, false},
      {"G2PInputSpec", 64583871, true},
      {"AbbreviationInputSpec", 65488373, true},
      {"FeatureMappingInputSpec", 61017889, true},
      {"AcousticSpeakerMultiTargetInputSpec", 73727464, true},
      {"TtsUtteranceInputSpec", 83603191, false},
      {"MorphInputSpec", 70237868, true},
      {"QuillaInputSpec", 72661230, true},
      {"DistModelSpec", 56119617, true},
  };
  const DescriptorPool* pool = DescriptorPool::generated_pool();
  // Touch both files so that their descriptors are in the pool.
  lstm::SerializedModel().GetDescriptor();
  lstm_portable::SerializedModel().GetDescriptor();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Every kind declares its extension inside its own message under the name `ext`, so the full
    // name is package, kind, then ext.
    const auto* in_lstm = pool->FindExtensionByName(std::string("lstm.") + kind.name + ".ext");
    ASSERT_NE(in_lstm, nullptr);
    // The number is what a binary file stores. If it changed, existing files would still parse,
    // but the layer would turn into unknown fields.
    EXPECT_EQ(in_lstm->number(), kind.number);
    const auto* in_portable =
        pool->FindExtensionByName(std::string("lstm_portable.") + kind.name + ".ext");
    if (kind.portable) {
      ASSERT_NE(in_portable, nullptr);
      EXPECT_EQ(in_portable->number(), kind.number);
      // name() leaves out the package, which lets the extended messages of the two packages be
      // compared; full names would always differ.
      EXPECT_EQ(in_portable->containing_type()->name(), in_lstm->containing_type()->name());
    } else {
      EXPECT_EQ(in_portable, nullptr);
    }
  }
  // The pooling defaults differ; the rest agree.
  const lstm::PoolingLayerSpec pool_lstm;
  const lstm_portable::PoolingLayerSpec pool_portable;
  // A file that leaves these fields unset means different things under each package: row_stride
  // reads as 1 in lstm and as 2 in lstm_portable, and nothing is reported as unknown.
  EXPECT_EQ(pool_lstm.row_stride(), 1);
  EXPECT_EQ(pool_lstm.row_pooling_size(), 1);
  EXPECT_EQ(pool_lstm.col_stride(), 1);
  EXPECT_EQ(pool_lstm.col_pooling_size(), 1);
  EXPECT_EQ(pool_lstm.num_output_cols(), 5);
  EXPECT_EQ(pool_portable.row_stride(), 2);
  EXPECT_EQ(pool_portable.row_pooling_size(), 4);
  EXPECT_EQ(pool_portable.col_stride(), 2);
  EXPECT_EQ(pool_portable.col_pooling_size(), 4);
  // The two are compared with each other, so the default may change as long as it changes in both.
  EXPECT_EQ(pool_lstm.norm_degree(), pool_portable.norm_degree());
  EXPECT_EQ(pool_lstm.pooling_type(), lstm::PoolingLayerSpec::MAX_POOLING);
  EXPECT_EQ(pool_portable.pooling_type(), lstm_portable::PoolingLayerSpec::MAX_POOLING);
  // Values and fields of lstm only.
  EXPECT_TRUE(lstm::ActivationType_IsValid(9));
  EXPECT_FALSE(lstm_portable::ActivationType_IsValid(9));
  EXPECT_TRUE(lstm::PoolingLayerSpec_PoolingType_IsValid(5));
  EXPECT_FALSE(lstm_portable::PoolingLayerSpec_PoolingType_IsValid(4));
  EXPECT_TRUE(lstm::EvalMetric_IsValid(15));
  EXPECT_FALSE(lstm_portable::EvalMetric_IsValid(15));
  EXPECT_EQ(lstm_portable::METRIC_SIZE, 14);
  // These numbers must stay unused in lstm_portable: a different field under one of them would
  // give the bytes of an lstm file a new meaning instead of carrying them along.
  EXPECT_EQ(lstm_portable::ModelSpec::descriptor()->FindFieldByNumber(2), nullptr);
  EXPECT_EQ(lstm_portable::ModelSpec::descriptor()->FindFieldByNumber(8), nullptr);
  // Defaults every model file relies on.
  const lstm_portable::LayerSpec layer;
  // A default is not stored in the file, so changing one would alter the meaning of existing
  // models without any parse error.
  EXPECT_EQ(layer.activation(), lstm_portable::ACTIVATION_LOGISTIC);
  EXPECT_EQ(layer.clock_period(), 1);
  EXPECT_TRUE(layer.backprop() && layer.serialize());
  EXPECT_FLOAT_EQ(lstm_portable::LSTMLayerSpec().cell_limit(), 50);
  EXPECT_TRUE(lstm::ArchitectureSpec().bias());
  EXPECT_EQ(lstm::ArchitectureSpec().time_step(), 1);
  // Readers take both float forms; this option decides which one is written, and the byte
  // comparisons in these tests depend on it.
  EXPECT_EQ(lstm::ColumnVector::descriptor()->FindFieldByName("value")->is_packed(), true);
  EXPECT_EQ(lstm_portable::MeanStdDev::descriptor()->FindFieldByName("std_dev")->is_packed(),
            true);
  EXPECT_EQ(lstm::AbbreviationInputSpec().abbreviation_delimiter(), "\t");
}

TEST(LstmModelFileTest, DescriptionNamesLayersConnectionsMatricesAndStatistics) {
  LstmModelFile file;
  ASSERT_TRUE(ReadLstmModelFile(LstmChainText("lstm"), &file, nullptr));
  const std::string description = DescribeLstmModel(file.lstm);
  // The output kinds appear in order of extension number, 70834510 before 84980896, and the line
  // break after the symbol table shows that no other table follows.
  for (const char* line : {
           "layers: 3\n",
           "  \"in\": InputLayerSpec, 3 units, ACTIVATION_LOGISTIC\n",
           "  \"h\": LSTMLayerSpec, 2 units, ACTIVATION_TANH\n",
           "  \"out\": OutputLayerSpec (CepstralAnalysisOutputLayerSpec + "
           "MixedPhaseCepstralAnalysisOutputLayerSpec), 1 units, ACTIVATION_LINEAR\n",
           "connections: 2\n",
           "  \"in\" -> \"h\"\n",
           "  \"h\" -> \"out\" (constant weights)\n",
           "bias: true\n",
           "matrices: 8\n",
           "  \"h_in\": 8 x 3\n",
           "  \"h_w_mh\": 8 x 2\n",
           "  \"h_w_lc\": 2 x 1\n",
           "  \"out_h\": 1 x 2\n",
           "input statistics: 3 means, 3 standard deviations\n",
           "output statistics: 1 means, 1 standard deviations\n",
           "symbol tables: input (12 bytes)\n",
       }) {
    // Each line is looked for anywhere in the text, so neither the order of the lines nor the
    // matrices left out of the list are checked.
    EXPECT_NE(description.find(line), std::string::npos) << line << "in:\n" << description;
  }
  // A model no trainer would produce, for the branches the chain does not reach: a layer without a
  // kind, unset bias, uneven columns and a matrix with none.
  lstm_portable::SerializedModel odd;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "neural_network { layer { name: \"f\" } }"
      "parameters { weight_matrix { name: \"r\" column_vector { value: 1 value: 2 }"
      " column_vector { value: 3 } } weight_matrix { name: \"e\" } }",
      &odd));
  const std::string odd_description = DescribeLstmModel(odd);
  EXPECT_NE(odd_description.find("\"f\": feed-forward, 0 units, ACTIVATION_LOGISTIC"),
            std::string::npos);
  EXPECT_NE(odd_description.find("bias: true (not set)"), std::string::npos);
  // The first column has two values and sets the row count; the second has one, which sets off the
  // remark.
  EXPECT_NE(odd_description.find("\"r\": 2 x 2 (columns of unequal length)"), std::string::npos);
  EXPECT_NE(odd_description.find("\"e\": 0 x 0"), std::string::npos);
  EXPECT_NE(odd_description.find("symbol tables: none"), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
