// The speaking controls of a host (rate, pitch, volume as factors) and the
// timing a request's own utterance gives its words, which places SSML
// marks and per-say volume in the audio.
//
// Rate and pitch go through the engine's voice modification: every say of
// a request (its pauses aside, whose length is stated) gets its voicemod
// dur_scale divided by the rate and its f0_scale multiplied by the pitch,
// so that every road applies them as it applies the markup's. Volume
// scales the 16-bit samples, saturating.
#ifndef SPEECH_TTS_ENGINE_SSML_SPEAKING_CONTROLS_H_
#define SPEECH_TTS_ENGINE_SSML_SPEAKING_CONTROLS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/engine/ssml/ssml_reader.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

struct SpeakingControls {
  double rate = 1.0;    // 0.25 to 4
  double pitch = 1.0;   // 0.5 to 2
  double volume = 1.0;  // 0 to 1
  double pitch_range = 1.0;  // 0 to 2
};

// The empty string when `value` lies in the control's range, else the
// message that refuses it ("rate 5 is out of range (0.25 to 4)").
std::string CheckRate(double value);
std::string CheckPitch(double value);
std::string CheckVolume(double value);
std::string CheckPitchRange(double value);

// Why `definition` (its data files under `search_path`) cannot apply a
// pitch other than 1, or the empty string: a voice configuration whose
// prosody comes from the recorded units (prosody_method "unit_selection",
// the hybrid "Pimlo") speaks with the units' f0 whatever the markup asks.
std::string PitchUnsupported(const mirel::PipelineDef& definition,
                             const std::string& search_path);

// Whether a say of `request` asks for a pitch other than the voice's
// (voicemod f0_scale, from SSML's prosody or emphasis): a voice that
// cannot apply one (PitchUnsupported) warns once.
bool AsksForPitch(const Sentence& request);

// Applies rate, pitch and pitch range to the says of `request` (see above;
// the range multiplies each say's voicemod f0_range); a control of 1
// changes nothing.
void ApplyControls(const SpeakingControls& controls, Sentence* request);

// Multiplies the little-endian 16-bit samples of `samples` by `gain`,
// rounding and saturating at the 16-bit limits.
void ScaleSamples(double gain, std::string* samples);

// Where each say of a request begins in its audio, in seconds from the
// request's start, as the utterance of an event gives it: the start of the
// first spoken word made from that say or a later one; -1 for says after
// the last word. Read from the engine-core utterance (each specification's
// end time; the words' tokens name their say) or the pipeline utterance
// (the parametric specifications' durations, in time order). A streaming
// road's events may carry the durations predicted so far: the timing is
// then partial, known up to the first specification without durations,
// and a later event's completes it.
class SayTiming {
 public:
  // Reads the timing from an event; false when it carries none (what was
  // read before stays).
  bool Read(const TtsControllerEvent& event);
  // Some timing is known; complete: the whole request's.
  bool known() const { return known_; }
  bool complete() const { return complete_; }
  double SayStart(int say) const;

 private:
  void Add(int say, double seconds);
  bool known_ = false;
  bool complete_ = false;
  // Each spoken word's say and start, in time order.
  std::vector<std::pair<int, double>> words_;
};

// One request's audio on its way to the host: marks reported before the
// audio that follows them, per-say volume and the volume control applied.
// Audio that comes before the timing a mark or a volume change needs is
// held until the timing comes (at the latest, the request's end).
class RequestAudio {
 public:
  using MarkFn = std::function<void(const std::string& name, uint64_t sample)>;
  // False stops the request.
  using AudioFn = std::function<bool(std::string* samples, int sample_rate)>;

  // `marks` and `volume` (per say, may be empty) of the request; `gain`
  // the volume control; `start` the request's first sample in the output.
  RequestAudio(std::vector<SsmlMark> marks, std::vector<float> volume, double gain,
               uint64_t start, MarkFn mark, AudioFn audio);

  // Whether the request needs its utterance's timing (ask the engine for
  // time pointing then).
  bool needs_timing() const { return needs_timing_; }
  // One event of the request; false when `audio` stopped it.
  bool Event(const TtsControllerEvent& event);
  // The request's end: held audio out, then the marks left; false when
  // `audio` stopped it.
  bool Finish();
  // The samples delivered so far, from the output's start.
  uint64_t end() const { return start_ + delivered_; }

 private:
  bool Deliver(std::string* samples, int sample_rate);
  void MarksBefore(uint64_t sample, bool all);
  // The gain of the request's sample `sample`, for samples in order.
  double GainAt(uint64_t sample);
  static constexpr int64_t kNotLookedUp = -1;
  static constexpr int64_t kUnknown = -2;

  std::vector<SsmlMark> marks_;
  size_t next_mark_ = 0;
  std::vector<float> volume_;
  double gain_;
  uint64_t start_;
  MarkFn mark_;
  AudioFn audio_;
  bool needs_timing_ = false;
  bool uniform_volume_ = true;
  SayTiming timing_;
  std::string held_;
  int rate_ = 0;
  uint64_t delivered_ = 0;
  uint64_t last_mark_ = 0;
  // The say whose gain the samples have now, and the sample where the next
  // one begins.
  size_t gain_say_ = 0;
  int64_t next_say_sample_ = kNotLookedUp;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_SSML_SPEAKING_CONTROLS_H_
