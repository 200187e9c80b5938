/*
 * Answers questions about pdfs, durations and timing from the voice's own trees, pools and header.
 * PdfId gives 0 for a failed lookup, and DurationState takes an id from 1 and subtracts 1 to index
 * the pool. Both test their ranges before casting to unsigned types.
 */
#include "speech/sonel/engine/hybrid/velkor/velkor_hmm_models.h"

namespace speech {
namespace sonel {

uint32_t StandardVelkorHmmModels::num_states() const { return voice_->pools().num_states(); }

float StandardVelkorHmmModels::frame_seconds() const {
  const uint32_t rate = voice_->sample_rate();
  return rate == 0 ? 0.0f : static_cast<float>(voice_->frame_period()) / static_cast<float>(rate);
}

bool StandardVelkorHmmModels::has_model_type(int model_type) const {
  return model_type >= 0 && model_type < kVelkorModelTypes &&
         voice_->trees().Find(static_cast<hmm::ModelType>(model_type)) != nullptr;
}

int StandardVelkorHmmModels::PdfId(int model_type, const std::string& label, int state) const {
  // The trees take a 16-bit state; without the upper limit, 65536 would be looked up as state 0.
  if (!has_model_type(model_type) || state < 0 || state > 0xffff) return 0;
  const auto* set = voice_->trees().Find(static_cast<hmm::ModelType>(model_type));
  unsigned int pdf = 0;
  if (!set->FindPdfId(voice_->trees(), label, static_cast<unsigned short>(state), pdf, nullptr)) {
    return 0;
  }
  // An id too large for an int counts as a failed lookup.
  return pdf > 0x7fffffffu ? 0 : static_cast<int>(pdf);
}

bool StandardVelkorHmmModels::DurationState(int pdf_id, int state, float* mean,
                                            float* variance) const {
  const auto& pool = voice_->pools().duration();
  // The state is tested first because num_pdfs is asked per state.
  if (pdf_id <= 0 || state < 0 || static_cast<uint32_t>(state) >= pool.num_states() ||
      static_cast<uint32_t>(pdf_id - 1) >= pool.num_pdfs(static_cast<uint32_t>(state))) {
    return false;
  }
  const auto& pdf = pool.pdf(static_cast<uint32_t>(state), static_cast<uint32_t>(pdf_id - 1));
  if (pdf.empty()) return false;
  *mean = pdf[0].mean;
  *variance = pdf[0].variance;
  return true;
}

}  // namespace sonel
}  // namespace speech
