// VocodingStream: reads utterances carrying acoustic frames and hands out
// TtsControllerEvents with their audio, vocoded by Vocoding over the
// VocodingData that ResourceReferenceParams.vocoding_ref names. From
// SessionParams: session_id (the events' output id), buffered_mode and
// audio_buffer_size. Non-buffered: one TTS_EVENT_AUDIO_FINISHED event per
// utterance with the whole audio and the utterance. Buffered: a
// TTS_EVENT_PRONUNCIATIONS_READY event, TTS_EVENT_AUDIO_BUFFER_READY events
// of at most audio_buffer_size samples (the frames' output, then the flushed
// tail), and a TTS_EVENT_AUDIO_FINISHED event without samples. With
// time_pointing, the first audio event and each one whose samples follow
// newly predicted durations carry the utterance's timing in its output (the linguistic
// structure and the parametric specifications with their durations, no
// frames), so that a host can place marks before the audio they precede.
//
// A derived stage (a neural acoustic model that predicts the frames)
// replaces Run, predicts each frame in BeforeFrame before FillBuffer
// vocodes it, and shares Init, Read and the events.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_STREAM_H_
#define SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_STREAM_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/res.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/dsp/vocoding/vocoding.h"
#include "speech/tts/engine/pipeline/core/single_source_input_stream.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class VocodingStream : public SingleSourceInputStream {
 public:
  VocodingStream() = default;
  ~VocodingStream() override = default;

  // TTS_RUNTIME_ERROR "This stream expects resource reference params!"
  // without them; the vocoding_ref lookup's failure; TTS_INITIALIZATION_ERROR
  // "Failed to initialize vocoding." when the vocoder refuses the data.
  Res Init(const mirel::Params& params) override;
  // One event; the source's errors and END_OF_STREAM pass through.
  // TTS_RUNTIME_ERROR "Failed to synthesize waveform!" for input that is no
  // utterance or a failed Run, "Failed to fill buffer!" for a failed
  // FillBuffer (the utterance stays current: the next read goes on).
  Res Read(std::shared_ptr<const mirel::Object>* out) override;

 protected:
  // Vocodes the whole of output_ into its audio, flushed.
  virtual bool Run();
  // Appends the samples of the next frame that releases any to samples_,
  // and at the end the flushed tail; *done when nothing is left.
  virtual bool FillBuffer(bool* done);
  // Called by FillBuffer before frame `frame` of output_ is vocoded (0 for
  // a new utterance); false fails the fill.
  virtual bool BeforeFrame(int /*frame*/) { return true; }

  // A new event of the type whose output utterance carries the session id.
  std::unique_ptr<TtsControllerEvent> MakeEvent(TtsControllerEventType type) const;
  // With time_pointing, the next buffered event carries output_'s timing
  // (a derived stage calls it when it has predicted more durations).
  void TimingChanged() { timing_due_ = time_pointing_; }
  int SampleRate() const { return algo_.sample_rate(); }

  Vocoding algo_;
  // Samples not yet handed out (buffered mode), from sample_offset_ on.
  std::vector<int16_t> samples_;
  std::unique_ptr<Utterance> output_;
  int64_t session_id_ = -1;
  bool buffered_mode_ = false;
  int audio_buffer_size_ = 0;
  bool time_pointing_ = false;
  // The next frame of output_ to vocode in buffered mode.
  int frame_index_ = 0;

 private:
  Res InitializeBuffered(std::shared_ptr<const mirel::Object>* out);
  Res SynthesizeBuffered(std::shared_ptr<const mirel::Object>* out);
  Res SynthesizeNonBuffered(std::shared_ptr<const mirel::Object>* out);

  // Copies output_'s timing into `event` when it is due.
  void AddTiming(TtsControllerEvent* event);

  size_t sample_offset_ = 0;
  std::vector<float> waveform_;
  bool timing_due_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_VOCODER_VOCODING_STREAM_H_
