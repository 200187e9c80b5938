// The four LSTM model resources built from the resource entries of text
// definitions, over model files written in the test.
#include "speech/tts/engine/pipeline/neural_network/lstm_model_resource.h"

#include <android/host_log_sink.h>

#include <string>

#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/neural_network/lstm_pipeline_fixture.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing::AcousticChain;
using testing::DurationChain;
using testing::LstmChainModel;
using testing::LstmResource;

// Class names as they stand in text definitions. The first two read layer-graph files, the two
// Portable ones CPU chain files.
constexpr char kDurations[] = "LstmPredictDurationsResource";
constexpr char kSpeech[] = "LstmPredictSpeechParamsResource";
constexpr char kPortableDurations[] = "PortableLstmPredictDurationsResource";
constexpr char kPortableSpeech[] = "PortableLstmPredictSpeechParamsResource";

// Writes good and broken model files before each test, so that a test only has to name one. Each
// broken model starts from a good chain and spoils one aspect of it, which ties its refusal to one
// step of Init.
class LstmModelResourceTest : public testing::LstmPipelineTest {
 protected:
  void SetUp() override {
    // An override replaces the base method, so the base set-up has to be called explicitly.
    LstmPipelineTest::SetUp();
    // Good models, binary and text, of both packages ("g": layer graph,
    // "c": CPU chain).
    for (bool portable : {true, false}) {
      // Mind the naming: portable here means the lstm_portable package, whose g files are read by
      // the classes without Portable in their name. The Portable classes read the c files.
      const std::string p = portable ? "g" : "c";
      // The last argument chooses binary or text. Both files come from the same cells, scale and
      // seed, so they hold the same model.
      WriteModel(p + "_dur.bin", DurationChain(3, 0.3f, 1), portable, true);
      WriteModel(p + "_dur.txt", DurationChain(3, 0.3f, 1), portable, false);
      WriteModel(p + "_speech.bin", AcousticChain(4, 0.3f, 2), portable, true);
      WriteModel(p + "_speech.txt", AcousticChain(4, 0.3f, 2), portable, false);

      LstmChainModel zero = DurationChain(3, 0.3f, 1);
      // One of the six input deviations becomes 0. The network still builds, so it is the
      // predictor's check that must refuse this file.
      zero.input_std_devs[2] = 0;
      WriteModel(p + "_zero_std.bin", zero, portable);
      LstmChainModel missing = AcousticChain(4, 0.3f, 2);
      // The architecture still needs the erased matrix, so the network build fails. The position
      // depends on the order in which the chain's weights are listed.
      missing.weights.erase(missing.weights.begin() + 4);  // h_w_fc
      WriteModel(p + "_missing.bin", missing, portable);
      LstmChainModel long_stats = AcousticChain(4, 0.3f, 2);
      // The statistics now have 11 entries for 10 inputs. Mean 0 and deviation 1 are valid values,
      // so only the length is wrong.
      long_stats.input_means.push_back(0);
      long_stats.input_std_devs.push_back(1);
      WriteModel(p + "_long_stats.bin", long_stats, portable);
      LstmChainModel short_out = AcousticChain(4, 0.3f, 2);
      // The output count, the output matrices and the output statistics all shrink from 47 to 46
      // together. The model thus agrees with itself and builds, and only the comparison with the
      // frame configuration (40 + 5 + 1 + 1 = 47) can refuse it.
      short_out.outputs -= 1;
      short_out.Find("out_h")->conservativeResize(short_out.outputs, Eigen::NoChange);
      short_out.Find("out_bias")->conservativeResize(short_out.outputs, Eigen::NoChange);
      short_out.output_means.pop_back();
      short_out.output_std_devs.pop_back();
      WriteModel(p + "_short_out.bin", short_out, portable);
    }
    dir_.Write("empty.bin", "");
    dir_.Write("garbage.bin", "\xff\xff not a model");
    // A chain that comes back to its LSTM layer.
    lstm::SerializedModel cyclic = testing::ToLstmModel(AcousticChain(4, 0.3f, 2));
    // This redirects an existing connection, whereas the layer-graph case below adds a new one.
    cyclic.mutable_neural_network()->mutable_connection(1)->set_to("h");
    WriteMessage("c_cyclic.bin", cyclic, true);
    LstmChainModel graph_cycle = AcousticChain(4, 0.3f, 2);
    // The extra connection from out to h comes with its own weight matrix, 16 by 47. Without it
    // the load could fail for a missing weight, which gives the same message as the cycle and
    // would hide what is being tested.
    graph_cycle.weights.push_back(
        {"h_out", Eigen::MatrixXf::Zero(4 * 4, testing::kAcousticOutputs)});
    lstm_portable::SerializedModel graph_cyclic = testing::ToPortableModel(graph_cycle);
    auto* back = graph_cyclic.mutable_neural_network()->add_connection();
    back->set_from("out");
    back->set_to("h");
    WriteMessage("g_cyclic.bin", graph_cyclic, true);
  }
};

TEST_F(LstmModelResourceTest, GoodModelsLoad) {
  // Each class is paired with a binary and a text file of its own package, so both the first read
  // attempt and the fallback to text are covered.
  struct Case {
    const char* classname;
    const char* file;
  } cases[] = {
      {kDurations, "g_dur.bin"},          {kDurations, "g_dur.txt"},
      {kSpeech, "g_speech.bin"},          {kSpeech, "g_speech.txt"},
      {kPortableDurations, "c_dur.bin"},  {kPortableDurations, "c_dur.txt"},
      {kPortableSpeech, "c_speech.bin"},  {kPortableSpeech, "c_speech.txt"},
  };
  // Each Load defines the name model again and must still succeed, although a single manager
  // refuses duplicates, as TypesAndNames shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.classname) + " " + c.file);
    const Res res = Load(LstmResource("model", c.classname, c.file));
    ASSERT_TRUE(res.ok()) << res.message();
  }
  // The layer-graph store is completed once, at load.
  ASSERT_TRUE(Load(LstmResource("model", kSpeech, "g_speech.bin")).ok());
  // This pointer is used only before the next Load, which defines model anew with another type.
  const LstmPredictSpeechParamsResource* resource = nullptr;
  ASSERT_TRUE(global_->Get<LstmPredictSpeechParamsResource>("model", &resource).ok());
  // The parameter comes from Init's second build, the one over the writable store; the build over
  // the constant store cannot add it.
  EXPECT_TRUE(resource->model().HasParam(lstm_portable::Model::kTrainingTimeStepString));
  EXPECT_EQ(resource->algo()->output_size(), testing::kAcousticOutputs);
  EXPECT_EQ(resource->frame_config().amplitude_spec().dimensionality(), testing::kMcep);
  // Text and binary give the same predictor inputs.
  ASSERT_TRUE(Load(LstmResource("model", kPortableDurations, "c_dur.txt")).ok());
  const PortableLstmPredictDurationsResource* text = nullptr;
  ASSERT_TRUE(global_->Get<PortableLstmPredictDurationsResource>("model", &text).ok());
  // The chain is rebuilt with the same arguments as in SetUp, so a value changed on its way
  // through the text form would show up as a difference.
  EXPECT_EQ(text->serialized_model().SerializeAsString(),
            testing::ToLstmModel(DurationChain(3, 0.3f, 1)).SerializeAsString());
}

// Reading, building and the predictor's checks fail with different messages, so comparing the
// exact text shows that the intended step refused the model and not an earlier one.
TEST_F(LstmModelResourceTest, RefusedEntriesAndModelFiles) {
  // The model entry stands before the configuration it refers to. Entries are built in order, so
  // the lookup fails even though the name is defined further down, and Init passes the lookup's
  // own status on unchanged.
  const std::string later =
      "resource { name: 'model' classname: 'PortableLstmPredictDurationsResource' params { "
      "[speech.tts.LstmModelResourceParams.id] { acoustic_frame_config_ref: 'later' "
      "lstm_model { path: 'c_dur.bin' } } } }\n"
      "resource { name: 'later' classname: 'AcousticFrameConfig' "
      "params { [speech.tts.DataSourceParams.id] { path: 'frame_config.txt' } } }\n";
  // A null message leaves open which step refuses and checks only the code. The case with the
  // other package's file uses the text form, because protobuf text names its fields and so a
  // foreign file fails to parse, while binary data carries no type name.
  struct Case {
    const char* name;
    std::string resources;
    int code;
    const char* message;  // null: any
  } cases[] = {
      {"frame configuration defined later", later, mirel::RESOURCE_NOT_DEFINED,
       "Resource 'later' not defined"},
      {"no params", "resource { name: 'model' classname: 'LstmPredictDurationsResource' }",
       TTS_INITIALIZATION_ERROR, "Invalid resource params!"},
      {"lstm_model unset (layer graph)", LstmResource("model", kDurations, ""),
       TTS_INITIALIZATION_ERROR, "Failed to read serialized LSTM model."},
      {"lstm_model unset (CPU chain)", LstmResource("model", kPortableSpeech, ""),
       TTS_INITIALIZATION_ERROR, "Failed to read serialized LSTM model."},
      {"missing file", LstmResource("model", kPortableDurations, "none.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to read serialized LSTM model."},
      {"not a model", LstmResource("model", kDurations, "garbage.bin"), TTS_INITIALIZATION_ERROR,
       "Failed to read serialized LSTM model."},
      {"deviation 0 (layer graph)", LstmResource("model", kDurations, "g_zero_std.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece"},
      {"deviation 0 (CPU chain)", LstmResource("model", kPortableDurations, "c_zero_std.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece"},
      {"duration model with 47 outputs", LstmResource("model", kDurations, "g_speech.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece"},
      {"the other package's file", LstmResource("model", kPortableSpeech, "g_speech.txt"),
       TTS_INITIALIZATION_ERROR, "Failed to read serialized LSTM model."},
      {"empty (layer graph)", LstmResource("model", kSpeech, "empty.bin"),
       TTS_INITIALIZATION_ERROR, nullptr},
      {"empty (CPU chain)", LstmResource("model", kPortableSpeech, "empty.bin"),
       TTS_INITIALIZATION_ERROR, nullptr},
      {"cyclic (layer graph)", LstmResource("model", kSpeech, "g_cyclic.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to load LSTM model."},
      {"cyclic (CPU chain)", LstmResource("model", kPortableSpeech, "c_cyclic.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to load LSTM model."},
      {"missing matrix (layer graph)", LstmResource("model", kSpeech, "g_missing.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to load LSTM model."},
      {"missing matrix (CPU chain)", LstmResource("model", kPortableSpeech, "c_missing.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to load LSTM model."},
      {"statistics longer than the inputs (layer graph)",
       LstmResource("model", kSpeech, "g_long_stats.bin"), TTS_INITIALIZATION_ERROR,
       "Failed to initialize LstmModelResourece"},
      {"statistics longer than the inputs (CPU chain)",
       LstmResource("model", kPortableSpeech, "c_long_stats.bin"), TTS_INITIALIZATION_ERROR,
       "Failed to initialize LstmModelResourece"},
      {"46 outputs for 47 (layer graph)", LstmResource("model", kSpeech, "g_short_out.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece"},
      {"46 outputs for 47 (CPU chain)", LstmResource("model", kPortableSpeech, "c_short_out.bin"),
       TTS_INITIALIZATION_ERROR, "Failed to initialize LstmModelResourece"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case and before Load, so an ERROR line from one case cannot satisfy
    // the check of the next.
    ScopedLogCapture log;
    const Res res = Load(c.resources);
    EXPECT_EQ(res.code(), c.code) << res.message();
    if (c.message != nullptr) {
      // The conversion to std::string makes this compare the characters and not two pointers.
      EXPECT_EQ(std::string(res.message()), c.message);
    }
    EXPECT_NE(log.Text().find("ERROR"), std::string::npos) << "the reason is logged";
  }
}

TEST_F(LstmModelResourceTest, TypesAndNames) {
  // A local manager is filled entry by entry here, so that the status of each single entry can be
  // checked.
  mirel::ResourceManager manager;
  // This must come first, as both dur entries below look up frame_config by name.
  ASSERT_TRUE(testing_util::BuildEntry("name: 'frame_config' classname: 'AcousticFrameConfig' "
                                       "params { [speech.tts.DataSourceParams.id] { path: "
                                       "'frame_config.txt' } }",
                                       {dir_.path()}, &manager)
                  .ok());
  // LstmResource returns a whole resource block, but BuildEntry takes only what is inside it. The
  // 11 characters of the opening and the last two, the closing brace and the newline, are cut off,
  // so 13 characters go in all.
  auto entry = [](const char* classname, const char* file) {
    std::string text = LstmResource("dur", classname, file);
    return text.substr(std::string("resource { ").size(),
                       text.size() - std::string("resource { ").size() - 2);
  };
  ASSERT_TRUE(testing_util::BuildEntry(entry(kPortableDurations, "c_dur.bin"), {dir_.path()},
                                       &manager)
                  .ok());
  // A second entry of one name fails; the first stays.
  const Res duplicate =
      testing_util::BuildEntry(entry(kDurations, "g_dur.bin"), {dir_.path()}, &manager);
  // The second entry has another class and a good model file, so the shared name is the only
  // ground for refusing it.
  EXPECT_EQ(duplicate.code(), mirel::DUPLICATE_RESOURCE);
  EXPECT_EQ(std::string(duplicate.message()), "Duplicate definition for resource 'dur'");
  const PortableLstmPredictDurationsResource* cpu = nullptr;
  // Fetching by the first entry's type still works, so the refused entry has not replaced it.
  EXPECT_TRUE(manager.Get<PortableLstmPredictDurationsResource>("dur", &cpu).ok());
  // The stored type decides: the layer-graph type cannot fetch it.
  const LstmPredictDurationsResource* graph = nullptr;
  // The name exists, so the result is a type mismatch and not an undefined resource.
  EXPECT_EQ(manager.Get<LstmPredictDurationsResource>("dur", &graph).code(),
            mirel::RESOURCE_TYPE_MISMATCH);
}

}  // namespace
}  // namespace tts
}  // namespace speech
