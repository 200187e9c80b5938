/*
 * Stores pdfs as small codes plus per-dimension codebooks of means and variances, and builds,
 * loads, saves and compares such pools. The codes and counts sit in data_, while the two codebooks
 * are float arrays that are either owned or point into a memory-mapped file, as owns_codebooks_
 * records. Load and Save share one layout: code record, padding to 4 bytes, means, variances. The
 * F0 variant wraps such a pool and puts its voicing data after it.
 */
#include "speech/sonel/engine/hmm/pdf_pools/quantized_pdf_pool.h"

#include <cmath>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {

template <typename T>
void QuantizedPdfPool<T>::ClearCodebooks() {
  // Mapped codebooks belong to the file's mapping and must not be deleted. Afterwards the pool is
  // back to owning two null pointers, so a repeated call is harmless.
  if (owns_codebooks_) {
    delete[] means_;
    delete[] variances_;
  }
  means_ = variances_ = nullptr;
  owns_codebooks_ = true;
}

template <typename T>
bool QuantizedPdfPool<T>::Assign(uint32_t dimension, const std::vector<uint32_t>& counts,
                                 const std::vector<std::vector<T>>& codes,
                                 const std::vector<float>& means,
                                 const std::vector<float>& variances) {
  ClearCodebooks();
  // The codebook sizes are checked before data_ takes the codes. With 16-bit codes and dimension
  // 3, each book must hold 3 * 256 = 768 floats.
  if (means.size() != static_cast<uint64_t>(dimension) * kMeanLevels ||
      variances.size() != static_cast<uint64_t>(dimension) * kVarianceLevels ||
      !data_.Assign(dimension, counts, codes)) {
    data_.Clear();
    return false;
  }
  // At least one element is allocated, so the pointers are not null even when the dimension is 0.
  means_ = new float[means.empty() ? 1 : means.size()];
  variances_ = new float[variances.empty() ? 1 : variances.size()];
  for (size_t i = 0; i < means.size(); ++i) means_[i] = means[i];
  for (size_t i = 0; i < variances.size(); ++i) variances_[i] = variances[i];
  return true;
}

template <typename T>
bool QuantizedPdfPool<T>::Load(tts::FileResource* file, uint32_t num_states, bool /*flag*/) {
  ClearCodebooks();
  // The codebooks start at the next multiple of 4 after the record: a record of 10 bytes is
  // followed by 2 bytes of padding.
  if (!data_.Load(file, num_states) || !pool_io::SkipPadding(file, data_.RecordSize())) {
    data_.Clear();
    return false;
  }
  // Codes in place mean an aligned record, so the codebooks are in place too.
  const uint64_t dimension = data_.dimension();
  // Set before the arrays are read, so that a failure halfway is undone correctly: ClearCodebooks
  // deletes means that were already allocated, but merely forgets mapped ones. A mapped pool stays
  // usable only as long as the file's mapping does.
  owns_codebooks_ = data_.owns_data();
  const bool read =
      owns_codebooks_
          ? pool_io::ReadArray(file, dimension * kMeanLevels, &means_) &&
                pool_io::ReadArray(file, dimension * kVarianceLevels, &variances_)
          : pool_io::MapArray(file, dimension * kMeanLevels, &means_) &&
                pool_io::MapArray(file, dimension * kVarianceLevels, &variances_);
  if (!read) {
    ClearCodebooks();
    data_.Clear();
    return false;
  }
  return true;
}

template <typename T>
bool QuantizedPdfPool<T>::Save(tts::FileResource* file, uint32_t num_states,
                               bool /*flag*/) const {
  const uint64_t dimension = data_.dimension();
  // A wrong state count is refused before anything is written. The order of the writes must match
  // the order in which Load reads.
  return num_states == data_.num_states() && data_.Save(file) &&
         pool_io::WritePadding(file, data_.RecordSize()) &&
         stored_io::WriteItems(file, means_, dimension * kMeanLevels) &&
         stored_io::WriteItems(file, variances_, dimension * kVarianceLevels);
}

template <typename T>
uint64_t QuantizedPdfPool<T>::EstimateSize() const {
  const uint64_t record = data_.RecordSize();
  // Adds up what Save writes, at 4 bytes per codebook float. For 8-bit codes and dimension 3 the
  // books take 4 * 3 * (32 + 8) = 480 bytes.
  return record + stored_io::PaddingTo4(record) +
         4 * static_cast<uint64_t>(data_.dimension()) * (kMeanLevels + kVarianceLevels);
}

template <typename T>
bool QuantizedPdfPool<T>::Equal(const QuantizedPdfPool& other, float tolerance) const {
  // Equal shapes are required first, since the loops below index both pools with this pool's
  // counts and dimension.
  if (!data_.SameShape(other.data_)) return false;
  for (uint32_t s = 0; s < data_.num_states(); ++s) {
    const uint64_t n = static_cast<uint64_t>(data_.count(s)) * data_.dimension();
    // A state without pdfs has no item 0 to point at; its n is 0, so the null pointers are not
    // read.
    const T* a = data_.count(s) > 0 ? data_.items(s, 0) : nullptr;
    const T* b = data_.count(s) > 0 ? other.data_.items(s, 0) : nullptr;
    for (uint64_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
  }
  const uint32_t num_means = data_.dimension() * kMeanLevels;
  const uint32_t total = num_means + data_.dimension() * kVarianceLevels;
  // Codes had to match exactly, whereas codewords may differ by the tolerance. One index runs
  // through the means and then the variances: with 8-bit codes and dimension 2 there are 64 means,
  // so id 70 is variances_[6].
  for (uint32_t i = 0; i < total; ++i) {
    const float x = i < num_means ? means_[i] : variances_[i - num_means];
    const float y = i < num_means ? other.means_[i] : other.variances_[i - num_means];
    if (std::fabs(x - y) > tolerance) {
      SONEL_ERROR("Quantized PDF codebook (id %d) mismatch: (this %f) vs (other %f) "
                  "[tolerance: %f]",
                  static_cast<int>(i), x, y, tolerance);
      return false;
    }
  }
  return true;
}

template <typename T>
bool QuantizedF0PdfPool<T>::Assign(uint32_t dimension, const std::vector<uint32_t>& counts,
                                   const std::vector<std::vector<T>>& codes,
                                   const std::vector<float>& means,
                                   const std::vector<float>& variances,
                                   const std::vector<std::vector<bool>>& voiced) {
  if (!pool_.Assign(dimension, counts, codes, means, variances)) return false;
  // Uses the counts that pool_ has just stored, so the pool must be assigned first.
  voicing_.CreateFrom(voiced, pool_.counts(), pool_.num_states());
  return true;
}

template <typename T>
bool QuantizedF0PdfPool<T>::Load(tts::FileResource* file, uint32_t num_states, bool flag) {
  // The voicing data follows the codebooks in the file and is sized by the counts loaded just
  // before, so the two loads cannot be swapped.
  return pool_.Load(file, num_states, flag) &&
         voicing_.Load(file, pool_.counts(), pool_.num_states());
}

template <typename T>
bool QuantizedF0PdfPool<T>::Save(tts::FileResource* file, uint32_t num_states, bool flag) const {
  return pool_.Save(file, num_states, flag) && voicing_.Save(file);
}

template <typename T>
bool QuantizedF0PdfPool<T>::Equal(const QuantizedF0PdfPool& other, float tolerance) const {
  return pool_.Equal(other.pool_, tolerance) && voicing_.Equal(other.voicing_);
}

// The members are defined in this source file, so only these two code widths are available to
// other sources.
template class QuantizedPdfPool<uint16_t>;
template class QuantizedPdfPool<uint8_t>;
template class QuantizedF0PdfPool<uint16_t>;
template class QuantizedF0PdfPool<uint8_t>;

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
