// Test helpers of the resource builder tests: building the resource entries
// of a text-format definition into a manager.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILDER_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILDER_TEST_UTIL_H_

#include <list>
#include <string>
#include <vector>

#include "base/res.h"
#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"
#include "speech/mirel3/resource/resource.pb.h"
#include "speech/mirel3/resource/resource_builder.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {
namespace testing_util {

// Builds the entry written in text format as a mirel.ResourceDef, the way
// the controller builds each entry of a pipeline definition.
inline Res BuildEntry(const std::string& def_text, const std::list<std::string>& search_paths,
                      mirel::ResourceManager* manager) {
  mirel::ResourceDef def;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(def_text, &def)) << def_text;
  return mirel::ResourceBuilder::BuildResource(def, search_paths, manager);
}

// The number of prefetchers `manager` (and its ancestors) hold.
inline int PrefetcherCount(const mirel::ResourceManager& manager) {
  std::vector<const mirel::ResourcePrefetcher*> prefetchers;
  manager.CollectPrefetchers(&prefetchers);
  return static_cast<int>(prefetchers.size());
}

}  // namespace testing_util
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_BUILDER_TEST_UTIL_H_
