// speech::sonel::hmm::PackedPoolData<Item>: the part that the lossless and
// the quantized pools share: a dimension D, N per-state pdf counts and, per
// state, counts[s] x D items (a OneDimPdf, or a quantization code), pdf by
// pdf, dimension by dimension.
//
// Stored record (little-endian): uint16 D; N x uint16 counts; the items of
// state 0, 1, ... (sizeof(Item) bytes each). Its size is
// 2 + 2N + sizeof(Item) x D x sum(counts), without padding.
//
// On a memory-mapped file whose record starts 4-byte aligned (with the
// items aligned for Item) the counts and items are used in place and the
// data do not own them; the file must outlive the pool. Otherwise they are
// read into owned arrays. Every count is checked against the bytes left in
// the file before anything is allocated or mapped.
#ifndef SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PACKED_POOL_DATA_H_
#define SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PACKED_POOL_DATA_H_

#include <cstdint>
#include <limits>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/pdf_pools/pool_io.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

template <typename Item>
class PackedPoolData {
 public:
  PackedPoolData() = default;
  PackedPoolData(const PackedPoolData&) = delete;
  PackedPoolData& operator=(const PackedPoolData&) = delete;
  ~PackedPoolData() { Clear(); }

  // Empty and owning.
  void Clear() {
    if (owns_data_) {
      delete[] counts_;
      for (Item* items : items_) delete[] items;
    }
    counts_ = nullptr;
    items_.clear();
    dimension_ = 0;
    num_states_ = 0;
    owns_data_ = true;
  }

  // Owned copies of the given shape and items (items[s] holds counts[s] x D
  // items). False when a count or the dimension does not fit 16 bits or the
  // items do not match the counts.
  bool Assign(uint32_t dimension, const std::vector<uint32_t>& counts,
              const std::vector<std::vector<Item>>& items) {
    Clear();
    if (dimension > std::numeric_limits<uint16_t>::max() ||
        counts.size() > std::numeric_limits<uint16_t>::max() || items.size() != counts.size()) {
      return false;
    }
    for (size_t s = 0; s < counts.size(); ++s) {
      if (counts[s] > std::numeric_limits<uint16_t>::max() ||
          items[s].size() != static_cast<uint64_t>(counts[s]) * dimension) {
        return false;
      }
    }
    dimension_ = static_cast<uint16_t>(dimension);
    num_states_ = static_cast<uint16_t>(counts.size());
    counts_ = new uint16_t[num_states_ > 0 ? num_states_ : 1];
    items_.assign(num_states_, nullptr);
    for (uint32_t s = 0; s < num_states_; ++s) {
      counts_[s] = static_cast<uint16_t>(counts[s]);
      items_[s] = new Item[items[s].empty() ? 1 : items[s].size()];
      for (size_t i = 0; i < items[s].size(); ++i) items_[s][i] = items[s][i];
    }
    return true;
  }

  // Reads the record of `num_states` states; false (logging nothing) on a
  // short or inconsistent record.
  bool Load(tts::FileResource* file, uint32_t num_states) {
    Clear();
    if (num_states > std::numeric_limits<uint16_t>::max()) return false;
    const bool map = pool_io::CanMapAt(file, 0, 4) &&
                     (2 + 2 * static_cast<uint64_t>(num_states)) % alignof(Item) == 0;
    if (!stored_io::ReadValue(file, &dimension_)) return false;
    num_states_ = static_cast<uint16_t>(num_states);
    owns_data_ = !map;
    const bool counts_read = map ? pool_io::MapArray(file, num_states_, &counts_)
                                 : pool_io::ReadArray(file, num_states_, &counts_);
    if (!counts_read) return Fail();
    uint64_t total = 0;
    for (uint32_t s = 0; s < num_states_; ++s) total += counts_[s];
    if (!pool_io::Fits(file, total * dimension_, sizeof(Item))) return Fail();
    items_.assign(num_states_, nullptr);
    for (uint32_t s = 0; s < num_states_; ++s) {
      const uint64_t n = static_cast<uint64_t>(counts_[s]) * dimension_;
      const bool read = map ? pool_io::MapArray(file, n, &items_[s])
                            : pool_io::ReadArray(file, n, &items_[s]);
      if (!read) return Fail();
    }
    return true;
  }

  // Writes the record; false at the first short write.
  bool Save(tts::FileResource* file) const {
    if (!stored_io::WriteValue(file, dimension_) ||
        !stored_io::WriteItems(file, counts_, num_states_)) {
      return false;
    }
    for (uint32_t s = 0; s < num_states_; ++s) {
      if (!stored_io::WriteItems(file, items_[s], static_cast<uint64_t>(counts_[s]) * dimension_)) {
        return false;
      }
    }
    return true;
  }

  uint64_t RecordSize() const {
    return 2 + 2 * static_cast<uint64_t>(num_states_) +
           sizeof(Item) * static_cast<uint64_t>(dimension_) * TotalPdfs();
  }
  uint64_t TotalPdfs() const {
    uint64_t total = 0;
    for (uint32_t s = 0; s < num_states_; ++s) total += counts_[s];
    return total;
  }

  // Same ownership, dimension, states and per-state counts; the first
  // difference is logged at ERROR.
  bool SameShape(const PackedPoolData& other) const {
    if (owns_data_ != other.owns_data_) {
      SONEL_ERROR("Memory owner mismatch!");
      return false;
    }
    if (dimension_ != other.dimension_) {
      SONEL_ERROR("Dimensions mismatch: (this %d) vs (other %d)", dimension_, other.dimension_);
      return false;
    }
    if (num_states_ != other.num_states_) {
      SONEL_ERROR("Number of states mismatch: (this %d) vs (other %d)", num_states_,
                  other.num_states_);
      return false;
    }
    for (uint32_t s = 0; s < num_states_; ++s) {
      if (counts_[s] != other.counts_[s]) {
        SONEL_ERROR("Number of PDFs for state %d mismatch: (this %d) vs (other %d)",
                    static_cast<int>(s), counts_[s], other.counts_[s]);
        return false;
      }
    }
    return true;
  }

  bool owns_data() const { return owns_data_; }
  uint16_t dimension() const { return dimension_; }
  uint16_t num_states() const { return num_states_; }
  const uint16_t* counts() const { return counts_; }
  uint16_t count(uint32_t state) const { return counts_[state]; }
  // The D items of pdf `index` (0-based) of `state`.
  const Item* items(uint32_t state, uint32_t index) const {
    return items_[state] + static_cast<uint64_t>(index) * dimension_;
  }

 private:
  bool Fail() {
    Clear();
    return false;
  }

  bool owns_data_ = true;
  uint16_t dimension_ = 0;
  uint16_t num_states_ = 0;
  uint16_t* counts_ = nullptr;
  std::vector<Item*> items_;
};

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_PDF_POOLS_PACKED_POOL_DATA_H_
