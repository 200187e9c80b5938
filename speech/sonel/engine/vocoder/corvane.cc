/*
 * Turns pushed vocoder frames into fixed-size sample blocks through two stores: a ring of frames
 * and buffer_, a queue of finished samples. A push fixes the frame's f0, index and voiced run and
 * puts it into the ring. A pull joins the oldest held frame with the frame that the next pitch
 * period reaches, appends that period to buffer_, drops the frames passed over and cuts a block
 * once enough samples wait. time_position_ links the two sides: it counts in samples of the
 * unscaled frame sequence, while buffer_ holds output samples. CorvaneCreator must succeed before
 * frames are pushed or pulled, because the components come from it.
 */
#include "speech/sonel/engine/vocoder/corvane.h"

#include <cmath>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/dsp/core/interpolator.h"

namespace speech {
namespace sonel {
namespace {

// Moves the first `count` samples of *from into *to; false when *from is
// shorter.
template <typename T>
bool SplitHeadFromVector(int count, std::vector<T>* from, std::vector<T>* to) {
  if (count < 0 || static_cast<size_t>(count) > from->size()) return false;
  // Overwrites *to rather than appending, and must run before the erase. With 200 samples queued
  // and count 80, *to gets the first 80 and the other 120 move to the front of *from, so the two
  // vectors must be distinct.
  to->assign(from->begin(), from->begin() + count);
  from->erase(from->begin(), from->begin() + count);
  return true;
}

// The duration scale -7 .. 7 and the factors 0.3 .. 1.7 it stands for.
struct DurationScaleTables {
  DurationScaleTables() {
    for (int i = 0; i < 15; ++i) {
      scale.push_back(static_cast<float>(i - 7));
      // Entry 7 pairs scale 0 with 0.3 + 0.7 = 1.0, the unchanged duration; each step of the scale
      // is worth 0.1.
      factor.push_back(0.3f + 0.1f * static_cast<float>(i));
    }
  }
  std::vector<float> scale;
  std::vector<float> factor;
};

// Built on first use and never deleted, so the reference stays valid until the process ends.
const DurationScaleTables& DurationScale() {
  static const DurationScaleTables* tables = new DurationScaleTables;
  return *tables;
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame ring.

template <typename T>
bool CircularBuffer<T>::Push(SpeechFrame<T>* frame) {
  std::unique_ptr<SpeechFrame<T>> owned(frame);
  // The first push moves start_index_ from -1 to 0; end_index_ then rises from -1 to 0 below, so
  // the first frame has index 0 on both sides.
  if (start_index_ == -1) start_index_ = 0;
  // Both ends are inclusive: with start 10 and end 265 the difference is 255 and 256 frames are
  // held, so one more would land in the slot of frame 10.
  if (end_index_ - start_index_ >= kSize - 1) {
    SONEL_ERROR("Push data overflow. start_index = %d, end_index = %d, buffer size = %d",
                start_index_, end_index_, kSize);
    return false;
  }
  ++end_index_;
  if (!Set(end_index_, std::move(owned))) {
    SONEL_ERROR("Push failed - this should not happen. start_index = %d, end_index = %d, "
                "buffer size = %d",
                start_index_, end_index_, kSize);
    return false;
  }
  return true;
}

template <typename T>
SpeechFrame<T>* CircularBuffer<T>::Get(int index) const {
  // A negative start_index_ marks the empty ring and has to be refused before the modulo, which
  // would give a negative slot for index -1.
  if (start_index_ < 0 || index < start_index_ || index > end_index_ ||
      end_index_ - index > kSize - 1) {
    SONEL_ERROR("Attempt to get item %d that does not exist in the buffer", index);
    return nullptr;
  }
  return slots_[index % kSize].get();
}

template <typename T>
bool CircularBuffer<T>::Set(int index, std::unique_ptr<SpeechFrame<T>> frame) {
  if (index < start_index_) {
    SONEL_ERROR("Index %d is too small (minimum value = %d)", index, start_index_);
    return false;
  }
  if (index > end_index_) {
    SONEL_ERROR("Index %d is too big (maximum value = %d)", index, end_index_);
    return false;
  }
  // Assigning deletes whatever frame the slot held. Index 300 lives in slot 44; since at most
  // kSize consecutive indices are held, no two held frames share a slot.
  slots_[index % kSize] = std::move(frame);
  return true;
}

// The frame at `index` itself is kept. An index equal to start_index_ deletes nothing, and an
// index more than one past the end fails with start_index_ unchanged.
template <typename T>
bool CircularBuffer<T>::DeleteUntilItem(int index) {
  for (int i = start_index_; i < index; ++i) {
    if (!Set(i, nullptr)) return false;
  }
  start_index_ = index;
  return true;
}

template <typename T>
void CircularBuffer<T>::Clear() {
  for (auto& slot : slots_) slot.reset();
  start_index_ = -1;
  end_index_ = -1;
}

// ---------------------------------------------------------------------------
// Vocoder.

template <typename T, typename MathFunctions, typename Sampler>
bool CorvaneCreator(const CorvanePrerequisiteData<T>& prerequisite_data, int frame_size,
                    T sampling_rate, Corvane<T, MathFunctions, Sampler>* corvane) {
  using Vocoder = Corvane<T, MathFunctions, Sampler>;
  // All three components get the vocoder's own generator, so they draw from one random sequence.
  // Until the release below the local owners free them if a step fails.
  auto engine_owner = std::make_unique<typename Vocoder::Engine>(corvane->random());
  typename Vocoder::Engine* dsp_engine = engine_owner.get();
  SOFT_CHECK(dsp_engine->Initialize(), false);
  auto sampler_owner = std::make_unique<Sampler>(corvane->random());
  Sampler* spectral_sampler = sampler_owner.get();
  SOFT_CHECK(spectral_sampler->Initialize( prerequisite_data, sampling_rate), false);
  auto processor_owner = std::make_unique<typename Vocoder::Processor>(corvane->random());
  typename Vocoder::Processor* spectral_processor = processor_owner.get();
  SOFT_CHECK(spectral_processor->Initialize( sampling_rate, frame_size), false);
  // The vocoder adopts the components.
  engine_owner.release();
  sampler_owner.release();
  processor_owner.release();
  // From here Initialize owns the raw pointers even if it returns false; keeping the local owners
  // would free them twice. The address of prerequisite_data is stored, so the tables must outlive
  // the vocoder.
  SOFT_CHECK(corvane->Initialize( &prerequisite_data, spectral_sampler, spectral_processor, dsp_engine), false);
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::Initialize(
    const CorvanePrerequisiteData<T>* prerequisite_data, Sampler* spectral_sampler,
    Processor* spectral_processor, Engine* dsp_engine) {
  // Ownership is taken before the null check, so a failed call still frees whatever components it
  // was given.
  spectral_sampler_.reset(spectral_sampler);
  spectral_processor_.reset(spectral_processor);
  dsp_engine_.reset(dsp_engine);
  SOFT_CHECK(prerequisite_data != nullptr && spectral_sampler != nullptr &&
                 spectral_processor != nullptr && dsp_engine != nullptr,
             false);
  frame_size_ = spectral_processor_->frame_size();
  prerequisite_data_ = prerequisite_data;
  SOFT_CHECK(equalizer_.Initialize(spectral_sampler_->sample_rate()), false);
  apply_low_shelf_equalizer_ = false;
  SOFT_CHECK(compressor_.Initialize( CorvaneParams_DynamicRangeCompressionType_NO_COMPRESSION, output_gain_, spectral_sampler_->sample_rate()), false);
  compression_type_ = CorvaneParams::NO_COMPRESSION;
  frame_buffer_.Clear();
  buffer_.clear();
  time_position_ = -1.0f;
  // Counts from -1 so that the first frame gets index 0, the same as in the ring; the two must be
  // reset together.
  number_pushed_frames_ = -1;
  allow_duration_scaling_ = true;
  use_duration_scale_ = false;
  allow_f0_scaling_ = true;
  // The palette is dropped here, so set_morphing_palette has to be called after initialisation,
  // not before.
  morphing_palette_ = nullptr;
  spectral_processor_->set_voiced_run(0);
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::ResetStream() {
  SOFT_CHECK(spectral_sampler_ != nullptr, false);
  SOFT_CHECK(equalizer_.Initialize(spectral_sampler_->sample_rate()), false);
  // Uses the compression type and gain remembered by SetParams, so a new stream keeps the
  // configured sound and loses only the history.
  SOFT_CHECK(compressor_.Initialize(compression_type_, output_gain_, spectral_sampler_->sample_rate()), false);
  frame_buffer_.Clear();
  buffer_.clear();
  time_position_ = -1.0f;
  number_pushed_frames_ = -1;
  spectral_processor_->set_voiced_run(0);
  // Goes back to the seed the generator was constructed with, so the random draws of a new stream
  // do not depend on how much was synthesized before.
  random_.Seed(MathFunctions::kSeed);
  return true;
}

// Values are applied one after another, so those accepted before a refusal stay in force. The
// vocoder's own members are assigned only after the last check has passed.
template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::SetParams(const CorvaneParams& params) {
  SOFT_CHECK(spectral_processor_->set_maximum_voiced_frequency( params.maximum_voiced_frequency()), false);
  SOFT_CHECK(spectral_processor()->set_aperiodicity_boost( params.aperiodicity_boost()), false);
  spectral_processor_->set_use_noise_modulation(params.use_noise_modulation());
  SOFT_CHECK(dsp_engine()->set_modulation_factor( params.modulation_factor()), false);
  // Converts decibels to an amplitude factor: 0 gives 1, and -20 gives 10 to the power -1, which
  // is 0.1.
  spectral_sampler_->set_unvoiced_scale(
      static_cast<T>(std::pow(10.0, params.unvoiced_scale_factor() * 0.05)));
  spectral_sampler_->set_phase_model(params.phase_model());
  SOFT_CHECK(compressor_.Initialize( params.dynamic_range_compression(), params.output_gain(), spectral_sampler()->sample_rate()), false);
  SOFT_CHECK(spectral_sampler()->set_postfilter_enhancement_factor( params.postfilter_factor()), false);
  compression_type_ = params.dynamic_range_compression();
  output_gain_ = params.output_gain();
  apply_low_shelf_equalizer_ = params.apply_low_shelf_equalizer();
  use_duration_scale_ = params.use_duration_scale();
  allow_duration_scaling_ = params.allow_duration_scaling();
  allow_f0_scaling_ = params.allow_f0_scaling();
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::SetMorphing(const SpeechMorphingTransform& transform) {
  // Needs prerequisite_data_, whose mel warper the transform is built on, so the vocoder must be
  // initialised first.
  SOFT_CHECK(speech_morphing_.Initialize( &prerequisite_data_->mel_warper(), transform), false);
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::SetMorphing(const std::string& reference) {
  if (morphing_palette_ == nullptr) {
    LOG(ERROR) << "Error: morphing_palette_ == nullptr";
    compat::BreakpointOnError();
    return false;
  }
  const std::string& name =
      reference.empty() ? morphing_palette_->default_speaker_reference() : reference;
  // Without a name there is nothing to select, and a target already in force is not built again;
  // both count as success.
  if (name.empty() || name == morphing_target_) return true;
  // The first speaker with the name wins. A speaker without an id fails the call only if it stands
  // before the match. When no speaker matches, the previous morphing stays in force.
  for (int n = 0; n < morphing_palette_->speaker_size(); ++n) {
    SOFT_CHECK(morphing_palette_->speaker(n).has_speaker_id(), false);
    if (morphing_palette_->speaker(n).speaker_id() != name) continue;
    if (!SetMorphing(morphing_palette_->speaker(n))) {
      // A transform that failed half-way must not shape the sound: the
      // vocoder goes on unmorphed.
      speech_morphing_.Deactivate();
      spectral_sampler_->set_speech_morphing(nullptr);
      // With the name cleared, a later request for the same speaker tries again instead of
      // returning early as already selected.
      morphing_target_.clear();
      LOG(ERROR) << "Error: !(SetMorphing(morphing_palette_->speaker(n)))";
      compat::BreakpointOnError();
      return false;
    }
    // The sampler is handed the address of a member, so later transforms are initialised in that
    // same object.
    spectral_sampler_->set_speech_morphing(&speech_morphing_);
    morphing_target_ = name;
    return true;
  }
  LOG(ERROR) << "Morphing target `" << name << "' not found.";
  return false;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::SetF0ScalingFactor(T value) {
  if (!allow_f0_scaling_) return true;
  SOFT_CHECK_GE(value, 0.25f, false);
  SOFT_CHECK_LE(value, 4.00f, false);
  // Takes effect on frames pushed from now on; those already in the ring keep the f0 computed when
  // they were pushed.
  f0_scaling_factor_ = value;
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::SetDurationScalingFactor(T value) {
  if (!allow_duration_scaling_) return true;
  SOFT_CHECK_GE(value, 0.10f, false);
  SOFT_CHECK_LE(value, 10.00f, false);
  if (use_duration_scale_) {
    const std::vector<float>& scale = DurationScale().scale;
    const std::vector<float>& factor = DurationScale().factor;
    sigmod::InterpolatorBase<float, sigmod::InterpolatorLinear<float>> interpolator;
    SOFT_CHECK(interpolator.Initialize(scale, factor), false);
    // Interpolates linearly between table entries: 2.5 lies between 2 (factor 1.2) and 3 (factor
    // 1.3) and becomes 1.25.
    value = interpolator.Interpolate(value);
  }
  duration_scaling_factor_ = value;
  // The pull multiplies by the inverse: at factor 2 a period of 100 output samples advances the
  // frame position by only 50, so the same frames last twice as long.
  inverse_duration_scaling_factor_ = 1 / value;
  return true;
}

template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::PushFrameParameters(const std::vector<T>& amplitudes,
                                                             const std::vector<T>& phases,
                                                             const std::vector<T>& aperiodicities,
                                                             T f0) {
  // A refused frame is deleted and the counters go back, so the stream
  // goes on with the next good frame.
  const int previous_voiced_run = spectral_processor_->voiced_run();
  number_pushed_frames_ += 1;
  // Undoes both counters on every early return below. A number left raised would make later frame
  // indices run ahead of the ring's, and a wrong voiced run would be carried into the next frame.
  struct Restore {
    Corvane* vocoder;
    int voiced_run;
    bool done = false;
    ~Restore() {
      if (done) return;
      vocoder->number_pushed_frames_ -= 1;
      vocoder->spectral_processor_->set_voiced_run(voiced_run);
    }
  } restore{this, previous_voiced_run};
  // Morphing maps the f0 first and the scaling factor multiplies the result.
  f0 = speech_morphing_.MapF0(f0);
  auto owned = std::make_unique<SpeechFrame<T>>();
  SpeechFrame<T>* frame = owned.get();
  SOFT_CHECK(frame->Initialize(spectral_sampler_->sample_rate(), number_pushed_frames_, amplitudes, phases, aperiodicities, f0_scaling_factor_ * f0), false);
  // The voiced run is counted in samples and includes this frame: with a frame size of 80, three
  // voiced frames in a row carry 80, 160 and 240, and an unvoiced one sets it back to 0.
  if (frame->f0 != 0) {
    spectral_processor_->set_voiced_run(spectral_processor_->voiced_run() + frame_size_);
  } else {
    spectral_processor_->set_voiced_run(0);
  }
  frame->voiced_samples = spectral_processor_->voiced_run();
  SOFT_CHECK(!frame_buffer_.IsFull(), false);
  // Push adopts the frame and deletes it if it refuses, so the local owner must let go first.
  owned.release();
  SOFT_CHECK(frame_buffer_.Push(frame), false);
  restore.done = true;
  return true;
}

// Loops until a full block is queued, since one period may be shorter or longer than a frame. An
// empty block with true means that more frames are needed; false means that a step failed. Waiting
// changes neither the position nor the ring, so the next call repeats the same choice with the new
// frames.
template <typename T, typename MathFunctions, typename Sampler>
bool Corvane<T, MathFunctions, Sampler>::PullFrameWaveform(std::vector<T>* waveform) {
  std::vector<T>& period_wave = period_wave_;
  while (true) {
    // Queued samples go out before anything new is made: with a frame size of 80, a period of 200
    // serves two blocks and leaves 40 for the next.
    if (buffer_.size() >= static_cast<size_t>(frame_size_)) {
      SOFT_CHECK(SplitHeadFromVector(frame_size_, &buffer_, waveform), false);
      return true;
    }
    if (frame_buffer_.start_index() < 0) {
      waveform->clear();
      return true;
    }
    SpeechFrame<T>* left = frame_buffer_.Get(frame_buffer_.start_index());
    if (left == nullptr) return false;
    const bool left_voiced = left->f0 != 0;
    // An unvoiced frame advances by half its t0, in whole samples.
    int t0 = left_voiced ? left->t0 : left->t0 / 2;
    // Finds the frame in which a period of this length would end. With a frame size of 80 at the
    // start of the stream (position -1) and factor 1, a period of 100 gives 100 / 80 = 1.25,
    // rounded up to 2, less 1: frame 1. A period of exactly 80 still ends in frame 0, so the right
    // frame can be the left one.
    auto right_index = [this](int period) {
      const float position = static_cast<float>(
          (time_position_ + 1 + static_cast<T>(period) * inverse_duration_scaling_factor_) /
          static_cast<T>(frame_size_));
      return static_cast<int>(static_cast<double>(std::ceil(position)) - 1.0);
    };
    int right_frame_index = right_index(t0);
    if (right_frame_index > frame_buffer_.end_index()) {
      waveform->clear();
      return true;
    }
    SpeechFrame<T>* right = frame_buffer_.Get(right_frame_index);
    if (right == nullptr) return false;
    // When unvoiced sound runs into a voiced frame, that frame's t0 sets the period instead. The
    // changed length can end in another frame, so the index, its bound and the frame are all
    // worked out again.
    if (!left_voiced && right->f0 > 0) {
      t0 = right->t0;
      right_frame_index = right_index(t0);
      if (right_frame_index > frame_buffer_.end_index()) {
        waveform->clear();
        return true;
      }
      right = frame_buffer_.Get(right_frame_index);
      if (right == nullptr) return false;
    }
    // Later frames are sampled and processed as the right one of a period before they become the
    // left one. Frame 0 starts as the left one and so needs its own turn here.
    if (left->index == 0) {
      SOFT_CHECK(spectral_sampler_->Sample(left), false);
      SOFT_CHECK(spectral_processor_->Process(left), false);
    }
    SOFT_CHECK(spectral_sampler_->Sample(right), false);
    SOFT_CHECK(spectral_processor_->Process(right), false);
    SOFT_CHECK(dsp_engine_->SynthesizePeriod( t0, *left, *right, &period_wave), false);
    // The equaliser and compressor carry history from sample to sample, so samples pass through
    // once and in output order. The gain comes first, so the compressor works on the scaled level.
    for (T& sample : period_wave) {
      T s = sample * output_gain_;
      if (apply_low_shelf_equalizer_) s = equalizer_.Process(s);
      sample = compressor_.Compress(s);
    }
    // Advances by the duration-scaled length, while the full t0 samples of the period go to the
    // output.
    time_position_ += static_cast<T>(t0) * inverse_duration_scaling_factor_;
    buffer_.insert(buffer_.end(), period_wave.begin(), period_wave.end());
    // The right frame stays as the left one of the next period. A long period can reach from frame
    // 0 to frame 2, and frame 1 is then dropped unused. As the right index never passes end_index,
    // pulling never removes the newest frame.
    SOFT_CHECK(frame_buffer_.DeleteUntilItem(right_frame_index), false);
  }
}

// The template bodies are visible only in this source, so each sampler type needs an explicit
// instantiation here, matching the extern list in the header; a sampler missing here would fail at
// link time.
#define SPEECH_SONEL_CORVANE_INSTANCE(Sampler)                                          \
  template class Corvane<float, FastMathFunctions<float>,                               \
                         Sampler<float, FastMathFunctions<float>>>;                     \
  template bool CorvaneCreator<float, FastMathFunctions<float>,                         \
                               Sampler<float, FastMathFunctions<float>>>(               \
      const CorvanePrerequisiteData<float>&, int, float,                               \
      Corvane<float, FastMathFunctions<float>, Sampler<float, FastMathFunctions<float>>>*);
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMelLspWithBandAperiodicities)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter)
SPEECH_SONEL_CORVANE_INSTANCE(SpectralSamplerForMcep)
#undef SPEECH_SONEL_CORVANE_INSTANCE

template class CircularBuffer<float>;

}  // namespace sonel
}  // namespace speech
