/*
 * Pulls utterances from the source and turns their acoustic frames into audio events, either whole
 * or in slices. In buffered mode output_ doubles as the state: while it is set, Read goes on with
 * that utterance, and clearing it after the last slice makes the next Read fetch another.
 * FillBuffer moves frame_index_ forward and adds to samples_, while SynthesizeBuffered moves
 * sample_offset_ through them. Init must succeed first, since it sets the mode and prepares algo_.
 */
#include "speech/tts/engine/pipeline/vocoder/vocoding_stream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/object_registry.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/mirel3/resource/resource_manager.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/event_timestamp.h"
#include "speech/tts/engine/pipeline/resources/resource_reference_params.pb.h"
#include "speech/tts/engine/pipeline/sonel/audio_event_helpers.h"

namespace speech {
namespace tts {

Res VocodingStream::Init(const mirel::Params& params) {
  if (!params.HasExtension(ResourceReferenceParams::id)) {
    return Res(TTS_RUNTIME_ERROR, "This stream expects resource reference params!");
  }
  const SessionParams& session = params.GetExtension(SessionParams::id);
  buffered_mode_ = session.buffered_mode();
  session_id_ = session.session_id();
  audio_buffer_size_ = session.audio_buffer_size();
  time_pointing_ = session.time_pointing();
  if (compat::FLAGS_v > 1) {
    LOG(INFO) << "Session params: " << session.DebugString();
    LOG(INFO) << "VocodingStream::Init: params: " << params.DebugString();
  }
  if (resource_manager() == nullptr) {
    return Res(TTS_INITIALIZATION_ERROR, name() + ": no resources");
  }
  const VocodingData* data = nullptr;
  Res res = resource_manager()->Get<VocodingData>(
      params.GetExtension(ResourceReferenceParams::id).vocoding_ref(), &data);
  if (!res.ok()) return res;
  if (!algo_.Initialize(data)) {
    return Res(TTS_INITIALIZATION_ERROR, "Failed to initialize vocoding.");
  }
  return res;
}

Res VocodingStream::Read(std::shared_ptr<const mirel::Object>* out) {
  if (buffered_mode_ && output_ != nullptr) return SynthesizeBuffered(out);
  if (source() == nullptr) return NotConnected();
  std::shared_ptr<const mirel::Object> object;
  Res res = source()->Read(&object);
  if (!res.ok()) return res;
  // dynamic_cast gives null for a null object as well as for one of another type, so both end in
  // this error.
  const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
  if (message == nullptr) return Res(TTS_RUNTIME_ERROR, "Failed to synthesize waveform!");
  // A private copy is needed because the source's object is const, while Run writes the audio into
  // output_.
  output_ = std::make_unique<Utterance>(message->message());
  return buffered_mode_ ? InitializeBuffered(out) : SynthesizeNonBuffered(out);
}

// Drops whatever the previous utterance left, so frame and sample positions start at 0. No frame
// is vocoded until the next Read.
Res VocodingStream::InitializeBuffered(std::shared_ptr<const mirel::Object>* out) {
  samples_.clear();
  sample_offset_ = 0;
  frame_index_ = 0;
  // The first audio carries the timing (hosts may pass over events
  // without audio).
  TimingChanged();
  *out = std::make_shared<mirel::MessageObject<TtsControllerEvent>>(
      MakeEvent(TTS_EVENT_PRONUNCIATIONS_READY));
  return Res(0);
}

Res VocodingStream::SynthesizeBuffered(std::shared_ptr<const mirel::Object>* out) {
  bool done = false;
  // Hand out what is pending first; vocode more only when it is gone.
  while (sample_offset_ >= samples_.size() && !done) {
    samples_.clear();
    sample_offset_ = 0;
    if (!FillBuffer(&done)) return Res(TTS_RUNTIME_ERROR, "Failed to fill buffer!");
  }
  // Both conditions matter: an override of FillBuffer may set done and append samples in the same
  // call, and those must go out before the finishing event.
  if (done && sample_offset_ >= samples_.size()) {
    samples_.clear();
    sample_offset_ = 0;
    std::unique_ptr<TtsControllerEvent> event = MakeEvent(TTS_EVENT_AUDIO_FINISHED);
    SetAudioBuffer(nullptr, 0, SampleRate(), event->mutable_audio());
    // Ends this utterance; with output_ null the next Read goes back to the source.
    output_.reset();
    *out = std::make_shared<mirel::MessageObject<TtsControllerEvent>>(std::move(event));
    return Res(0);
  }
  const size_t pending = samples_.size() - sample_offset_;
  // A size of 0 or less hands out everything pending. With size 37 and 80 samples pending, three
  // reads give 37, 37 and 6.
  const size_t count = audio_buffer_size_ > 0
                           ? std::min(pending, static_cast<size_t>(audio_buffer_size_))
                           : pending;
  std::unique_ptr<TtsControllerEvent> event = MakeEvent(TTS_EVENT_AUDIO_BUFFER_READY);
  SetAudioBuffer(samples_.data() + sample_offset_, static_cast<int>(count), SampleRate(),
                 event->mutable_audio());
  // Only the offset moves, so the remaining samples are not shifted; samples_ is cleared once all
  // are handed out.
  sample_offset_ += count;
  AddTiming(event.get());
  *out = std::make_shared<mirel::MessageObject<TtsControllerEvent>>(std::move(event));
  return Res(0);
}

// output_ stays set afterwards, but Read looks at it only in buffered mode, so the next call still
// fetches a new utterance.
Res VocodingStream::SynthesizeNonBuffered(std::shared_ptr<const mirel::Object>* out) {
  if (!Run()) {
    LOG(ERROR) << "Failed to run algorithm.";
    return Res(TTS_RUNTIME_ERROR, "Failed to synthesize waveform!");
  }
  std::unique_ptr<TtsControllerEvent> event = MakeEvent(TTS_EVENT_AUDIO_FINISHED);
  *event->mutable_audio() = output_->audio();
  *event->mutable_output() = *output_;
  *out = std::make_shared<mirel::MessageObject<TtsControllerEvent>>(std::move(event));
  return Res(0);
}

void VocodingStream::AddTiming(TtsControllerEvent* event) {
  if (!timing_due_) return;
  // Cleared before copying, so one TimingChanged call marks one event, however many slices follow.
  timing_due_ = false;
  // Fields are filled one by one, which keeps the id that MakeEvent put in this output.
  Utterance* timing = event->mutable_output();
  *timing->mutable_linguistic() = output_->linguistic();
  for (const Specification& spec : output_->parametric_synthesis_data().input().target_spec()) {
    Specification* copy =
        timing->mutable_parametric_synthesis_data()->mutable_input()->add_target_spec();
    *copy->mutable_links() = spec.links();
    *copy->mutable_durations() = spec.durations();
  }
}

bool VocodingStream::Run() { return algo_.Run(output_.get()); }

bool VocodingStream::FillBuffer(bool* done) {
  *done = false;
  // Read once on entry, before BeforeFrame runs, so the frame entries must already exist by then;
  // BeforeFrame may still fill in their contents. An utterance without output counts 0 frames and
  // goes straight to the flush.
  const int frames = output_->parametric_synthesis_data().output_size() > 0
                         ? output_->parametric_synthesis_data().output(0).frame_size()
                         : 0;
  while (frame_index_ < frames) {
    // A failure here leaves frame_index_ alone, so the next fill tries the same frame again.
    if (!BeforeFrame(frame_index_)) return false;
    // Taken after BeforeFrame, so that it refers to the parameters that call may have just
    // written.
    const Vocoding::VocoderParam& vocoder_param =
        output_->parametric_synthesis_data().output(0).frame(frame_index_).vocoder_param();
    if (!algo_.RunOneFrame(*output_, vocoder_param, frame_index_, -1, &waveform_)) {
      LOG(ERROR) << "Error: !(algo_.RunOneFrame( *output_, vocoder_param, frame_index_, -1, "
                    "&sample))";
      compat::BreakpointOnError();
      // Steps over the failed frame so that a later read can go on: a failure at frame 7 makes the
      // next fill start at 8.
      frame_index_ += 1;
      return false;
    }
    frame_index_ += 1;
    // A frame may yield no samples yet; the loop then feeds the next one instead of returning
    // empty-handed.
    if (!waveform_.empty()) return Vocoding::AppendPcm16(waveform_, &samples_);
  }
  // Past the last frame: the samples the vocoder still owes, once (a second
  // flush has nothing left to give).
  if (!algo_.Flush(&waveform_)) return false;
  if (!waveform_.empty()) return Vocoding::AppendPcm16(waveform_, &samples_);
  *done = true;
  return true;
}

// The cast to unsigned wraps negative ids: -1 becomes 18446744073709551615.
std::unique_ptr<TtsControllerEvent> VocodingStream::MakeEvent(TtsControllerEventType type) const {
  auto event = std::make_unique<TtsControllerEvent>();
  event->set_event_type(type);
  event->mutable_output()->set_id(static_cast<uint64_t>(session_id_));
  UpdateEventTimestamp(event.get());
  return event;
}

REGISTER_CLASS(VocodingStream);

}  // namespace tts
}  // namespace speech
