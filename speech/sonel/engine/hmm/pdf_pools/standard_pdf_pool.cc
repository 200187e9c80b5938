/*
 * Reads, writes and compares pools of plain float Gaussians, held per state and pdf. Each Load
 * first checks the announced sizes against the bytes left in the file and only then allocates and
 * fills states_; each Save writes the same layout back. The flag that selects the form is not
 * stored in the record, so Load and Save must be given the same one. A Load that returns false can
 * leave the pool empty or partly filled.
 */
#include "speech/sonel/engine/hmm/pdf_pools/standard_pdf_pool.h"

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/pdf_pools/pool_io.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

using tts::FileResource;

// A count of 0 succeeds without touching the file; a read that delivers fewer floats than asked
// for is a failure.
bool ReadFloats(FileResource* file, float* values, uint32_t count) {
  return count == 0 || file->SafeRead(values, count, false) == count;
}

bool WriteFloats(FileResource* file, const std::vector<float>& values) {
  return stored_io::WriteItems(file, values.data(), values.size());
}

// Reads the N pdf counts; false when they, or the pdfs of `pdf_bytes` bytes
// each that they announce, do not fit in what is left of the file. Pdfs of
// dimension 0 would take no bytes, so the file would not bound their number
// (nor the memory they take): a pool of them is refused.
bool ReadCounts(FileResource* file, uint32_t num_states, uint64_t pdf_bytes,
                std::vector<uint32_t>* counts) {
  // Checked before the vector is sized, so that `num_states` cannot ask for more memory than the
  // file's remaining bytes justify.
  if (!pool_io::Fits(file, num_states, sizeof(uint32_t))) return false;
  counts->assign(num_states, 0);
  if (num_states > 0 && file->SafeRead(counts->data(), num_states, false) != num_states) {
    return false;
  }
  // Summed in 64 bits: two counts of 3,000,000,000 already exceed uint32_t, and a wrapped total
  // could pass the check below.
  uint64_t total = 0;
  for (uint32_t count : *counts) total += count;
  if (pdf_bytes == 0 && total > 0) return false;
  return pool_io::Fits(file, total, pdf_bytes);
}

// Writes the head shared by all forms but the duration form. The dimension goes first because Load
// needs it to work out the size of a pdf before it checks the counts.
bool WriteCounts(FileResource* file, uint32_t dimension, const std::vector<uint32_t>& counts) {
  return stored_io::WriteValue(file, dimension) &&
         stored_io::WriteItems(file, counts.data(), counts.size());
}

// Needs only size() of each state, so it serves the states of both pool classes.
template <typename States>
std::vector<uint32_t> CountsOf(const States& states) {
  std::vector<uint32_t> counts;
  for (const auto& state : states) counts.push_back(static_cast<uint32_t>(state.size()));
  return counts;
}

// The common part of the standard pool comparisons; `dimensions` gives the
// Gaussians of a pdf.
template <typename States, typename Dimensions>
bool StatesEqual(uint32_t dimension, const States& a, uint32_t other_dimension, const States& b,
                 float tolerance, Dimensions dimensions) {
  if (dimension != other_dimension) {
    SONEL_ERROR("Vector dimensions differ: %d vs %d", static_cast<int>(dimension),
                static_cast<int>(other_dimension));
    return false;
  }
  if (a.size() != b.size()) {
    SONEL_ERROR("Sizes (number of PDFs) differ: %d vs. %d", static_cast<int>(a.size()),
                static_cast<int>(b.size()));
    return false;
  }
  for (size_t s = 0; s < a.size(); ++s) {
    // Sizes are compared before elements, here and per pdf, so no index runs past the shorter
    // side. Once `equal` is false both inner loops stop.
    bool equal = a[s].size() == b[s].size();
    for (size_t p = 0; equal && p < a[s].size(); ++p) {
      const std::vector<OneDimPdf>& x = dimensions(a[s][p]);
      const std::vector<OneDimPdf>& y = dimensions(b[s][p]);
      equal = x.size() == y.size();
      for (size_t d = 0; equal && d < x.size(); ++d) {
        equal = pool_io::PdfsAgree(x[d], y[d], tolerance);
      }
    }
    if (!equal) {
      SONEL_ERROR("PDFs for dimension %d differ", static_cast<int>(s));
      return false;
    }
  }
  return true;
}

}  // namespace

bool StandardPdfPool::Load(FileResource* file, uint32_t num_states, bool is_duration) {
  states_.clear();
  if (is_duration) {
    dimension_ = 1;
    // The count is signed in the record; a negative one is refused before the cast to uint64_t,
    // which would make it huge. The product of pdfs and states stays below 2^63 and cannot wrap.
    int32_t num_pdfs = 0;
    // Without states the file would not bound the number of pdfs; without
    // pdfs it would not bound the number of states, were it not for the
    // pools after this one, which hold a pdf count of four bytes per state.
    if (!stored_io::ReadValue(file, &num_pdfs) || num_pdfs < 0 ||
        (num_states == 0 && num_pdfs > 0) || !pool_io::Fits(file, num_states, sizeof(uint32_t)) ||
        !pool_io::Fits(file, static_cast<uint64_t>(num_pdfs) * num_states, 2 * sizeof(float))) {
      return false;
    }
    states_.assign(num_states,
                   std::vector<std::vector<OneDimPdf>>(num_pdfs, std::vector<OneDimPdf>(1)));
    // The file runs over the states within each pdf, while states_ runs over the pdfs within each
    // state, so every row is spread over all states. With 3 states and 2 pdfs, the file holds 3
    // means and 3 variances for pdf 0, then the same for pdf 1: 12 floats.
    std::vector<float> means(num_states), variances(num_states);
    for (int32_t p = 0; p < num_pdfs; ++p) {
      if (!ReadFloats(file, means.data(), num_states) ||
          !ReadFloats(file, variances.data(), num_states)) {
        return false;
      }
      for (uint32_t s = 0; s < num_states; ++s) {
        states_[s][p][0].mean = means[s];
        states_[s][p][0].variance = variances[s];
      }
    }
    return true;
  }
  if (!stored_io::ReadValue(file, &dimension_)) {
    SONEL_ERROR("Failed to read dimension");
    return false;
  }
  std::vector<uint32_t> counts;
  // A pdf takes 8 bytes per dimension, a mean and a variance: 200 bytes for dimension 25.
  if (!ReadCounts(file, num_states, 2 * sizeof(float) * static_cast<uint64_t>(dimension_),
                  &counts)) {
    SONEL_ERROR("Failed to read number of pdfs");
    return false;
  }
  // Only pdfs the file holds bound the dimension: nothing of its size is
  // allocated for a pool without pdfs.
  states_.resize(num_states);
  std::vector<float> means, variances;
  for (uint32_t s = 0; s < num_states; ++s) {
    states_[s].resize(counts[s]);
    for (auto& pdf : states_[s]) {
      pdf.resize(dimension_);
      means.resize(dimension_);
      variances.resize(dimension_);
      if (!ReadFloats(file, means.data(), dimension_)) {
        SONEL_ERROR("Failed to read mean");
        return false;
      }
      if (!ReadFloats(file, variances.data(), dimension_)) {
        SONEL_ERROR("Failed to read variance");
        return false;
      }
      // The file keeps all means before all variances; in memory each dimension holds its own
      // pair.
      for (uint32_t d = 0; d < dimension_; ++d) pdf[d] = {means[d], variances[d]};
    }
  }
  return true;
}

bool StandardPdfPool::Save(FileResource* file, uint32_t num_states, bool is_duration) const {
  // The record does not hold the number of states. Saved with another number, it would make a
  // later Load take pdf data for counts or the reverse.
  if (states_.size() != num_states) {
    SONEL_ERROR("Pool of %d states saved as %d states", static_cast<int>(states_.size()),
                static_cast<int>(num_states));
    return false;
  }
  // The whole shape is checked before the first write, so a pool of unsuitable shape leaves the
  // file untouched. The form stores a single pdf count, hence the equal numbers.
  if (is_duration) {
    const size_t num_pdfs = states_.empty() ? 0 : states_[0].size();
    for (const auto& state : states_) {
      if (state.size() != num_pdfs) {
        SONEL_ERROR("Duration pdfs differ in number between states");
        return false;
      }
      for (const auto& pdf : state) {
        // The writing loop below reads element 0 of each pdf.
        if (pdf.empty()) return false;
      }
    }
    if (!stored_io::WriteValue(file, static_cast<int32_t>(num_pdfs))) return false;
    // One pdf over all states: with 3 states, values 0 to 2 are the means and 3 to 5 the
    // variances.
    std::vector<float> values(2 * num_states);
    for (size_t p = 0; p < num_pdfs; ++p) {
      for (uint32_t s = 0; s < num_states; ++s) {
        values[s] = states_[s][p][0].mean;
        values[num_states + s] = states_[s][p][0].variance;
      }
      if (!WriteFloats(file, values)) return false;
    }
    return true;
  }
  if (!WriteCounts(file, dimension_, CountsOf(states_))) return false;
  std::vector<float> values(2 * dimension_);
  for (const auto& state : states_) {
    for (const auto& pdf : state) {
      // The record gives one dimension for all pdfs, so a pdf of another length would shift
      // everything after it. The counts are already written by now, so false can leave a partial
      // record.
      if (pdf.size() != dimension_) return false;
      for (uint32_t d = 0; d < dimension_; ++d) {
        values[d] = pdf[d].mean;
        values[dimension_ + d] = pdf[d].variance;
      }
      if (!WriteFloats(file, values)) return false;
    }
  }
  return true;
}

bool StandardPdfPool::Equal(const StandardPdfPool& other, float tolerance) const {
  // The lambda's explicit reference return type avoids copying each pdf for the comparison.
  return StatesEqual(dimension_, states_, other.dimension_, other.states_, tolerance,
                     [](const std::vector<OneDimPdf>& pdf) -> const std::vector<OneDimPdf>& {
                       return pdf;
                     });
}

bool StandardF0PdfPool::Load(FileResource* file, uint32_t num_states, bool is_gtd) {
  states_.clear();
  if (!stored_io::ReadValue(file, &dimension_)) return false;
  // LoadAsGtd reads 3 means and 3 variances whatever the dimension, so any other value would not
  // match the layout.
  if (is_gtd && dimension_ != 3) {
    SONEL_ERROR("hmm: Expecting GTD F0 distribution");
    return false;
  }
  // MSD: four floats per dimension; GTD: two per dimension and two more.
  const uint64_t pdf_bytes = is_gtd ? 4 * (2 * 3 + 2) : 4 * 4 * static_cast<uint64_t>(dimension_);
  std::vector<uint32_t> counts;
  // A GTD pdf takes 32 bytes; an MSD pdf takes 16 per dimension, so 48 for dimension 3.
  if (!ReadCounts(file, num_states, pdf_bytes, &counts)) return false;
  // Both loaders index states_ by the position in `counts`, so it must have its full length first.
  states_.resize(num_states);
  return is_gtd ? LoadAsGtd(file, counts) : LoadAsMsd(file, counts);
}

bool StandardF0PdfPool::LoadAsMsd(FileResource* file, const std::vector<uint32_t>& counts) {
  for (size_t s = 0; s < counts.size(); ++s) {
    states_[s].resize(counts[s]);
    for (F0Pdf& pdf : states_[s]) {
      pdf.dimensions.resize(dimension_);
      for (uint32_t d = 0; d < dimension_; ++d) {
        float values[4];
        if (!ReadFloats(file, values, 4)) return false;
        const float w = values[2], u = values[3];
        const double sum = static_cast<double>(w + u);
        // Checked for every dimension, though only the weights of dimension 0 are used. Weights
        // 0.7 and 0.3 pass; 0.7 and 0.2 sum to 0.9 and fail the load.
        if (w < 0 || u < 0 || sum < 0.99 || sum > 1.01) return false;
        pdf.dimensions[d] = {values[0], values[1]};
        if (d == 0) {
          pdf.voiced_weight = w;
          // A weight of exactly 0.5 counts as unvoiced; Save applies the same threshold.
          pdf.voiced = w > 0.5f;
        }
      }
    }
  }
  return true;
}

bool StandardF0PdfPool::LoadAsGtd(FileResource* file, const std::vector<uint32_t>& counts) {
  for (size_t s = 0; s < counts.size(); ++s) {
    states_[s].resize(counts[s]);
    for (F0Pdf& pdf : states_[s]) {
      float values[8];
      if (!ReadFloats(file, values, 8)) return false;
      pdf.dimensions.resize(3);
      for (int d = 0; d < 3; ++d) pdf.dimensions[d] = {values[d], values[3 + d]};
      // The decision rests on the last float alone. voiced_weight is not set from the file here,
      // which is why Save checks it against `voiced` before using it.
      pdf.voiced = values[7] <= 0.5f;
    }
  }
  return true;
}

bool StandardF0PdfPool::Save(FileResource* file, uint32_t num_states, bool is_gtd) const {
  if (states_.size() != num_states || (is_gtd && dimension_ != 3)) {
    SONEL_ERROR("F0 pool of %d states and %d dimensions cannot be saved as %d %s states",
                static_cast<int>(states_.size()), static_cast<int>(dimension_),
                static_cast<int>(num_states), is_gtd ? "GTD" : "MSD");
    return false;
  }
  if (!WriteCounts(file, dimension_, CountsOf(states_))) return false;
  std::vector<float> values;
  for (const auto& state : states_) {
    for (const F0Pdf& pdf : state) {
      if (pdf.dimensions.size() != dimension_) return false;
      values.clear();
      if (is_gtd) {
        for (const OneDimPdf& g : pdf.dimensions) values.push_back(g.mean);
        for (const OneDimPdf& g : pdf.dimensions) values.push_back(g.variance);
        // The second value of the pair is the one LoadAsGtd tests: 0 reads back as voiced, 1 as
        // unvoiced.
        values.push_back(pdf.voiced ? 1.0f : 0.0f);
        values.push_back(pdf.voiced ? 0.0f : 1.0f);
      } else {
        float w = pdf.voiced_weight;
        // Keeps the voicing the same after a reload: a weight of 0.2 on a voiced pdf becomes 1,
        // while 0.7 is kept. The range check also keeps w and 1 - w from being negative, which
        // LoadAsMsd refuses.
        if ((w > 0.5f) != pdf.voiced || w < 0 || w > 1) w = pdf.voiced ? 1.0f : 0.0f;
        // Every dimension gets the same weights, with the unvoiced one recomputed: a pdf read with
        // 0.7 and 0.295 is written with 0.7 and 0.3.
        for (const OneDimPdf& g : pdf.dimensions) {
          values.insert(values.end(), {g.mean, g.variance, w, 1.0f - w});
        }
      }
      if (!WriteFloats(file, values)) return false;
    }
  }
  return true;
}

bool StandardF0PdfPool::Equal(const StandardF0PdfPool& other, float tolerance) const {
  return StatesEqual(dimension_, states_, other.dimension_, other.states_, tolerance,
                     [](const F0Pdf& pdf) -> const std::vector<OneDimPdf>& {
                       return pdf.dimensions;
                     });
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
