/*
 * Assembles a roman-numeral classifier from two resources that must already be available from the
 * manager, and registers the builders for the classifier and its context words. The caller
 * receives the classifier only when every step has succeeded.
 */
#include "speech/tts/engine/pipeline/textnorm/classify_roman_numerals_resource_builders.h"

#include "grammar/manager/grm_manager.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res ClassifyRomanNumeralsResourceBuilder::Init(
    const mirel::Params& /*params*/, const ResourceReferenceParams& references,
    const mirel::ResourceManager& manager, const std::string& /*search_path*/,
    std::unique_ptr<ClassifyRomanNumerals>* out) const {
  const RomanNumeralContextWords* context_words = nullptr;
  Res res = manager.Get<RomanNumeralContextWords>(references.roman_numeral_context_words_ref(),
                                                  &context_words);
  if (!res.ok()) return res;
  const GrmManager* grm = nullptr;
  res = manager.Get<GrmManager>(references.grm_far_ref(), &grm);
  if (!res.ok()) return res;
  auto algorithm = std::make_unique<ClassifyRomanNumerals>();
  *algorithm->mutable_context_words() = *context_words;
  // The context words are copied in before this call, so the classifier has its own set by the
  // time the grammar is attached. On failure the unique_ptr frees the half-built object and *out
  // is left alone.
  if (!algorithm->InitGrm(grm)) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize roman numerals");
  }
  *out = std::move(algorithm);
  return Res(0);
}

REGISTER_CLASS(RomanNumeralContextWordsResourceBuilder);
REGISTER_CLASS(ClassifyRomanNumeralsResourceBuilder);

}  // namespace tts
}  // namespace speech
