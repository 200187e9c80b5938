/*
 * Looks up the stored number-suffix modifier at initialisation and runs it on each utterance,
 * passing its result straight back.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/japanese_number_suffix_word_modifier_stream.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/resource/resource_manager.h"

namespace speech {
namespace tts {

Res JapaneseNumberSuffixWordModifierStream::InitFromResources(
    const ResourceReferenceParams& references) {
  return resource_manager()->Get<NumberSuffixWordModifier>(
      references.japanese_number_suffix_word_modifier_ref(), &modifier_);
}

bool JapaneseNumberSuffixWordModifierStream::ModifyUtterance(Utterance* utterance) const {
  // InitFromResources must have succeeded before this call: modifier_ starts as null and is
  // dereferenced without a check.
  return modifier_->Run(utterance);
}

REGISTER_CLASS(JapaneseNumberSuffixWordModifierStream);

}  // namespace tts
}  // namespace speech
