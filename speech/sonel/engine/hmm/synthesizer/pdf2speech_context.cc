/*
 * Lays the parameter streams and the excitation buffer end to end in one zeroed float allocation.
 * A first pass only sizes the streams and sums their floats, so an oversized request is refused
 * before the buffer is allocated. A second pass walks one pointer through the buffer in the same
 * order, moving on by each stream's size. Both passes must use the same conditions and GV models,
 * or the placement would not match the sum.
 */
#include "speech/sonel/engine/hmm/synthesizer/pdf2speech_context.h"

#include <limits>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Sizes `stream` from the numbers stored in it; its float count.
uint64_t Size(MlParameterStream* stream, const gv::Model* gv_model) {
  stream->EstimateSize(stream->num_frames, stream->vector_size, stream->static_size, gv_model);
  return stream->size > 0 ? static_cast<uint64_t>(stream->size) : 0;
}

}  // namespace

bool Pdf2SpeechContext::init(int excitation_length_in, bool has_mixed_excitation,
                             ExcitationType excitation_type, const gv::Model* mcep_gv,
                             const gv::Model* lf0_gv, const gv::Model* me_gv,
                             bool has_fourth_stream) {
  const bool place_me = has_mixed_excitation && excitation_type != kExcitationPulse;
  const bool place_fourth = place_me && has_fourth_stream;
  const uint64_t length = excitation_length_in > 0 ? static_cast<uint64_t>(excitation_length_in) : 0;
  uint64_t total = Size(&mcep, mcep_gv) + Size(&lf0, lf0_gv);
  if (place_me) total += Size(&me, me_gv);
  if (place_fourth) total += Size(&fourth, nullptr);
  // Counted even without mixed excitation, where `excitation` stays null.
  total += length;
  // The buffer's byte count must fit 32 bits, on every platform.
  if (total > std::numeric_limits<uint32_t>::max() / sizeof(float)) {
    SONEL_ERROR("Parameter buffer of %llu floats is too large",
                static_cast<unsigned long long>(total));
    return false;
  }
  // At least one element, so the pointer is non-null even when the total is 0; the trailing ()
  // zeroes the floats.
  shared_buffer_.reset(new float[total > 0 ? total : 1]());
  shared_buffer_size_ = total;

  float* next = shared_buffer_.get();
  mcep.Initialize(next, mcep_gv);
  next += mcep.size;
  lf0.Initialize(next, lf0_gv);
  next += lf0.size;
  excitation = nullptr;
  if (has_mixed_excitation) {
    if (place_me) {
      me.Initialize(next, me_gv);
      next += me.size;
      if (place_fourth) {
        fourth.Initialize(next, nullptr);
        next += fourth.size;
      }
    }
    // Reached under pulse excitation too, where it directly follows the log-F0 stream.
    excitation = next;
  }
  excitation_length = static_cast<int>(length);
  frame_counter = 0;
  sample_counter = 0;
  samples.reset(new int16_t[length > 0 ? length : 1]());
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
