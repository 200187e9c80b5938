// speech::sonel::hmm::VoicingStorage: the voicing decisions of a compressed
// F0 pool, one bit per pdf: bit offsets[s] + j is set when pdf j of state s
// is voiced. The offsets are the running sums of the per-state pdf counts
// and are not stored; the bits are a BitVector record (mapped in place from
// a memory-mapped file).
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_VOICING_STORAGE_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_VOICING_STORAGE_H_

#include <cstdint>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

class StandardF0PdfPool;

class VoicingStorage {
 public:
  VoicingStorage() = default;

  // offsets[0] = 0, offsets[s] = offsets[s - 1] + counts[s - 1] (computed
  // in 32 bits, so pools of more than 65535 pdfs keep their bits apart).
  void InitOffsets(const uint16_t* counts, uint32_t num_states);
  // One bit per pdf of `source`, set for the voiced ones.
  void CreateFrom(const StandardF0PdfPool& source, const uint16_t* counts, uint32_t num_states);
  // The same from voiced[s][j], the voicing of pdf j of state s.
  void CreateFrom(const std::vector<std::vector<bool>>& voiced, const uint16_t* counts,
                  uint32_t num_states);
  // The offsets, then the bit record (mapped when the file is); false when
  // the record is short or holds fewer bits than the pool has pdfs.
  bool Load(tts::FileResource* file, const uint16_t* counts, uint32_t num_states);
  bool Save(tts::FileResource* file) const { return bits_.Save(file); }
  uint32_t EstimateSize() const { return bits_.EstimateBufferSize(); }
  // BitVector::Equal; "Voicing differs!" at ERROR when false.
  bool Equal(const VoicingStorage& other) const;

  bool voiced(uint32_t state, uint32_t index) const {
    return bits_.test(offsets_[state] + index);
  }
  const BitVector& bits() const { return bits_; }

 private:
  std::vector<uint32_t> offsets_;
  uint64_t total_ = 0;
  BitVector bits_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_VOICING_STORAGE_H_
