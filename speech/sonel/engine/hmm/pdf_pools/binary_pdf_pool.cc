/*
 * Builds, stores and compares the float Gaussian pools of a voice. Conversion flattens the nested
 * vectors of a standard pool into one run of Gaussians per state, of which PackedPoolData takes
 * owned copies. The F0 pool adds voicing bits to such a pool. Its Gaussians come first in memory
 * and in the file, because the voicing is built and read with the counts and state count of the
 * pool.
 */
#include "speech/sonel/engine/hmm/pdf_pools/binary_pdf_pool.h"

#include <vector>

#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Counts and Gaussians of a standard pool, state by state.
template <typename States, typename Dimensions>
bool AssignFrom(uint32_t dimension, const States& states, Dimensions dimensions,
                PackedPoolData<OneDimPdf>* data) {
  std::vector<uint32_t> counts;
  std::vector<std::vector<OneDimPdf>> items(states.size());
  for (size_t s = 0; s < states.size(); ++s) {
    counts.push_back(static_cast<uint32_t>(states[s].size()));
    for (const auto& pdf : states[s]) {
      const std::vector<OneDimPdf>& gaussians = dimensions(pdf);
      // Assign checks only the total of each state, so lengths are checked here pdf by pdf: with
      // dimension 2, pdfs of 1 and 3 Gaussians would add up to the right 4 and then be split in
      // the wrong place.
      if (gaussians.size() != dimension) return false;
      items[s].insert(items[s].end(), gaussians.begin(), gaussians.end());
    }
  }
  return data->Assign(dimension, counts, items);
}

}  // namespace

bool LosslessPdfPool::Load(tts::FileResource* file, uint32_t num_states, bool /*flag*/) {
  return data_.Load(file, num_states);
}

bool LosslessPdfPool::Save(tts::FileResource* file, uint32_t num_states, bool /*flag*/) const {
  // The record does not hold its state count, so Load could not read it back with a number other
  // than the pool's own.
  return num_states == data_.num_states() && data_.Save(file);
}

bool LosslessPdfPool::CompressFrom(const StandardPdfPool& source) {
  return AssignFrom(source.dimension(), source.states(),
                    [](const std::vector<OneDimPdf>& pdf) -> const std::vector<OneDimPdf>& {
                      return pdf;
                    },
                    &data_);
}

bool LosslessPdfPool::Equal(const LosslessPdfPool& other, float tolerance) const {
  // The shapes must agree first, since the loops index both pools by this one's counts.
  if (!data_.SameShape(other.data_)) return false;
  for (uint32_t s = 0; s < data_.num_states(); ++s) {
    for (uint32_t j = 0; j < data_.count(s); ++j) {
      for (uint32_t d = 0; d < data_.dimension(); ++d) {
        if (!pool_io::PdfsAgree(pdf(s, j)[d], other.pdf(s, j)[d], tolerance)) return false;
      }
    }
  }
  return true;
}

bool LosslessF0PdfPool::Load(tts::FileResource* file, uint32_t num_states, bool flag) {
  // A Gaussian record of 86 bytes is followed by 2 zero bytes, so the voicing record starts at 88.
  return pool_.Load(file, num_states, flag) &&
         pool_io::SkipPadding(file, pool_.EstimateSize()) &&
         voicing_.Load(file, pool_.counts(), pool_.num_states());
}

bool LosslessF0PdfPool::Save(tts::FileResource* file, uint32_t num_states, bool flag) const {
  return pool_.Save(file, num_states, flag) &&
         pool_io::WritePadding(file, pool_.EstimateSize()) && voicing_.Save(file);
}

uint64_t LosslessF0PdfPool::EstimateSize() const {
  const uint64_t pool = pool_.EstimateSize();
  return pool + stored_io::PaddingTo4(pool) + voicing_.EstimateSize();
}

bool LosslessF0PdfPool::CompressFrom(const StandardF0PdfPool& source) {
  if (!AssignFrom(source.dimension(), source.states(),
                  [](const F0Pdf& pdf) -> const std::vector<OneDimPdf>& {
                    return pdf.dimensions;
                  },
                  pool_.mutable_data())) {
    return false;
  }
  voicing_.CreateFrom(source, pool_.counts(), pool_.num_states());
  return true;
}

bool LosslessF0PdfPool::Equal(const LosslessF0PdfPool& other, float tolerance) const {
  return pool_.Equal(other.pool_, tolerance) && voicing_.Equal(other.voicing_);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
