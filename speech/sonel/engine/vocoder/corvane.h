// speech::sonel::Corvane, the harmonic vocoder: frames of vocoder
// parameters are pushed one at a time and the waveform is pulled in blocks
// of exactly one frame period. Inside, two frames at a time become one
// pitch period by sinusoidal synthesis; the samples are scaled, equalised
// and compressed and cut into blocks. Duration scaling walks the frames
// faster or slower than the periods are produced; f0 scaling multiplies
// each frame's f0 before its harmonics are placed.
//
// Calling order: construct, CorvaneCreator, SetParams and SetMorphing
// (optional); then per frame the optional factor setters, one
// PushFrameParameters and PullFrameWaveform until it returns an empty block.
// ResetStream starts a new utterance. One vocoder is used from one thread;
// it owns the random generator that its sampler, processor and engine draw
// from.
#ifndef SPEECH_SONEL_ENGINE_VOCODER_CORVANE_H_
#define SPEECH_SONEL_ENGINE_VOCODER_CORVANE_H_

#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/dsp/core/dynamic_range_compression.h"
#include "speech/sonel/engine/dsp/core/low_shelf_equalizer.h"
#include "speech/sonel/engine/dsp/core/rand48.h"
#include "speech/sonel/engine/hmm/core/corvane_prerequisite_data.h"
#include "speech/sonel/engine/vocoder/corvane_params.pb.h"
#include "speech/sonel/engine/vocoder/dsp_engine.h"
#include "speech/sonel/engine/vocoder/fast_math_functions.h"
#include "speech/sonel/engine/vocoder/process_harmonic_spectra.h"
#include "speech/sonel/engine/vocoder/spectral_sampler.h"
#include "speech/sonel/engine/vocoder/speech_frame.h"
#include "speech/sonel/engine/vocoder/speech_morpher.h"
#include "speech/sonel/public/speech_morphing_transform.pb.h"

namespace speech {
namespace sonel {

// Frames by absolute index in a ring of kSize slots (slot = index mod
// kSize); owns the frames it holds. Both indices are -1 when empty.
template <typename T>
class CircularBuffer {
 public:
  static constexpr int kSize = 256;

  // Adopts the frame and stores it at end_index + 1; when kSize frames are
  // held the frame is deleted and the push fails (logged).
  bool Push(SpeechFrame<T>* frame);
  bool IsFull() const { return end_index_ - start_index_ == kSize - 1; }
  // The frame at the index, or none (logged) outside the held range.
  SpeechFrame<T>* Get(int index) const;
  // Replaces the frame at a held index (none deletes it).
  bool Set(int index, std::unique_ptr<SpeechFrame<T>> frame);
  // Deletes the frames before the index, which becomes start_index.
  bool DeleteUntilItem(int index);
  void Clear();

  int start_index() const { return start_index_; }
  int end_index() const { return end_index_; }

 private:
  std::unique_ptr<SpeechFrame<T>> slots_[kSize];
  int start_index_ = -1;
  int end_index_ = -1;
};

template <typename T, typename MathFunctions, typename Sampler>
class Corvane {
 public:
  using Processor = ProcessHarmonicSpectra<T, MathFunctions>;
  using Engine = DspEngine<T, MathFunctions>;

  Corvane() = default;
  Corvane(const Corvane&) = delete;
  Corvane& operator=(const Corvane&) = delete;

  // Adopts the components (built by CorvaneCreator on random(), even when
  // it fails), borrows the voice's tables and resets the stream.
  bool Initialize(const CorvanePrerequisiteData<T>* prerequisite_data, Sampler* spectral_sampler,
                  Processor* spectral_processor, Engine* dsp_engine);

  // Applies a parameter message; stops (false, logged) at the first value
  // a component refuses.
  bool SetParams(const CorvaneParams& params);
  // Selects the palette's speaker of that reference (or the palette's
  // default for an empty one). False (logged) without a palette, for a
  // speaker without id, an unknown reference or a bad transform.
  bool SetMorphing(const std::string& reference);
  void set_morphing_palette(const SpeechMorphingTransformPalette* palette) {
    morphing_palette_ = palette;
  }

  // 0.25 .. 4; ignored (true) when f0 scaling is not allowed.
  bool SetF0ScalingFactor(T value);
  // 0.1 .. 10 (mapped from the -7 .. 7 scale when use_duration_scale);
  // ignored (true) when duration scaling is not allowed. Above 1 is slower.
  bool SetDurationScalingFactor(T value);

  // Adds one frame. A refused frame (bad values, full buffer) leaves the
  // vocoder as it was.
  bool PushFrameParameters(const std::vector<T>& amplitudes, const std::vector<T>& phases,
                           const std::vector<T>& aperiodicities, T f0);
  // Exactly frame_size() samples, or an empty block when more frames must
  // be pushed first.
  bool PullFrameWaveform(std::vector<T>* waveform);

  // Forgets the stream (frames, samples, counters, position, voiced run,
  // equaliser and compressor history) and reseeds the generator;
  // parameters, morphing and palette stay.
  bool ResetStream();

  int frame_size() const { return frame_size_; }
  T f0_scaling_factor() const { return f0_scaling_factor_; }
  T duration_scaling_factor() const { return duration_scaling_factor_; }
  int number_pushed_frames() const { return number_pushed_frames_; }
  const std::string& morphing_target() const { return morphing_target_; }
  const SpeechMorpher& speech_morphing() const { return speech_morphing_; }
  const CircularBuffer<T>& frame_buffer() const { return frame_buffer_; }
  Rand48* random() { return &random_; }

  Sampler* spectral_sampler() { return spectral_sampler_.get(); }
  Processor* spectral_processor() { return spectral_processor_.get(); }
  Engine* dsp_engine() { return dsp_engine_.get(); }

 private:
  bool SetMorphing(const SpeechMorphingTransform& transform);

  Rand48 random_{MathFunctions::kSeed};
  bool allow_f0_scaling_ = true;
  bool allow_duration_scaling_ = true;
  bool use_duration_scale_ = false;
  int frame_size_ = 0;
  int number_pushed_frames_ = -1;
  T duration_scaling_factor_ = 1;
  T inverse_duration_scaling_factor_ = 1;
  T f0_scaling_factor_ = 1;
  std::vector<T> buffer_;
  T time_position_ = -1;
  CircularBuffer<T> frame_buffer_;
  std::unique_ptr<Sampler> spectral_sampler_;
  std::unique_ptr<Processor> spectral_processor_;
  std::unique_ptr<Engine> dsp_engine_;
  const CorvanePrerequisiteData<T>* prerequisite_data_ = nullptr;
  SpeechMorpher speech_morphing_;
  const SpeechMorphingTransformPalette* morphing_palette_ = nullptr;
  std::string morphing_target_;
  DynamicRangeCompression compressor_;
  CorvaneParams::DynamicRangeCompressionType compression_type_ = CorvaneParams::NO_COMPRESSION;
  dsp::LowShelfEqualizer equalizer_;
  bool apply_low_shelf_equalizer_ = false;
  T output_gain_ = 1;
  std::vector<T> period_wave_;
};

// Builds the engine, sampler and processor on the vocoder's generator and
// initialises the vocoder; false (logged) at the first step that fails.
template <typename T, typename MathFunctions, typename Sampler>
bool CorvaneCreator(const CorvanePrerequisiteData<T>& prerequisite_data, int frame_size,
                    T sampling_rate, Corvane<T, MathFunctions, Sampler>* corvane);

#define SPEECH_SONEL_CORVANE_INSTANCE(Sampler)                                                 \
  extern template class Corvane<float, FastMathFunctions<float>,                               \
                                Sampler<float, FastMathFunctions<float>>>;                     \
  extern template bool CorvaneCreator<float, FastMathFunctions<float>,                         \
                                      Sampler<float, FastMathFunctions<float>>>(               \
      const CorvanePrerequisiteData<float>&, int, float,                                      \
      Corvane<float, FastMathFunctions<float>, Sampler<float, FastMathFunctions<float>>>*);
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMelLspWithBandAperiodicities)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcep)
#undef SPEECH_SONEL_CORVANE_INSTANCE

extern template class CircularBuffer<float>;

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_VOCODER_CORVANE_H_
