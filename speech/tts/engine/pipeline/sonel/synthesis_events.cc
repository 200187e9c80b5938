/*
 * Turns the waves and sample chunks of a synthesis stage into controller events and keeps a
 * request's settings, utterance and audio total between calls. Init comes first, as the other
 * methods read the mode, chunk size and copy flags it stores. Whole mode takes one
 * MakeFinishedEvent per utterance; buffered mode takes StartBuffered, which sizes the sample array
 * and saves the input, then NextChunk until it reports the end. Both audio paths pass through
 * CountAudio before their event is made, so the total runs on over the utterances of a request.
 */
#include "speech/tts/engine/pipeline/sonel/synthesis_events.h"

#include <algorithm>
#include <utility>

#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/sonel/audio_event_helpers.h"
#include "speech/tts/engine/utterance/request_bounds.h"

namespace speech {
namespace tts {
namespace {

// The most samples one generator call writes: larger chunks are gathered
// from several calls, so memory follows the samples a chunk carries, not
// the requested size.
constexpr int kMaxScratchSamples = 1 << 16;

}  // namespace

Res SynthesisEvents::Init(const std::string& stage, const SessionParams& session) {
  stage_ = stage;
  // A size of 0 would keep NextChunk from calling the generator, so the utterance would not end; a
  // negative one would become a huge unsigned count.
  if (session.audio_buffer_size() < 1) {
    const std::string message =
        stage + ": audio_buffer_size must be at least 1, not " +
        std::to_string(session.audio_buffer_size());
    LOG(ERROR) << message;
    return Res(TTS_INITIALIZATION_ERROR, message);
  }
  buffered_mode_ = session.buffered_mode();
  audio_buffer_size_ = session.audio_buffer_size();
  copy_diagnostics_ = session.generate_diagnostics();
  copy_timing_ = buffered_mode_ ? session.time_pointing() : true;
  return Res(0);
}

// The id set here is replaced where a caller then assigns a whole input utterance; the event has
// the input's own id from there on.
std::unique_ptr<TtsControllerEvent> SynthesisEvents::MakeEvent(
    TtsControllerEventType type) const {
  auto event = std::make_unique<TtsControllerEvent>();
  event->set_event_type(type);
  event->mutable_utterance()->set_id(utterance_id_);
  UpdateEventTimestamp(event.get());
  return event;
}

Res SynthesisEvents::CopySpecifications(const sonel::LinguisticUtterance& utterance,
                                        sonel::UtteranceP* message) const {
  if (!tts::CopySpecifications(utterance, copy_diagnostics_, copy_timing_, message)) {
    return Res(TTS_RUNTIME_ERROR, "Failed to copy diagnostics");
  }
  return Res(0);
}

Res SynthesisEvents::CountAudio(int64_t samples, int sample_rate) {
  // The cast keeps the fraction: 100 samples at 16000 Hz add 0.00625 s, not 0. An amount that is
  // refused below stays in the total.
  if (samples > 0 && sample_rate > 0) {
    request_seconds_ += static_cast<double>(samples) / sample_rate;
  }
  if (AudioWithinRequestBound(request_seconds_, stage_)) return Res(0);
  return Res(TTS_RUNTIME_ERROR, stage_ + ": the request's audio stays within kMaxRequestSeconds");
}

Res SynthesisEvents::MakeFinishedEvent(const sonel::UtteranceP& input,
                                       const sonel::LinguisticUtterance& utterance,
                                       const sonel::Wave* wave,
                                       std::unique_ptr<TtsControllerEvent>* out) {
  if (wave == nullptr) return Res(TTS_RUNTIME_ERROR, "Waveform not generated");
  Res counted = CountAudio(wave->num_samples(), wave->sample_rate());
  if (!counted.ok()) return counted;
  std::unique_ptr<TtsControllerEvent> event = MakeEvent(TTS_EVENT_AUDIO_FINISHED);
  *event->mutable_utterance() = input;
  Res res = CopySpecifications(utterance, event->mutable_utterance());
  if (!res.ok()) return res;
  WaveToAudioBuffer(wave, event->mutable_audio());
  *out = std::move(event);
  return Res(0);
}

Res SynthesisEvents::StartBuffered(const sonel::UtteranceP& input,
                                   const sonel::LinguisticUtterance& utterance,
                                   std::unique_ptr<TtsControllerEvent>* out) {
  // The size is that of the stage's first buffered utterance.
  if (samples_.empty()) samples_.resize(std::min(audio_buffer_size_, kMaxScratchSamples));
  std::unique_ptr<TtsControllerEvent> event = MakeEvent(TTS_EVENT_PRONUNCIATIONS_READY);
  *event->mutable_utterance() = input;
  if (copy_timing_ || copy_diagnostics_) {
    Res res = CopySpecifications(utterance, event->mutable_utterance());
    if (!res.ok()) return res;
    // The plain input is kept, without the copied specifications, since NextChunk copies them
    // afresh for each chunk.
    utterance_ = input;
  }
  *out = std::move(event);
  return Res(0);
}

Res SynthesisEvents::NextChunk(const sonel::LinguisticUtterance& utterance, int sample_rate,
                               sonel::SynthesisState* state, const Generator& generate,
                               std::unique_ptr<TtsControllerEvent>* out, bool* finished) {
  VLOG(2) << "Synthesizing (buffered) ...";
  unsigned int count = 0;
  const unsigned int scratch = static_cast<unsigned int>(samples_.size());
  const unsigned int wanted = static_cast<unsigned int>(audio_buffer_size_);
  // A chunk larger than the scratch buffer is gathered here.
  std::vector<short> gathered;
  while (!state->finished() && count < wanted) {
    // With an audio_buffer_size of 100000 the first call may write 65536 samples and, if it does,
    // the second 34464.
    const unsigned int capacity = std::min(scratch, wanted - count);
    // The outer min keeps a larger returned count from reading past the end of samples_.
    const unsigned int n = std::min(generate(samples_.data(), capacity), capacity);
    if (state->failed()) return Res(TTS_RUNTIME_ERROR, "Buffered synthesis failed");
    // A chunk that fits the scratch buffer takes one call, even if that comes back short, and
    // needs no gathering.
    if (wanted <= scratch) {
      count = n;
      break;
    }
    gathered.insert(gathered.end(), samples_.begin(), samples_.begin() + n);
    count += n;
    // Without this, a generator that writes nothing and does not finish would keep the loop
    // running for ever.
    if (n == 0) break;
  }
  Res counted = CountAudio(count, sample_rate);
  if (!counted.ok()) return counted;
  const short* chunk = wanted <= scratch ? samples_.data() : gathered.data();
  *finished = state->finished();
  // The type is chosen after generating, so the last samples travel in the finished event; a state
  // finished before the call gives one without samples.
  std::unique_ptr<TtsControllerEvent> event =
      MakeEvent(*finished ? TTS_EVENT_AUDIO_FINISHED : TTS_EVENT_AUDIO_BUFFER_READY);
  SetAudioBuffer(chunk, static_cast<int>(count), sample_rate, event->mutable_audio());
  if (copy_timing_ || copy_diagnostics_) {
    *event->mutable_utterance() = utterance_;
    Res res = CopySpecifications(utterance, event->mutable_utterance());
    if (!res.ok()) return res;
  }
  *out = std::move(event);
  return Res(0);
}

void SynthesisEvents::Emit(std::unique_ptr<TtsControllerEvent> event,
                           std::shared_ptr<const mirel::Object>* out) {
  out->reset(new mirel::MessageObject<TtsControllerEvent>(event.release()));
}

}  // namespace tts
}  // namespace speech
