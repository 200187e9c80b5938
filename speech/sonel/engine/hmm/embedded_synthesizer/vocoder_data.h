// hmm::dsp::embedded::VocoderData: the frame-by-frame synthesis back end of
// the embedded HMM synthesizer. It owns the MLSA vocoder and the excitation
// generators, and generates each frame's log F0, band aperiodicities and
// mel-cepstrum from the recursive-least-squares streams of the state's
// context as the frame is synthesized.
//
// Excitation types: 0 aperiodicity-shaped mixed (AperiodicMixedExcitation),
// 1 cosine band-mixed (CosineEmbeddedMixedExcitation), 3 plain pulse or
// noise (PulseExcitation), 5 to 7 the harmonic vocoder (CorvaneSynthesizer:
// its "excitation" is the finished waveform frame, which the filter step
// scales by output_gain, optionally equalises, and compresses or clips);
// the others fail ("Unsupported excitation in embedded mode!").
//
// Calling order, per utterance (EmbeddedPdf2SpeechConverter):
//   Initialise; GenerateFirstF0s, ExcitationGenerateFirst and
//   SynthesisFilterPrepare for frame 0 (which yields no samples); then for
//   each frame i = 1 .. N - 2 GenerateNextF0, ExcitationGenerateNext and
//   SynthesisFilterGenerateSamples(i).
// Each stream is primed with the pdfs of its first D + 1 frames (D = its
// delay plus its windows' reach) and then fed one pdf ahead per frame;
// past the end of its pdfs it runs on without observations. Every failure
// logs its ERROR line and returns false. Used by one thread.
#ifndef SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_VOCODER_DATA_H_
#define SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_VOCODER_DATA_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"
#include "speech/sonel/engine/dsp/core/low_shelf_equalizer.h"
#include "speech/sonel/engine/hmm/core/synthesis_control_params.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/corvane_synthesizer.h"
#include "speech/sonel/engine/hmm/embedded_synthesizer/frame_pdfs.h"
#include "speech/sonel/engine/hmm/dsp/matrix_proxy.h"
#include "speech/sonel/engine/hmm/dsp/me_ap_excitation.h"
#include "speech/sonel/engine/hmm/dsp/me_embedded.h"
#include "speech/sonel/engine/hmm/dsp/me_excitation_impl.h"
#include "speech/sonel/engine/hmm/dsp/mlsa_vocoder.h"
#include "speech/sonel/engine/hmm/synthesizer/pulse_excitation.h"

namespace speech {
namespace sonel {

class EmbeddedHmmSynthesisState;

namespace hmm {

class HmmVoice;

namespace dsp {
namespace embedded {

// Frames between a stream's input and its output: its delay plus the
// reach of its windows.
int StreamLag(const RlsMlParameterStream& stream);
// Feeds entry `index` of `pdfs` (none past the end or for an empty entry:
// the input is cleared, carrying no observation) and generates one frame.
bool AdvanceStream(const SynthParams& params, const std::vector<std::vector<OneDimPdf>>& pdfs,
                   size_t index, bool gv_on_first_dimension, const BitVector* voiced,
                   RlsMlParameterStream* stream);
bool AdvanceStream(const SynthParams& params, const hmm::embedded::FramePdfs& pdfs, size_t index,
                   bool gv_on_first_dimension, const BitVector* voiced,
                   RlsMlParameterStream* stream);
// Feeds the first StreamLag + 1 entries, so that the output is frame 0.
bool PrimeStream(const SynthParams& params, const std::vector<std::vector<OneDimPdf>>& pdfs,
                 bool gv_on_first_dimension, const BitVector* voiced,
                 RlsMlParameterStream* stream);
bool PrimeStream(const SynthParams& params, const hmm::embedded::FramePdfs& pdfs,
                 bool gv_on_first_dimension, const BitVector* voiced,
                 RlsMlParameterStream* stream);

// The number of F0 values beyond the first that the cosine excitation
// needs before its first frame: ceil(buffer / frame_period) + 2, its
// buffer being one frame period plus the band filters' length.
unsigned CosineF0LookAhead(unsigned frame_period);

class CosineEmbeddedMixedExcitation {
 public:
  // False after "Failed to initialize mixed excitation" for a rate without
  // band filters.
  bool Initialise(const HmmVoice& voice);
  // Frame 0 from the first CosineF0LookAhead + 1 values of f0s (exactly
  // that many: else "Invalid size of F0 excitation buffer: %d <-> %d").
  bool GenerateFirst(EmbeddedHmmSynthesisState* state, const std::vector<float>& f0s,
                     float* excitation);
  // The next frame; f0 is the F0 of the frame the look-ahead reaches.
  bool GenerateNext(EmbeddedHmmSynthesisState* state, float f0, float* excitation);

  unsigned frame_count() const { return frame_count_; }

 private:
  std::unique_ptr<sonel::dsp::me::MeEmbedded<sonel::dsp::me::CosineExcitationImplBuf>> me_;
  unsigned frame_count_ = 0;
};

class AperiodicMixedExcitation {
 public:
  // False after "Failed to initialize mixed excitation" for a rate the
  // excitation cannot serve.
  bool Initialize(const HmmVoice& voice);
  // Frame 0; f0s holds the F0 values known so far, from frame 0.
  bool GenerateFirst(EmbeddedHmmSynthesisState* state, const std::vector<float>& f0s,
                     float* excitation, bool silent);
  bool GenerateNext(EmbeddedHmmSynthesisState* state, float f0, float* excitation, bool silent);

  unsigned frame_count() const { return frame_count_; }

 private:
  std::unique_ptr<sonel::dsp::me::MeApExcitation> me_;
  unsigned frame_count_ = 0;
  std::vector<float> f0_;         // one entry per frame of the utterance
  std::vector<float> ap_buffer_;  // frames x aperiodicity dimension
  MatrixProxy<float> ap_;
};

class VocoderData {
 public:
  VocoderData();
  VocoderData(const VocoderData&) = delete;
  VocoderData& operator=(const VocoderData&) = delete;

  // Sets up the vocoder and the excitation of params.excitation_type for
  // the voice. False after the vocoder's or the excitation's ERROR line.
  bool Initialise(const SynthParams& params, const HmmVoice& voice);

  // F0 (Hz, 0 unvoiced) of `frame`: 0 without generation for an unvoiced
  // frame; otherwise the next voiced frame's F0 from the log-F0 stream
  // (the first call primes it), times multiply_f0 plus add_f0, with values
  // in (0, 10) Hz made 0.
  bool GenerateFirstF0(EmbeddedHmmSynthesisState* state, unsigned frame, float* f0);
  bool GenerateNextF0(EmbeddedHmmSynthesisState* state, unsigned frame, float* f0);
  // The F0 of frames 0 .. K, K being the cosine excitation's look-ahead
  // for excitation type 1 and 0 otherwise.
  bool GenerateFirstF0s(EmbeddedHmmSynthesisState* state, std::vector<float>* f0s);

  // One frame period of excitation for frame 0 / the next frame.
  bool ExcitationGenerateFirst(EmbeddedHmmSynthesisState* state, const std::vector<float>& f0s,
                               float* excitation);
  bool ExcitationGenerateNext(EmbeddedHmmSynthesisState* state, float f0, float* excitation);

  // Primes the cepstral stream and starts the filter from frame 0.
  bool SynthesisFilterPrepare(EmbeddedHmmSynthesisState* state);
  // Filters the context's excitation through frame `frame`'s cepstrum into
  // samples[0 .. frame_period - 1].
  bool SynthesisFilterGenerateSamples(EmbeddedHmmSynthesisState* state, unsigned frame,
                                      int16_t* samples);

  unsigned f0_frames() const { return f0_frames_; }
  const CorvaneSynthesizer& corvane() const { return corvane_; }

 private:
  bool GenerateF0(EmbeddedHmmSynthesisState* state, unsigned frame, bool first, float* f0);

  std::unique_ptr<MlsaVocoder> mlsa_;
  MlsaVocoderParams mlsa_params_;
  int excitation_type_ = 3;
  CosineEmbeddedMixedExcitation cosine_;
  PulseExcitation pulse_{0, 0};
  AperiodicMixedExcitation aperiodic_;
  CorvaneSynthesizer corvane_;
  DynamicRangeCompression compression_;
  sonel::dsp::LowShelfEqualizer equalizer_;
  unsigned f0_frames_ = 0;
  std::vector<float> frame_;  // the cepstrum handed to the filter
};

}  // namespace embedded
}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_EMBEDDED_SYNTHESIZER_VOCODER_DATA_H_
