// CompositeAudioResource: a unit-selection voice's composite audio file
// opened and its index loaded for the pipeline, built by the creator
// function CreateCompositeAudioResource and registered as
// "CompositeAudioResourceResourceBuilder". A definition's entry
//
//   resource { name: 'caf' classname: 'CompositeAudioResource' params {
//     [speech.tts.DataSourceParams.id] { path: 'voice.caf' } } }
//
// stores the resource; consumers fetch it and use composite_audio(). The
// file stays open for the life of the resource, because the composite
// audio reads its recordings through it; both are read-only once loaded and
// may be shared by every pipeline.
//
// Failures (TTS_INITIALIZATION_ERROR): "Invalid params: expected
// DataSourceParams!", "Failed to open CAF data source", "Failed to load
// composite audio index".
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_UNIT_SELECTION_COMPOSITE_AUDIO_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_UNIT_SELECTION_COMPOSITE_AUDIO_RESOURCE_H_

#include <list>
#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/sonel/engine/unit_selection/audio/composite_audio.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class CompositeAudioResource {
 public:
  CompositeAudioResource() = default;
  CompositeAudioResource(const CompositeAudioResource&) = delete;
  CompositeAudioResource& operator=(const CompositeAudioResource&) = delete;

  // Opens the data source under `search_path` and loads its index,
  // replacing what the resource held.
  Res Init(const std::string& search_path, const DataSourceParams& data_source);

  const sonel::CompositeAudio* composite_audio() const { return composite_audio_.get(); }

 private:
  // Declared before the composite audio, so that it is closed after it.
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<sonel::CompositeAudio> composite_audio_;
};

// A new resource from the entry's DataSourceParams (the first search path
// resolves it); *out is set only on success.
Res CreateCompositeAudioResource(const mirel::Params& params,
                                 const std::list<std::string>& search_paths,
                                 std::unique_ptr<CompositeAudioResource>* out);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_UNIT_SELECTION_COMPOSITE_AUDIO_RESOURCE_H_
