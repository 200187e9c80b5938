// BuildOutputInfoUtterance: the record an application gets after
// synthesis, telling where each input token lies in the request text and
// when each phoneme ends in the audio, read from the output's linguistic
// utterance.
//
// Features read: token "phrase_break" (boolean), "start_char" and
// "end_char" (integers); specification "end" (seconds).
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_OUTPUT_INFO_BUILDER_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_OUTPUT_INFO_BUILDER_H_

#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/tts/public/output_info.pb.h"

namespace speech {
namespace sonel {
namespace output_info {

// Appends one token per token item (empty for a phrase break, so indexes
// follow the token stream), and one word per word item with its token's
// index and, per syllable and phoneme, the end of the phoneme's first
// specification. Entries already in `info` stay. Missing positions and
// parents are logged as warnings. Always true.
bool BuildOutputInfoUtterance(const SynthesisOutput* output, tts::output_info::Utterance* info);

}  // namespace output_info
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_OUTPUT_INFO_BUILDER_H_
