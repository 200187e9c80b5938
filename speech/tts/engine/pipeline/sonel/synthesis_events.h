// speech::tts::SynthesisEvents: the controller events of the engine-core
// synthesis stages (Sonel1HybridSynthesizerStream, Sonel1WaveGenStream),
// one protocol for both. Per utterance:
//   - whole mode: one TTS_EVENT_AUDIO_FINISHED with the whole waveform at
//     the wave's sample rate, its utterance a copy of the input with the
//     specifications' end times (always) and diagnostic texts (when asked);
//   - buffered mode: TTS_EVENT_PRONUNCIATIONS_READY without audio, then
//     TTS_EVENT_AUDIO_BUFFER_READY chunks of at most audio_buffer_size
//     samples, then one TTS_EVENT_AUDIO_FINISHED with the last samples
//     (possibly none). With time_pointing or generate_diagnostics each of
//     these carries the input utterance with the specifications copied;
//     otherwise chunk events carry only the utterance id.
// Every event's utterance id is that of the current utterance (-1 before
// the first) and every event is stamped with the current time.
//
// The audio of the request (every utterance the stage speaks for it) is
// bounded by kMaxRequestSeconds (request_bounds.h): a whole wave, or a
// chunk, that takes it past the bound fails instead of being emitted.
//
// Failures are TTS_RUNTIME_ERROR: "Waveform not generated", "Failed to copy
// diagnostics", "Buffered synthesis failed", "<stage>: the request's audio
// stays within kMaxRequestSeconds"; Init refuses an audio_buffer_size below
// 1 with TTS_INITIALIZATION_ERROR.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_EVENTS_H_
#define SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_EVENTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/res.h"
#include "speech/mirel3/core/object.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/sonel/engine/ling_arch/wave.h"
#include "speech/sonel/engine/synthesizer/synthesis_output.h"
#include "speech/sonel2/arch/item.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"

namespace speech {
namespace tts {

class SynthesisEvents {
 public:
  // Writes at most `capacity` samples into `samples` and returns how many.
  using Generator = std::function<unsigned int(short* samples, unsigned int capacity)>;

  // Takes the request's session settings; `stage` names the stage in
  // errors and logs. Refuses an audio_buffer_size below 1.
  Res Init(const std::string& stage, const SessionParams& session);

  bool buffered_mode() const { return buffered_mode_; }
  int audio_buffer_size() const { return audio_buffer_size_; }
  // time_pointing in buffered mode, always in whole mode.
  bool copy_timing() const { return copy_timing_; }
  // generate_diagnostics.
  bool copy_diagnostics() const { return copy_diagnostics_; }
  int64_t utterance_id() const { return utterance_id_; }
  void set_utterance_id(int64_t id) { utterance_id_ = id; }

  // A new event of `type`, stamped now, whose utterance holds only the id.
  std::unique_ptr<TtsControllerEvent> MakeEvent(TtsControllerEventType type) const;

  // Whole mode: the finished event with `wave` and a copy of `input` with
  // what `utterance` learnt about its specifications.
  Res MakeFinishedEvent(const sonel::UtteranceP& input,
                        const sonel::LinguisticUtterance& utterance, const sonel::Wave* wave,
                        std::unique_ptr<TtsControllerEvent>* out);

  // Buffered mode, first event of an utterance: the pronunciation event.
  // Keeps the copy of `input` that later chunks carry, and allocates the
  // sample array at the first call.
  Res StartBuffered(const sonel::UtteranceP& input, const sonel::LinguisticUtterance& utterance,
                    std::unique_ptr<TtsControllerEvent>* out);

  // Buffered mode, each later event: unless `state` is finished already,
  // `generate` writes the next samples; then a chunk event, or the
  // finished event when the state is finished. *finished tells which.
  Res NextChunk(const sonel::LinguisticUtterance& utterance, int sample_rate,
                sonel::SynthesisState* state, const Generator& generate,
                std::unique_ptr<TtsControllerEvent>* out, bool* finished);

  // Hands `event` on as the stage's output object.
  static void Emit(std::unique_ptr<TtsControllerEvent> event,
                   std::shared_ptr<const mirel::Object>* out);

 private:
  // Copies the specifications into `message` when either copy flag is set.
  Res CopySpecifications(const sonel::LinguisticUtterance& utterance,
                         sonel::UtteranceP* message) const;
  // Counts `samples` at `sample_rate` into the request's audio; the error
  // when they take it past the bound.
  Res CountAudio(int64_t samples, int sample_rate);

  std::string stage_;
  bool buffered_mode_ = false;
  int audio_buffer_size_ = 1024;
  bool copy_timing_ = true;
  bool copy_diagnostics_ = false;
  int64_t utterance_id_ = -1;
  // The seconds of audio emitted for the request so far.
  double request_seconds_ = 0;
  // The input utterance that buffered events carry.
  sonel::UtteranceP utterance_;
  std::vector<short> samples_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_SONEL_SYNTHESIS_EVENTS_H_
