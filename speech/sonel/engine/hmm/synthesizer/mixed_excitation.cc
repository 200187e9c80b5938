/*
 * Puts the excitation mixers behind calls that write one frame each and keep their place in the
 * utterance in frame_count_. The embedded form hands the whole f0 contour to its mixer at the
 * first frame and afterwards passes just the aperiodicity row at the counter; the aperiodic form
 * passes the contour, the full matrix and the counter on each later call. A null me_ means that
 * Initialise has not succeeded, and frame calls are then refused with zeros.
 */
#include "speech/sonel/engine/hmm/synthesizer/mixed_excitation.h"

#include <algorithm>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/core/hmm_voice.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {
namespace {

// Returns false so that callers can refuse in one statement. The clamp matters because std::fill
// with an end before its start would run out of bounds.
bool Refuse(float* out, int frame_period) {
  std::fill(out, out + std::max(frame_period, 0), 0.0f);
  return false;
}

}  // namespace

template <typename Impl>
bool EmbeddedMixedExcitation<Impl>::Initialise(const HmmVoice& voice) {
  return Initialise(static_cast<int>(voice.sample_rate()), static_cast<int>(voice.frame_period()));
}

template <typename Impl>
bool EmbeddedMixedExcitation<Impl>::Initialise(int sample_rate, int frame_period) {
  frame_count_ = 0;
  // Stored before the mixer is tried, so that after a failed Initialise the refused frames are
  // still zero-filled to the right length.
  frame_period_ = frame_period;
  me_ = std::make_unique<sonel::dsp::me::MeEmbedded<Impl>>(
      static_cast<unsigned>(std::max(frame_period, 0)), sample_rate);
  if (!me_->Init()) {
    SONEL_ERROR("Failed to initialize mixed excitation");
    me_.reset();
    return false;
  }
  return true;
}

template <typename Impl>
bool EmbeddedMixedExcitation<Impl>::GenerateFirst(const ExcitationInputs& inputs, float* out) {
  if (me_ == nullptr) {
    SONEL_ERROR("Embedded excitation has not been initialized or no utterance set");
    return Refuse(out, frame_period_);
  }
  me_->Reset();
  // A null contour is treated as an utterance of 0 frames, not refused here.
  const unsigned frames = inputs.f0 == nullptr ? 0 : static_cast<unsigned>(inputs.f0->size());
  me_->impl()->NewUtterance(frames == 0 ? nullptr : inputs.f0->data(), frames);
  me_->set_utterance(frames);
  frame_count_ = 0;
  return GenerateNext(inputs, out);
}

template <typename Impl>
bool EmbeddedMixedExcitation<Impl>::GenerateNext(const ExcitationInputs& inputs, float* out) {
  if (me_ == nullptr) {
    SONEL_ERROR("Embedded excitation has not been initialized or no utterance set");
    return Refuse(out, frame_period_);
  }
  // With 12 rows, counts 0 to 11 are served and 12 is refused. The counter does not move on a
  // refusal, so further calls keep failing until GenerateFirst sets it back.
  if (frame_count_ >= inputs.band_ap.rows || inputs.band_ap.empty()) {
    SONEL_ERROR("No aperiodicities for excitation frame %u", frame_count_);
    return Refuse(out, frame_period_);
  }
  const bool ok = me_->GenerateFrame(inputs.band_ap.row(frame_count_), out);
  // Advances even when the mixer fails, so one bad frame does not shift the rows of the later
  // ones.
  ++frame_count_;
  return ok;
}

// The template bodies live in this file and the header declares these two extern, so a further
// Impl needs its own line here to link.
template class EmbeddedMixedExcitation<sonel::dsp::me::PulsesExcitationImpl>;
template class EmbeddedMixedExcitation<sonel::dsp::me::CosineExcitationImpl>;

bool AperiodicMixedExcitation::Initialise(const HmmVoice& voice) {
  return Initialise(static_cast<int>(voice.sample_rate()), static_cast<int>(voice.frame_period()));
}

bool AperiodicMixedExcitation::Initialise(int sample_rate, int frame_period) {
  frame_count_ = 0;
  frame_period_ = frame_period;
  me_ = std::make_unique<sonel::dsp::me::MeApExcitation>(
      static_cast<unsigned>(std::max(sample_rate, 0)));
  // The period is checked here because this mixer's constructor takes only the rate.
  if (frame_period <= 0 || !me_->Init(false)) {
    SONEL_ERROR("Failed to initialize mixed excitation");
    me_.reset();
    return false;
  }
  return true;
}

bool AperiodicMixedExcitation::GenerateFirst(const ExcitationInputs& inputs, float* out,
                                             bool silent) {
  return Generate(inputs, out, silent, true);
}

bool AperiodicMixedExcitation::GenerateNext(const ExcitationInputs& inputs, float* out,
                                            bool silent) {
  return Generate(inputs, out, silent, false);
}

const std::vector<float>& AperiodicMixedExcitation::excitation() const {
  // The function returns a reference, so the empty result needs an object that outlives the call.
  static const std::vector<float> kNone;
  return me_ == nullptr ? kNone : me_->excitation();
}

bool AperiodicMixedExcitation::Generate(const ExcitationInputs& inputs, float* out, bool silent,
                                        bool first) {
  if (me_ == nullptr || inputs.f0 == nullptr) {
    SONEL_ERROR("Embedded excitation has not been initialized or no utterance set");
    return Refuse(out, frame_period_);
  }
  const bool per_bin = !inputs.bin_ap.empty();
  const MatrixProxy<float>& ap = per_bin ? inputs.bin_ap : inputs.band_ap;
  // The type must match the matrix picked above. Per-bin values are passed as dB whatever
  // use_linear_ap says.
  me_->set_ap_type(per_bin                ? sonel::dsp::me::kApBinDb
                   : inputs.use_linear_ap ? sonel::dsp::me::kApBandLinear
                                          : sonel::dsp::me::kApBandDb);
  if (first) frame_count_ = 0;
  const int rows = static_cast<int>(ap.rows);
  const bool ok = first ? me_->GenerateFirstFrame(*inputs.f0, ap, frame_period_, rows, out, silent)
                        : me_->GenerateFrame(*inputs.f0, ap, frame_period_, rows, frame_count_,
                                             out, silent);
  ++frame_count_;
  return ok;
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
