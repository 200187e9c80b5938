/*
 * Runs a ready-built classifier taken from the resource manager, so initialisation is a single
 * fetch whose status is returned directly.
 */
#include "speech/tts/engine/pipeline/textnorm/classify_roman_numerals_grm_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res ClassifyRomanNumeralsGrmStream::InitFromResources(const ResourceReferenceParams& references) {
  return resource_manager()->Get<ClassifyRomanNumerals>(references.classify_roman_numerals_grm_algo_ref(), &algorithm_);
}

bool ClassifyRomanNumeralsGrmStream::ModifyUtterance(Utterance* utterance) const {
  // algorithm_ is null until InitFromResources succeeds, so that call has to come first.
  return algorithm_->Run(utterance, session_params_.generate_diagnostics());
}

REGISTER_CLASS(ClassifyRomanNumeralsGrmStream);

}  // namespace tts
}  // namespace speech
