// Voice modification on the engine core's linguistic utterance: the voice
// modification of a module-system word becomes a TreeMap under the word
// item's feature "voicemod" (and its token's, unless the token has one):
//
//   word.f0 = [f0_scale]   word.dur = [dur_scale]
//
// with, while the flag allow_advanced_voicemod is set (default false), the
// word's advanced instructions added under "phoneme.<i>", "syllable.<i>",
// "word" or "phrase" (optionally inside "span_<id>"), keyed by factor and
// transform ("f0", "random_dur", "model_f0_mean", ...). Every value is a
// list of floats.
//
// Failures log through the soft checks ("Error: !(...)", "condition
// failed: ...", with the instruction's one-line text) and return false.
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_CONVERT_VOICEMOD_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_CONVERT_VOICEMOD_H_

#include "base/commandlineflags.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel2/arch/token.pb.h"
#include "speech/tts/public/advanced_voice_mod.pb.h"

BASE_DECLARE_bool(allow_advanced_voicemod);

namespace speech {
namespace sonel {

// Adds one advanced instruction to `map`; true and nothing added while the
// flag is off.
bool ConvertVoicemodAdvanced(const tts::AdvancedVoiceMod& advanced, TreeMap* map);

// Stores the voice modification of `word`, the word at position `w` of its
// utterance, as the item's "voicemod" (nothing for a word without one or
// with nothing to store), then CopyVoicemodToToken.
bool ConvertVoicemodAtWordLevel(const Word& word, int w, LinguisticItem* item);

// Gives the word item's parent token a copy of the word's "voicemod" when
// it has none.
void CopyVoicemodToToken(LinguisticItem* word_item);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_CONVERT_VOICEMOD_H_
