/*
 * Puts accent modification into the pipeline: initialisation looks up the labeller by its
 * configured name and wraps it in an AccentModifier, which then runs on each utterance.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_accent_modifier_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/tts/engine/textnorm/japanese/crf_accent_labeler.h"

namespace speech {
namespace tts {

Res JapaneseAccentModifierStream::InitFromResources(const ResourceReferenceParams& references) {
  const japanese::CRFAccentLabeler* labeler = nullptr;
  Res res = resource_manager()->Get<japanese::CRFAccentLabeler>(
      references.japanese_accent_modifier_ref(), &labeler);
  if (!res.ok()) return res;
  modifier_ = std::make_unique<AccentModifier>(labeler);
  return Res(0);
}

bool JapaneseAccentModifierStream::ModifyUtterance(Utterance* utterance) const {
  // Until InitFromResources succeeds modifier_ is null, and this returns false with the utterance
  // unchanged.
  return modifier_ != nullptr && modifier_->Run(utterance);
}

REGISTER_CLASS(JapaneseAccentModifierStream);

}  // namespace tts
}  // namespace speech
