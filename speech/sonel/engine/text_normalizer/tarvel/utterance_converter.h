// Conversion of the module-system utterance (UtteranceP) into the engine
// core's linguistic utterance, which the older synthesizer works on.
//
// Text form (Convert with a phonology): one phrase, then one token and one
// word item per word, with spellings, character positions, variants and,
// with `with_prons`, a pronunciation string "l eh1 d " per word (syllables
// separated by ". "; the sentence control "tarvel_prons" is then set). With
// `with_lower_levels`, bare syllable, phoneme and specification items follow
// below the words.
//
// Acoustic form (Convert with the diphone flag): every level down to one
// specification per phoneme, with stress, phoneme times, aligner
// boundaries, pause commands and the specifications' labels. With
// `diphone` the first phoneme of each syllable of the first word has no
// specification, so the specifications match a diphone voice's.
//
// Both store each word's voice modification (convert_voicemod.h) and the
// triphone context of every specification under "mf". A false result
// leaves the partly filled utterance to the caller.
#ifndef SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_UTTERANCE_CONVERTER_H_
#define SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_UTTERANCE_CONVERTER_H_

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"

namespace speech {
namespace sonel {

bool Convert(const UtteranceP& utterance, const tts::Phonology& phonology, bool with_prons,
             bool with_lower_levels, LinguisticUtterance* out);

bool Convert(bool diphone, const UtteranceP& utterance, LinguisticUtterance* out);

// "left+segment+prev+name": the phoneme of specification k-2 ("sil" for k
// below 2); "right+segment+next+name": the phoneme of specification k+1
// ("sil" for the last).
void AddTriphoneFeatures(const UtteranceP& utterance, int spec_index, TreeMap* map);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_TEXT_NORMALIZER_TARVEL_UTTERANCE_CONVERTER_H_
