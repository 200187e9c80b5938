// speech::tts::Sonel1WaveGenStream (registered "Sonel1WaveGenStream"): the
// last engine-core stage of a unit-selection pipeline. Each incoming
// Sonel1ControllerEvent (whatever its event type) carries a linguistic
// utterance whose units the unit search of earlier stages has chosen; the
// voice's wave generator turns it into audio, which leaves the stage as
// the events of SynthesisEvents (whole, or buffered, one event per Read).
// The utterance id of the events is the linguistic utterance's runtime
// id. A buffered event that carries a unit search still committing has
// its units played as the search commits them. With generate_diagnostics, whole-mode specifications also get the
// `filename` of the audio file their unit's "path_0.filename_id" (its low
// 16 bits) names, when the voice has a file list.
//
// Parameters: Sonel1WaveGenResourceParams (treemap_config_ref, and
// hmm_voice_ref or composite_audio_ref, which the creator of the voice
// kind, "hmm" or "unit_selection", fetches; see wave_gen_voice.h) and the
// SessionParams. Init fails with a failed lookup's Res, or
// TTS_INITIALIZATION_ERROR when no creator of the kind is registered.
//
// Errors of Read: the source's, END_OF_STREAM among them, unchanged;
// UNEXPECTED_INPUT for an object that is not a Sonel1ControllerEvent (or
// none); TTS_RUNTIME_ERROR "Error while generating waveform", "Failed to
// initialize buffered synthesis" and those of SynthesisEvents.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_WAVE_GEN_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_WAVE_GEN_STREAM_H_

#include <memory>

#include "base/res.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"
#include "speech/tts/engine/pipeline/resources/sonel/treemap_config_resource.h"
#include "speech/tts/engine/pipeline/sonel/sonel1_controller_event.h"
#include "speech/tts/engine/pipeline/sonel/synthesis_events.h"
#include "speech/tts/engine/pipeline/sonel/wave_gen_voice.h"

namespace speech {
namespace tts {

class Sonel1WaveGenStream : public SingleSourceInputStream {
 public:
  Sonel1WaveGenStream() = default;
  ~Sonel1WaveGenStream() override;

  Res Init(const mirel::Params& params) override;
  Res Read(std::shared_ptr<const mirel::Object>* out) override;

 private:
  Res SynthesizeNonBuffered(const TtsControllerEvent& event, sonel::SynthesisOutput* output,
                            std::shared_ptr<const mirel::Object>* out);
  Res InitializeBuffered(const TtsControllerEvent& event, sonel::SynthesisOutput* output,
                         std::shared_ptr<const mirel::Object>* out);
  Res SynthesizeBuffered(sonel::SynthesisOutput* output, std::shared_ptr<const mirel::Object>* out);
  // The voice's sample rate; -1 after an ERROR line when it has none.
  int SampleRate() const;
  // Sets `filename` on the specifications whose diagnostics name a file.
  void AddFilenames(sonel::UtteranceP* message) const;

  const TreeMapConfigResource* config_ = nullptr;
  std::unique_ptr<WaveGenVoice> voice_;
  SynthesisEvents events_;
  // The buffered utterance, kept alive between reads; the output only
  // borrows it during each generator call.
  std::shared_ptr<sonel::LinguisticUtterance> linguistic_utterance_;
  std::unique_ptr<sonel::SynthesisOutput> output_;
  std::unique_ptr<sonel::SynthesisState> state_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SONEL1_WAVE_GEN_STREAM_H_
