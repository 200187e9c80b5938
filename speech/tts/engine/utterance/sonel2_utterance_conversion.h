// Conversion between the pipeline utterance (speech::tts::Utterance) and the
// engine-core module-system utterance (speech::sonel::UtteranceP), for the
// converter stages and for running engine-core modules inside a pipeline.
//
// Carried: `id`, `filename`, the request sentence (`input` <-> `sentence`),
// and every token, word, syllable and phoneme in order. Items are copied
// through the protobuf text format, so every field whose name exists on both
// sides travels unchanged; a field that exists on one side only (an
// extension the twin does not know, for example) fails the conversion. The
// index links (`parent`, `first_daughter`, `last_daughter` <-> `links`),
// syllable stress and tone (-1 to 8 and -1 to 1), and the phoneme alignment
// statistics are translated explicitly. The pipeline diagnostics travel in
// the DiagnosticsWrapper extension. Frames and utterance statistics are not
// carried.
//
// Engine-core fields that have no pipeline namesake and are only working
// state of the engine-core modules are dropped on the way to the pipeline
// form: a token's `homograph` candidates and `semiotic_class` name (with a
// WARNING line; its class payload itself is carried), and a syllable's
// `supra_segmental_model_name` and `supra_segmental_slam_values`.
//
// Specifications travel only for a named stream (`type` other than NONE):
// name, model names, durations, features (`f` <-> `feature_data`), timing
// (`start`, `mid`, `end` <-> `voice_building.timing`) and the parent
// phoneme. A specification without a parent becomes 4294967295 (-1 as
// unsigned) on the engine-core side; an engine-core specification without a
// parent, or with 4294967295, has none on the pipeline side. A pipeline utterance without the named stream converts without
// specifications, after a WARNING line.
//
// Failures log "Error: !(" lines naming the step and return false (or null);
// the bool forms leave a partly filled target that the caller discards.
#ifndef SPEECH_TTS_ENGINE_UTTERANCE_SONEL2_UTTERANCE_CONVERSION_H_
#define SPEECH_TTS_ENGINE_UTTERANCE_SONEL2_UTTERANCE_CONVERSION_H_

#include <memory>

#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/utterance/specification.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

// Fills *target (cleared first, not null) from the engine-core utterance.
bool ConvertFromSonel2Utterance(const sonel::UtteranceP& source, Utterance* target,
                                Specification_Type type);
// A new pipeline utterance, or null when the conversion fails.
std::unique_ptr<Utterance> ConvertFromSonel2Utterance(const sonel::UtteranceP& source,
                                                      Specification_Type type);

// Fills *target (cleared first, not null) from the pipeline utterance.
bool ConvertToSonel2Utterance(const Utterance& source, sonel::UtteranceP* target,
                              Specification_Type type);
// A new engine-core utterance, or null when the conversion fails.
std::unique_ptr<sonel::UtteranceP> ConvertToSonel2Utterance(const Utterance& source,
                                                            Specification_Type type);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_UTTERANCE_SONEL2_UTTERANCE_CONVERSION_H_
