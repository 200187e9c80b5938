/*
 * Turns one data-source entry into a ready accent labeller: DataSource opens the model file, a new
 * labeller's SetUp reads it, and ownership of the labeller moves to the caller only after both
 * steps succeed.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/crf_accent_labeler_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {

Res CRFAccentLabelerResourceBuilder::Init(const mirel::Params& /*params*/,
                                          const DataSourceParams& source,
                                          const mirel::ResourceManager& /*manager*/,
                                          const std::string& search_path,
                                          std::unique_ptr<japanese::CRFAccentLabeler>* out) const {
  std::unique_ptr<FileResource> file(DataSource::Create(search_path, source));
  if (file == nullptr) {
    return Res(speech::TTS_INITIALIZATION_ERROR,
               "Cannot open \"" + source.path() + "\" for reading");
  }
  auto labeler = std::make_unique<japanese::CRFAccentLabeler>();
  // The file is only lent to SetUp as a raw pointer. Both error returns leave *out untouched, so a
  // labeller that is half set up cannot reach the caller.
  if (!labeler->SetUp(japanese::CRFAccentLabeler::kRuzenFeatures, file.get())) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to setup Japanese accent modifier!");
  }
  *out = std::move(labeler);
  return Res(0);
}

REGISTER_CLASS(CRFAccentLabelerResourceBuilder);

}  // namespace tts
}  // namespace speech
