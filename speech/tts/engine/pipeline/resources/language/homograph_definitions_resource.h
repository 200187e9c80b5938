// The homograph definitions of a language, read from a HomographDefinitions
// data file (binary or text format) of a "HomographDefinitionsResource"
// entry and stored as an index: the definitions grouped by spelling and the
// map from spelling to the word id of its default definition. The homograph
// resolvers and the Chinese pronunciation stage fetch it by their
// `basic_homographs_ref`. Failures: those of ProtoResourceBuilder (a file
// whose definitions lack a required field does not parse), and
// TTS_INITIALIZATION_ERROR "Failed to initialize homograph resolver!" when
// the grouping fails.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_HOMOGRAPH_DEFINITIONS_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_HOMOGRAPH_DEFINITIONS_RESOURCE_H_

#include <map>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/tts/engine/pipeline/resources/proto_resource.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_definitions.pb.h"
#include "speech/tts/engine/textnorm/homograph_resolution/homograph_map.h"

namespace speech {
namespace tts {

class HomographDefinitionsResource : public ProtoResource<HomographDefinitions> {
 public:
  // The stored value is the index instance, without the message.
  typedef HomographDefinitionsResource Value;

  // Builds the index instance from the definitions just read.
  Res InitImpl() override;
  // Hands the index instance out; this resource no longer owns it.
  std::unique_ptr<HomographDefinitionsResource> TakeValue() { return std::move(index_); }

  // Spelling -> its definitions in file order.
  const HomographMap& homographs() const { return homographs_; }
  // Spelling -> the word id of its `is_default` definition.
  const std::map<std::string, std::string>& default_word_ids() const {
    return default_word_ids_;
  }

 private:
  std::unique_ptr<HomographDefinitionsResource> index_;
  HomographMap homographs_;
  std::map<std::string, std::string> default_word_ids_;
};

class HomographDefinitionsResourceResourceBuilder
    : public ProtoResourceBuilder<HomographDefinitionsResource> {
 public:
  HomographDefinitionsResourceResourceBuilder()
      : ProtoResourceBuilder("HomographDefinitionsResource") {}
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_HOMOGRAPH_DEFINITIONS_RESOURCE_H_
