/*
 * Tests the loading of HMM voices at two levels. Most tests save a small fixture voice in a
 * scratch directory, sometimes damage its bytes, and call the static Load directly, then look at
 * the status, the message and the dynamic type of the voice. The last two use the converted
 * English voice and are skipped when it has not been built; the final one goes through resource
 * entries and a ResourceManager, so it also covers Init and the registration.
 */
#include "speech/tts/engine/pipeline/resources/hmm/hmm_voice_resource.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "file/file.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/specialized_hmm_voice.h"
#include "speech/sonel/engine/hmm/synthesizer/voice_test_util.h"
#include "speech/sonel/engine/ling_arch/voice_config_test_util.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using sonel::TreeMap;
using sonel::hmm::BinaryHmmVoiceTraits;
using sonel::hmm::HmmVoice;
using sonel::hmm::StandardHmmVoice;
using sonel::hmm::StandardHmmVoiceTraits;
using sonel::testing_util::ScopedSonelLog;

// The concrete classes are named here because the tests tell which one Load made by dynamic_cast
// from the HmmVoice base. This one shares its traits with the full standard voice, so one saved
// file can be loaded as either.
typedef sonel::hmm::embedded::SpecializedHmmVoice<StandardHmmVoiceTraits> EmbeddedStandardVoice;
typedef sonel::hmm::SpecializedHmmVoice<BinaryHmmVoiceTraits> LosslessVoice;

// The test voice saved as `name` in `dir`, standard or lossless.
void SaveFixture(const file::ScratchDir& dir, const std::string& name, bool lossless) {
  // The ASSERT macros in this helper return from the helper only: on a failure the calling test is
  // marked as failed but still runs on.
  StandardHmmVoice standard;
  ASSERT_TRUE(sonel::hmm::testing_util::BuildFixtureVoice(dir, &standard));
  // Declared outside the branch because `voice` below may refer to it until the save is done; it
  // stays unfilled for a standard voice.
  LosslessVoice compact;
  if (lossless) {
    ASSERT_TRUE(compact.CompressFrom(standard));
  }
  // The cast gives the conditional a common base type, so the reference binds directly to one of
  // the two locals and no voice is copied or sliced.
  const HmmVoice& voice = lossless ? static_cast<const HmmVoice&>(compact) : standard;
  std::unique_ptr<SimpleFileResource> out(
      SimpleFileResource::Open(dir.path() + "/" + name, FileResource::WRITE));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(voice.Save(out.get()));
  // Checked explicitly so that a write error shows up here, and the bytes are out before a test
  // opens the file again by name.
  ASSERT_TRUE(out->flush());
}

// The caller owns the returned map. A parse failure is reported with EXPECT, since ASSERT cannot
// be used in a function that returns a value, so the map comes back even then.
TreeMap* Config(const std::string& text) {
  TreeMap* map = new TreeMap;
  EXPECT_TRUE(TreeMap::StringToTreeMap(text, map, nullptr)) << text;
  return map;
}

DataSourceParams Source(const std::string& path, DataSourceParams::Type type) {
  DataSourceParams params;
  params.set_path(path);
  params.set_type(type);
  return params;
}

// Only the exact text "embedded_hmm" selects the embedded classes.
TEST(HmmVoiceResourceTest, SynthesisMethodPicksFullOrEmbedded) {
  file::ScratchDir dir;
  SaveFixture(dir, "voice", false);
  // Apart from the empty text and the plain "hmm", the false rows are near misses: a capital
  // letter, a shorter word, a trailing space inside the quotes, and the right value under another
  // key. In the last one "hmms.synthesis_method" does not count as "synthesis_method", so
  // IsEmbedded stops at its first test.
  const struct {
    const char* config;
    bool embedded;
  } kCases[] = {
      {"", false},
      {"synthesis_method \"hmm\";", false},
      {"synthesis_method \"embedded_hmm\";", true},
      {"synthesis_method \"Embedded_hmm\";", false},
      {"synthesis_method \"embedded\";", false},
      {"synthesis_method \"embedded_hmm \";", false},
      {"hmms.synthesis_method \"embedded_hmm\";", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.config);
    std::unique_ptr<TreeMap> config(Config(c.config));
    EXPECT_EQ(HmmVoiceResource::IsEmbedded(*config), c.embedded);
    std::unique_ptr<HmmVoiceResource> resource;
    const Res res =
        HmmVoiceResource::Load(*config, dir.path(), Source("voice", DataSourceParams::FILE),
                               &resource);
    ASSERT_TRUE(res.ok()) << res.message();
    ASSERT_NE(resource, nullptr);
    const HmmVoice* voice = resource->voice();
    // The two casts must give opposite answers: for "embedded_hmm" the first succeeds and the
    // second gives null, for the other rows the reverse. Checking both rules out a third class
    // that matches neither.
    EXPECT_EQ(dynamic_cast<const EmbeddedStandardVoice*>(voice) != nullptr, c.embedded);
    EXPECT_EQ(dynamic_cast<const StandardHmmVoice*>(voice) != nullptr, !c.embedded);
    EXPECT_EQ(voice->sample_rate(), 16000u);
  }
}

// A mapped lossless voice points into the file the resource keeps open.
TEST(HmmVoiceResourceTest, CompressedVoiceLoadsMapped) {
  file::ScratchDir dir;
  SaveFixture(dir, "voice", true);
  std::unique_ptr<TreeMap> config(Config("synthesis_method \"hmm\";"));
  std::unique_ptr<HmmVoiceResource> resource;
  // An empty search path opens the path as it stands.
  const Res res = HmmVoiceResource::Load(
      *config, "", Source(dir.path() + "/voice", DataSourceParams::MEMORY), &resource);
  ASSERT_TRUE(res.ok()) << res.message();
  // The configuration asks only for the full classes, so a successful cast shows that the lossless
  // storage was recognized from the file itself.
  const LosslessVoice* voice = dynamic_cast<const LosslessVoice*>(resource->voice());
  ASSERT_NE(voice, nullptr);
  // This is the evidence of mapping: pools that had been copied into memory of their own would
  // report owning their data.
  EXPECT_FALSE(voice->pools().cepstra().owns_data());
  EXPECT_EQ(voice->frame_period(), 80u);
}

// Each damaged file gets past the steps before the one it is meant to fail, so together the rows
// cover four different messages of Load in the order it can return them.
TEST(HmmVoiceResourceTest, FailuresLeaveTheOutputAlone) {
  file::ScratchDir dir;
  SaveFixture(dir, "voice", false);
  std::string good;
  ASSERT_TRUE(file::ReadFileToString(dir.path() + "/voice", &good));
  // Saves a copy of the good voice with the first occurrence of `from` replaced. The search is
  // asserted first, because a marker that is no longer in the format would otherwise make replace
  // throw on npos.
  auto write = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string bytes = good;
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    ASSERT_TRUE(file::ReplaceFileContents(dir.path() + "/" + name, bytes));
  };
  // The replacements have the same length as what they replace, so the bytes after them keep their
  // offsets and only the edited field differs. The first breaks the voice header, the second
  // leaves the header valid but breaks the tag the class is chosen by, and the third leaves both
  // intact and fails only in the voice's own Load.
  write("no_header", "VELARTO-VOICE2", "VELARTO-VOICE1");
  write("bad_tag", "<TRESK-HMM-VOICE>\n", "<TRESK-HMM-VOICX>\n");
  write("bad_rate", "<SAMPLE-RATE>\n16000", "<SAMPLE-RATE>\n48001");
  ASSERT_TRUE(file::ReplaceFileContents(dir.path() + "/text", "not a voice\n"));
  const struct {
    const char* path;
    const char* message;
  } kCases[] = {
      {"missing", "Cannot open \"missing\" for reading"},
      {"text", "Expecting HMM voice"},
      {"no_header", "Expecting HMM voice"},
      {"bad_tag", "Failed to manufacture HMM voice"},
      {"bad_rate", "Failed to load HMM voice"},
  };
  std::unique_ptr<TreeMap> config(Config("synthesis_method \"embedded_hmm\";"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    ScopedSonelLog log;
    // Starts out holding a resource, so that an output that was cleared or replaced can be told
    // from one left alone; starting from null would hide a reset.
    std::unique_ptr<HmmVoiceResource> resource(new HmmVoiceResource);
    const HmmVoiceResource* before = resource.get();
    const Res res = HmmVoiceResource::Load(*config, dir.path(),
                                           Source(c.path, DataSourceParams::FILE), &resource);
    EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
    EXPECT_STREQ(res.message(), c.message);
    EXPECT_EQ(resource.get(), before);
  }
}

// A configuration whose synthesis settings no request could use (a weight
// that is not a number spoke silence) is refused with the voice.
TEST(HmmVoiceResourceTest, ConfigurationsOutOfRangeAreRefused) {
  file::ScratchDir dir;
  SaveFixture(dir, "voice", false);
  // One value that is not a number, one negative and one infinite. The last is combined with the
  // embedded method, so the refusal is seen for both kinds of voice class.
  for (const char* text : {"hmms.mcep_gvweight nan;", "hmms.lf0_gvweight -1;",
                           "synthesis_method \"embedded_hmm\"; hmms.dur_factor inf;"}) {
    SCOPED_TRACE(text);
    std::unique_ptr<TreeMap> config(Config(text));
    ScopedSonelLog log;
    std::unique_ptr<HmmVoiceResource> resource;
    const Res res = HmmVoiceResource::Load(*config, dir.path(),
                                           Source("voice", DataSourceParams::FILE), &resource);
    EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
    EXPECT_STREQ(res.message(), "The voice configuration holds a synthesis setting out of range");
    EXPECT_EQ(resource, nullptr);
  }
}

// The voice the build converts from Debian's US English HTS voice, with its
// embedded configuration.
TEST(HmmVoiceResourceTest, LoadsTheConvertedEnglishVoice) {
  const char* binary_dir = getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr) << "run through ctest";
  const std::string data = std::string(binary_dir) + "/data/en-US/hmm";
  // A missing voice only skips the test, since building it is optional, while a missing
  // environment variable above is a failure.
  if (!file::Exists(data + "/slt.voice")) GTEST_SKIP() << "the HMM voices are not built";
  // Both rounds load the same slt.voice, so a difference in class can come only from the
  // configuration: the cast at the end must succeed for slt.config and give null for
  // slt_embedded.config.
  for (const char* name : {"slt.config", "slt_embedded.config"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<SimpleFileResource> file(
        SimpleFileResource::Open(data + "/" + name, FileResource::READ));
    ASSERT_NE(file, nullptr);
    TreeMap config;
    ASSERT_TRUE(config.Load(file.get()));
    std::unique_ptr<HmmVoiceResource> resource;
    const Res res = HmmVoiceResource::Load(config, data,
                                           Source("slt.voice", DataSourceParams::FILE), &resource);
    ASSERT_TRUE(res.ok()) << res.message();
    EXPECT_EQ(resource->voice()->sample_rate(), 32000u);
    EXPECT_EQ(dynamic_cast<const StandardHmmVoice*>(resource->voice()) != nullptr,
              std::string(name) == "slt.config");
  }
}

// The resource entries a pipeline definition gives: the voice's
// configuration, then the voice naming it.
TEST(HmmVoiceResourceTest, BuildsFromDefinitionEntries) {
  const char* binary_dir = getenv("ENGINE_BINARY_DIR");
  ASSERT_NE(binary_dir, nullptr) << "run through ctest";
  const std::string data = std::string(binary_dir) + "/data/en-US/hmm";
  if (!file::Exists(data + "/slt.voice")) GTEST_SKIP() << "the HMM voices are not built";
  // Data paths are joined to the one search path: the scratch directory
  // holds the phones and links to the built voice and its configuration.
  file::ScratchDir dir;
  dir.Write("phones.params", sonel::testing_util::VoicePhones());
  for (const char* name : {"slt.voice", "slt_embedded.config"}) {
    // Links make the built files reachable under the scratch directory without copying them.
    ASSERT_EQ(symlink((data + "/" + name).c_str(), (dir.path() + "/" + name).c_str()), 0);
  }
  // Two sources feed one configuration resource, and both paths are relative to the search path
  // given to BuildEntry.
  const std::string config_entry =
      "name: 'config' classname: 'TreeMapConfigResource' params { "
      "[speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: 'phones.params' } "
      "data_sources { path: 'slt_embedded.config' } } }";
  auto voice_entry = [](const std::string& name, const std::string& params) {
    return "name: '" + name + "' classname: 'HmmVoiceResource' params { " + params + " }";
  };
  const std::string voice_params =
      "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: 'slt.voice' } "
      "treemap_config_ref: 'config' }";

  mirel::ResourceManager manager;
  // The configuration must be in the manager before the voice is built, because Init looks it up
  // by the name 'config'.
  Res res = testing_util::BuildEntry(config_entry, {dir.path()}, &manager);
  ASSERT_TRUE(res.ok()) << res.message();
  res = testing_util::BuildEntry(voice_entry("voice", voice_params), {dir.path()}, &manager);
  ASSERT_TRUE(res.ok()) << res.message();
  const HmmVoiceResource* voice = nullptr;
  ASSERT_TRUE(manager.Get<HmmVoiceResource>("voice", &voice).ok());
  EXPECT_EQ(voice->voice()->sample_rate(), 32000u);
  EXPECT_EQ(dynamic_cast<const StandardHmmVoice*>(voice->voice()), nullptr)
      << "the embedded configuration makes the embedded class";

  struct Case {
    const char* what;
    std::string params;
    int code;
  };
  // The undefined configuration gives mirel's own code, as Init passes on the status of the fetch
  // unchanged; the missing file gets as far as Load and fails with the TTS code.
  const Case kCases[] = {
      {"no parameters", "", TTS_INITIALIZATION_ERROR},
      {"undefined configuration",
       "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: 'slt.voice' } "
       "treemap_config_ref: 'nothing' }",
       mirel::RESOURCE_NOT_DEFINED},
      {"missing voice file",
       "[speech.tts.HmmVoiceResourceParams.id] { data_source { path: 'none.voice' } "
       "treemap_config_ref: 'config' }",
       TTS_INITIALIZATION_ERROR},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // `what` also serves as the resource name. The manager already holds "voice" from above, so a
    // name of its own for each case makes the lookup below show whether this entry stored
    // anything.
    EXPECT_EQ(testing_util::BuildEntry(voice_entry(c.what, c.params), {dir.path()}, &manager).code(),
              c.code);
    EXPECT_FALSE(manager.Get<HmmVoiceResource>(c.what, &voice).ok());
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
