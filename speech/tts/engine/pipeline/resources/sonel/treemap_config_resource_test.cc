// The voice configuration resource, built from resource entries the way the
// controller builds a definition's entries.
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"

#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// A voice entry that the configuration entries can name through voice_params_ref.
const char kVoice[] =
    "name: 'voice' classname: 'VoiceParams' params { [speech.tts.VoiceParams.id] { speaker: 'anna' } }";

// A TreeMapConfigResource entry over `files`, with `voice_ref` when not null.
std::string ConfigEntry(const std::vector<std::string>& files, const char* voice_ref) {
  std::string text = "name: 'config' classname: 'TreeMapConfigResource' params { "
                     "[speech.tts.TreeMapConfigResourceParams.id] { ";
  for (const std::string& file : files) text += "data_sources { path: '" + file + "' } ";
  // Null leaves the field out, while an empty string writes it with an empty value. The resource
  // treats both as no reference, and LaterFilesReplaceEarlierValues tries both.
  if (voice_ref != nullptr) text += std::string("voice_params_ref: '") + voice_ref + "' ";
  return text + "} }";
}

class TreeMapConfigResourceTest : public ::testing::Test {
 protected:
  // Both first.params and second.params set "value", and each also sets a key of its own, so a
  // test can tell replacing from merging. Only phones.params supplies the phone definitions. In
  // broken.params the string is never closed, so the file opens but does not parse.
  void SetUp() override {
    dir_.Write("phones.params", sonel::testing_util::VoicePhones());
    dir_.Write("first.params", "unit_type \"phone\" ;\nvalue \"first\" ;\nfirst_only 1 ;\n");
    dir_.Write("second.params", "value \"second\" ;\nsecond_only 2 ;\n");
    dir_.Write("broken.params", "value \"unterminated ;\n");
  }

  file::ScratchDir dir_;
};

TEST_F(TreeMapConfigResourceTest, LaterFilesReplaceEarlierValues) {
  // The same files must give the same map with no reference, an empty one and one that resolves.
  // The cast gives the null a pointer type, which the braced list needs to deduce its element
  // type.
  for (const char* voice_ref : {static_cast<const char*>(nullptr), "", "voice"}) {
    mirel::ResourceManager manager;
    ASSERT_TRUE(BuildEntry(kVoice, {dir_.path()}, &manager).ok());
    const Res res = BuildEntry(
        ConfigEntry({"phones.params", "first.params", "second.params"}, voice_ref),
        {dir_.path()}, &manager);
    ASSERT_TRUE(res.ok()) << res.message();
    const TreeMapConfigResource* config = nullptr;
    ASSERT_TRUE(manager.Get<TreeMapConfigResource>("config", &config).ok());
    const sonel::TreeMap& map = config->tree_map();
    // second.params is listed last, so its "value" wins, while first_only and unit_type from the
    // earlier file survive the merge.
    EXPECT_EQ(*map.GetVal("value")->string_value(), "second");
    EXPECT_EQ(map.GetVal("first_only")->int_value(), 1);
    EXPECT_EQ(map.GetVal("second_only")->int_value(), 2);
    EXPECT_EQ(*map.GetVal("unit_type")->string_value(), "phone");
    EXPECT_EQ(config->linguistic_attributes().stress_mapping().names().size(), 3u);
  }
}

TEST_F(TreeMapConfigResourceTest, Failures) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* voice_ref;
    int code;
    const char* message;
  };
  // With no files the loading loop does nothing, and the failure comes from compiling an empty
  // map. The second case fails at the same step, since neither of its files defines phones. In the
  // next two cases phones.params loads first, so the error must come from the second file.
  const Case kCases[] = {
      {"no files", {}, nullptr, speech::TTS_INITIALIZATION_ERROR,
       "Failed to initialize linguistic attributes!"},
      {"no phone_defs", {"first.params", "second.params"}, nullptr,
       speech::TTS_INITIALIZATION_ERROR, "Failed to initialize linguistic attributes!"},
      {"missing file", {"phones.params", "missing.params"}, nullptr,
       speech::TTS_INITIALIZATION_ERROR, "Failed to open tree map data source"},
      {"unparsable file", {"phones.params", "broken.params"}, nullptr,
       speech::TTS_INITIALIZATION_ERROR, "Failed to parse tree map data source"},
      // Refused although the voice parameters would not be used.
      {"undefined voice", {"phones.params"}, "nobody", mirel::RESOURCE_NOT_DEFINED, ""},
  };
  for (const Case& c : kCases) {
    mirel::ResourceManager manager;
    // 'voice' is defined in every case, so "nobody" fails because that name is unknown and not
    // because the manager is empty.
    ASSERT_TRUE(BuildEntry(kVoice, {dir_.path()}, &manager).ok());
    const Res res = BuildEntry(ConfigEntry(c.files, c.voice_ref), {dir_.path()}, &manager);
    EXPECT_EQ(res.code(), c.code) << c.what << ": " << res.message();
    // The last case has an empty message, which find locates at position 0 of any string; there
    // only the code is really tested.
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos)
        << c.what << ": " << res.message();
    const TreeMapConfigResource* config = nullptr;
    // A failed build must leave nothing stored under the entry's name.
    EXPECT_FALSE(manager.Get<TreeMapConfigResource>("config", &config).ok()) << c.what;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
