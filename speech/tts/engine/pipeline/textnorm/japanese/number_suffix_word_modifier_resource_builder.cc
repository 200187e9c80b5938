/*
 * Loads the parsed rules message into a verbalizer and moves that into a new modifier, which
 * TakeValue later hands over; modifier_ is created only after Load succeeds, so a failure leaves
 * it null.
 */
#include "speech/tts/engine/pipeline/textnorm/japanese/number_suffix_word_modifier_resource_builder.h"

#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/status_codes.h"

namespace speech {
namespace tts {

Res JapaneseNumberSuffixWordModifierResource::InitImpl() {
  auto verbalizer = std::make_unique<japanese::SuffixWordVerbalizer>();
  if (!verbalizer->Load(*message())) {
    return Res(speech::TTS_INITIALIZATION_ERROR, "Failed to initialize verbalizer!");
  }
  modifier_ = std::make_unique<NumberSuffixWordModifier>();
  modifier_->Init(std::move(verbalizer));
  return Res(0);
}

REGISTER_CLASS(NumberSuffixWordModifierResourceBuilder);

}  // namespace tts
}  // namespace speech
