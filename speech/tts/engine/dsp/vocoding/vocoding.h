// speech::tts::Vocoding turns the acoustic frames of an utterance (output 0
// of its parametric synthesis data) into 16-bit audio with the harmonic
// vocoder, applying the words' f0 and duration factors and the request's
// speech-morphing targets. VocodingData is the per-voice data it reads: the
// frame layout, the vocoder parameters, the morphing palette and the
// vocoder tables, built once and shared read-only.
//
// Frames go in one at a time (RunOneFrame); Flush ends an utterance: it
// releases what the vocoder still holds, so that N frames come out as N
// frame periods of audio (scaled by the duration factors), and starts the
// vocoder afresh for the next utterance. Run does both for a whole
// utterance. An utterance whose linguistic structure holds no spoken word,
// only the silence word "sil" of its pauses (a request of punctuation or
// symbols only), is rendered as silence of its frames' length: its frames are
// the model's guess for pauses in a context it never learnt, and may hum.
// Every failure logs an ERROR line and returns false.
#ifndef SPEECH_TTS_ENGINE_DSP_VOCODING_VOCODING_H_
#define SPEECH_TTS_ENGINE_DSP_VOCODING_VOCODING_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/sonel/engine/dsp/frequency_warping/mcep_converter.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/vocoder/corvane.h"
#include "speech/sonel/engine/vocoder/corvane_params.pb.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"
#include "speech/tts/engine/dsp/base/dsp_coder_types.pb.h"
#include "speech/tts/engine/utterance/acoustic_frame_config.pb.h"
#include "speech/tts/engine/utterance/parametric_synthesis_data.pb.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class VocodingData {
 public:
  // Takes over the frame layout, the parameters and (on success) the
  // palette. False for a layout without amplitude or aperiodicity block, a
  // block without windows, or tables that cannot be built for the rate.
  bool Init(const AcousticFrameConfig& spec, const sonel::CorvaneParams& params,
            const sonel::SpeechMorphingTransformPalette& palette);

  int amplitude_size() const { return amplitude_size_; }
  int aperiodicity_size() const { return aperiodicity_size_; }
  bool use_linear_ap() const { return use_linear_ap_; }
  int sample_rate() const { return sample_rate_; }
  // Samples per frame: round(sample_rate * frame_shift).
  int frame_period() const { return frame_period_; }
  float freq_warp() const { return freq_warp_; }
  bool use_mel_lsp() const { return use_mel_lsp_; }
  DspCoderType dsp_type() const { return dsp_type_; }
  // Set up only for the sampled-log-spectrum layouts (dsp types 43, 44).
  const sonel::McepConverter& mcep_converter() const { return mcep_converter_; }
  const sonel::CorvanePrerequisiteData<float>& precomputed() const { return precomputed_; }
  const sonel::CorvaneParams& corvane_params() const { return corvane_params_; }
  const sonel::SpeechMorphingTransformPalette& morphing_palette() const {
    return morphing_palette_;
  }

  // Mel-cepstral coefficients made from a sampled log spectrum.
  static constexpr int kLargeMcepSize = 80;

 private:
  bool Init(const AcousticFrameConfig& spec);

  int amplitude_size_ = 0;
  int aperiodicity_size_ = 0;
  bool use_linear_ap_ = false;
  int sample_rate_ = 0;
  int frame_period_ = 0;
  float freq_warp_ = 0;
  bool use_mel_lsp_ = false;
  sonel::McepConverter mcep_converter_;
  DspCoderType dsp_type_ = PROC_TYPE_SWOP_APR_MGC_LF0_D_A;
  sonel::CorvanePrerequisiteData<float> precomputed_;
  sonel::CorvaneParams corvane_params_;
  sonel::SpeechMorphingTransformPalette morphing_palette_;
};

class Vocoding {
 public:
  using VocoderParam = ParametricSynthesisOutput::AcousticFrame::VocoderParam;

  Vocoding();
  ~Vocoding();
  Vocoding(const Vocoding&) = delete;
  Vocoding& operator=(const Vocoding&) = delete;

  // Keeps `data` (not owned; it must outlive this) and sets up the vocoder
  // of its frame layout. False for a layout no vocoder serves (dsp types
  // other than 37, 38, 43 and 44), a band-aperiodicity layout whose sample
  // rate has no band layout or whose aperiodicity size is not its band
  // count, or a vocoder that refuses the data.
  bool Initialize(const VocodingData* data);

  // Vocodes every frame of output 0 and flushes; on success the
  // utterance's audio holds the samples at the data's rate. On failure the
  // audio is untouched and the vocoder starts afresh.
  bool Run(Utterance* utt);

  // Pushes one frame (index `frame_index` of output 0; `spec_index` its
  // specification, or -1 to take the frame's own link) and puts the
  // samples it released into `waveform` (possibly none).
  bool RunOneFrame(const Utterance& utt, const VocoderParam& input, int frame_index,
                   int spec_index, std::vector<float>* waveform);

  // Ends the utterance: `waveform` gets the samples still owed for the
  // frames pushed since the last flush (the last frame is repeated until
  // they are out, and cut to the owed length), then the vocoder forgets the
  // stream. Nothing pushed: no samples. False when the vocoder fails; it is
  // reset all the same.
  bool Flush(std::vector<float>* waveform);

  // The data's sample rate (0 before Initialize).
  int sample_rate() const;

  // Appends the samples as 16-bit values, truncated toward zero and limited
  // to the 16-bit range; `pcm` grows geometrically, so appending a whole
  // utterance frame by frame takes linear time. False, after an ERROR line
  // and with `pcm` unchanged, when a sample is not finite (a vocoder whose
  // state diverged): such audio fails the request instead of being spoken
  // as silence.
  static bool AppendPcm16(const std::vector<float>& samples, std::vector<int16_t>* pcm);

 private:
  using Math = sonel::FastMathFunctions<float>;
  using McepBandApCorvane = sonel::Corvane<
      float, Math, sonel::SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter<float, Math>>;
  using MlspBandApCorvane =
      sonel::Corvane<float, Math, sonel::SpectralSamplerForMelLspWithBandAperiodicities<float, Math>>;
  using McepApCorvane = sonel::Corvane<
      float, Math, sonel::SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter<float, Math>>;

  bool ExtractVoicemodFromUtterance(const Utterance& utt, int frame_index, int spec_index,
                                    float* duration_scale_factor, float* f0_scale_factor) const;
  bool VocoderParamToSpeechFrame(const VocoderParam& input, int frame_index,
                                 sonel::SpeechFrame<float>* speech_frame) const;
  template <typename Vocoder>
  bool SetMorphingFromUtterance(const Utterance& utt, Vocoder* corvane);
  template <typename Vocoder>
  bool PushFrameAndPullAudio(const sonel::SpeechFrame<float>& frame, float f0_scale_factor,
                             float duration_scale_factor, Vocoder* corvane,
                             std::vector<float>* waveform);
  template <typename Vocoder>
  bool InitCorvane(Vocoder* corvane);
  template <typename Vocoder>
  bool FlushVocoder(Vocoder* corvane, std::vector<float>* waveform);
  void ForgetStream();

  std::unique_ptr<McepBandApCorvane> mcep_bandap_corvane_;
  std::unique_ptr<MlspBandApCorvane> mlsp_bandap_corvane_;
  std::unique_ptr<McepApCorvane> mcep_ap_corvane_;
  const VocodingData* vocoding_data_ = nullptr;

  // The stream since the last flush: samples owed for the pushed frames
  // (frame period times each frame's duration factor), samples released,
  // and the last frame pushed with its factors, repeated by Flush.
  double owed_samples_ = 0;
  int64_t released_samples_ = 0;
  bool has_last_frame_ = false;
  sonel::SpeechFrame<float> last_frame_;
  float last_f0_scale_factor_ = 1;
  float last_duration_scale_factor_ = 1;
  // The stream's utterance speaks no word: what it releases is silence.
  bool wordless_ = false;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_DSP_VOCODING_VOCODING_H_
