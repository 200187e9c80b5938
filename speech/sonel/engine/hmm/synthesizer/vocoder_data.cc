/*
 * Turns spectral and excitation inputs into samples, one frame at a time. Initialise builds the
 * MLSA filter and the one excitation generator that the excitation type selects. A caller then
 * prepares the filter on frame 0 and, for each frame, generates an excitation and passes it to
 * SynthesisFilterGenerateSamples. The current spectrum row is held in frame_, which LoadFrame
 * refills.
 */
#include "speech/sonel/engine/hmm/synthesizer/vocoder_data.h"

#include <algorithm>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

bool VocoderData::Initialise(const MlsaVocoderParams& params, int voice_type, int order,
                             int excitation_type) {
  params_ = params;
  excitation_type_ = excitation_type;
  const bool mlsa_allowed = voice_type != 1 && voice_type != 4 && voice_type != 7;
  // A repeated call starts with a new filter. If its setup fails, mlsa_ is left null, which
  // LoadFrame later reports as an error.
  if (mlsa_ != nullptr) mlsa_->Clear();
  mlsa_ = std::make_unique<MlsaVocoder>();
  if (!mlsa_->Initialize(params_, order, mlsa_allowed)) {
    SONEL_ERROR("Failed to initialize vocoder");
    mlsa_.reset();
    return false;
  }
  switch (excitation_type) {
    case 3:
      pulse_ = PulseExcitation(params_.sample_rate, params_.frame_period);
      return true;
    case 1:
    case 2:
      if (!(excitation_type == 1 ? cosine_.Initialise(params_.sample_rate, params_.frame_period)
                                 : pulses_.Initialise(params_.sample_rate, params_.frame_period))) {
        SONEL_ERROR("Failed to initialize mixed excitation (voicing strength)");
        return false;
      }
      return true;
    // Excitation type 0 comes here.
    default:
      if (!aperiodic_.Initialise(params_.sample_rate, params_.frame_period)) {
        SONEL_ERROR("Failed to initialize mixed excitation (aperiodicity)");
        return false;
      }
      return true;
  }
}

bool VocoderData::ExcitationGenerateFirst(const VocoderInputs& inputs, float* excitation,
                                          bool voiced) {
  return Generate(inputs, excitation, voiced, true);
}

bool VocoderData::ExcitationGenerateNext(const VocoderInputs& inputs, float* excitation,
                                         bool voiced) {
  return Generate(inputs, excitation, voiced, false);
}

// Only type 0 uses `voiced`, and it takes the flag inverted. Type 3 ignores `first` too, since its
// pulse generator has a single entry point.
bool VocoderData::Generate(const VocoderInputs& inputs, float* excitation, bool voiced,
                           bool first) {
  const ExcitationInputs& in = inputs.excitation;
  switch (excitation_type_) {
    case 0:
      return first ? aperiodic_.GenerateFirst(in, excitation, !voiced)
                   : aperiodic_.GenerateNext(in, excitation, !voiced);
    case 1:
      return first ? cosine_.GenerateFirst(in, excitation) : cosine_.GenerateNext(in, excitation);
    case 2:
      return first ? pulses_.GenerateFirst(in, excitation) : pulses_.GenerateNext(in, excitation);
    default:
      if (in.f0 == nullptr) {
        SONEL_ERROR("No F0 contour for the excitation");
        // The excitation is silenced even on failure, so the caller does not read old values. The
        // lower bound of 0 keeps a negative frame period from giving a range that ends before it
        // starts.
        std::fill(excitation, excitation + std::max(params_.frame_period, 0), 0.0f);
        return false;
      }
      return pulse_.GenerateNext(*in.f0, excitation);
  }
}

bool VocoderData::LoadFrame(const VocoderInputs& inputs, unsigned frame) {
  if (mlsa_ == nullptr) {
    SONEL_ERROR("Failed to initialize vocoder");
    return false;
  }
  // The filter order is the row length minus one, so 6 columns mean order 5. A row needs at least
  // 2 columns, as a single one would give order 0.
  if (inputs.spectrum.empty() || frame >= inputs.spectrum.rows || inputs.spectrum.stride < 2) {
    SONEL_ERROR("No spectral parameters for frame %u", frame);
    return false;
  }
  const float* row = inputs.spectrum.row(frame);
  // The filter is handed this copy, so the caller's row stays as it was.
  frame_.assign(row, row + inputs.spectrum.stride);
  return true;
}

bool VocoderData::SynthesisFilterPrepare(const VocoderInputs& inputs) {
  if (!LoadFrame(inputs, 0)) return false;
  return mlsa_->FilterFirstFrame(params_, frame_.data(), static_cast<int>(frame_.size()) - 1);
}

bool VocoderData::SynthesisFilterPrepare(const VocoderInputs& inputs, float scale,
                                         bool deemphasis, bool high_pass) {
  // Without a filter the plain overload logs the error and returns false.
  if (mlsa_ == nullptr) return SynthesisFilterPrepare(inputs);
  mlsa_->set_frame_index(0);
  // Removes the postfilter of an earlier preparation, which would otherwise stay active when these
  // inputs have no pole scaling.
  mlsa_->SetPoleScalingPostfilter(nullptr, nullptr);
  if (inputs.pole_scaling != nullptr && inputs.pole_scaling->size() >= 2) {
    auto postfilter = std::make_unique<PoleScalingPostfilter>();
    postfilter->Initialise(scale, deemphasis, high_pass);
    // The raw pointer is taken before the move empties `postfilter`; the object now belongs to
    // mlsa_.
    PoleScalingPostfilter* installed = postfilter.get();
    mlsa_->SetPoleScalingPostfilter(std::move(postfilter), inputs.pole_scaling);
    std::vector<float>* history = mlsa_->pole_scaling_history();
    // The history starts from two zeros, then frame 0 is run through the postfilter with the first
    // scaling value before any filtering.
    history->assign(2, 0.0f);
    installed->ApplyToFrame(static_cast<int>(inputs.spectrum.stride), (*inputs.pole_scaling)[0],
                            nullptr, history);
  }
  return SynthesisFilterPrepare(inputs);
}

bool VocoderData::SynthesisFilterGenerateSamples(const VocoderInputs& inputs, unsigned frame,
                                                 const float* excitation, bool voiced,
                                                 int16_t* samples) {
  // A frame that cannot be loaded yields silence and false. Success also proves that mlsa_ is not
  // null, so the lines below may use it.
  if (!LoadFrame(inputs, frame)) {
    std::fill(samples, samples + std::max(params_.frame_period, 0), int16_t{0});
    return false;
  }
  // The index must be set before filtering, so that the filter works with this frame's number.
  mlsa_->set_frame_index(frame);
  return mlsa_->FilterNextFrame(params_, frame_.data(), static_cast<int>(frame_.size()) - 1,
                                samples, excitation, voiced, true);
}

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech
