// speech::tts::Sonel1HybridSynthesizerStream (registered
// "Sonel1HybridSynthesizerStream"): speaks engine-core utterances with a
// voice's synthesizer. Each pronunciation-ready controller event's
// `utterance` becomes a linguistic utterance with specifications (through
// the voice's linguistic builder and the synthesizer's
// SpecificationsToUtterance when the synthesizer resource's
// use_linguistic_builder is set, else a direct conversion over the
// phonology); the synthesizer searches its units (n best from "n_best",
// default 1) and makes the audio, which leaves the stage as the events
// of SynthesisEvents: whole, or buffered in chunks of at most
// audio_buffer_size samples, one event per Read (buffered unit selection
// may go on searching as the chunks are made: the synthesizer leaves its
// search in the output, hybrid_synthesizer.h). With
// generate_diagnostics the request's linguistic utterance carries the
// sentence control "diag" = true.
//
// Configuration keys: "unit_type" ("diphone" selects diphone units),
// "n_best", "synthesis_method" (buffered mode: "hmm" and "embedded_hmm"
// skip the unit search, except "hmm" with "prosody_method"
// "unit_selection", whose units give the HMM voice its prosody).
// Resources (ResourceReferenceParams): treemap_config_ref,
// sonel1_hybrid_synth_ref, phonology_ref; a failed lookup fails Init.
//
// Errors of Read: the source's, END_OF_STREAM among them, unchanged;
// UNEXPECTED_INPUT for an object that is not a controller event (or none)
// and for an event that is not TTS_EVENT_PRONUNCIATIONS_READY;
// TTS_RUNTIME_ERROR "Failed to convert sonel2 to sonel1 utterance",
// "Failed to fill specifications", "Failed to run synthesis", "Failed to
// generate audio", "Failed to initialize buffered synthesis", "Feature
// 'synthesis_method' not defined!" and those of SynthesisEvents;
// STREAM_CANCELED instead when the request was cancelled
// (mirel::Cancelled), which the synthesizer's long steps (parameter
// generation, the vocoder, target costs, the unit search) look at as they
// go. After a failure the stage keeps its state.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_STREAM_H_

#include <memory>

#include "base/res.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_hybrid_synthesizer_resource.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_events.h"

namespace speech {
namespace tts {

class Sonel1HybridSynthesizerStream : public SingleSourceInputStream {
 public:
  Sonel1HybridSynthesizerStream() = default;
  ~Sonel1HybridSynthesizerStream() override;

  Res Init(const mirel::Params& params) override;
  Res Read(std::shared_ptr<const mirel::Object>* out) override;

 private:
  // The linguistic utterance of `message`, with specifications, into
  // output->utterance.
  Res PrepareUtterance(const sonel::UtteranceP& message, sonel::SynthesisOutput* output) const;
  // The synthesizer's unit search with the configured n best.
  Res Synthesize(sonel::SynthesisOutput* output) const;
  Res SynthesizeNonBuffered(const sonel::UtteranceP& message, sonel::SynthesisOutput* output,
                            std::shared_ptr<const mirel::Object>* out);
  Res InitializeBuffered(const sonel::UtteranceP& message, sonel::SynthesisOutput* output,
                         std::shared_ptr<const mirel::Object>* out);
  Res SynthesizeBuffered(sonel::SynthesisOutput* output, std::shared_ptr<const mirel::Object>* out);

  const TreeMapConfigResource* config_ = nullptr;
  const Sonel1HybridSynthesizerResource* synthesizer_resource_ = nullptr;
  const Phonology* phonology_ = nullptr;
  SynthesisEvents events_;
  // The current utterance's output, and its buffered generation.
  std::unique_ptr<sonel::SynthesisOutput> output_;
  std::unique_ptr<sonel::SynthesisState> state_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_HYBRID_SYNTHESIZER_STREAM_H_
