// The builder of Sonel1HybridSynthesizerResource over definition entries: a
// HybridSynthesizer borrowing the HMM voice of an HmmVoiceResource and the
// map of a TreeMapConfigResource, and the failures of the entry.
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_resource.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/hybrid/hybrid_synthesizer.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

namespace speech {
namespace tts {
namespace {

std::string SynthesizerEntry(const std::string& name, const std::string& fields) {
  return "name: '" + name + "' classname: 'Sonel1HybridSynthesizerResource' params { "
         "[speech.tts.Sonel1HybridSynthesizerResourceParams.id] { " + fields + " } }";
}

class Sonel1HybridSynthesizerResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary_dir = getenv("ENGINE_BINARY_DIR");
    ASSERT_NE(binary_dir, nullptr) << "run through ctest";
    const std::string voice = std::string(binary_dir) + "/data/en-US/hmm/slt.voice";
    if (!file::Exists(voice)) GTEST_SKIP() << "the HMM voices are not built";
    // Data paths are joined to the one search path: the scratch directory
    // holds the phones and configuration and a link to the built voice.
    ASSERT_EQ(symlink(voice.c_str(), (dir_.path() + "/test.voice").c_str()), 0);
    dir_.Write("voice.params",
               std::string(sonel::testing_util::VoicePhones()) + "synthesis_method \"hmm\" ;\n");
    for (const std::string& entry :
         {std::string("name: 'config' classname: 'TreeMapConfigResource' params { "
                      "[speech.tts.TreeMapConfigResourceParams.id] { "
                      "data_sources { path: 'voice.params' } } }"),
          std::string("name: 'voice' classname: 'HmmVoiceResource' params { "
                      "[speech.tts.HmmVoiceResourceParams.id] { "
                      "data_source { path: 'test.voice' } treemap_config_ref: 'config' } }")}) {
      const Res res = testing_util::BuildEntry(entry, {dir_.path()}, &manager_);
      ASSERT_TRUE(res.ok()) << res.message();
    }
  }

  file::ScratchDir dir_;
  mirel::ResourceManager manager_;
};

TEST_F(Sonel1HybridSynthesizerResourceTest, BorrowsTheHmmVoiceAndTheConfiguration) {
  const Res res = testing_util::BuildEntry(
      SynthesizerEntry("synthesizer", "treemap_config_ref: 'config' hmm_voice_ref: 'voice' "
                                      "use_linguistic_builder: false"),
      {dir_.path()}, &manager_);
  ASSERT_TRUE(res.ok()) << res.message();
  const Sonel1HybridSynthesizerResource* resource = nullptr;
  ASSERT_TRUE(manager_.Get<Sonel1HybridSynthesizerResource>("synthesizer", &resource).ok());
  const TreeMapConfigResource* config = nullptr;
  const HmmVoiceResource* voice = nullptr;
  ASSERT_TRUE(manager_.Get<TreeMapConfigResource>("config", &config).ok());
  ASSERT_TRUE(manager_.Get<HmmVoiceResource>("voice", &voice).ok());
  EXPECT_FALSE(resource->params().use_linguistic_builder());
  const auto* synthesizer =
      dynamic_cast<const sonel::HybridSynthesizer*>(resource->synthesizer());
  ASSERT_NE(synthesizer, nullptr);
  EXPECT_EQ(synthesizer->hmm_voice(), voice->voice());
  EXPECT_FALSE(synthesizer->own_hmm_voice());
  EXPECT_EQ(synthesizer->params(), &config->tree_map());
  EXPECT_NE(synthesizer->linguistic_attributes(), nullptr);
  EXPECT_EQ(synthesizer->usel_voice(), nullptr);
  EXPECT_EQ(synthesizer->SamplingRate(), 32000);
  // The manager destroys the synthesizer before or after the voice's
  // resource without touching the borrowed voice (the sanitizer build
  // checks this when manager_ goes).
}

TEST_F(Sonel1HybridSynthesizerResourceTest, FailuresStoreNothing) {
  struct Case {
    const char* name;
    std::string fields;
    int code;
    const char* message;
  };
  const Case kCases[] = {
      {"no parameters", "", mirel::RESOURCE_NOT_DEFINED, ""},
      {"undefined configuration", "treemap_config_ref: 'nothing' hmm_voice_ref: 'voice'",
       mirel::RESOURCE_NOT_DEFINED, ""},
      // Present but empty still takes the HMM road.
      {"empty HMM voice name",
       "treemap_config_ref: 'config' hmm_voice_ref: '' usel_voice_ref: 'x'",
       mirel::RESOURCE_NOT_DEFINED, ""},
      {"voice of another type", "treemap_config_ref: 'config' hmm_voice_ref: 'config'",
       mirel::RESOURCE_TYPE_MISMATCH, ""},
      // The unit-selection road fetches its two resources.
      {"undefined composite audio",
       "treemap_config_ref: 'config' composite_audio_ref: 'caf' usel_voice_ref: 'usel'",
       mirel::RESOURCE_NOT_DEFINED, "Resource 'caf' not defined"},
      {"no unit-selection references", "treemap_config_ref: 'config'",
       mirel::RESOURCE_NOT_DEFINED, ""},
      // Both voices when all references are set: the composite audio is
      // fetched after the HMM voice.
      {"composite audio of another type",
       "treemap_config_ref: 'config' hmm_voice_ref: 'voice' composite_audio_ref: 'config'"
       " usel_voice_ref: 'usel'",
       mirel::RESOURCE_TYPE_MISMATCH, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Res res = testing_util::BuildEntry(SynthesizerEntry(c.name, c.fields), {dir_.path()},
                                             &manager_);
    EXPECT_EQ(res.code(), c.code) << res.message();
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const Sonel1HybridSynthesizerResource* resource = nullptr;
    EXPECT_FALSE(manager_.Get<Sonel1HybridSynthesizerResource>(c.name, &resource).ok());
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
