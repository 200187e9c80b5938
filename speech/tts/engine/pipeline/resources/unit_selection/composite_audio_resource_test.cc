/*
 * Checks the composite audio resource by building it from text entries, as a definition would. The
 * first test encodes two recordings, loads them through both kinds of data source and reads one
 * back; the second runs three entries that must fail and confirms that nothing is stored. Each
 * build uses a new manager, so the name 'caf' can be repeated.
 */
#include "speech/tts/engine/pipeline/resources/unit_selection/composite_audio_resource.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_testing.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio_writer.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// No type is given, so the failure cases run with the default kind of data source.
std::string Entry(const std::string& path) {
  return "name: 'caf' classname: 'CompositeAudioResource' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + path + "' } }";
}

TEST(CompositeAudioResourceTest, LoadsTheIndexAndKeepsTheFileOpen) {
  file::ScratchDir dir;
  std::string bytes;
  ASSERT_TRUE(sonel::EncodeCompositeAudio(
      {4, 0, 4}, {sonel::TestRecording("a", 960, 160, 80), sonel::TestRecording("b", 480, 160, 80)},
      &bytes));
  dir.Write("voice.caf", bytes);
  // The same bytes are loaded streamed and mapped, and must give the same index and samples.
  for (const char* type : {"FILE", "MEMORY"}) {
    SCOPED_TRACE(type);
    mirel::ResourceManager manager;
    const Res res = BuildEntry(
        "name: 'caf' classname: 'CompositeAudioResource' params { "
        "[speech.tts.DataSourceParams.id] { path: 'voice.caf' type: " + std::string(type) + " } }",
        {dir.path()}, &manager);
    ASSERT_TRUE(res.ok()) << res.message();
    const CompositeAudioResource* resource = nullptr;
    ASSERT_TRUE(manager.Get<CompositeAudioResource>("caf", &resource).ok());
    const sonel::CompositeAudio* caf = resource->composite_audio();
    ASSERT_NE(caf, nullptr);
    EXPECT_EQ(caf->size(), 2);
    EXPECT_EQ(caf->sample_rate(), 22050);
    // Recordings are read through the file the resource keeps open.
    std::unique_ptr<sonel::WaveData> wave(caf->GetWave(1));
    ASSERT_NE(wave, nullptr);
    // Indexes start at 0, so wave 1 is "b", the second recording encoded. The expected samples
    // come from calling TestRecording again with the same arguments.
    EXPECT_EQ(wave->samples(), sonel::TestRecording("b", 480, 160, 80).samples);
  }
}

TEST(CompositeAudioResourceTest, Failures) {
  file::ScratchDir dir;
  // The file exists and opens, so the failure has to come from loading the index.
  dir.Write("not_a.caf", "RIFF....WAVEfmt ");
  struct Case {
    const char* what;
    std::string entry;
    const char* message;
  };
  const Case cases[] = {
      {"no data source", "name: 'caf' classname: 'CompositeAudioResource'",
       "Invalid params: expected DataSourceParams!"},
      {"a missing file", Entry("absent.caf"), "Failed to open CAF data source"},
      {"not a composite audio file", Entry("not_a.caf"), "Failed to load composite audio index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mirel::ResourceManager manager;
    // Both log captures are in place before the build, so they cover what it logs, and they end
    // with each case.
    android_host::ScopedLogCapture log;
    sonel::testing_util::ScopedSonelLog sonel_log;
    const Res res = BuildEntry(c.entry, {dir.path()}, &manager);
    // The three cases share one code, so the message is what tells them apart.
    EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
    EXPECT_EQ(std::string(res.message()), c.message);
    const CompositeAudioResource* resource = nullptr;
    EXPECT_FALSE(manager.Get<CompositeAudioResource>("caf", &resource).ok());
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
