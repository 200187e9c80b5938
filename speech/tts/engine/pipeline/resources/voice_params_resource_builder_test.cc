/*
 * Builds VoiceParams entries from their text form through BuildEntry and reads them back from the
 * manager by name. The first two tests also capture the log, since the logged text is part of what
 * the builder does. The last one runs a table of entries that must fail and checks the code, the
 * message and whether a value was stored all the same.
 */
#include "speech/tts/engine/pipeline/resources/voice_params_resource_builder.h"

#include <android/host_log_sink.h>

#include <string>

#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"
#include "speech/tts/engine/pipeline/resources/voice_params.pb.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using testing_util::BuildEntry;

// Two entries in one manager show that each name keeps its own copy.
TEST(VoiceParamsResourceBuilderTest, StoresACopyOfTheParameters) {
  ScopedLogCapture log;
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry("name: 'en' classname: 'VoiceParams' params { "
                         "[speech.tts.VoiceParams.id] { language: 'en' sample_rate: 22050 } }",
                         {}, &manager)
                  .ok());
  ASSERT_TRUE(BuildEntry("name: 'de' classname: 'VoiceParams' params { "
                         "[speech.tts.VoiceParams.id] { language: 'de' } }",
                         {}, &manager)
                  .ok());
  const VoiceParams* en = nullptr;
  const VoiceParams* de = nullptr;
  ASSERT_TRUE(manager.Get<VoiceParams>("en", &en).ok());
  ASSERT_TRUE(manager.Get<VoiceParams>("de", &de).ok());
  EXPECT_EQ(en->language(), "en");
  EXPECT_EQ(en->sample_rate(), 22050);
  EXPECT_EQ(de->language(), "de");
  // The logged text spans lines, one field on each, with strings in quotes.
  EXPECT_NE(log.Text().find("Voice information: language: \"en\"\nsample_rate: 22050"),
            std::string::npos)
      << log.Text();
}

TEST(VoiceParamsResourceBuilderTest, EmptyExtensionIsStoredAndLoggedAsNothing) {
  ScopedLogCapture log;
  mirel::ResourceManager manager;
  ASSERT_TRUE(BuildEntry("name: 'v' classname: 'VoiceParams' params { "
                         "[speech.tts.VoiceParams.id] { } }",
                         {}, &manager)
                  .ok());
  const VoiceParams* voice = nullptr;
  ASSERT_TRUE(manager.Get<VoiceParams>("v", &voice).ok());
  // A size of 0 bytes means that no field was set while storing.
  EXPECT_EQ(voice->ByteSizeLong(), 0u);
  bool found = false;
  for (const android_host::LogLine& line : log.lines()) {
    const std::string kText = "Voice information: ";
    // The prefix must end the line, which shows that no field text follows it. The size is
    // compared first because the subtraction would wrap around on a shorter line.
    found |= line.text.size() >= kText.size() &&
             line.text.compare(line.text.size() - kText.size(), kText.size(), kText) == 0;
  }
  EXPECT_TRUE(found) << log.Text();
}

TEST(VoiceParamsResourceBuilderTest, Failures) {
  struct Case {
    const char* what;
    const char* entry;
    int code;
    const char* message;
    // Whether Get finds the value after the failed build.
    bool stored;
  };
  // The last case fails with its value stored: the prefetcher is looked up by a name made from the
  // type, and its absence is reported without taking the stored value back.
  const Case kCases[] = {
      {"no parameters", "name: 'v' classname: 'VoiceParams'", speech::TTS_INITIALIZATION_ERROR,
       "Expected VoiceParams proto!", false},
      {"skipping missing files does not help",
       "name: 'v' classname: 'VoiceParams' params { "
       "[mirel.ResourceLoadParams.id] { skip_file_not_found: true } }",
       speech::TTS_INITIALIZATION_ERROR, "Expected VoiceParams proto!", false},
      {"no prefetcher is registered",
       "name: 'v' classname: 'VoiceParams' params { [speech.tts.VoiceParams.id] { } "
       "[mirel.PrefetchParams.id] { prefetch: true } }",
       mirel::UNREGISTERED_CLASS, "VoiceParamsRegisteredResourcePrefetcher", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share the name 'v', so each needs a manager of its own.
    mirel::ResourceManager manager;
    const Res res = BuildEntry(c.entry, {}, &manager);
    EXPECT_EQ(res.code(), c.code);
    EXPECT_NE(std::string(res.message()).find(c.message), std::string::npos) << res.message();
    const VoiceParams* voice = nullptr;
    EXPECT_EQ(manager.Get<VoiceParams>("v", &voice).ok(), c.stored);
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
