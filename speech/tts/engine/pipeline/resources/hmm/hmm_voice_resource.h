// HmmVoiceResource: an HMM voice file opened and loaded for the pipeline,
// registered as "HmmVoiceResourceResourceBuilder". A definition's entry
//
//   resource { name: 'voice' classname: 'HmmVoiceResource' params {
//     [speech.tts.HmmVoiceResourceParams.id] {
//       data_source { path: 'slt.voice' } treemap_config_ref: 'config' } } }
//
// fetches the TreeMapConfigResource named by `treemap_config_ref`, whose
// "synthesis_method" picks the full voice classes or, when it is exactly
// "embedded_hmm", the embedded ones; the file's compression section picks
// the storage kind. Consumers fetch the stored HmmVoiceResource and use
// voice().
//
// The file stays open for the voice's whole life (a mapped compressed voice
// points into it); the voice is read-only once loaded and may be shared by
// every pipeline.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_HMM_HMM_VOICE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_HMM_HMM_VOICE_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/pipeline/core/data_source_params.pb.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/hmm_voice_resource_params.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class HmmVoiceResource
    : public CompoundResource<HmmVoiceResource, HmmVoiceResourceParams, HmmVoiceResource> {
 public:
  HmmVoiceResource() = default;
  HmmVoiceResource(const HmmVoiceResource&) = delete;
  HmmVoiceResource& operator=(const HmmVoiceResource&) = delete;

  // Fetches the configuration named by `treemap_config_ref` (the manager's
  // error unchanged when it is missing or of another type), then Load.
  Res Init(const mirel::Params& params, const HmmVoiceResourceParams& hmm_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<HmmVoiceResource>* out) const override;

  // Opens the voice file of `data_source` (under `search_path`), checks its
  // voice header line, makes the voice class for the configuration and the
  // file, and loads it. On success *out holds the new resource (whatever it
  // held is destroyed); on failure TTS_INITIALIZATION_ERROR with "Cannot
  // open "<path>" for reading", "Expecting HMM voice", "Failed to
  // manufacture HMM voice" or "Failed to load HMM voice", and *out is left
  // as it was.
  static Res Load(const sonel::TreeMap& config, const std::string& search_path,
                  const DataSourceParams& data_source, std::unique_ptr<HmmVoiceResource>* out);

  // Whether `config` selects the embedded voice classes.
  static bool IsEmbedded(const sonel::TreeMap& config);

  const sonel::hmm::HmmVoice* voice() const { return voice_.get(); }

 private:
  // Declared before the voice, so that it is closed after it.
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<sonel::hmm::HmmVoice> voice_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_HMM_HMM_VOICE_RESOURCE_H_
