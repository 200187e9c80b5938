/*
 * Prepares a voice transform from its proto: piecewise maps from target to source frequency, in
 * radians and in mel-warped radians, a bias cepstrum and the F0 statistics. The overload that
 * takes the warper runs first, because the other one needs the stored pointer. MapF0 then applies
 * the pitch part to one value at a time.
 */
#include "speech/sonel/engine/vocoder/speech_morpher.h"

#include <cmath>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace sonel {
namespace {

// The breakpoints 0, the transform's values, pi of both axes and the bias
// cepstrum.
bool GetSourceTargetFrequenciesFromProto(const FrequencyWarpAndWeightTransform& transform,
                                         float /*start*/, bool /*append_ends*/,
                                         std::vector<float>* source, std::vector<float>* target,
                                         std::vector<float>* bias) {
  const int num_source_freq = transform.source_frequency_size();
  const int num_target_freq = transform.target_frequency_size();
  SOFT_CHECK_GT(num_source_freq, 0, false);
  SOFT_CHECK_GT(num_target_freq, 0, false);
  SOFT_CHECK_EQ(num_source_freq, num_target_freq, false);
  const int bias_size = transform.frequency_weighting_size();
  SOFT_CHECK_GT(bias_size, 0, false);
  const float pi = static_cast<float>(M_PI);
  // The end points 0 and pi are added here, so the proto holds inner breakpoints, and n of them
  // give n + 2 per axis.
  source->assign(1, 0.0f);
  target->assign(1, 0.0f);
  for (double f : transform.source_frequency()) source->push_back(static_cast<float>(f));
  for (double f : transform.target_frequency()) target->push_back(static_cast<float>(f));
  source->push_back(pi);
  target->push_back(pi);
  bias->assign(transform.frequency_weighting().begin(), transform.frequency_weighting().end());
  return true;
}

}  // namespace

bool SpeechMorpher::Initialize(const MelFrequencyWarper<float>* mel_warper,
                               const SpeechMorphingTransform& speech_morphing) {
  SOFT_CHECK(mel_warper != nullptr, false);
  // The pointer is kept and not owned here, so the warper has to outlive its use by this object.
  mel_warper_ = mel_warper;
  if (speech_morphing.has_frequency_warp_weight()) {
    SOFT_CHECK(Initialize(speech_morphing.frequency_warp_weight()), false);
  }
  // Set last, so a transform that fails to load does not switch the morpher on.
  active_ = true;
  return true;
}

bool SpeechMorpher::Initialize(const FrequencyWarpAndWeightTransforms& transforms) {
  SOFT_CHECK(mel_warper_ != nullptr, false);
  SOFT_CHECK(transforms.has_global(), false);
  const FrequencyWarpAndWeightTransform& transform = transforms.global();
  SOFT_CHECK(transform.has_linear_factor(), false);
  linear_factor_ = static_cast<float>(transform.linear_factor());
  SOFT_CHECK((GetSourceTargetFrequenciesFromProto(transform, 0.0f, true, &source_freq_in_radians_, &target_freq_in_radians_, &bias_mcep_)), false);
  SOFT_CHECK_EQ(source_freq_in_radians_.size(), target_freq_in_radians_.size(), false);
  // The axis to shrink depends on the factor, so that neither is stretched past pi. With 1.25 the
  // source axis ends at 0.8 * pi; with 0.8 the target axis does.
  if (linear_factor_ > 1) {
    for (float& f : source_freq_in_radians_) f *= 1 / linear_factor_;
  } else {
    for (float& f : target_freq_in_radians_) f *= linear_factor_;
  }
  source_freq_in_mel_radians_.resize(source_freq_in_radians_.size());
  target_freq_in_mel_radians_.resize(target_freq_in_radians_.size());
  for (size_t i = 0; i < source_freq_in_radians_.size(); ++i) {
    // Warping follows the linear scaling, so both maps describe the same transform.
    source_freq_in_mel_radians_[i] = mel_warper_->WarpFrequency(source_freq_in_radians_[i]);
    target_freq_in_mel_radians_[i] = mel_warper_->WarpFrequency(target_freq_in_radians_[i]);
  }
  // Target comes first: the lookup goes from an output frequency back to the source frequency it
  // is read from.
  SOFT_CHECK(target_to_source_in_radians_.Initialize( target_freq_in_radians_, source_freq_in_radians_), false);
  SOFT_CHECK(target_to_source_in_mel_radians_.Initialize( target_freq_in_mel_radians_, source_freq_in_mel_radians_), false);
  SOFT_CHECK(transforms.has_prosody(), false);
  const ProsodyAdaptation& prosody = transforms.prosody();
  SOFT_CHECK_GT(prosody.target_f0_mean().size(), 0, false);
  SOFT_CHECK_GT(prosody.target_f0_std().size(), 0, false);
  SOFT_CHECK_GT(prosody.source_f0_mean().size(), 0, false);
  // The first entry of each list is used; the size checks above make index 0 valid.
  target_f0_mean_ = static_cast<float>(prosody.target_f0_mean(0));
  target_f0_std_ = static_cast<float>(prosody.target_f0_std(0));
  source_f0_mean_ = static_cast<float>(prosody.source_f0_mean(0));
  source_f0_std_ = prosody.source_f0_std_size() > 0 ? static_cast<float>(prosody.source_f0_std(0))
                                                    : 0.0f;
  return true;
}

float SpeechMorpher::MapF0(float f0) const {
  // The negated test also returns a NaN unchanged, along with 0 for unvoiced.
  if (!active_ || !(f0 > 0)) return f0;
  // The means are logarithms, so their difference acts as a ratio: with means log(100) and
  // log(200), 120 Hz becomes 240 Hz.
  return std::exp(std::log(f0) + target_f0_mean_ - source_f0_mean_);
}

}  // namespace sonel
}  // namespace speech
