// The lexicon of a language, as the resource class "LexiconResource": a
// compiled lexicon file (format 05 or 06) named by the entry's
// LexiconResourceParams `data_source`, loaded against the phonology stored
// earlier under `phonology_ref`. Stages fetch it through their `lexicon_ref`;
// the controller's lexicon is the one named "combined_lexicon".
//
// The resource owns the lexicon and keeps its file open for the lexicon's
// life (a mapped lexicon reads from it in place).
//
// Failures: the fetch of the phonology (RESOURCE_NOT_DEFINED,
// RESOURCE_TYPE_MISMATCH), before any file is opened; then
// TTS_INITIALIZATION_ERROR "Failed to open lexicon data source" or "Failed
// to load lexicon" (a file of no known compiled lexicon type, or corrupt).
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_LEXICON_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_LEXICON_RESOURCE_H_

#include <memory>
#include <string>

#include "base/res.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/phonology/lexicon/lexicon.h"
#include "speech/tts/engine/pipeline/resources/compound_resource.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/lexicon_resource_params.pb.h"

namespace speech {
namespace tts {

class LexiconResource
    : public CompoundResource<LexiconResource, LexiconResourceParams, LexiconResource> {
 public:
  Res Init(const mirel::Params& params, const LexiconResourceParams& lexicon_params,
           const mirel::ResourceManager& manager, const std::string& search_path,
           std::unique_ptr<LexiconResource>* out) const override;

  // The loaded lexicon; null in the registered (empty) builder instance.
  const Lexicon* lexicon() const { return lexicon_.get(); }

 private:
  // Declared before the lexicon, so that it is closed after it.
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_LANGUAGE_LEXICON_RESOURCE_H_
