// speech::tts::EdgeTrimmer: cuts the voice's silence before the first word
// and after the last word of a host's speech (one speak call, one tts_cli
// run, however many requests it takes) to short margins, so that the first
// word is heard at once and the audio stops soon after the last one. The
// pauses between the requests (sentences) stay as the voice makes them,
// and a pause the request asks for at an edge (a say that is only a pause:
// an SSML <break>, a markup pause) is kept whole.
//
// The rule, for the samples the controller makes, in order:
// - Before the first word: the first word begins at the first sample above
//   kQuietLevel (-60 dBFS) that lies after the leading silence
//   specifications ("pau", "sil"; a diphone's middle) of the request's
//   timing, when the engine times its specifications before the audio (the
//   HMM, Japanese and Pimlo voices: the first event's utterance). The
//   level alone decides without that timing (the unit, Vantok and LSTM
//   voices, whose silences stay far below it), and the timing keeps it from taking
//   a silence's noise for the word (the Japanese voice's silence reaches
//   48). Of the samples before it, the last kLeadSeconds (or the requested
//   leading pause, padded with zeros when the voice made less) are kept.
// - After the last word: samples after the last one above kLoudLevel are
//   held. Speech that follows lets them through unchanged; at a request's
//   end, its timing (the last event's) says where its last word ends (the
//   start of the trailing silence specifications), and kTailSeconds after
//   it go out; without timing the last sample above kQuietLevel ends the
//   words, and kLevelTailSeconds after it go out (or, either way, the
//   requested trailing pause). The rest is held until more speech comes,
//   and dropped at Finish.
// The levels are those of the voice's own samples: a host that scales them
// before they come here says by how much (set_gain).
// Speech without any word gives nothing (only a requested pause).
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_EDGE_TRIMMER_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_EDGE_TRIMMER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "speech/tts/engine/controller/api/tts_controller_event.pb.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class EdgeTrimmer {
 public:
  static constexpr double kLeadSeconds = 0.010;
  static constexpr double kTailSeconds = 0.080;
  static constexpr double kLevelTailSeconds = 0.020;
  static constexpr int kQuietLevel = 32;
  static constexpr int kLoudLevel = 1000;
  // The largest piece handed to Out at once.
  static constexpr size_t kChunkSamples = 1024;

  // Receives the trimmed audio; false stops (Add, EndRequest and Finish
  // then return false).
  using Out = std::function<bool(const int16_t* samples, size_t count)>;

  // Receives a mark at its place in the trimmed output.
  using MarkFn = std::function<void(const std::string& name, uint64_t sample)>;

  // `keep`: pass every sample through unchanged (the voice's own edges).
  // `mark` (may be null) receives the marks given to Mark.
  EdgeTrimmer(bool keep, Out out, MarkFn mark = nullptr);

  // The gain the host applied to the samples before they come to Add (a
  // factor, default 1): the levels scale with it.
  void set_gain(double gain) { gain_ = gain > 0 ? gain : 1; }

  // A request begins; its pauses before its first and after its last say
  // with words are the requested ones.
  void BeginRequest(const Sentence& request);
  // An event of the current request, before its audio comes to Add: reads
  // the request's timing.
  void Event(const TtsControllerEvent& event);
  // The current request's next samples, at `sample_rate` (that of the
  // first call holds for the whole speech).
  bool Add(const int16_t* samples, size_t count, int sample_rate);
  // The current request ended.
  bool EndRequest();
  // The speech ended: what is held is dropped, a requested trailing pause
  // is completed.
  bool Finish();

  // A mark at the `made`-th sample the controller made (from the speech's
  // start), before the audio that follows it: passed on at once, at its
  // place in the output (before the first word: at most the kept margin),
  // or, when it lies in held silence, with that silence (before it when it
  // goes out, at the output's end when it is dropped).
  void Mark(const std::string& name, uint64_t made);

 private:
  bool Emit(const int16_t* samples, size_t count);
  bool EmitZeros(size_t count);
  bool Flush();
  // Where the `made`-th sample lies in the output.
  uint64_t OutputPosition(uint64_t made) const;
  // Passes on the held marks before the made position `before`.
  void MarksBefore(uint64_t before);
  bool SpeechStarts(int16_t sample) const;
  size_t Seconds(double seconds) const;
  // Sizes the ring for the margin or the requested leading pause.
  void SizeLead();

  int rate_ = 0;  // known at the first samples
  double gain_ = 1;
  const bool keep_;
  Out out_;
  MarkFn mark_;
  std::vector<int16_t> out_buffer_;
  // Marks in held silence, by made position.
  std::vector<std::pair<std::string, uint64_t>> held_marks_;

  // The whole speech.
  uint64_t made_ = 0;       // samples made so far
  uint64_t emitted_ = 0;    // samples out so far
  bool started_ = false;    // the first word came
  std::vector<int16_t> lead_;  // the last silence before it (a ring)
  size_t lead_next_ = 0;
  size_t lead_keep_ = 0;    // samples of it to keep (the ring's size)
  int64_t shift_ = 0;       // output position minus made position once started
  std::vector<int16_t> held_;  // silence after the last loud sample
  uint64_t held_made_ = 0;     // made position of held_[0]
  uint64_t quiet_out_ = 0;     // silence out since the last word
  double trailing_pause_ = 0;  // requested after the last request's words

  // The current request.
  uint64_t request_made_ = 0;  // made position of its first sample
  double leading_pause_ = 0;
  double lead_end_ = -1;     // its first word's start, seconds, timed before its audio
  double tail_start_ = -1;   // its last word's end, seconds, timed
  bool tail_before_audio_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_EDGE_TRIMMER_H_
