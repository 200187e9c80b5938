/*
 * Runs each builder in the table through BuildEntry, as a resource definition would, and looks at
 * what the manager then holds. A table row ties a class word to a sample file and to the Stored
 * instance for its message type, which lets one loop check success and three kinds of failure for
 * different types. A separate test covers a file whose fields are known but incomplete.
 */
#include "speech/tts/engine/pipeline/resources/proto_data_resources.h"

#include <android/host_log_sink.h>

#include <functional>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/builder_test_util.h"

namespace speech {
namespace tts {
namespace {

using testing_util::BuildEntry;

// The stored value's debug text, or "" when there is none of type T.
template <typename T>
std::string Stored(const mirel::ResourceManager& manager) {
  const T* value = nullptr;
  if (!manager.Get<T>("data", &value).ok()) return "";
  return value->ShortDebugString();
}

struct Builder {
  const char* class_word;
  const char* good;       // a data file in text format
  const char* expected;   // what is stored from it
  // Hides the message type behind a common signature, so rows for different messages fit in one
  // array.
  std::function<std::string(const mirel::ResourceManager&)> stored;
};

// Debug text lists fields by field number and uses double quotes, so it can differ from the file:
// the VoiceMod file gives f0_scale first, but f0_target is expected first.
const Builder kBuilders[] = {
    {"CompactRankerModel", "weight: 0.5 hash_function: 'FarmHash32'",
     "weight: 0.5 hash_function: \"FarmHash32\"", Stored<CompactRankerModel>},
    {"ClassificationModel", "feature { name: 'a' weight: 1 }",
     "feature { name: \"a\" weight: 1 }", Stored<ClassificationModel>},
    {"AcousticFrameConfig", "sample_rate: 22050", "sample_rate: 22050",
     Stored<AcousticFrameConfig>},
    {"VoiceMod", "f0_scale: 1.5 f0_target { t: 0 v: 100 }",
     "f0_target { t: 0 v: 100 } f0_scale: 1.5", Stored<VoiceMod>},
    {"FrameStreamSpec", "sample_rate: 8000 log_f0_spec { dimensionality: 3 }",
     "log_f0_spec { dimensionality: 3 } sample_rate: 8000", Stored<sonel::FrameStreamSpec>},
};

std::string Entry(const std::string& class_word, const std::string& file) {
  return "name: 'data' classname: '" + class_word + "' params { "
         "[speech.tts.DataSourceParams.id] { path: '" + file + "' } }";
}

TEST(ProtoDataResourcesTest, EachBuilderStoresTheMessageOrFails) {
  file::ScratchDir dir;
  // The field name is unknown to each message type in the table, so this one file fails for all
  // the builders.
  dir.Write("unparsable.textproto", "no_such_field: 1");
  for (const Builder& builder : kBuilders) {
    SCOPED_TRACE(builder.class_word);
    const std::string good = std::string(builder.class_word) + ".textproto";
    dir.Write(good, builder.good);
    {
      // A new manager for each build, because the entries share the name 'data' and a second
      // resource of that name would be refused.
      mirel::ResourceManager manager;
      const Res res = BuildEntry(Entry(builder.class_word, good), {dir.path()}, &manager);
      ASSERT_TRUE(res.ok()) << res.message();
      EXPECT_EQ(builder.stored(manager), builder.expected);
    }
    struct Failure {
      const char* what;
      std::string entry;
      const char* message;
    };
    // The rows fail at different points: opening the file, parsing it, and checking the parameters
    // before a file is touched.
    const Failure kFailures[] = {
        {"missing file", Entry(builder.class_word, "absent.textproto"),
         "Failed to open proto data source"},
        {"unparsable file", Entry(builder.class_word, "unparsable.textproto"),
         "Failed to process \""},
        {"no data source", "name: 'data' classname: '" + std::string(builder.class_word) + "'",
         "Invalid params: expected DataSourceParams"},
    };
    for (const Failure& failure : kFailures) {
      SCOPED_TRACE(failure.what);
      mirel::ResourceManager manager;
      android_host::ScopedLogCapture log;
      const Res res = BuildEntry(failure.entry, {dir.path()}, &manager);
      EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
      // A substring is enough, since "Failed to process" goes on with the file's path.
      EXPECT_NE(std::string(res.message()).find(failure.message), std::string::npos)
          << res.message();
      // A failed build must leave nothing stored under the entry's name.
      EXPECT_EQ(builder.stored(manager), "");
    }
  }
}

TEST(ProtoDataResourcesTest, AMissingRequiredFieldIsAFailedParse) {
  file::ScratchDir dir;
  // The target has t but no v. Text parsing rejects a message with a required field unset, so the
  // build reports a file it cannot process instead of storing a partial VoiceMod.
  dir.Write("voice_mod.textproto", "f0_target { t: 1 }");
  mirel::ResourceManager manager;
  android_host::ScopedLogCapture log;
  const Res res = BuildEntry(Entry("VoiceMod", "voice_mod.textproto"), {dir.path()}, &manager);
  EXPECT_EQ(res.code(), TTS_INITIALIZATION_ERROR);
  EXPECT_NE(std::string(res.message()).find("Failed to process \""), std::string::npos);
}

}  // namespace
}  // namespace tts
}  // namespace speech
