/*
 * Flattens a state-by-pdf table of voicing flags into one run of bits and finds each state's part
 * from running sums of the counts. Creating and loading both rebuild the offsets first, because
 * bit positions mean nothing without them. Saving writes the bits alone, so loading needs the same
 * counts that were used at creation.
 */
#include "speech/sonel/engine/hmm/pdf_pools/voicing_storage.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"

namespace speech {
namespace sonel {
namespace hmm {

void VoicingStorage::InitOffsets(const uint16_t* counts, uint32_t num_states) {
  offsets_.assign(num_states, 0);
  total_ = 0;
  for (uint32_t s = 0; s < num_states; ++s) {
    // The offset is taken before the state's own count is added: counts {3, 0, 2} give offsets 0,
    // 3, 3 and a total of 5.
    offsets_[s] = static_cast<uint32_t>(total_);
    total_ += counts[s];
  }
}

void VoicingStorage::CreateFrom(const StandardF0PdfPool& source, const uint16_t* counts,
                                uint32_t num_states) {
  InitOffsets(counts, num_states);
  bits_.clear();
  bits_.resize(static_cast<uint32_t>(total_), false);
  // Both loops stop at the shorter of counts and source, so a pdf the source lacks stays unvoiced.
  for (uint32_t s = 0; s < num_states && s < source.num_states(); ++s) {
    for (uint32_t j = 0; j < counts[s] && j < source.num_pdfs(s); ++j) {
      if (source.pdf(s, j).voiced) bits_.set(offsets_[s] + j);
    }
  }
}

void VoicingStorage::CreateFrom(const std::vector<std::vector<bool>>& voiced,
                                const uint16_t* counts, uint32_t num_states) {
  InitOffsets(counts, num_states);
  bits_.clear();
  bits_.resize(static_cast<uint32_t>(total_), false);
  for (uint32_t s = 0; s < num_states && s < voiced.size(); ++s) {
    for (uint32_t j = 0; j < counts[s] && j < voiced[s].size(); ++j) {
      if (voiced[s][j]) bits_.set(offsets_[s] + j);
    }
  }
}

bool VoicingStorage::Load(tts::FileResource* file, const uint16_t* counts, uint32_t num_states) {
  InitOffsets(counts, num_states);
  const bool loaded = file->is_memory_mapped() ? bits_.LoadMemoryMapped(file) : bits_.Load(file);
  if (!loaded) return false;
  // Surplus bits are accepted; with too few, offsets_[s] + j could point past the record.
  if (bits_.size() < total_) {
    SONEL_ERROR("Voicing of %u bits for %u pdfs", bits_.size(), static_cast<unsigned>(total_));
    return false;
  }
  return true;
}

bool VoicingStorage::Equal(const VoicingStorage& other) const {
  if (!bits_.Equal(other.bits_)) {
    SONEL_ERROR("Voicing differs!");
    return false;
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
