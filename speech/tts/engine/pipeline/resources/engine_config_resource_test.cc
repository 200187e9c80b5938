/*
 * Builds EngineConfig resources from one small file under different values of the overrides flag
 * and compares what the resource manager then holds. The flag is process-wide: a test sets it
 * before building, because it is read during the build, and the fixture clears it afterwards.
 * Cases that reuse the name "config" each get a manager of their own, so nothing stored by one
 * case is seen by the next.
 */
#include "speech/tts/engine/pipeline/resources/engine_config_resource.h"

#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using file::ScratchDir;
using testing_util::BuildEntry;
using testing_util::PrefetcherCount;

// One resource entry in text format. `file` is pasted between quotes without escaping, so it must
// hold no quote or backslash; `extra` lands inside params, beside the data source, for further
// extensions such as PrefetchParams.
std::string Entry(const std::string& name, const std::string& file,
                  const std::string& extra = "") {
  return "name: '" + name + "' classname: 'EngineConfig' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' } " + extra + " }";
}

class EngineConfigResourceTest : public testing::Test {
 protected:
  // Sets one repeated and one singular field, so that the cases can tell appending from replacing.
  // The file is in binary format.
  void SetUp() override {
    EngineConfig config;
    config.mutable_textnorm()->add_number_factorization("file");
    config.mutable_textnorm()->set_min_compound_segment_length(2);
    dir_.Write("engine.pb", config.SerializeAsString());
  }
  // Without this the last overrides of a test would be merged into the configurations of the next
  // one.
  void TearDown() override { FLAGS_engine_config_overrides.clear(); }

  ScratchDir dir_;
};

TEST_F(EngineConfigResourceTest, OverridesAreMergedIntoTheFile) {
  struct Case {
    const char* what;
    const char* overrides;
    const char* expected;  // the stored configuration in text format
  };
  const Case kCases[] = {
      {"no overrides", "",
       "textnorm { number_factorization: 'file' min_compound_segment_length: 2 }"},
      {"repeated field is appended", "textnorm { number_factorization: 'flag' }",
       "textnorm { number_factorization: 'file' number_factorization: 'flag' "
       "min_compound_segment_length: 2 }"},
      {"singular field is replaced", "textnorm { min_compound_segment_length: 7 }",
       "textnorm { number_factorization: 'file' min_compound_segment_length: 7 }"},
      {"absent part is made", "wavegen { use_pitch_joint_smoothing: true }",
       "textnorm { number_factorization: 'file' min_compound_segment_length: 2 } "
       "wavegen { use_pitch_joint_smoothing: true }"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FLAGS_engine_config_overrides = c.overrides;
    mirel::ResourceManager manager;
    const Res res = BuildEntry(Entry("config", "engine.pb"), {dir_.path()}, &manager);
    ASSERT_TRUE(res.ok()) << res.message();
    const EngineConfig* config = nullptr;
    ASSERT_TRUE(manager.Get<EngineConfig>("config", &config).ok());
    EngineConfig expected;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.expected, &expected));
    // Both sides are printed from parsed messages, so the quotes and spacing in `expected` do not
    // matter, but the order of repeated elements does: "file" has to come before "flag".
    EXPECT_EQ(config->ShortDebugString(), expected.ShortDebugString());
  }
}

// Looks the flag up by name, as a command line would, and not through its C++ variable.
TEST_F(EngineConfigResourceTest, OverridesAreARegisteredFlag) {
  base::CommandLineFlagInfo info;
  ASSERT_TRUE(base::GetCommandLineFlagInfo("engine_config_overrides", &info));
  EXPECT_EQ(info.type, "string");
  EXPECT_EQ(info.default_value, "");
  EXPECT_NE(info.description.find("Note that repeated fields will be added, not overwritten."),
            std::string::npos);
  // A part of the path without an extension, so neither the directory prefix nor the suffix of the
  // recorded file name matters.
  EXPECT_NE(info.filename.find("speech/tts/engine/pipeline/resources/engine_config_resource"),
            std::string::npos)
      << info.filename;
  // Set through the registry and then seen in a built configuration, which shows that the
  // registered name and the variable InitImpl reads are one flag.
  base::SetCommandLineOption("engine_config_overrides", "textnorm { normalize_to_nfc: true }");
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry(Entry("config", "engine.pb"), {dir_.path()}, &manager).ok());
  const EngineConfig* config = nullptr;
  ASSERT_TRUE(manager.Get<EngineConfig>("config", &config).ok());
  EXPECT_TRUE(config->textnorm().normalize_to_nfc());
}

// The merge leaves the flag as it was: a second configuration built in the same manager gets the
// overrides too.
TEST_F(EngineConfigResourceTest, EveryConfigurationLoadedGetsTheOverrides) {
  FLAGS_engine_config_overrides = "textnorm { normalize_to_nfc: true }";
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry(Entry("one", "engine.pb"), {dir_.path()}, &manager).ok());
  ASSERT_TRUE(BuildEntry(Entry("two", "engine.pb"), {dir_.path()}, &manager).ok());
  for (const char* name : {"one", "two"}) {
    const EngineConfig* config = nullptr;
    ASSERT_TRUE(manager.Get<EngineConfig>(name, &config).ok());
    EXPECT_TRUE(config->textnorm().normalize_to_nfc());
  }
}

// Covers errors from the overrides, the entry, the data file and the prefetch step, and what each
// of them leaves in the manager.
TEST_F(EngineConfigResourceTest, Failures) {
  struct Case {
    const char* what;
    const char* overrides;
    std::string entry;
    int code;
    const char* message;
    // Whether "config" can still be fetched after the error. This holds only for the missing
    // prefetcher: that build reports an error although the configuration itself was stored.
    bool stored;
  };
  const Case kCases[] = {
      {"overrides do not parse", "textnorm { number_factorization: ", Entry("config", "engine.pb"),
       speech::TTS_RUNTIME_ERROR, "Could not merge engine overrides into engine config.", false},
      {"overrides name no field", "no_such_part { }", Entry("config", "engine.pb"),
       speech::TTS_RUNTIME_ERROR, "Could not merge engine overrides into engine config.", false},
      {"no data source", "", "name: 'config' classname: 'EngineConfig'",
       speech::TTS_INITIALIZATION_ERROR, "Invalid params: expected DataSourceParams", false},
      {"missing file", "", Entry("config", "absent.pb"), speech::TTS_INITIALIZATION_ERROR,
       "Failed to open proto data source", false},
      {"no prefetcher is registered", "",
       Entry("config", "engine.pb", "[mirel.PrefetchParams.id] { prefetch: true }"),
       mirel::UNREGISTERED_CLASS, "EngineConfigRegisteredResourcePrefetcher", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FLAGS_engine_config_overrides = c.overrides;
    mirel::ResourceManager manager;
    const Res res = BuildEntry(c.entry, {dir_.path()}, &manager);
    EXPECT_EQ(res.code(), c.code);
    // Searched for as a part, so the message may carry more text around it.
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const EngineConfig* config = nullptr;
    EXPECT_EQ(manager.Get<EngineConfig>("config", &config).ok(), c.stored);
    // Zero also for the entry that asks for prefetching, as its prefetcher class is not
    // registered.
    EXPECT_EQ(PrefetcherCount(manager), 0);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
